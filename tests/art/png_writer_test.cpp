// The animated PNG read back chunk by chunk: the chunk order and checksums, the sequence numbers,
// each frame's rectangle of changed pixels and its time, the pixels of a frame after unfiltering,
// and the first frame read by libpng as the still image.
#include "tools/art/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvo::art {
namespace {

// One PNG chunk without its length and checksum, which ReadChunks consumes.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// PNG stores integers with the high byte first. Widening to uint32_t before the shift keeps a top
// byte of 0x80 or more out of the sign bit of an int. The caller ensures that four bytes are
// there.
uint32_t Be32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

uint16_t Be16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::vector<Chunk> ReadChunks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(bytes.size() > 8 && std::equal(signature.begin(), signature.end(), bytes.begin()));
    std::vector<Chunk> chunks;
    // Starts behind the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the data and 4
    // of checksum, so 12 bytes is the smallest, an empty one such as IEND.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t size = Be32(bytes, at);
        Chunk chunk{std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
                    std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + size)};
        // The checksum covers the type and the data but not the length, hence the start at at + 4
        // and the size + 4 bytes.
        const uLong crc = crc32(0L, bytes.data() + at + 4, size + 4);
        EXPECT_EQ(Be32(bytes, at + 8 + size), crc) << chunk.type;
        chunks.push_back(chunk);
        at += 12 + size;
    }
    return chunks;
}

// The RGB rows of a frame's zlib data, the PNG filters undone.
std::vector<uint8_t> Unfilter(const std::vector<uint8_t>& compressed, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // Each row is preceded by one filter byte: a 3 by 3 frame unpacks to (9 + 1) * 3 = 30 bytes.
    std::vector<uint8_t> raw((stride + 1) * height);
    uLongf size = raw.size();
    // `size` goes in as the room available and comes back as the bytes written, so the next check
    // catches data that is too short.
    EXPECT_EQ(uncompress(raw.data(), &size, compressed.data(), compressed.size()), Z_OK);
    EXPECT_EQ(size, raw.size());
    std::vector<uint8_t> rgb(stride * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same component of the pixel to the left, b of the one above, c of the one
            // above left, each 0 outside the frame. They come from bytes already rebuilt, so the
            // loops must run top to bottom and left to right.
            const int a = i >= 3 ? rgb[y * stride + i - 3] : 0;
            const int b = y > 0 ? rgb[(y - 1) * stride + i] : 0;
            const int c = i >= 3 && y > 0 ? rgb[(y - 1) * stride + i - 3] : 0;
            const int p = a + b - c;
            // Picks whichever of a, b and c is nearest to p, with ties going to a, then b. With a
            // = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is taken.
            const int paeth =
                std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                         : c;
            // Indexed by the row's filter byte, which must be 0 to 4: none, left, above, average,
            // Paeth. The sum below is cut to a byte because PNG filters work modulo 256.
            const int predictions[5] = {0, a, b, (a + b) / 2, paeth};
            rgb[y * stride + i] =
                static_cast<uint8_t>(raw[y * (stride + 1) + 1 + i] + predictions[filter]);
        }
    }
    return rgb;
}

TEST(AnimatedPng, FramesHoldWhatChangedAndTheirTime) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 4;
    std::vector<uint32_t> dark(kWidth * kHeight, 0x000000);
    std::vector<uint32_t> marked = dark;
    // The changed pixels are at x 2, y 1 and x 4, y 3, so the smallest rectangle round both starts
    // at 2, 1 and is 3 by 3.
    marked[1 * kWidth + 2] = 0xFF0000;
    marked[3 * kWidth + 4] = 0xFFFFFF;
    AnimatedPng png(kWidth, kHeight, 70);
    png.AddFrame(dark, 3);
    png.AddFrame(marked, 2);
    png.AddFrame(marked, 70000);  // nothing changed, and longer than one frame may be
    // Three calls give four frames: a frame's time is a 16-bit field, so 70000 ticks are split
    // into 65535 and 4465.
    EXPECT_EQ(png.FrameCount(), 4);
    // The process id keeps test processes running side by side from writing the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corvo-apng-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    std::string error;
    ASSERT_TRUE(png.Write(path, error)) << error;

    const std::vector<Chunk> chunks = ReadChunks(path);
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) types.push_back(chunk.type);
    // The first frame's pixels are in IDAT, where a plain PNG reader looks, and later ones in
    // fdAT; an fcTL precedes each.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT",
                                               "fcTL", "fdAT", "fcTL", "fdAT", "IEND"}));
    // Stops the test here if chunks are missing, since the code below indexes up to chunk 9.
    ASSERT_EQ(types.size(), 11U);
    EXPECT_EQ(Be32(chunks[1].data, 0), 4U);  // frames
    EXPECT_EQ(Be32(chunks[1].data, 4), 0U);  // plays: for ever

    struct Control {
        uint32_t sequence, width, height, x, y;
        uint16_t ticks;
    };
    // fcTL and fdAT draw their sequence numbers from one counter and IDAT has none: 0 for the
    // first fcTL, 1 and 2 for the second frame, 3 and 4, then 5 and 6. A frame without changes is
    // still written, as one pixel at 0, 0.
    const std::vector<Control> expected = {
        {0, 6, 4, 0, 0, 3}, {1, 3, 3, 2, 1, 2}, {3, 1, 1, 0, 0, 65535}, {5, 1, 1, 0, 0, 4465}};
    const std::vector<std::size_t> controls = {2, 4, 6, 8};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::vector<uint8_t>& d = chunks[controls[i]].data;
        const Control& e = expected[i];
        EXPECT_EQ(Be32(d, 0), e.sequence) << "frame " << i;
        EXPECT_EQ(Be32(d, 4), e.width) << "frame " << i;
        EXPECT_EQ(Be32(d, 8), e.height) << "frame " << i;
        EXPECT_EQ(Be32(d, 12), e.x) << "frame " << i;
        EXPECT_EQ(Be32(d, 16), e.y) << "frame " << i;
        EXPECT_EQ(Be16(d, 20), e.ticks) << "frame " << i;
        // The denominator of the frame time, so a frame lasts ticks / 70 of a second.
        EXPECT_EQ(Be16(d, 22), 70) << "frame " << i;
        // The first frame's IDAT starts directly with pixel data; an fdAT starts with its own
        // sequence number, which is also why four bytes are dropped before unfiltering below.
        if (i > 0) {
            EXPECT_EQ(Be32(chunks[controls[i] + 1].data, 0), e.sequence + 1) << "frame " << i;
        }
    }
    // The second frame: the red dot at its top left, the white one at its bottom right.
    std::vector<uint8_t> data(chunks[5].data.begin() + 4, chunks[5].data.end());
    std::vector<uint8_t> rectangle(3 * 3 * 3, 0);
    rectangle[0] = 0xFF;
    // Pixel 2, 2 of the rectangle starts at byte (2 * 3 + 2) * 3 = 24, so this fills the last
    // three of its 27 bytes.
    for (int i = 0; i < 3; ++i) rectangle[(2 * 3 + 2) * 3 + i] = 0xFF;
    EXPECT_EQ(Unfilter(data, 3, 3), rectangle);

    // A reader without animation sees the first frame.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    // Filled with 0x55 so that the black expected below must have been written by libpng.
    std::vector<uint8_t> still(PNG_IMAGE_SIZE(image), 0x55);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, still.data(), 0, nullptr));
    EXPECT_EQ(still, std::vector<uint8_t>(kWidth * kHeight * 3, 0));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace corvo::art
