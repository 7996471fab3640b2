// The sliding window of refused tokens per address.
#include "board/attempt_limit.h"

namespace corvo::board {

void AttemptLimit::Forget(Clock::time_point now) {
    // Addresses whose refusals all left the window are dropped, at most once a window, so the
    // map holds only the addresses seen lately.
    if (now - lastSweep_ < window_) return;
    lastSweep_ = now;
    for (auto it = refused_.begin(); it != refused_.end();) {
        if (it->second.empty() || now - it->second.back() >= window_) {
            it = refused_.erase(it);
        } else {
            ++it;
        }
    }
}

int64_t AttemptLimit::Blocked(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    Forget(now);
    const auto found = refused_.find(address);
    if (found == refused_.end()) return 0;
    std::deque<Clock::time_point>& times = found->second;
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
    if (static_cast<int>(times.size()) < perWindow_) return 0;
    const auto wait = std::chrono::ceil<std::chrono::seconds>(times.front() + window_ - now);
    return wait.count() > 0 ? wait.count() : 1;
}

void AttemptLimit::Refused(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    std::deque<Clock::time_point>& times = refused_[address];
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
    times.push_back(now);
    // Never more than the limit is kept: what counts is whether the window is full.
    while (static_cast<int>(times.size()) > perWindow_) times.pop_front();
}

}  // namespace corvo::board
