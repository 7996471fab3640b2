// The Sound Blaster quantizes to 8 bits. The PC speaker can only be switched on and off; a
// player drives it with pulses whose width follows the sample, which at these rates leaves six
// bits of levels. A small cone barely moves below 300 Hz, so the player drops what it cannot play
// before it sets the pulse widths (the levels go to what is heard); the cone then takes off the
// lows the pulses still carry, rings a little near 1.1 kHz and smooths the steps. Both are mono.
// Through the cone the lead's bright harmonics would carry most of the power: the speaker mixes
// the lead lower and the drums and bass higher, and plays as loud as the Sound Blaster.
#include "hosts/module/output_character.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvo::player {
namespace {

constexpr float kSoundBlasterSteps = 128.0f;  // 8-bit signed DAC: -128..127
// Pulse widths on either side of the rest position: 65 levels in all, so silence stays silent.
constexpr float kPcSpeakerSteps = 32.0f;
// The cone: a second-order high-pass (Butterworth) at 300 Hz, a resonance of +5 dB at 1.1 kHz an
// octave wide (below the lead's presence, 1.3 kHz and up, where the bass's and the snare's upper
// harmonics lie), and a one-pole low-pass at 4 kHz.
constexpr double kConeLowsHz = 300.0;
constexpr double kButterworthQ = std::numbers::sqrt2 / 2.0;
constexpr double kConePeakHz = 1100.0;
constexpr double kConePeakDb = 5.0;
constexpr double kConePeakQ = 1.0;
constexpr float kConeSmoothingHz = 4000.0f;
// Without its lows the music peaks far below full scale; the pulses are driven up to use their
// levels, and the level is brought back to the Sound Blaster's loudness (within 0.1 dB RMS over
// the module's loop, bench/music_figures.py), so that choosing the other device keeps the level.
constexpr float kPcSpeakerDrive = 3.0f;
constexpr float kPcSpeakerOutputGain = 0.47f;
// The channels' balance for each device (drums, bass, lead, the fourth voice).
constexpr std::array<float, kModChannels> kSoundBlasterBalance = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::array<float, kModChannels> kPcSpeakerBalance = {1.8f, 1.6f, 0.7f, 1.0f};
constexpr float kFullScale = 32767.0f;

int16_t ToOutput(float sample) {
    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * kFullScale));
}

Biquad Normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad filter;
    filter.b0 = static_cast<float>(b0 / a0);
    filter.b1 = static_cast<float>(b1 / a0);
    filter.b2 = static_cast<float>(b2 / a0);
    filter.a1 = static_cast<float>(a1 / a0);
    filter.a2 = static_cast<float>(a2 / a0);
    return filter;
}

// The usual bilinear-transform designs of a high-pass and a peaking section.
Biquad HighPass(double cutoffHz, double q, int32_t rateHz) {
    const double w = 2.0 * std::numbers::pi * cutoffHz / rateHz;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    return Normalized((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c,
                      1.0 - alpha);
}

Biquad Peak(double centreHz, double gainDb, double q, int32_t rateHz) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * centreHz / rateHz;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    return Normalized(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c,
                      1.0 - alpha / a);
}

}  // namespace

float Biquad::Step(float in) {
    const float out = b0 * in + z1;
    z1 = b1 * in - a1 * out + z2;
    z2 = b2 * in - a2 * out;
    return out;
}

OutputShaper::OutputShaper(OutputCharacter character, int32_t rateHz)
    : character_(character),
      dropLows_(HighPass(kConeLowsHz, kButterworthQ, rateHz)),
      coneLows_(HighPass(kConeLowsHz, kButterworthQ, rateHz)),
      conePeak_(Peak(kConePeakHz, kConePeakDb, kConePeakQ, rateHz)) {
    coneCoefficient_ = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * kConeSmoothingHz /
                                       static_cast<float>(rateHz));
}

std::array<float, kModChannels> OutputShaper::Balanced(
    const std::array<float, kModChannels>& gains) const {
    const auto& balance =
        character_ == OutputCharacter::kPcSpeaker ? kPcSpeakerBalance : kSoundBlasterBalance;
    std::array<float, kModChannels> balanced{};
    for (int channel = 0; channel < kModChannels; ++channel) {
        balanced[channel] = gains[channel] * balance[channel];
    }
    return balanced;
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
        const float driven = std::clamp(dropLows_.Step(mix[i]) * kPcSpeakerDrive, -1.0f, 1.0f);
        const float pulse = std::round(driven * kPcSpeakerSteps) / kPcSpeakerSteps;
        coneLevel_ += coneCoefficient_ * (conePeak_.Step(coneLows_.Step(pulse)) - coneLevel_);
        out[i] = ToOutput(coneLevel_ * kPcSpeakerOutputGain);
    }
}

}  // namespace corvo::player
