// The answer file vododara.app and the answer entry: ReadAnswer echoes and records every
// keystroke, the blanking procedures clear the prompt and answer areas row by row.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvo {

constexpr const char* kAnswerFileName = "vododara.app";
constexpr int kAnswerBufferBytes = 128;
constexpr uint16_t kBlankRowPauseMs = 50;

// Error stop codes of the program's own; the others are the operating system's error numbers.
constexpr uint16_t kErrorDiskFull = 101;
constexpr uint16_t kErrorFileNotOpen = 105;
constexpr uint16_t kErrorNotRegularFile = 106;  // a named pipe, a device or a socket takes the name
constexpr uint16_t kErrorFileInUse = 107;       // another copy writes its application here

// Where an answer-file operation was called from, shown in the error stop as SSSS:OOOO.
struct CodeLocation {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

void CreateAnswerFile(CodeLocation at);
void AppendAnswerText(std::string_view text, CodeLocation at);
void AppendAnswerByte(uint8_t byte, CodeLocation at);
void AppendAnswerLineEnd(CodeLocation at);
// Writes out every byte recorded so far; the file stays open.
void FlushAnswerFile(CodeLocation at);
void CloseAnswerFile(CodeLocation at);
bool AnswerFileOpen();

// Ends the program: "Runtime error CCC at SSSS:OOOO." on standard output, exit code CCC.
[[noreturn]] void RunErrorStop(uint16_t errorCode, CodeLocation at);

void ReadAnswer();
void BlankPromptArea();
void BlankAnswerArea();

}  // namespace corvo
