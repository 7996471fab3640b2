// Synthesis of the six instruments. Everything is computed from fixed seeds and formulas, so the
// module comes out the same byte for byte on every run.
#include "tools/compose/instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace corvo::compose {
namespace {

// A sample played at the period of C-2 (428) runs at 3,546,895 / 428 samples per second.
constexpr double kSampleRateHz = 3546895.0 / 428.0;
constexpr double kPi = std::numbers::pi;

// A fixed noise source (xorshift), the same sequence on every machine.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// Scales to the given peak and rounds to 8-bit PCM; the length is rounded up to whole words.
std::vector<int8_t> ToPcm(const std::vector<double>& wave, double peak) {
    double largest = 1e-9;
    for (double value : wave) largest = std::max(largest, std::abs(value));
    std::vector<int8_t> pcm;
    pcm.reserve(wave.size() + 1);
    for (double value : wave) {
        const long level = std::lround(value / largest * peak);
        pcm.push_back(static_cast<int8_t>(std::clamp(level, -128L, 127L)));
    }
    if (pcm.size() % 2 != 0) pcm.push_back(0);
    return pcm;
}

double Seconds(std::size_t index) { return static_cast<double>(index) / kSampleRateHz; }

Sample Kick() {
    constexpr std::size_t kLength = 2600;
    std::vector<double> wave(kLength);
    Noise noise(0x6b1c4u);
    double phase = 0.0;
    double click = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = Seconds(i);
        const double frequencyHz = 46.0 + 120.0 * std::exp(-t / 0.03);
        phase += 2.0 * kPi * frequencyHz / kSampleRateHz;
        const double body = std::sin(phase) * std::exp(-t / 0.13) * std::min(1.0, t / 0.002);
        click += 0.35 * (noise.Next() - click);
        wave[i] = std::tanh(1.8 * body) + 0.5 * click * std::exp(-t / 0.004);
    }
    return {"kick", ToPcm(wave, 124.0), 64, 0, 0};
}

Sample Snare() {
    constexpr std::size_t kLength = 2400;
    std::vector<double> wave(kLength);
    Noise noise(0x5a3e11u);
    double low = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = Seconds(i);
        const double white = noise.Next();
        low += 0.55 * (white - low);
        const double rattle = 0.6 * low + 0.4 * (white - previous);
        previous = white;
        const double body =
            (std::sin(2.0 * kPi * 182.0 * t) + 0.5 * std::sin(2.0 * kPi * 334.0 * t)) *
            std::exp(-t / 0.035);
        wave[i] = (0.7 * body + rattle * std::exp(-t / 0.075)) * std::min(1.0, t / 0.001);
    }
    return {"snare", ToPcm(wave, 118.0), 56, 0, 0};
}

Sample Hat() {
    constexpr std::size_t kLength = 760;
    std::vector<double> wave(kLength);
    Noise noise(0x17a7u);
    double previous = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = Seconds(i);
        const double white = noise.Next();
        wave[i] = (white - previous) * std::exp(-t / 0.02) * std::min(1.0, t / 0.0008);
        previous = white;
    }
    wave[0] = 0.0;
    return {"hat", ToPcm(wave, 96.0), 40, 0, 0};
}

// A waveform as a sum of sine harmonics of a cycle of cycleSamples samples; amplitude(n, i)
// gives harmonic n's amplitude at sample i.
std::vector<double> Additive(std::size_t length, double cycleSamples, int harmonics,
                             const std::function<double(int, std::size_t)>& amplitude) {
    std::vector<double> wave(length, 0.0);
    for (std::size_t i = 0; i < length; ++i) {
        const double cycles = static_cast<double>(i) / cycleSamples;
        double value = 0.0;
        for (int n = 1; n <= harmonics; ++n) {
            value += amplitude(n, i) * std::sin(2.0 * kPi * n * cycles);
        }
        wave[i] = value;
    }
    return wave;
}

// A warm saw for the bass: a bright, louder pluck over its first 12 cycles that settles exactly
// on the sustained cycle, which then loops.
Sample Bass() {
    constexpr std::size_t kCycle = 128;
    constexpr std::size_t kAttack = 12 * kCycle;
    constexpr int kHarmonics = 24;
    const auto sustain = [](int n) { return 1.0 / n / (1.0 + (n / 3.5) * (n / 3.5)); };
    const auto bright = [](int n) { return 1.0 / n / (1.0 + (n / 14.0) * (n / 14.0)); };
    const auto amplitude = [&](int n, std::size_t i) {
        if (i >= kAttack) return sustain(n);
        const double left = 1.0 - static_cast<double>(i) / kAttack;
        const double pluck = left * left * left;
        return (sustain(n) + (bright(n) - sustain(n)) * pluck) * (1.0 + 0.6 * pluck * pluck);
    };
    std::vector<double> wave = Additive(kAttack + kCycle, kCycle, kHarmonics, amplitude);
    return {"bass", ToPcm(wave, 118.0), 58, kAttack, kCycle};
}

// The lead: three slightly detuned voices of a hollow saw (odd harmonics stronger), 127, 128 and
// 129 cycles in one 4,096-sample loop, which gives a slow chorus.
Sample Lead() {
    constexpr std::size_t kLoop = 4096;
    constexpr int kHarmonics = 10;
    const auto partial = [](int n) {
        return (n % 2 == 1 ? 1.0 : 0.55) / n / (1.0 + (n / 6.0) * (n / 6.0));
    };
    std::vector<double> wave(kLoop, 0.0);
    const std::array<std::pair<double, double>, 3> voices = {
        std::pair{127.0, 0.55}, std::pair{128.0, 1.0}, std::pair{129.0, 0.55}};
    for (const auto& [cycles, weight] : voices) {
        const auto voice = Additive(kLoop, kLoop / cycles, kHarmonics,
                                    [&](int n, std::size_t) { return weight * partial(n); });
        for (std::size_t i = 0; i < kLoop; ++i) wave[i] += voice[i];
    }
    return {"lead", ToPcm(wave, 116.0), 56, 0, kLoop};
}

// The chord voice for arpeggios: a band-limited pulse whose width swings from square to narrow
// and back once per loop of 64 cycles.
Sample Chord() {
    constexpr std::size_t kCycle = 64;
    constexpr std::size_t kLoop = 64 * kCycle;
    constexpr int kHarmonics = 14;
    std::vector<double> wave(kLoop, 0.0);
    for (std::size_t i = 0; i < kLoop; ++i) {
        const double sweep = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kLoop);
        const double width = 0.5 - 0.36 * sweep;
        const double phase = static_cast<double>(i % kCycle) / kCycle;
        double value = 0.0;
        for (int n = 1; n <= kHarmonics; ++n) {
            const double soften = 1.0 / (1.0 + (n / 9.0) * (n / 9.0));
            value += soften * 2.0 / (n * kPi) * std::sin(n * kPi * width) *
                     std::cos(2.0 * kPi * n * (phase - width / 2.0));
        }
        wave[i] = value;
    }
    return {"chord", ToPcm(wave, 112.0), 34, 0, kLoop};
}

}  // namespace

std::vector<Sample> SynthesizeInstruments() {
    return {Kick(), Snare(), Hat(), Bass(), Lead(), Chord()};
}

}  // namespace corvo::compose
