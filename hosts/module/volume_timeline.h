// The volumes as the program set them, with the time of each change, passed from the program's
// thread to the audio callback; the callback places each change in its buffer at the point that
// matches when it was made, so a fade's 10 ms steps are heard 10 ms apart however long the buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvo::player {

// Four volumes of 0..255, channel one in the low byte.
using PackedVolumes = uint32_t;

// One writer (the program's thread) and one reader (the audio callback), without locks. The
// callback takes the changes made since its last buffer and spreads them over the new buffer in
// proportion to when they came: each is heard one buffer period after it was made, and the
// spacing of the steps is kept. Should the reader fall far behind (the audio thread stalled),
// changes beyond kHeld are not kept, but the latest volumes always are.
class VolumeTimeline {
  public:
    static constexpr std::size_t kHeld = 64;

    // The program's thread: the volumes from atNs on.
    void Set(PackedVolumes volumes, uint64_t atNs);

    // The program's thread, while no callback runs: forget the changes held and start from the
    // latest volumes.
    void Restart();

    // The latest volumes set.
    PackedVolumes Latest() const { return latest_.load(std::memory_order_acquire); }

    // The callback: the volumes that stood at the start of the buffer. Then, for each change made
    // after the last buffer's time and up to nowNs, place(frame, volumes) with the frame of the
    // buffer (0..frames-1, in order) where it takes effect. The first buffer's period is taken as
    // periodNs. Returns the volumes at the end of the buffer.
    template <typename Place>
    PackedVolumes Take(uint64_t nowNs, uint64_t periodNs, std::size_t frames, Place place);

    PackedVolumes Current() const { return current_; }  // the callback's, as the buffer starts

    // The callback, after Take: the frame of the buffer just taken (0..frames) where a moment up
    // to its time falls, placed as the changes are; frames for a moment after it.
    std::size_t FrameOf(uint64_t atNs) const;

  private:
    struct Change {
        PackedVolumes volumes = 0;
        uint64_t atNs = 0;
    };
    std::array<Change, kHeld> changes_{};
    std::atomic<uint32_t> written_{0};  // changes written so far (the writer's count)
    std::atomic<uint32_t> read_{0};     // changes taken so far (the reader's count)
    std::atomic<PackedVolumes> latest_{0xFFFFFFFFu};
    std::atomic<bool> dropped_{false};  // a change was not kept: the reader ends on latest_
    // The callback's own.
    PackedVolumes current_ = 0xFFFFFFFFu;
    uint64_t lastNs_ = 0;  // the time of the last buffer, 0 before the first
    uint64_t fromNs_ = 0;  // the last buffer's span of time, and its frames
    uint64_t spanNs_ = 0;
    std::size_t frames_ = 0;
};

template <typename Place>
PackedVolumes VolumeTimeline::Take(uint64_t nowNs, uint64_t periodNs, std::size_t frames,
                                   Place place) {
    const uint64_t fromNs =
        lastNs_ != 0 && lastNs_ < nowNs ? lastNs_ : (nowNs > periodNs ? nowNs - periodNs : 0);
    const uint64_t spanNs = nowNs - fromNs;
    lastNs_ = nowNs;
    fromNs_ = fromNs;
    spanNs_ = spanNs;
    frames_ = frames;
    const uint32_t written = written_.load(std::memory_order_acquire);
    uint32_t read = read_.load(std::memory_order_relaxed);
    std::size_t lastFrame = 0;
    for (; read != written; ++read) {
        const Change& change = changes_[read % kHeld];
        if (change.atNs > nowNs) break;  // made while this buffer was begun: the next one's
        std::size_t frame = FrameOf(change.atNs);
        if (frame >= frames) frame = frames - 1;
        if (frame < lastFrame) frame = lastFrame;
        lastFrame = frame;
        current_ = change.volumes;
        place(frame, current_);
    }
    read_.store(read, std::memory_order_release);
    if (read == written && dropped_.exchange(false, std::memory_order_acq_rel)) {
        current_ = Latest();
        place(lastFrame, current_);
    }
    return current_;
}

}  // namespace corvo::player
