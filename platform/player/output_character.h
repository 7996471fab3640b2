// The sound of each output device, given to the mixed module on its way to the machine's audio
// output: the Sound Blaster's 8-bit DAC and the PC speaker's coarse pulse-width levels.
#pragma once

#include <cstdint>
#include <span>

namespace corvo::player {

enum class OutputCharacter { kSoundBlaster, kPcSpeaker };

// Turns mixed samples (full scale 1.0) into 16-bit output samples. Keeps the speaker filter's
// state from one block to the next.
class OutputShaper {
  public:
    OutputShaper(OutputCharacter character, int32_t rateHz);
    void Shape(std::span<const float> mix, std::span<int16_t> out);

  private:
    OutputCharacter character_;
    float coneCoefficient_ = 0.0f;
    float coneLevel_ = 0.0f;
};

}  // namespace corvo::player
