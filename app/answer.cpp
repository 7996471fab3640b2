// The answer file buffers its appends in 128 bytes and writes only whole buffers until the close;
// every failure ends the program through the error stop. ReadAnswer plays each keystroke's effects
// (app/answer_entry.h) on the console and the answer file in their fixed order.
#include "app/answer.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include "app/answer_entry.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/lifecycle.h"
#include "screen/console.h"
#include "screen/layout.h"

namespace corvo {
namespace {

struct AnswerFileState {
    int handle = file::kNoHandle;
    bool open = false;
    std::array<uint8_t, kAnswerBufferBytes> buffer{};
    int used = 0;
};

AnswerFileState gAnswerFile;

// No room for the bytes, on the disk, in the quota or under the file-size limit, is the
// program's disk-full code; any other error is the operating system's number.
uint16_t WriteErrorCode(int error) {
    const bool noRoom = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return noRoom ? kErrorDiskFull : static_cast<uint16_t>(error);
}

// A create fails with the operating system's number, or with one of the program's own for what
// the system has no number for.
uint16_t CreateErrorCode(int error) {
    if (error == file::kNotRegularFile) return kErrorNotRegularFile;
    if (error == file::kInUse) return kErrorFileInUse;
    return static_cast<uint16_t>(error);
}

// A buffer the operating system stored only in part is a full disk, whatever error followed;
// a write that stored nothing reports the system's own error, its disk-full error as 101.
void WriteBuffer(CodeLocation at) {
    if (gAnswerFile.used == 0) return;
    const auto count = static_cast<std::size_t>(gAnswerFile.used);
    std::size_t written = 0;
    const int error = file::Write(gAnswerFile.handle, gAnswerFile.buffer.data(), count, written);
    gAnswerFile.used = 0;
    if (error == 0 && written == count) return;
    gAnswerFile.open = false;  // nothing more is written to a failed file
    if (error != 0 && written == 0) RunErrorStop(WriteErrorCode(error), at);
    RunErrorStop(kErrorDiskFull, at);
}

// On a terminating signal the bytes still buffered are written, so no keystroke is lost. The
// program is ending: a failure here has no one left to tell, and the bytes that were stored stay.
void WriteBufferAtEnd() {
    if (!gAnswerFile.open || gAnswerFile.used == 0) return;
    std::size_t written = 0;
    [[maybe_unused]] const int error =
        file::Write(gAnswerFile.handle, gAnswerFile.buffer.data(),
                    static_cast<std::size_t>(gAnswerFile.used), written);
    gAnswerFile.used = 0;
}

void Append(uint8_t byte, CodeLocation at) {
    if (!gAnswerFile.open) RunErrorStop(kErrorFileNotOpen, at);
    gAnswerFile.buffer[gAnswerFile.used++] = byte;
    if (gAnswerFile.used == kAnswerBufferBytes) WriteBuffer(at);
}

// The file layer is told what the buffer holds after every append (platform/file.h).
void KeepBuffered() {
    file::KeepUnwritten(gAnswerFile.handle, gAnswerFile.buffer.data(),
                        static_cast<std::size_t>(gAnswerFile.used));
}

// The call sites of ReadAnswer's own appends.
constexpr CodeLocation kAtKeyRecord{0x0003, 0x0042};
constexpr CodeLocation kAtEscFlush{0x0003, 0x0051};
constexpr CodeLocation kAtEraseBlank{0x0003, 0x0097};
constexpr CodeLocation kAtEraseBack{0x0003, 0x00A3};
constexpr CodeLocation kAtAnswerLineEnd{0x0003, 0x00D6};

// The call site of each of a keystroke's appends, in the order they come.
constexpr std::array<CodeLocation, 3> kAtRecords = {kAtKeyRecord, kAtEraseBlank, kAtEraseBack};

void BlankRows(const TextArea& area) {
    static constexpr std::array<char, 80> kBlanks = [] {
        std::array<char, 80> b{};
        b.fill(' ');
        return b;
    }();
    for (uint8_t row = area.firstRow; row <= area.lastRow; ++row) {
        MoveCursor(kTextColumn, row);
        WriteText(std::string_view(kBlanks.data(), area.blanks));
        WaitMs(kBlankRowPauseMs);
    }
}

}  // namespace

void CreateAnswerFile(CodeLocation at) {
    int handle = file::kNoHandle;
    const int error = file::Create(kAnswerFileName, handle);
    if (error != 0) RunErrorStop(CreateErrorCode(error), at);
    gAnswerFile.handle = handle;
    gAnswerFile.open = true;
    gAnswerFile.used = 0;
    lifecycle::AddEndHook(WriteBufferAtEnd);
}

void AppendAnswerText(std::string_view text, CodeLocation at) {
    for (char c : text) Append(static_cast<uint8_t>(c), at);
    KeepBuffered();
}

void AppendAnswerByte(uint8_t byte, CodeLocation at) {
    Append(byte, at);
    KeepBuffered();
}

void AppendAnswerLineEnd(CodeLocation at) { AppendAnswerText(kAnswerLineEnd, at); }

void FlushAnswerFile(CodeLocation at) {
    if (!gAnswerFile.open) RunErrorStop(kErrorFileNotOpen, at);
    WriteBuffer(at);
}

void CloseAnswerFile(CodeLocation at) {
    if (!gAnswerFile.open) RunErrorStop(kErrorFileNotOpen, at);
    WriteBuffer(at);
    gAnswerFile.open = false;
    const int error = file::Close(gAnswerFile.handle);
    gAnswerFile.handle = file::kNoHandle;
    if (error != 0) RunErrorStop(static_cast<uint16_t>(error), at);
}

bool AnswerFileOpen() { return gAnswerFile.open; }

void ResetAnswerFile() {
    if (gAnswerFile.handle != file::kNoHandle) file::Close(gAnswerFile.handle);
    gAnswerFile = AnswerFileState{};
}

void RunErrorStop(uint16_t errorCode, CodeLocation at) {
    char message[40];
    std::snprintf(message, sizeof message, "Runtime error %03u at %04X:%04X.\r\n",
                  static_cast<unsigned>(errorCode), static_cast<unsigned>(at.segment),
                  static_cast<unsigned>(at.offset));
    host::ErrorStop(errorCode, message);
}

void ReadAnswer() {
    AnswerEntry entry;
    for (;;) {
        const Keystroke keystroke = TakeKeystroke(entry, ReadKeyCode());
        std::size_t record = 0;
        for (const EntryEffect& effect : keystroke.Effects()) {
            switch (effect.kind) {
                case EntryEffect::kEcho:
                    WriteText(effect.byte);
                    break;
                case EntryEffect::kRecord:
                    AppendAnswerByte(effect.byte, kAtRecords[record++]);
                    break;
                case EntryEffect::kWriteOut:
                    FlushAnswerFile(kAtEscFlush);
                    break;
            }
        }
        if (keystroke.endsAnswer) break;
    }
    AppendAnswerLineEnd(kAtAnswerLineEnd);
}

void BlankPromptArea() { BlankRows(kPromptArea); }

void BlankAnswerArea() { BlankRows(kAnswerArea); }

}  // namespace corvo
