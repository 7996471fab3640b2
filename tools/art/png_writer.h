// Writing pictures of 0x00RRGGBB pixels as PNG images: one still picture through libpng, or an
// animated PNG (APNG) whose frames each carry their display time and only what changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvo::art {

// Writes a width x height picture; on failure returns false and says why in `error`.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error);

// An animated PNG built frame by frame in memory and written whole. Each frame after the first
// is stored as the smallest rectangle that holds every pixel changed since the frame before;
// durations count ticks of 1/ticksPerSecond s. It plays in a loop.
class AnimatedPng {
  public:
    AnimatedPng(int width, int height, uint16_t ticksPerSecond);

    // Adds a picture of width x height pixels shown for `ticks` (at least 1).
    void AddFrame(const std::vector<uint32_t>& pixels, uint32_t ticks);

    int FrameCount() const { return frames_; }

    // Writes the file; on failure returns false and says why in `error`.
    bool Write(const std::string& path, std::string& error) const;

  private:
    struct Rectangle {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    void AppendFrame(const Rectangle& area, const std::vector<uint32_t>& pixels, uint16_t ticks);

    int width_;
    int height_;
    uint16_t ticksPerSecond_;
    std::vector<uint32_t> canvas_;  // the picture as the frames so far leave it
    std::vector<uint8_t> frameChunks_;
    std::vector<uint8_t> firstImage_;  // the first frame's compressed data, the still image
    int frames_ = 0;
    uint32_t sequence_ = 0;  // the APNG sequence number of the next fcTL or fdAT chunk
};

}  // namespace corvo::art
