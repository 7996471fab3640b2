// The refused tokens each address may present in a sliding window, kept in memory only (the
// board stores no addresses). An address over the limit is refused before its token is looked
// at, a right token included, until its oldest refusal leaves the window: guessing gets no
// answer at all meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvo::board {

class AttemptLimit {
  public:
    using Clock = std::chrono::steady_clock;

    AttemptLimit(int refusalsPerWindow, std::chrono::seconds window)
        : perWindow_(refusalsPerWindow), window_(window) {}

    // 0 when the address may present a token now, else the whole seconds until it may.
    int64_t Blocked(const std::string& address, Clock::time_point now);
    // Counts a refused token from the address.
    void Refused(const std::string& address, Clock::time_point now);

  private:
    void Forget(Clock::time_point now);

    int perWindow_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> refused_;
    Clock::time_point lastSweep_{};
};

}  // namespace corvo::board
