// Fuzzes corvo-read's parser and both outputs with any bytes as an answer file. Checks: the text
// output holds no byte below 32 but the newline and the JSON none but its closing newline, both
// are valid UTF-8, and both stay bounded by the input; the JSON parses and reads back to the
// answers read; a complete file has all 15 answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "reader/application.h"
#include "reader/output.h"
#include "tests/reader/json_reads_back.h"

namespace {

using corvo::reader::Application;
using corvo::reader::Outcome;

// No output grows faster than this per input byte (a caret form or a key's number in the JSON),
// beyond a fixed part for the titles, labels and names.
constexpr std::size_t kBytesPerInputByte = 24;
constexpr std::size_t kFixedBytes = 4096;

void Require(bool condition) {
    if (!condition) std::abort();
}

// Valid UTF-8 with no control character but the newlines allowed: the name cleaner, which turns
// every other control and every byte that is not UTF-8 into '?', leaves it as it is.
void CheckShownText(const std::string& out, bool json) {
    std::string spaced = out;
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] != '\n') continue;
        if (json) Require(i + 1 == spaced.size());
        spaced[i] = ' ';
    }
    std::string shown;
    corvo::reader::AppendShownName(spaced, shown);
    Require(shown == spaced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Application application;  // reused, as corvo-read reuses it from file to file
    corvo::reader::ReadApplication(std::span(data, size), application);
    if (application.outcome == Outcome::kComplete) Require(application.answerCount == 15);
    if (!application.role || application.outcome == Outcome::kNotAnswerFile) return 0;

    std::string text;
    corvo::reader::AppendText("fuzz.app", application, text);
    CheckShownText(text, false);
    Require(text.size() <= kFixedBytes + kBytesPerInputByte * size);

    std::string json;
    corvo::reader::AppendJson("fuzz.app", application, json);
    CheckShownText(json, true);
    Require(corvo::reader::JsonMismatch("fuzz.app", application, json).empty());
    Require(json.size() <= kFixedBytes + kBytesPerInputByte * size);
    return 0;
}
