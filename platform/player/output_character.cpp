// The Sound Blaster quantizes to 8 bits. The PC speaker can only be switched on and off; a
// player drives it with pulses whose width follows the sample, which at these rates leaves a few
// dozen levels, and the speaker cone smooths the pulses. Both are mono.
#include "platform/player/output_character.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvo::player {
namespace {

constexpr float kSoundBlasterSteps = 128.0f;  // 8-bit signed DAC: -128..127
// Pulse widths on either side of the rest position: 33 levels in all, so silence stays silent.
constexpr float kPcSpeakerSteps = 16.0f;
// The speaker cone as a one-pole low-pass: takes the edge off the coarse steps.
constexpr float kPcSpeakerConeHz = 2200.0f;
// The pulses drive the speaker hard; the level is brought back so that it is not painful.
constexpr float kPcSpeakerDrive = 1.4f;
constexpr float kPcSpeakerOutputGain = 0.7f;
constexpr float kFullScale = 32767.0f;

int16_t ToOutput(float sample) {
    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * kFullScale));
}

}  // namespace

OutputShaper::OutputShaper(OutputCharacter character, int32_t rateHz) : character_(character) {
    coneCoefficient_ = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * kPcSpeakerConeHz /
                                       static_cast<float>(rateHz));
}

void OutputShaper::Shape(std::span<const float> mix, std::span<int16_t> out) {
    const std::size_t frames = std::min(mix.size(), out.size());
    if (character_ == OutputCharacter::kSoundBlaster) {
        for (std::size_t i = 0; i < frames; ++i) {
            const float level = std::clamp(std::round(mix[i] * kSoundBlasterSteps),
                                           -kSoundBlasterSteps, kSoundBlasterSteps - 1.0f);
            out[i] = static_cast<int16_t>(level * 256.0f);
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float driven = std::clamp(mix[i] * kPcSpeakerDrive, -1.0f, 1.0f);
        const float pulse = std::round(driven * kPcSpeakerSteps) / kPcSpeakerSteps;
        coneLevel_ += coneCoefficient_ * (pulse - coneLevel_);
        out[i] = ToOutput(coneLevel_ * kPcSpeakerOutputGain);
    }
}

}  // namespace corvo::player
