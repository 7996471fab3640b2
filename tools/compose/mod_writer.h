// The 4-channel, 31-instrument "M.K." module as the composer builds it: sample records and
// data, patterns of 64 rows, the order table, and the bytes of the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvo::compose {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kSampleSlots = 31;
constexpr int kMaxOrders = 128;

// One instrument: 8-bit signed PCM with an optional loop (byte offsets, even).
struct Sample {
    std::string name;  // at most 22 characters
    std::vector<int8_t> data;
    uint8_t volume = 64;  // 0..64
    std::size_t loopStart = 0;
    std::size_t loopLength = 0;  // 0: plays once
};

// One cell: a period (0 = no note), a sample number (1..31, 0 = none), an effect and its
// parameter.
struct Cell {
    uint16_t period = 0;
    uint8_t sample = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

struct Module {
    std::string title;            // at most 20 characters
    std::vector<Sample> samples;  // slot 1 first; the rest of the 31 slots stay empty
    std::vector<Pattern> patterns;
    std::vector<uint8_t> orders;
};

// The file's bytes. Throws std::invalid_argument for a module the format cannot hold.
std::vector<uint8_t> ModuleBytes(const Module& module);

}  // namespace corvo::compose
