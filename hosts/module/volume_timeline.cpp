// The writer's side of the volume timeline: a change is kept while there is room, and the latest
// volumes always.
#include "hosts/module/volume_timeline.h"

namespace corvo::player {

void VolumeTimeline::Set(PackedVolumes volumes, uint64_t atNs) {
    latest_.store(volumes, std::memory_order_release);
    const uint32_t written = written_.load(std::memory_order_relaxed);
    if (written - read_.load(std::memory_order_acquire) >= kHeld) {
        dropped_.store(true, std::memory_order_release);
        return;
    }
    changes_[written % kHeld] = {volumes, atNs};
    written_.store(written + 1, std::memory_order_release);
}

void VolumeTimeline::Restart() {
    read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    dropped_.store(false, std::memory_order_release);
    current_ = Latest();
    lastNs_ = 0;
}

std::size_t VolumeTimeline::FrameOf(uint64_t atNs) const {
    if (atNs <= fromNs_ || spanNs_ == 0) return 0;
    if (atNs - fromNs_ > spanNs_) return frames_;
    return static_cast<std::size_t>((atNs - fromNs_) * frames_ / spanNs_);
}

}  // namespace corvo::player
