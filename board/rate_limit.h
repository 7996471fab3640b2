// The uploads each address may make in a sliding hour, kept in memory only: the board stores no
// addresses. A limit of 0 lets every upload through.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvo::board {

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kWindow{3600};

    explicit RateLimit(int perWindow) : perWindow_(perWindow) {}

    // Counts an upload from the address at now, or refuses it: 0 when taken, else the whole
    // seconds until the address may send again (for Retry-After).
    int64_t Take(const std::string& address, Clock::time_point now);

  private:
    void Forget(Clock::time_point now);

    int perWindow_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> taken_;
    Clock::time_point lastSweep_{};
};

}  // namespace corvo::board
