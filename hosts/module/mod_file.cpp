// The promised length of a module, read from its header.
#include "hosts/module/mod_file.h"

#include <algorithm>
#include <string_view>

namespace corvo::player {
namespace {

constexpr std::string_view kFourChannelTag = "M.K.";
constexpr std::size_t kSampleLengthOffset = 22;  // within a sample record: big-endian words
constexpr int kMaxPatterns = 128;

// Reads two bytes without a bounds check, so the caller must make sure that offset + 1 lies inside
// bytes.
std::size_t BigEndianWord(std::span<const uint8_t> bytes, std::size_t offset) {
    return static_cast<std::size_t>(bytes[offset]) << 8 | bytes[offset + 1];
}

}  // namespace

std::optional<std::size_t> PromisedModuleBytes(std::span<const uint8_t> file) {
    // Every fixed offset read below lies under kModHeaderBytes, so this check has to come first.
    if (file.size() < kModHeaderBytes) return std::nullopt;
    const auto tag = file.subspan(kModTagOffset, kFourChannelTag.size());
    if (!std::equal(tag.begin(), tag.end(), kFourChannelTag.begin())) return std::nullopt;
    const int songLength = file[kModSongLengthOffset];
    if (songLength < 1 || songLength > kModOrderEntries) return std::nullopt;
    const auto orders = file.subspan(kModOrderTableOffset, kModOrderEntries);
    // All 128 entries are scanned, not just the first songLength, so a pattern named only past the
    // song's end still adds to the length.
    const int highestPattern = *std::max_element(orders.begin(), orders.end());
    if (highestPattern >= kMaxPatterns) return std::nullopt;
    std::size_t sampleBytes = 0;
    for (int sample = 0; sample < kModSamples; ++sample) {
        const std::size_t record = kModTitleBytes + sample * kModSampleRecordBytes;
        // The header counts 16-bit words: bytes 0x01 0x00 give 256 words, so 512 bytes.
        sampleBytes += 2 * BigEndianWord(file, record + kSampleLengthOffset);
    }
    // Patterns are numbered from 0: highest pattern 0 without samples gives 1084 + 1024 = 2108
    // bytes.
    return kModHeaderBytes + static_cast<std::size_t>(highestPattern + 1) * kModPatternBytes +
           sampleBytes;
}

void RestartAtFirstPosition(std::span<uint8_t> file) {
    if (file[kModRestartOffset] < file[kModSongLengthOffset]) file[kModRestartOffset] = 0;
}

}  // namespace corvo::player
