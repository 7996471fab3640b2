// A floor for the CPU figures: a process that sleeps to absolute deadlines on the monotonic clock
// at the rate given and, when asked, writes that many bytes to standard output (a pty) at each
// wake, as a frame of the menu's credits line does, and does nothing else.
// Usage: waker HZ [BYTES]
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: waker HZ [BYTES]\n");
        return 2;
    }
    const double hz = std::strtod(argv[1], nullptr);
    const std::string frame(argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0, ' ');
    if (hz <= 0) {
        std::fprintf(stderr, "waker: HZ must be above 0\n");
        return 2;
    }
    constexpr uint64_t kNsPerSecond = 1'000'000'000;
    const auto periodNs = static_cast<uint64_t>(1e9 / hz);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t deadline =
        static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
    for (;;) {
        deadline += periodNs;
        const timespec until = {static_cast<time_t>(deadline / kNsPerSecond),
                                static_cast<long>(deadline % kNsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        // The frame's return to the line's start keeps the pty's screen one line.
        if (!frame.empty() && write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
    }
}
