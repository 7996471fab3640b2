// Shared set-up of the program's tests: a fresh console, clock, player and answer file, each test
// in its own empty folder, and small readers of the display.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "app/answer.h"
#include "hosts/test/recording_player.h"
#include "hosts/test/test_host.h"
#include "platform/display.h"
#include "screen/console.h"
#include "screen/fader.h"
#include "tests/support/program_state.h"

namespace corvo::testing {

constexpr uint64_t kMs = 1'000'000;

// The characters of a row (1-based) from column first to last, as text.
inline std::string RowText(const DisplayModel& display, int row, int first = 1, int last = 80) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(display.cells[(row - 1) * 160 + (column - 1) * 2]);
    }
    return text;
}

inline uint8_t AttributeAt(const DisplayModel& display, int column, int row) {
    return display.cells[(row - 1) * 160 + (column - 1) * 2 + 1];
}

// Types the keys when the program first waits for a key with none left: the answers' keys of a
// whole run, which the menu's keyboard buffer would not keep if they were typed ahead of it.
inline void TypeWhenAsked(std::string keys) {
    testhost::OnKeysExhausted([keys, typed = false]() mutable {
        if (!std::exchange(typed, true)) testhost::TypeKeys(keys);
    });
}

// A test in its own empty folder with everything the program touches reset.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set up again inside a test: the earlier folder goes first, so none is left behind.
        if (!folder_.empty()) TearDown();
        previous_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() /
                  ("corvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        StartAfresh();
    }
    void TearDown() override {
        ResetAnswerFile();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        EXPECT_FALSE(std::filesystem::exists(folder_)) << folder_ << " was left behind";
        folder_.clear();
    }
    // Everything the program touches back at the start and the test's folder emptied: for a
    // table of whole runs inside one test, each in the same folder.
    void StartAfresh() {
        testsupport::ResetProgram();
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::filesystem::remove_all(entry.path());
        }
    }
    std::string ReadFile(const std::string& name) const;
    std::filesystem::path folder_;

  private:
    std::filesystem::path previous_;
    static inline int counter_ = 0;
};

inline std::string ProgramTest::ReadFile(const std::string& name) const {
    std::string bytes;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Bytes with an extended key or control codes, written readably: Key(0, 72) is Up.
inline std::string Key(int a) { return std::string(1, static_cast<char>(a)); }
inline std::string Key(int a, int b) { return Key(a) + Key(b); }

}  // namespace corvo::testing
