// Synthesis of the ten instruments. Everything is computed from fixed seeds and formulas, so the
// module comes out the same byte for byte on every run.
#include "tools/compose/instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace corvo::compose {
namespace {

// A sample played at period p runs at 3,546,895 / p samples per second.
constexpr double kPalClockHz = 3546895.0;
constexpr double kRateAtC2Hz = kPalClockHz / kPeriodC2;
constexpr double kRateAtC3Hz = kPalClockHz / kPeriodC3;
constexpr double kPi = std::numbers::pi;
// A sample that plays once starts with two zero bytes, as trackers expect of it.
constexpr std::size_t kSilentLead = 2;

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

// The shape a one-shot sample is given: silent for its first two samples, a short rise, and a
// raised-cosine fade over its last fadeSeconds so that it ends on zero.
void ShapeOneShot(std::vector<double>& wave, double rateHz, double riseSeconds,
                  double fadeSeconds) {
    const auto rise = static_cast<std::size_t>(riseSeconds * rateHz);
    const auto fade = static_cast<std::size_t>(fadeSeconds * rateHz);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        double gain = 1.0;
        if (i < kSilentLead) {
            gain = 0.0;
        } else if (i - kSilentLead < rise) {
            gain = static_cast<double>(i - kSilentLead) / static_cast<double>(rise);
        }
        const std::size_t left = wave.size() - 1 - i;
        if (left < fade) {
            gain *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(left) / fade);
        }
        wave[i] *= gain;
    }
}

// Removes the mean so that a sample ends where it started, at rest.
void RemoveOffset(std::vector<double>& wave) {
    double sum = 0.0;
    for (double value : wave) sum += value;
    const double mean = sum / static_cast<double>(wave.size());
    for (double& value : wave) value -= mean;
}

// One pass of a one-pole low-pass with the coefficient k, the output beside the input.
std::vector<double> OnePoleLowPassed(const std::vector<double>& wave, double k) {
    std::vector<double> out(wave.size());
    double low = 0.0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        low = k * low + (1.0 - k) * wave[i];
        out[i] = low;
    }
    return out;
}

double OnePoleCoefficient(double cutoffHz, double rateHz) {
    return std::exp(-2.0 * kPi * cutoffHz / rateHz);
}

// A second-order high-pass (a difference of the input after a one-pole low-pass, twice): keeps
// the bright part of noise.
std::vector<double> HighPassed(const std::vector<double>& wave, double cutoffHz, double rateHz) {
    const double k = OnePoleCoefficient(cutoffHz, rateHz);
    std::vector<double> out(wave);
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<double> low = OnePoleLowPassed(out, k);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] -= low[i];
    }
    return out;
}

// A second-order low-pass (a one-pole low-pass, twice): takes the top off noise, so that more of
// its energy lies below 5 kHz, where a render at the program's 10,000 Hz keeps it.
std::vector<double> LowPassed(const std::vector<double>& wave, double cutoffHz, double rateHz) {
    const double k = OnePoleCoefficient(cutoffHz, rateHz);
    return OnePoleLowPassed(OnePoleLowPassed(wave, k), k);
}

// A 300 ms kick at C-2: a sine swept from 170 Hz down to 50 Hz with a beater click, decaying
// to a clean zero.
Sample Kick() {
    constexpr double kSeconds = 0.30;
    const auto length = static_cast<std::size_t>(kSeconds * kRateAtC2Hz);
    std::vector<double> wave(length);
    Noise noise(0x6b1c4u);
    double phase = 0.0;
    double click = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRateAtC2Hz;
        const double frequencyHz = 50.0 + 120.0 * std::exp(-t / 0.025);
        phase += 2.0 * kPi * frequencyHz / kRateAtC2Hz;
        const double body = std::sin(phase) * std::exp(-t / 0.075);
        click += 0.5 * (noise.Next() - click);
        wave[i] = std::tanh(2.2 * body) + 0.45 * click * std::exp(-t / 0.003);
    }
    ShapeOneShot(wave, kRateAtC2Hz, 0.001, 0.06);
    return {"kick", ToPcm(wave, 126.0), 64, 0, 0};
}

// A 280 ms snare at C-3: a short drum body at 190 and 330 Hz under a noise crack of 2 to 5 kHz
// and a longer rattle of wires.
Sample Snare() {
    constexpr double kSeconds = 0.28;
    const auto length = static_cast<std::size_t>(kSeconds * kRateAtC3Hz);
    Noise noise(0x5a3e11u);
    std::vector<double> white(length);
    for (double& value : white) value = noise.Next();
    const auto crack = LowPassed(HighPassed(white, 2000.0, kRateAtC3Hz), 5000.0, kRateAtC3Hz);
    const auto rattle = HighPassed(white, 900.0, kRateAtC3Hz);
    std::vector<double> wave(length);
    double phase1 = 0.0;
    double phase2 = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRateAtC3Hz;
        const double drop = 1.0 + 0.3 * std::exp(-t / 0.01);
        phase1 += 2.0 * kPi * 190.0 * drop / kRateAtC3Hz;
        phase2 += 2.0 * kPi * 330.0 * drop / kRateAtC3Hz;
        const double body = (std::sin(phase1) + 0.6 * std::sin(phase2)) * std::exp(-t / 0.04);
        wave[i] = 0.8 * body + 2.4 * crack[i] * std::exp(-t / 0.035) +
                  0.7 * rattle[i] * std::exp(-t / 0.09);
    }
    ShapeOneShot(wave, kRateAtC3Hz, 0.0005, 0.05);
    return {"snare", ToPcm(wave, 124.0), 48, 0, 0};
}

// Hats at C-3: noise from 2.2 to 6 kHz and six metallic square-ish partials of 2.2 to 4.4 kHz
// (where a 10,000 Hz render keeps most of them), closed (45 ms) or open (320 ms).
std::vector<double> Metal(double seconds, double decaySeconds, uint32_t seed) {
    constexpr std::array<double, 6> kPartialsHz = {2210.0, 2530.0, 2890.0, 3270.0, 3690.0, 4410.0};
    const auto length = static_cast<std::size_t>(seconds * kRateAtC3Hz);
    Noise noise(seed);
    std::vector<double> white(length);
    for (double& value : white) value = noise.Next();
    const auto hiss = LowPassed(HighPassed(white, 2200.0, kRateAtC3Hz), 6000.0, kRateAtC3Hz);
    std::vector<double> wave(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRateAtC3Hz;
        double metal = 0.0;
        for (double hz : kPartialsHz) metal += std::sin(2.0 * kPi * hz * t) > 0.0 ? 1.0 : -1.0;
        wave[i] = (hiss[i] * 2.5 + 0.2 * metal) * std::exp(-t / decaySeconds);
    }
    wave = HighPassed(wave, 1800.0, kRateAtC3Hz);
    ShapeOneShot(wave, kRateAtC3Hz, 0.0003, std::min(0.03, seconds / 4.0));
    return wave;
}

Sample Hat() { return {"closed hat", ToPcm(Metal(0.12, 0.03, 0x17a7u), 120.0), 50, 0, 0}; }

Sample OpenHat() { return {"open hat", ToPcm(Metal(0.40, 0.16, 0x2b95u), 112.0), 44, 0, 0}; }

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

// The bass: a saw whose second to fifth harmonics stand above its fundamental, so that the line
// is heard on small speakers that pass nothing at 55 Hz. A brighter, louder pluck over its first
// 12 cycles settles exactly on the sustained cycle, which then loops.
Sample Bass() {
    constexpr std::size_t kCycle = 128;
    constexpr std::size_t kAttack = 12 * kCycle;
    constexpr int kHarmonics = 40;
    const auto body = [](int n, double brightness) {
        const double formant = 1.0 + 2.2 * std::exp(-((n - 3.5) / 1.8) * ((n - 3.5) / 1.8));
        const double fundamental = n == 1 ? 0.55 : 1.0;
        return fundamental * formant / n / (1.0 + (n / brightness) * (n / brightness));
    };
    const auto amplitude = [&](int n, std::size_t i) {
        if (i >= kAttack) return body(n, 11.0);
        const double left = 1.0 - static_cast<double>(i) / kAttack;
        const double pluck = left * left * left;
        return (body(n, 11.0) + (body(n, 30.0) - body(n, 11.0)) * pluck) *
               (1.0 + 0.5 * pluck * pluck);
    };
    std::vector<double> wave = Additive(kAttack + kCycle, kCycle, kHarmonics, amplitude);
    return {"bass", ToPcm(wave, 120.0), 50, kAttack, kCycle};
}

// Three voices of one spectrum, 255, 256 and 257 cycles in one 8,192-sample loop for a slow
// chorus. Each harmonic of the two outer voices is set a quarter cycle off the middle voice's, so
// their beating swells that harmonic by at most 2.2 dB and never cancels it; the harmonics'
// swells are spread over the loop.
std::vector<double> Chorused(int harmonics, const std::function<double(int)>& partial) {
    constexpr std::size_t kLoop = 8192;
    constexpr double kMiddleCycles = 256.0;
    constexpr double kOuterWeight = 0.42;
    constexpr double kGoldenTurn = 0.618034;
    std::vector<double> wave(kLoop, 0.0);
    for (std::size_t i = 0; i < kLoop; ++i) {
        const double turn = 2.0 * kPi * static_cast<double>(i) / kLoop;
        double value = 0.0;
        for (int n = 1; n <= harmonics; ++n) {
            const double spread = kPi * kGoldenTurn * n;
            const double middle = std::sin(n * kMiddleCycles * turn);
            const double below = std::sin(n * (kMiddleCycles - 1.0) * turn + kPi / 2.0 + spread);
            const double above = std::sin(n * (kMiddleCycles + 1.0) * turn + kPi / 2.0 - spread);
            value += partial(n) * (middle + kOuterWeight * (below + above));
        }
        wave[i] = value;
    }
    return wave;
}

// The lead: a bright saw (odd harmonics a little stronger, the third to sixth lifted 4 to 6 dB
// for presence: 1.3 to 6 kHz over the melody's range), chorused.
Sample Lead() {
    const auto partial = [](int n) {
        const double presence = 1.0 + 1.1 * std::exp(-((n - 4.5) / 2.0) * ((n - 4.5) / 2.0));
        return (n % 2 == 1 ? 1.0 : 0.7) * presence / n / (1.0 + (n / 14.0) * (n / 14.0));
    };
    const std::vector<double> wave = Chorused(15, partial);
    return {"lead", ToPcm(wave, 118.0), 50, 0, wave.size()};
}

// The second lead, for the theme's return: hollow and softer, odd harmonics with the even ones
// faint and the top rolled off from the fourth, chorused like the first.
Sample LeadSoft() {
    const auto partial = [](int n) {
        return (n % 2 == 1 ? 1.0 : 0.18) / n / (1.0 + (n / 4.0) * (n / 4.0));
    };
    const std::vector<double> wave = Chorused(13, partial);
    return {"soft lead", ToPcm(wave, 118.0), 50, 0, wave.size()};
}

// The pulse for arpeggios and pads: a band-limited pulse whose width swings from square to
// narrow and back once per loop of 64 cycles.
Sample Pulse() {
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
            const double soften = 1.0 / (1.0 + (n / 14.0) * (n / 14.0));
            value += soften * 2.0 / (n * kPi) * std::sin(n * kPi * width) *
                     std::cos(2.0 * kPi * n * (phase - width / 2.0));
        }
        wave[i] = value;
    }
    return {"pulse", ToPcm(wave, 112.0), 34, 0, kLoop};
}

// A bell that plays once for 2.4 s: the partials of a tuned bell (hum an octave below, the
// minor third, fifth, nominal and the inharmonic upper partials above it), each with its own
// decay, the low ones ringing longest; a soft strike of noise at the start.
Sample Bell() {
    struct Partial {
        double ratio;
        double amplitude;
        double decaySeconds;
    };
    constexpr std::array<Partial, 8> kPartials = {{
        {0.5, 0.35, 1.6},
        {1.0, 1.0, 1.1},
        {1.19, 0.45, 0.8},
        {1.5, 0.3, 0.6},
        {2.0, 0.55, 0.5},
        {2.51, 0.28, 0.32},
        {2.67, 0.2, 0.28},
        {3.36, 0.14, 0.18},
    }};
    constexpr double kSeconds = 2.4;
    const double fundamentalHz = kRateAtC2Hz / 32.0;
    const auto length = static_cast<std::size_t>(kSeconds * kRateAtC2Hz);
    std::vector<double> wave(length, 0.0);
    Noise noise(0x3be11u);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRateAtC2Hz;
        for (const Partial& p : kPartials) {
            wave[i] += p.amplitude * std::exp(-t / p.decaySeconds) *
                       std::sin(2.0 * kPi * p.ratio * fundamentalHz * t);
        }
        wave[i] += 0.25 * noise.Next() * std::exp(-t / 0.004);
    }
    RemoveOffset(wave);
    ShapeOneShot(wave, kRateAtC2Hz, 0.001, 0.3);
    return {"bell", ToPcm(wave, 118.0), 48, 0, 0};
}

// A 1.4 s crash at C-3 that lands with a kick under it (a section's first beat): bright noise
// and a dozen clashing square partials of 3 to 7.5 kHz ringing down, over the kick's swept sine.
Sample Crash() {
    constexpr double kSeconds = 1.4;
    constexpr std::array<double, 12> kPartialsHz = {3120.0, 3390.0, 3770.0, 4050.0, 4480.0, 4810.0,
                                                    5230.0, 5670.0, 6020.0, 6550.0, 7010.0, 7480.0};
    const auto length = static_cast<std::size_t>(kSeconds * kRateAtC3Hz);
    Noise noise(0x4c7a5u);
    std::vector<double> white(length);
    for (double& value : white) value = noise.Next();
    const auto hiss = LowPassed(HighPassed(white, 3000.0, kRateAtC3Hz), 7000.0, kRateAtC3Hz);
    std::vector<double> wave(length);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRateAtC3Hz;
        double metal = 0.0;
        for (double hz : kPartialsHz) metal += std::sin(2.0 * kPi * hz * t) > 0.0 ? 1.0 : -1.0;
        const double ring = std::exp(-t / 0.45) * (1.0 - std::exp(-t / 0.004));
        const double frequencyHz = 50.0 + 120.0 * std::exp(-t / 0.025);
        phase += 2.0 * kPi * frequencyHz / kRateAtC3Hz;
        const double kick = std::tanh(2.2 * std::sin(phase) * std::exp(-t / 0.075));
        wave[i] = (2.2 * hiss[i] + 0.1 * metal) * ring + 0.9 * kick;
    }
    ShapeOneShot(wave, kRateAtC3Hz, 0.0003, 0.25);
    return {"crash", ToPcm(wave, 124.0), 56, 0, 0};
}

}  // namespace

std::vector<Sample> SynthesizeInstruments() {
    return {Kick(), Snare(), Hat(),  OpenHat(),  Bass(),
            Lead(), Pulse(), Bell(), LeadSoft(), Crash()};
}

}  // namespace corvo::compose
