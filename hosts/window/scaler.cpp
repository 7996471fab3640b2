// The linear scaler: tables of the two frame pixels and the weight for every picture column and
// row, made once per picture size; a picture row is the two frame rows mixed down into a band,
// then the band mixed across.
#include "hosts/window/scaler.h"

#include <algorithm>
#include <climits>

#include "hosts/raster/raster.h"

namespace corvo::window {
namespace {

constexpr uint32_t kWeightOne = 256;

// p and q mixed, q weighing `weight` 256ths: the red and blue bytes together, then green.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t weight) {
    const uint32_t keep = kWeightOne - weight;
    const uint32_t redBlue = ((p & 0xFF00FFU) * keep + (q & 0xFF00FFU) * weight) >> 8;
    const uint32_t green = ((p & 0x00FF00U) * keep + (q & 0x00FF00U) * weight) >> 8;
    return (redBlue & 0xFF00FFU) | (green & 0x00FF00U);
}

}  // namespace

LinearScaler::LinearScaler(int width, int height)
    : columns_(Taps(width, raster::kFrameWidth)),
      rows_(Taps(height, raster::kFrameHeight)),
      columnSpans_(Spans(columns_, raster::kFrameWidth)),
      rowSpans_(Spans(rows_, raster::kFrameHeight)),
      band_(raster::kFrameWidth) {}

// Picture pixel i stands for the frame at (i + 1/2) * frameSize / pictureSize - 1/2, in 256ths;
// before the first pixel's centre and after the last one's it takes that pixel alone.
std::vector<LinearScaler::Tap> LinearScaler::Taps(int pictureSize, int frameSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(pictureSize, 1)));
    const int64_t size = static_cast<int64_t>(taps.size());
    for (int64_t i = 0; i < size; ++i) {
        const int64_t at = std::max<int64_t>(
            0, (2 * i + 1) * frameSize * kWeightOne / (2 * size) - kWeightOne / 2);
        Tap& tap = taps[static_cast<std::size_t>(i)];
        const int64_t first = at / kWeightOne;
        if (first >= frameSize - 1) {
            tap = {static_cast<uint16_t>(frameSize - 1), static_cast<uint16_t>(frameSize - 1), 0};
        } else {
            tap = {static_cast<uint16_t>(first), static_cast<uint16_t>(first + 1),
                   static_cast<uint32_t>(at % kWeightOne)};
        }
    }
    return taps;
}

std::vector<LinearScaler::Span> LinearScaler::Spans(const std::vector<Tap>& taps, int frameSize) {
    std::vector<Span> spans(static_cast<std::size_t>(frameSize), Span{INT_MAX, -1});
    auto use = [&spans](int source, int picture) {
        Span& span = spans[static_cast<std::size_t>(source)];
        span.first = std::min(span.first, picture);
        span.last = std::max(span.last, picture);
    };
    for (std::size_t i = 0; i < taps.size(); ++i) {
        use(taps[i].first, static_cast<int>(i));
        if (taps[i].weight != 0) use(taps[i].second, static_cast<int>(i));
    }
    return spans;
}

LinearScaler::Span LinearScaler::Covered(const std::vector<Span>& spans, int start, int length) {
    Span covered{INT_MAX, -1};
    for (int i = std::max(start, 0); i < std::min(start + length, static_cast<int>(spans.size()));
         ++i) {
        covered.first = std::min(covered.first, spans[static_cast<std::size_t>(i)].first);
        covered.last = std::max(covered.last, spans[static_cast<std::size_t>(i)].last);
    }
    return covered;
}

SDL_Rect LinearScaler::Reach(const SDL_Rect& frameArea) const {
    const Span across = Covered(columnSpans_, frameArea.x, frameArea.w);
    const Span down = Covered(rowSpans_, frameArea.y, frameArea.h);
    if (across.last < across.first || down.last < down.first) return {0, 0, 0, 0};
    return {across.first, down.first, across.last - across.first + 1, down.last - down.first + 1};
}

void LinearScaler::Scale(const uint32_t* frame, const SDL_Rect& area, uint32_t* picture,
                         int pitchPixels) const {
    if (area.w <= 0 || area.h <= 0) return;
    const Tap* across = columns_.data() + area.x;
    const int bandFirst = across[0].first;
    const int bandLast = across[area.w - 1].second;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const Tap& down = rows_[static_cast<std::size_t>(y)];
        const uint32_t* upper = frame + down.first * raster::kFrameWidth;
        const uint32_t* lower = frame + down.second * raster::kFrameWidth;
        const uint32_t* band = upper;
        if (down.weight != 0) {
            uint32_t* mixed = band_.data();
            for (int x = bandFirst; x <= bandLast; ++x) {
                mixed[x] = Mix(upper[x], lower[x], down.weight);
            }
            band = mixed;
        }
        uint32_t* out = picture + static_cast<std::ptrdiff_t>(y) * pitchPixels + area.x;
        for (int x = 0; x < area.w; ++x) {
            out[x] = Mix(band[across[x].first], band[across[x].second], across[x].weight);
        }
    }
}

}  // namespace corvo::window
