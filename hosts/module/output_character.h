// The sound of each output device, given to the module on its way to the machine's audio
// output: how loud each channel is mixed for it, then the Sound Blaster's 8-bit DAC, or the PC
// speaker's pulse-width levels through a small cone that passes almost nothing below 300 Hz and
// rings a little near 1.1 kHz.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "hosts/module/mod_file.h"

namespace corvo::player {

enum class OutputCharacter { kSoundBlaster, kPcSpeaker };

// A second-order filter section (transposed direct form II) with its state.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
    float Step(float in);
};

// Turns mixed samples (full scale 1.0) into 16-bit output samples. Keeps the speaker filters'
// state from one block to the next.
class OutputShaper {
  public:
    OutputShaper(OutputCharacter character, int32_t rateHz);
    // The channels' gains for the device: the program's volumes times the device's balance, so
    // that the speaker, which loses the bass's lows, keeps bass and drums under the lead. A gain
    // of 0 stays 0.
    std::array<float, kModChannels> Balanced(const std::array<float, kModChannels>& gains) const;
    void Shape(std::span<const float> mix, std::span<int16_t> out);

  private:
    OutputCharacter character_;
    Biquad dropLows_;  // what the player leaves out before it sets the pulse widths
    Biquad coneLows_;  // the cone's own stiffness
    Biquad conePeak_;  // its resonance
    float coneCoefficient_ = 0.0f;
    float coneLevel_ = 0.0f;
};

}  // namespace corvo::player
