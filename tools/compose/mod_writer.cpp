// Writes a module in the layout the players read: the title, 31 sample records of 30 bytes,
// song length, restart byte, 128 orders, "M.K.", the patterns, then the sample data.
#include "tools/compose/mod_writer.h"

#include <algorithm>
#include <stdexcept>

namespace corvo::compose {
namespace {

// Checks a Module and serialises it in one forward pass into a growing byte vector, with no
// offsets to patch afterwards. Sample records and sample data are written far apart but in the
// same slot order, which is how a reader pairs them. Values that do not fit their fields raise
// std::invalid_argument, so no partial output reaches the caller.
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kSampleNameBytes = 22;
constexpr uint8_t kRestartUnused = 127;
// Lengths are stored as a 16-bit count of two-byte words, which allows 131,070 bytes.
constexpr std::size_t kMaxSampleBytes = 2 * 0xFFFF;

void PutText(std::vector<uint8_t>& out, const std::string& text, std::size_t width) {
    // Also keeps the unsigned padding count below from wrapping. Text that fills the field exactly
    // gets no terminating zero.
    if (text.size() > width) throw std::invalid_argument("name too long: " + text);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), width - text.size(), 0);
}

// Words go out high byte first: 428 becomes 01 AC.
void PutWord(std::vector<uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutSampleRecord(std::vector<uint8_t>& out, const Sample& sample) {
    const std::size_t bytes = sample.data.size();
    if (bytes % 2 != 0 || bytes > kMaxSampleBytes) {
        throw std::invalid_argument("sample length not an even word count: " + sample.name);
    }
    if (sample.loopLength % 2 != 0 || sample.loopStart % 2 != 0 ||
        sample.loopStart + sample.loopLength > bytes || sample.volume > 64) {
        throw std::invalid_argument("sample loop or volume out of range: " + sample.name);
    }
    PutText(out, sample.name, kSampleNameBytes);
    PutWord(out, bytes / 2);
    out.push_back(0);  // finetune
    out.push_back(sample.volume);
    PutWord(out, sample.loopStart / 2);
    // A repeat length of one word is the format's way of saying that a sample does not loop.
    PutWord(out, sample.loopLength == 0 ? 1 : sample.loopLength / 2);
}

void PutCell(std::vector<uint8_t>& out, const Cell& cell) {
    if (cell.period > 0xFFF || cell.sample > kSampleSlots || cell.effect > 0xF) {
        throw std::invalid_argument("cell out of range");
    }
    // The sample number is split around the period: its high four bits go here, its low four
    // beside the effect. Sample 17, period 428, effect 0xC and parameter 48 give 11 AC 1C 30.
    out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
    out.push_back(static_cast<uint8_t>(cell.period & 0xFF));
    out.push_back(static_cast<uint8_t>((cell.sample & 0x0F) << 4 | cell.effect));
    out.push_back(cell.parameter);
}

}  // namespace

std::vector<uint8_t> ModuleBytes(const Module& module) {
    if (module.samples.size() > kSampleSlots) throw std::invalid_argument("too many samples");
    // Must precede max_element, whose result could not be dereferenced for an empty list, and the
    // padding to 128 orders.
    if (module.orders.empty() || module.orders.size() > kMaxOrders) {
        throw std::invalid_argument("song length out of range");
    }
    const int highestPattern = *std::max_element(module.orders.begin(), module.orders.end());
    // Patterns count from zero, so a highest order of 12 requires 13 patterns.
    if (static_cast<std::size_t>(highestPattern) + 1 != module.patterns.size()) {
        throw std::invalid_argument("every pattern must be played and none missing");
    }
    std::vector<uint8_t> out;
    PutText(out, module.title, kTitleBytes);
    Sample empty;
    // Sample defaults to volume 64, so unused slots are silenced explicitly; their records are
    // still written to keep later fields in place.
    empty.volume = 0;
    for (int slot = 0; slot < kSampleSlots; ++slot) {
        const bool used = static_cast<std::size_t>(slot) < module.samples.size();
        PutSampleRecord(out, used ? module.samples[slot] : empty);
    }
    out.push_back(static_cast<uint8_t>(module.orders.size()));
    out.push_back(kRestartUnused);
    out.insert(out.end(), module.orders.begin(), module.orders.end());
    out.insert(out.end(), kMaxOrders - module.orders.size(), 0);
    for (char c : std::string("M.K.")) out.push_back(static_cast<uint8_t>(c));
    for (const Pattern& pattern : module.patterns) {
        for (const auto& row : pattern) {
            for (const Cell& cell : row) PutCell(out, cell);
        }
    }
    for (const Sample& sample : module.samples) {
        for (int8_t value : sample.data) out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

}  // namespace corvo::compose
