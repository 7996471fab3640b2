// PNG output: the still picture over libpng, every libpng error turned into a named failure
// through its long jump; the animated PNG written chunk by chunk over zlib, since libpng has no
// APNG support: per row the filter with the smallest sum of magnitudes, deflated at level 9.

#include "tools/art/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace corvo::art {

namespace {

// Pixels reach a file by two separate routes. WritePng checks and unpacks one picture and streams
// it to disk, while AnimatedPng keeps finished chunks in memory until Write joins them. AddFrame
// compares each picture with canvas_ to choose a rectangle, and AppendFrame crops it, compresses
// it and queues its chunks. The order of AddFrame calls fixes both the playing order and the
// sequence numbers. Write needs at least one frame and changes no member, so it can be repeated or
// followed by more frames.
constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColourTypeRgb = 2;
constexpr int kBytesPerPixel = 3;
constexpr uint8_t kDisposeNone = 0;
constexpr uint8_t kBlendSource = 0;
constexpr uint32_t kLoopForever = 0;
// The largest delay that fits the 16-bit tick count of an fcTL chunk.
constexpr uint32_t kMaxTicksPerFrame = 0xFFFF;

// The values are the filter bytes PNG stores ahead of each row, and they also index the sums in
// CompressRows, so they must stay contiguous from 0.
enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Drops the top byte of each pixel and stores red, green, blue: 0x00123456 becomes 12h, 34h, 56h.
// `pixels` must hold at least width x height entries.
std::vector<uint8_t> RgbRows(int width, int height, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * kBytesPerPixel);
    for (std::size_t i = 0; i < rgb.size() / kBytesPerPixel; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return rgb;
}

// PNG integers are big-endian whatever the host's byte order, hence shifts rather than a memory
// copy.
void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The length counts the data alone, while the CRC covers type and data but not the length. The
// start is kept as an index because the inserts may move the buffer.
void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBe32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour closest to left + up - upLeft. With left 10, up 20 and upLeft 15 the
// estimate is 15, so upLeft wins. Ties must go to left, then up, then upLeft, since a decoder
// repeats the same choice.
uint8_t PaethPredictor(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// One filtered byte of a row: the byte less its prediction from the byte to its left (a), above
// (b) and above-left (c).
uint8_t Filtered(int filter, uint8_t x, int a, int b, int c) {
    // Differences wrap modulo 256, and the decoder's addition wraps back: 5 - 10 is stored as 251.
    // The average is taken in int, so a + b can't overflow a byte.
    switch (filter) {
        case kSub:
            return static_cast<uint8_t>(x - a);
        case kUp:
            return static_cast<uint8_t>(x - b);
        case kAverage:
            return static_cast<uint8_t>(x - (a + b) / 2);
        case kPaeth:
            return static_cast<uint8_t>(x - PaethPredictor(a, b, c));
        default:
            return x;
    }
}

// The rows of an RGB picture, each led by the filter that leaves the smallest sum of byte
// magnitudes, deflated into one zlib stream.
std::vector<uint8_t> CompressRows(const std::vector<uint8_t>& rgb, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::vector<uint8_t> filtered((stride + 1) * height);
    // Stands in for the row above the first one, which PNG defines as zeros.
    const std::vector<uint8_t> zeros(stride, 0);
    uint8_t* out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb.data() + y * stride;
        const uint8_t* up = y > 0 ? row - stride : zeros.data();
        std::array<long, kPaeth + 1> sums{};
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours are the same colour channel one pixel back, 0 at the row's start. They
            // come from the unfiltered rows, because a decoder predicts from bytes it has already
            // restored.
            const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
            const int c = i >= kBytesPerPixel ? up[i - kBytesPerPixel] : 0;
            for (int filter = kNone; filter <= kPaeth; ++filter) {
                const uint8_t byte = Filtered(filter, row[i], a, up[i], c);
                // Reads the byte as a signed difference, so 251 counts as 5 and small negative
                // steps look as cheap as small positive ones.
                sums[filter] += byte < 128 ? byte : 256 - byte;
            }
        }
        // min_element returns the first minimum, so on a tie the lower-numbered filter is used.
        const int best =
            static_cast<int>(std::min_element(sums.begin(), sums.end()) - sums.begin());
        *out++ = static_cast<uint8_t>(best);
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
            const int c = i >= kBytesPerPixel ? up[i - kBytesPerPixel] : 0;
            *out++ = Filtered(best, row[i], a, up[i], c);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> compressed(size);
    const int status = compress2(compressed.data(), &size, filtered.data(),
                                 static_cast<uLong>(filtered.size()), Z_BEST_COMPRESSION);
    // With a buffer of compressBound bytes, compress2 fails only when memory runs out.
    if (status != Z_OK) throw std::runtime_error(std::string("zlib: ") + zError(status));
    // compress2 has replaced the capacity in `size` with the length actually written.
    compressed.resize(size);
    return compressed;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error) {
    if (pixels.size() != static_cast<std::size_t>(width) * height) {
        error =
            path + ": the picture is not " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Built before setjmp, so that no long jump passes over the construction or destruction of a
    // vector.
    const std::vector<uint8_t> rgb = RgbRows(width, height, pixels);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": cannot be created";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // setjmp returns 0 at first and nonzero when a later libpng call fails, so this branch cleans
    // up for both cases. The null test must come first, as png_jmpbuf needs a valid png.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = path + ": cannot be written";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

AnimatedPng::AnimatedPng(int width, int height, uint16_t ticksPerSecond)
    : width_(width),
      height_(height),
      ticksPerSecond_(ticksPerSecond),
      canvas_(static_cast<std::size_t>(width) * height) {}

void AnimatedPng::AddFrame(const std::vector<uint32_t>& pixels, uint32_t ticks) {
    // The bounding box of the pixels that differ from the canvas; all of them in the first frame.
    int left = width_;
    int top = height_;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* now = pixels.data() + static_cast<std::size_t>(y) * width_;
        const uint32_t* before = canvas_.data() + static_cast<std::size_t>(y) * width_;
        // Skipping equal rows also guarantees that the two scans below stop at a differing pixel.
        if (frames_ > 0 && std::memcmp(now, before, sizeof(uint32_t) * width_) == 0) continue;
        int first = 0;
        int last = width_ - 1;
        if (frames_ > 0) {
            while (now[first] == before[first]) ++first;
            while (now[last] == before[last]) --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // Nothing changed: one pixel as it stands carries the frame's time.
    Rectangle area{0, 0, 1, 1};
    // Both edges are inclusive, hence the + 1: changes at (2, 3) and (5, 4) give x 2, y 3, width
    // 4, height 2. `right` stays -1 only if no row differed.
    if (right >= 0) area = {left, top, right - left + 1, bottom - top + 1};
    canvas_ = pixels;
    // A frame longer than the longest delay is shown as several.
    do {
        // 70000 ticks become frames of 65535 and 4465, the second a single pixel because the
        // picture is already in place. Zero ticks still give one frame, of 1 tick.
        const auto part = static_cast<uint16_t>(std::min(ticks, kMaxTicksPerFrame));
        AppendFrame(area, pixels, std::max<uint16_t>(part, 1));
        ticks -= part;
        area = {0, 0, 1, 1};
    } while (ticks > 0);
}

void AnimatedPng::AppendFrame(const Rectangle& area, const std::vector<uint32_t>& pixels,
                              uint16_t ticks) {
    std::vector<uint32_t> part(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        const auto from =
            pixels.begin() + static_cast<std::ptrdiff_t>(area.y + y) * width_ + area.x;
        std::copy(from, from + area.width,
                  part.begin() + static_cast<std::ptrdiff_t>(y) * area.width);
    }
    std::vector<uint8_t> control;
    // fcTL and fdAT share one counter: the first frame takes 0, the second 1 and 2, the third 3
    // and 4. IDAT carries no number.
    PutBe32(control, sequence_++);
    PutBe32(control, static_cast<uint32_t>(area.width));
    PutBe32(control, static_cast<uint32_t>(area.height));
    PutBe32(control, static_cast<uint32_t>(area.x));
    PutBe32(control, static_cast<uint32_t>(area.y));
    PutBe16(control, ticks);
    PutBe16(control, ticksPerSecond_);
    // Leaving each frame in place and overwriting only its rectangle is what makes canvas_ match
    // the player's picture.
    control.push_back(kDisposeNone);
    control.push_back(kBlendSource);
    PutChunk(frameChunks_, "fcTL", control);
    const std::vector<uint8_t> data =
        CompressRows(RgbRows(area.width, area.height, part), area.width, area.height);
    if (frames_ == 0) {
        // The first frame is the still image as well; its data goes in IDAT, written last.
        firstImage_ = data;
    } else {
        std::vector<uint8_t> frameData;
        PutBe32(frameData, sequence_++);
        frameData.insert(frameData.end(), data.begin(), data.end());
        PutChunk(frameChunks_, "fdAT", frameData);
    }
    ++frames_;
}

bool AnimatedPng::Write(const std::string& path, std::string& error) const {
    if (frames_ == 0) {
        error = path + ": the animation has no frames";
        return false;
    }
    std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    PutBe32(header, static_cast<uint32_t>(width_));
    PutBe32(header, static_cast<uint32_t>(height_));
    header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    std::vector<uint8_t> animation;
    // The count is final only now, and it includes the extra frames made by splitting long delays.
    PutBe32(animation, static_cast<uint32_t>(frames_));
    PutBe32(animation, kLoopForever);
    PutChunk(out, "acTL", animation);
    // The first frame's fcTL comes before IDAT, every later frame's after it.
    const uint32_t firstControlSize = 4 + 4 + 26 + 4;
    out.insert(out.end(), frameChunks_.begin(), frameChunks_.begin() + firstControlSize);
    PutChunk(out, "IDAT", firstImage_);
    out.insert(out.end(), frameChunks_.begin() + firstControlSize, frameChunks_.end());
    PutChunk(out, "IEND", {});
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    // Tested after close, so one check covers failures to open, write and flush.
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace corvo::art
