// The per-address sliding window of uploads.
#include "board/rate_limit.h"

namespace corvo::board {

int64_t RateLimit::Take(const std::string& address, Clock::time_point now) {
    if (perWindow_ <= 0) return 0;
    const std::lock_guard lock(mutex_);
    Forget(now);
    std::deque<Clock::time_point>& times = taken_[address];
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    if (static_cast<int>(times.size()) < perWindow_) {
        times.push_back(now);
        return 0;
    }
    const auto wait = std::chrono::ceil<std::chrono::seconds>(times.front() + kWindow - now);
    return wait.count() < 1 ? 1 : wait.count();
}

// Drops the addresses whose every upload has left the window, once a minute at most, so the
// table holds only the last hour's senders.
void RateLimit::Forget(Clock::time_point now) {
    if (now - lastSweep_ < std::chrono::minutes(1)) return;
    lastSweep_ = now;
    for (auto entry = taken_.begin(); entry != taken_.end();) {
        if (entry->second.empty() || now - entry->second.back() >= kWindow) {
            entry = taken_.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace corvo::board
