// The test realization of the host: a virtual clock that every sleep advances at once, a scripted
// keyboard, captured standard output, and program ends thrown as ProgramEnded.
#include "hosts/test/test_host.h"

#include <deque>
#include <utility>

#include "platform/host.h"
#include "platform/lifecycle.h"

namespace corvo {
namespace {

struct TimedKeys {
    uint64_t atNs = 0;
    std::string bytes;
};

constexpr DisplayModel kStartDisplay = StartDisplay();

struct TestState {
    uint64_t nowNs = 0;
    uint64_t oversleepNs = 0;
    std::deque<uint8_t> keys;
    std::deque<TimedKeys> laterKeys;
    std::function<void()> keysExhausted;
    bool ctrlBreak = false;
    bool stdoutIsDisplay = true;
    std::string redirected;
    std::string stdoutLog;
    std::function<void(const DisplayModel&, uint64_t)> presentObserver;
    int presents = 0;
    int bells = 0;
    std::vector<testhost::Sleep> sleeps;
    DisplayModel finalDisplay{};
    // The model last handed to Present (the console's); the start display before the first.
    const DisplayModel* shown = &kStartDisplay;
    bool ended = false;
    int exitCode = 0;
    bool errorStopped = false;
    std::string errorMessage;
};

TestState gState;

void Enqueue(std::string_view bytes) {
    for (char c : bytes) {
        const auto key = static_cast<uint8_t>(c);
        gState.keys.push_back(key);
        if (key == 3) gState.ctrlBreak = true;
    }
}

// Keys whose time has come join the buffer.
void DeliverDueKeys() {
    while (!gState.laterKeys.empty() && gState.laterKeys.front().atNs <= gState.nowNs) {
        Enqueue(gState.laterKeys.front().bytes);
        gState.laterKeys.pop_front();
    }
}

[[noreturn]] void End(int exitCode) {
    gState.finalDisplay = *gState.shown;
    gState.ended = true;
    gState.exitCode = exitCode;
    throw testhost::ProgramEnded{exitCode};
}

}  // namespace

namespace host {

void Present(const DisplayModel& display) {
    gState.shown = &display;
    ++gState.presents;
    if (gState.presentObserver) gState.presentObserver(display, gState.nowNs);
}

uint64_t NowNs() { return gState.nowNs; }

void SleepUntilNs(uint64_t deadlineNs) {
    const uint64_t start = gState.nowNs;
    const uint64_t duration = deadlineNs > start ? deadlineNs - start : 0;
    gState.sleeps.push_back({start, duration});
    if (deadlineNs > gState.nowNs) gState.nowNs = deadlineNs + gState.oversleepNs;
    DeliverDueKeys();
}

bool KeyWaiting() {
    DeliverDueKeys();
    return !gState.keys.empty();
}

uint8_t ReadKey() {
    DeliverDueKeys();
    // With nothing typed or scripted, the supplier may type keys now or script them for later.
    if (gState.keys.empty() && gState.laterKeys.empty() && gState.keysExhausted) {
        gState.keysExhausted();
    }
    if (gState.keys.empty() && !gState.laterKeys.empty()) {
        // Nothing typed yet: time passes until the next scripted key arrives.
        SleepUntilNs(gState.laterKeys.front().atNs);
    }
    if (gState.keys.empty()) throw testhost::KeysExhausted{};
    const uint8_t key = gState.keys.front();
    gState.keys.pop_front();
    return key;
}

bool TakeCtrlBreak() { return std::exchange(gState.ctrlBreak, false); }

TimeOfDay LocalTimeOfDay() {
    // The virtual clock starts at 12:34:56.78 and runs on from there.
    const uint64_t hundredths = 4'529'678 + gState.nowNs / 10'000'000;
    TimeOfDay t;
    t.hundredths = static_cast<uint8_t>(hundredths % 100);
    t.second = static_cast<uint8_t>(hundredths / 100 % 60);
    t.minute = static_cast<uint8_t>(hundredths / 6000 % 60);
    t.hour = static_cast<uint8_t>(hundredths / 360000 % 24);
    return t;
}

void Bell() { ++gState.bells; }

bool StandardOutputIsDisplay() { return gState.stdoutIsDisplay; }

void WriteStandardOutputRaw(std::string_view bytes) {
    gState.redirected.append(bytes);
    gState.stdoutLog.append(bytes);
}

void EndProgram(int exitCode) {
    Present(*gState.shown);
    lifecycle::RunEndHooks();
    End(exitCode);
}

void ErrorStop(int exitCode, std::string_view message) {
    lifecycle::RunEndHooks();
    gState.errorStopped = true;
    gState.errorMessage = std::string(message);
    gState.stdoutLog.append(message);
    End(exitCode);
}

}  // namespace host

namespace testhost {

void Reset() { gState = TestState{}; }

void TypeKeys(std::string_view bytes) { Enqueue(bytes); }

void TypeKeysAt(uint64_t atNs, std::string_view bytes) {
    auto it = gState.laterKeys.begin();
    while (it != gState.laterKeys.end() && it->atNs <= atNs) ++it;
    gState.laterKeys.insert(it, TimedKeys{atNs, std::string(bytes)});
    DeliverDueKeys();
}

void OnKeysExhausted(std::function<void()> supplier) { gState.keysExhausted = std::move(supplier); }

uint64_t NowNs() { return gState.nowNs; }

void SetOversleepNs(uint64_t oversleepNs) { gState.oversleepNs = oversleepNs; }

void SetStandardOutputIsDisplay(bool isDisplay) { gState.stdoutIsDisplay = isDisplay; }
const std::string& RedirectedOutput() { return gState.redirected; }
const std::string& StandardOutputLog() { return gState.stdoutLog; }

void OnPresent(std::function<void(const DisplayModel&, uint64_t)> observer) {
    gState.presentObserver = std::move(observer);
}
int PresentCount() { return gState.presents; }
int BellCount() { return gState.bells; }
const std::vector<Sleep>& Sleeps() { return gState.sleeps; }

int RunToEnd(void (*entry)()) {
    try {
        entry();
    } catch (const ProgramEnded& ended) {
        return ended.exitCode;
    }
    // The entry returned: a program whose sequence never ends is a fault the test reports.
    return -1;
}

const DisplayModel& FinalDisplay() { return gState.finalDisplay; }
bool Ended() { return gState.ended; }
int ExitCode() { return gState.exitCode; }
bool ErrorStopped() { return gState.errorStopped; }
const std::string& ErrorMessage() { return gState.errorMessage; }

}  // namespace testhost
}  // namespace corvo
