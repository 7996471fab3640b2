// The window's sharp scaler: the 720 x 400 frame stretched to the picture's size by area. A
// picture pixel that lies wholly inside one frame pixel takes its colour exactly; one that
// straddles the edge between two is mixed by the share of each that it covers, across and down.
// Strokes keep one even width with clean edges at any size, and any part of the picture can be
// computed again alone and come out exactly as a whole redraw makes it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace corvo::window {

class SharpScaler {
  public:
    // A scaler of the frame to a picture of width x height pixels (each at least 1).
    SharpScaler(int width, int height);

    int Width() const { return static_cast<int>(columns_.size()); }
    int Height() const { return static_cast<int>(rows_.size()); }

    // The rectangle of the picture whose pixels depend on the frame's pixels in `frameArea`;
    // empty (zero width) when none do.
    SDL_Rect Reach(const SDL_Rect& frameArea) const;

    // Takes the frame's pixels in `frameArea` (frame: raster::kFramePixels, 0x00RRGGBB). Every
    // area that changed since the last call is taken before the picture is scaled; the first
    // call takes the whole frame.
    void Take(const uint32_t* frame, const SDL_Rect& frameArea);

    // Computes the picture's pixels in `area` (inside the picture) from the frame as taken,
    // writing row y of the picture at picture + y * pitchPixels.
    void Scale(const SDL_Rect& area, uint32_t* picture, int pitchPixels) const;

  private:
    // A picture column or row: the two frame columns or rows it covers and the share of the
    // second in 256ths (none when it lies inside the first).
    struct Tap {
        uint16_t first = 0;
        uint16_t second = 0;
        uint16_t weight = 0;
    };
    static std::vector<Tap> Taps(int pictureSize, int frameSize);
    // For each frame column (row), the first and last picture column (row) that uses it.
    struct Span {
        int first = 0;
        int last = -1;
    };
    static std::vector<Span> Spans(const std::vector<Tap>& taps, int frameSize);
    static Span Covered(const std::vector<Span>& spans, int start, int length);

    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    std::vector<Span> columnSpans_;
    std::vector<Span> rowSpans_;
    // The two frame columns of each picture column, and the second's weight once for each of a
    // pixel's four bytes.
    std::vector<uint16_t> firstColumns_;
    std::vector<uint16_t> secondColumns_;
    std::vector<uint16_t> byteWeights_;
    // The frame scaled across: 400 rows of the picture's width, which the picture mixes down.
    std::vector<uint32_t> across_;
    // The two frame pixels of each picture column in a row, gathered to be mixed.
    std::vector<uint32_t> firsts_;
    std::vector<uint32_t> seconds_;
};

}  // namespace corvo::window
