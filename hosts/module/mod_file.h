// The layout of a 4-channel, 31-instrument "M.K." module, as far as the player needs it: the
// number of bytes its header promises (header, patterns and sample data). The library loads a
// file cut short without complaint, so the player checks the length itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvo::player {

constexpr std::size_t kModTitleBytes = 20;
constexpr int kModSamples = 31;
constexpr std::size_t kModSampleRecordBytes = 30;
constexpr std::size_t kModSongLengthOffset = 950;
constexpr std::size_t kModRestartOffset = 951;
constexpr std::size_t kModOrderTableOffset = 952;
constexpr int kModOrderEntries = 128;
constexpr std::size_t kModTagOffset = 1080;
constexpr std::size_t kModHeaderBytes = 1084;
constexpr int kModChannels = 4;
constexpr int kModRowsPerPattern = 64;
constexpr std::size_t kModCellBytes = 4;
constexpr std::size_t kModPatternBytes = kModRowsPerPattern * kModChannels * kModCellBytes;
static_assert(kModTitleBytes + kModSamples * kModSampleRecordBytes == kModSongLengthOffset);
static_assert(kModOrderTableOffset + kModOrderEntries == kModTagOffset);
static_assert(kModPatternBytes == 1024);

// The bytes a well-formed module of this header occupies: the header, every pattern up to the
// highest one named in the order table, and the sample data. Nothing when the header is not a
// 4-channel "M.K." module (too short, another tag, a song length outside 1..128 or an order
// entry beyond the pattern range).
std::optional<std::size_t> PromisedModuleBytes(std::span<const uint8_t> file);

// The music restarts from the song's first position after its last, whatever the header's
// restart byte says: a byte below the song length would make the library restart there, so it is
// set to 0. The module's own position jumps still decide where it goes on. file must hold a
// header (PromisedModuleBytes gave a length).
void RestartAtFirstPosition(std::span<uint8_t> file);

}  // namespace corvo::player
