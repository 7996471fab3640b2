// The sharp scaler: tables of the two frame pixels and the second's share for every picture
// column and row, made once per picture size. The frame is scaled across into 400 rows of the
// picture's width, kept, and mixed down into the picture; a change scales across only the frame
// rows it touches. The mixing runs byte by byte over whole rows, which the compiler turns into
// vector instructions.
#include "hosts/window/scaler.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "hosts/raster/raster.h"

namespace corvo::window {
namespace {

constexpr uint32_t kWeightOne = 256;
constexpr int kBytesPerPixel = 4;

// The loops over every byte of the picture run on the main thread alone and touch only the
// scaler's own buffers and the window's surface: ThreadSanitizer leaves them uninstrumented, as
// it does SDL's own scaling, so that a whole redraw under it still keeps within a fade step.
#define CORVO_NOT_FOR_THREAD_SANITIZER __attribute__((no_sanitize("thread")))

// count bytes of p and q mixed, q weighing weights[i] 256ths.
CORVO_NOT_FOR_THREAD_SANITIZER void MixBytes(const uint8_t* __restrict p,
                                             const uint8_t* __restrict q,
                                             const uint16_t* __restrict weights,
                                             uint8_t* __restrict out, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>((static_cast<uint16_t>(p[i] * (kWeightOne - weights[i])) +
                                       static_cast<uint16_t>(q[i] * weights[i])) >>
                                      8);
    }
}

// The same, with one weight for every byte.
CORVO_NOT_FOR_THREAD_SANITIZER void MixBytes(const uint8_t* __restrict p,
                                             const uint8_t* __restrict q, uint16_t weight,
                                             uint8_t* __restrict out, int count) {
    const auto keep = static_cast<uint16_t>(kWeightOne - weight);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(
            (static_cast<uint16_t>(p[i] * keep) + static_cast<uint16_t>(q[i] * weight)) >> 8);
    }
}

// The two frame pixels of each picture column from first to last, from one frame row.
CORVO_NOT_FOR_THREAD_SANITIZER void Gather(const uint32_t* __restrict row,
                                           const uint16_t* __restrict firstColumns,
                                           const uint16_t* __restrict secondColumns,
                                           uint32_t* __restrict firsts,
                                           uint32_t* __restrict seconds, int count) {
    for (int x = 0; x < count; ++x) {
        firsts[x] = row[firstColumns[x]];
        seconds[x] = row[secondColumns[x]];
    }
}

CORVO_NOT_FOR_THREAD_SANITIZER void CopyPixels(const uint32_t* __restrict from,
                                               uint32_t* __restrict to, int count) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(uint32_t));
}

const uint8_t* Bytes(const uint32_t* pixels) { return reinterpret_cast<const uint8_t*>(pixels); }
uint8_t* Bytes(uint32_t* pixels) { return reinterpret_cast<uint8_t*>(pixels); }

}  // namespace

SharpScaler::SharpScaler(int width, int height)
    : columns_(Taps(width, raster::kFrameWidth)),
      rows_(Taps(height, raster::kFrameHeight)),
      columnSpans_(Spans(columns_, raster::kFrameWidth)),
      rowSpans_(Spans(rows_, raster::kFrameHeight)),
      across_(columns_.size() * raster::kFrameHeight),
      firsts_(columns_.size()),
      seconds_(columns_.size()) {
    byteWeights_.reserve(columns_.size() * kBytesPerPixel);
    for (const Tap& tap : columns_) {
        firstColumns_.push_back(tap.first);
        secondColumns_.push_back(tap.second);
        byteWeights_.insert(byteWeights_.end(), kBytesPerPixel, tap.weight);
    }
}

// Picture pixel i covers the frame from i * frameSize / pictureSize to (i + 1) * frameSize /
// pictureSize, counted here in pictureSize-ths of a frame pixel so that the arithmetic is exact.
// Inside one frame pixel it takes that pixel; across the edge to the next it takes the next by
// the share it covers beyond the edge. (A picture smaller than the frame covers more than two
// frame pixels with some of its pixels: they mix the first two by their shares.)
std::vector<SharpScaler::Tap> SharpScaler::Taps(int pictureSize, int frameSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(pictureSize, 1)));
    const int64_t size = static_cast<int64_t>(taps.size());
    for (int64_t i = 0; i < size; ++i) {
        const int64_t start = i * frameSize;
        const int64_t end = start + frameSize;
        const int64_t first = start / size;
        const int64_t edge = (first + 1) * size;
        const int64_t beyond = std::min(end - edge, size);
        const int64_t covered = edge - start + beyond;
        const int64_t weight = beyond <= 0 ? 0 : (beyond * kWeightOne + covered / 2) / covered;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        if (weight <= 0) {
            tap = {static_cast<uint16_t>(first), static_cast<uint16_t>(first), 0};
        } else if (weight >= static_cast<int64_t>(kWeightOne)) {
            tap = {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 1), 0};
        } else {
            tap = {static_cast<uint16_t>(first), static_cast<uint16_t>(first + 1),
                   static_cast<uint16_t>(weight)};
        }
    }
    return taps;
}

std::vector<SharpScaler::Span> SharpScaler::Spans(const std::vector<Tap>& taps, int frameSize) {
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

SharpScaler::Span SharpScaler::Covered(const std::vector<Span>& spans, int start, int length) {
    Span covered{INT_MAX, -1};
    for (int i = std::max(start, 0); i < std::min(start + length, static_cast<int>(spans.size()));
         ++i) {
        covered.first = std::min(covered.first, spans[static_cast<std::size_t>(i)].first);
        covered.last = std::max(covered.last, spans[static_cast<std::size_t>(i)].last);
    }
    return covered;
}

SDL_Rect SharpScaler::Reach(const SDL_Rect& frameArea) const {
    const Span across = Covered(columnSpans_, frameArea.x, frameArea.w);
    const Span down = Covered(rowSpans_, frameArea.y, frameArea.h);
    if (across.last < across.first || down.last < down.first) return {0, 0, 0, 0};
    return {across.first, down.first, across.last - across.first + 1, down.last - down.first + 1};
}

void SharpScaler::Take(const uint32_t* frame, const SDL_Rect& frameArea) {
    const Span columns = Covered(columnSpans_, frameArea.x, frameArea.w);
    if (columns.last < columns.first) return;
    const int width = Width();
    const int count = columns.last - columns.first + 1;
    const int firstRow = std::max(frameArea.y, 0);
    const int endRow = std::min(frameArea.y + frameArea.h, raster::kFrameHeight);
    for (int y = firstRow; y < endRow; ++y) {
        Gather(frame + y * raster::kFrameWidth, firstColumns_.data() + columns.first,
               secondColumns_.data() + columns.first, firsts_.data() + columns.first,
               seconds_.data() + columns.first, count);
        MixBytes(Bytes(firsts_.data() + columns.first), Bytes(seconds_.data() + columns.first),
                 byteWeights_.data() + columns.first * kBytesPerPixel,
                 Bytes(across_.data() + static_cast<std::ptrdiff_t>(y) * width + columns.first),
                 count * kBytesPerPixel);
    }
}

void SharpScaler::Scale(const SDL_Rect& area, uint32_t* picture, int pitchPixels) const {
    if (area.w <= 0 || area.h <= 0) return;
    const int width = Width();
    for (int y = area.y; y < area.y + area.h; ++y) {
        const Tap& down = rows_[static_cast<std::size_t>(y)];
        const uint32_t* upper = across_.data() + static_cast<std::ptrdiff_t>(down.first) * width;
        uint32_t* out = picture + static_cast<std::ptrdiff_t>(y) * pitchPixels + area.x;
        // A row inside one frame row is that row exactly.
        if (down.weight == 0) {
            CopyPixels(upper + area.x, out, area.w);
            continue;
        }
        const uint32_t* lower = across_.data() + static_cast<std::ptrdiff_t>(down.second) * width;
        MixBytes(Bytes(upper + area.x), Bytes(lower + area.x), down.weight, Bytes(out),
                 area.w * kBytesPerPixel);
    }
}

}  // namespace corvo::window
