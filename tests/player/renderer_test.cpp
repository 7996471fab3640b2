// The player's render path driven directly, faster than real time: the header length check,
// the one-instance mix against the four one-channel instances, the gains, looping and the output
// characters of the two devices.
#include "hosts/module/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <map>
#include <numbers>
#include <ostream>

#include "hosts/module/mod_file.h"
#include "hosts/module/output_character.h"
#include "tests/player/module_files.h"

namespace corvo::player {
namespace {

constexpr int32_t kRateHz = 10000;
constexpr std::array<float, kModChannels> kFull = {1.0f, 1.0f, 1.0f, 1.0f};

std::vector<float> RenderSeconds(ModuleRenderer& renderer, double seconds,
                                 const std::array<float, kModChannels>& gains = kFull) {
    std::vector<float> out(static_cast<std::size_t>(std::lround(seconds * kRateHz)));
    renderer.Render(gains, out);
    return out;
}

double Rms(std::span<const float> samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

std::unique_ptr<ModuleRenderer> Load(std::span<const uint8_t> bytes, bool loop = true) {
    auto loaded = LoadModule(bytes, kRateHz, loop);
    EXPECT_EQ(loaded.result, LoadResult::kLoaded) << loaded.failure;
    return std::move(loaded.renderer);
}

TEST(ModFile, TheCommittedModuleHoldsExactlyWhatItsHeaderPromises) {
    const auto module = playertest::CommittedModule();
    EXPECT_EQ(PromisedModuleBytes(module), module.size());
}

TEST(ModFile, HeadersThatAreNoFourChannelModuleAreRefused) {
    const auto module = playertest::CommittedModule();
    struct Case {
        const char* what;
        std::size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"another tag", kModTagOffset + 2, '8'},
        {"song length 0", kModSongLengthOffset, 0},
        {"song length 129", kModSongLengthOffset, 129},
        {"order entry 200", kModOrderTableOffset + 127, 200},
    };
    for (const auto& c : cases) {
        auto bytes = module;
        bytes[c.offset] = c.value;
        EXPECT_FALSE(PromisedModuleBytes(bytes)) << c.what;
    }
    EXPECT_FALSE(PromisedModuleBytes(std::span(module).first(kModHeaderBytes - 1)));
}

TEST(ModFile, AHigherOrderEntryPromisesMorePatterns) {
    auto bytes = playertest::CommittedModule();
    const auto before = *PromisedModuleBytes(bytes);
    const uint8_t highest = *std::max_element(bytes.begin() + kModOrderTableOffset,
                                              bytes.begin() + kModOrderTableOffset + 128);
    bytes[kModOrderTableOffset + 127] = static_cast<uint8_t>(highest + 2);  // beyond the song
    EXPECT_EQ(*PromisedModuleBytes(bytes), before + 2 * kModPatternBytes);
}

// A sample that plays once (a loop length of one word) starts and ends on two zero bytes, as
// trackers expect: no click when it starts, none when it stops.
TEST(ModFile, TheCommittedSamplesThatPlayOnceStartAndEndAtRest) {
    const auto module = playertest::CommittedModule();
    const uint8_t highest = *std::max_element(module.begin() + kModOrderTableOffset,
                                              module.begin() + kModOrderTableOffset + 128);
    std::size_t data = kModHeaderBytes + (highest + 1u) * kModPatternBytes;
    int oneShots = 0;
    for (int slot = 0; slot < kModSamples; ++slot) {
        const std::size_t record = kModTitleBytes + slot * kModSampleRecordBytes;
        const auto word = [&](std::size_t at) {
            return 2u * (module[record + at] << 8 | module[record + at + 1]);
        };
        const std::size_t bytes = word(22);
        ASSERT_LE(data + bytes, module.size()) << "sample " << slot + 1;
        if (bytes >= 4 && word(28) == 2) {
            ++oneShots;
            for (std::size_t at : {data, data + 1, data + bytes - 2, data + bytes - 1}) {
                EXPECT_EQ(module[at], 0) << "sample " << slot + 1 << ", byte " << at - data;
            }
        }
        data += bytes;
    }
    EXPECT_EQ(data, module.size());
    EXPECT_GE(oneShots, 4) << "the drums and the bell play once";
}

TEST(LoadModule, RefusesCutGarbledOversizedAndBadRateInput) {
    const auto module = playertest::CommittedModule();
    std::vector<uint8_t> garbage(module.size());
    uint32_t state = 12345;
    for (auto& byte : garbage)
        byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> tooLarge(kMaxModuleFileBytes + 1);
    std::copy(module.begin(), module.end(), tooLarge.begin());
    struct Case {
        const char* what;
        std::span<const uint8_t> bytes;
        int32_t rateHz;
        LoadResult result;
    };
    const Case cases[] = {
        {"empty", {}, kRateHz, LoadResult::kInvalid},
        {"cut after the header", std::span(module).first(kModHeaderBytes), kRateHz,
         LoadResult::kInvalid},
        {"cut in the sample data", std::span(module).first(module.size() - 100), kRateHz,
         LoadResult::kInvalid},
        {"garbage", garbage, kRateHz, LoadResult::kInvalid},
        {"too large", tooLarge, kRateHz, LoadResult::kNoMemory},
        {"rate 0", module, 0, LoadResult::kInvalid},
        {"whole", module, kRateHz, LoadResult::kLoaded},
    };
    for (const auto& c : cases) {
        const auto loaded = LoadModule(c.bytes, c.rateHz, true);
        EXPECT_EQ(loaded.result, c.result) << c.what << ": " << loaded.failure;
        EXPECT_EQ(loaded.renderer != nullptr, c.result == LoadResult::kLoaded) << c.what;
        EXPECT_EQ(loaded.failure.empty(), c.result == LoadResult::kLoaded) << c.what;
    }
}

// The library's output for the module at rateHz, each channel rendered by an instance of its
// own with the other three muted: the player's mix before it rendered with one instance.
std::array<std::vector<float>, kModChannels> ChannelsAlone(std::span<const uint8_t> module,
                                                           std::size_t frames) {
    std::ostream silent(nullptr);
    std::array<std::vector<float>, kModChannels> channels;
    for (int channel = 0; channel < kModChannels; ++channel) {
        openmpt::module_ext alone(module.data(), module.size(), silent,
                                  std::map<std::string, std::string>{});
        alone.set_repeat_count(-1);
        auto* interactive = static_cast<openmpt::ext::interactive*>(
            alone.get_interface(openmpt::ext::interactive_id));
        for (int other = 0; other < kModChannels; ++other) {
            interactive->set_channel_mute_status(other, other != channel);
        }
        channels[channel].resize(frames);
        EXPECT_EQ(alone.read(kRateHz, frames, channels[channel].data()), frames);
    }
    return channels;
}

// One instance renders what the four one-channel instances summed to, to within -100 dB of
// full scale, over a whole pass and past the loop, at full volume and at a fade's level.
TEST(ModuleRenderer, OneInstanceRendersTheFourChannelsSumWithinMinus100Db) {
    const auto module = playertest::CommittedModule();
    auto probe = Load(module);
    const auto frames = static_cast<std::size_t>((probe->SongSeconds() + 10.0) * kRateHz);
    const auto channels = ChannelsAlone(module, frames);
    for (const float gain : {1.0f, 62.0f / 256}) {
        auto renderer = Load(module);
        std::vector<float> out(frames);
        renderer->Render({gain, gain, gain, gain}, out);
        float worst = 0.0f;
        for (std::size_t i = 0; i < frames; ++i) {
            float before = 0.0f;
            for (const auto& channel : channels) before += gain * channel[i];
            worst = std::max(worst, std::abs(out[i] - before));
        }
        EXPECT_GT(Rms(out), 0.05 * gain) << "gain " << gain;
        EXPECT_LT(20.0 * std::log10(std::max(worst, 1e-12f)), -100.0) << "gain " << gain;
    }
}

// Channels mixed apart (the PC speaker's balance, or any other) are carried by the library's
// channel volumes relative to the loudest, within their 64ths; a fade to a lower level keeps
// the ratios and scales them exactly.
TEST(ModuleRenderer, UnequalGainsSoundEachChannelAtItsShare) {
    const auto module = playertest::CommittedModule();
    const std::size_t half = 5 * kRateHz;
    const auto channels = ChannelsAlone(module, 2 * half);
    const OutputShaper speaker(OutputCharacter::kPcSpeaker, kRateHz);
    struct Case {
        const char* what;
        std::array<float, kModChannels> gains;
    };
    const Case cases[] = {
        {"one channel at half, one at a quarter, two silent", {0.5f, 0.0f, 0.25f, 0.0f}},
        {"the PC speaker's balance", speaker.Balanced(kFull)},
    };
    for (const auto& c : cases) {
        auto renderer = Load(module);
        std::vector<float> out(2 * half);
        std::array<float, kModChannels> faded{};
        for (int channel = 0; channel < kModChannels; ++channel) {
            faded[channel] = c.gains[channel] * 62.0f / 256.0f;
        }
        renderer->Render(c.gains, std::span(out).first(half));
        renderer->Render(faded, std::span(out).subspan(half));
        double difference = 0.0;
        double heard = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto& gains = i < half ? c.gains : faded;
            float expected = 0.0f;
            for (int channel = 0; channel < kModChannels; ++channel) {
                expected += gains[channel] * channels[channel][i];
            }
            difference += std::abs(out[i] - expected);
            heard += std::abs(expected);
        }
        EXPECT_GT(heard / static_cast<double>(out.size()), 0.001) << c.what;
        EXPECT_LT(difference / heard, 0.01) << c.what << ": " << difference / heard;
    }
}

// The module is rendered ahead in blocks, but each Render applies the gains it is given from its
// first sample: calls of the callback's size, odd sizes, long ones and ones that cross a block of
// the render-ahead, against the same module at a steady full gain.
TEST(ModuleRenderer, EveryRenderTakesItsOwnGainFromItsFirstSample) {
    const auto module = playertest::CommittedModule();
    auto steady = Load(module);
    auto renderer = Load(module);
    struct Call {
        std::size_t frames;
        float gain;
    };
    const Call calls[] = {
        {1024, 1.0f},        {1024, 0.0f},         {100, 0.5f},          {1, 0.25f},
        {3000, 0.75f},       {9000, 199.0f / 256}, {9000, 100.0f / 256}, {1024, 62.0f / 256},
        {1024, 61.0f / 256}, {20000, 1.0f},
    };
    double heard = 0.0;
    std::size_t frames = 0;
    for (const auto& call : calls) {
        std::vector<float> reference(call.frames);
        steady->Render(kFull, reference);
        std::vector<float> out(call.frames);
        renderer->Render({call.gain, call.gain, call.gain, call.gain}, out);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_FLOAT_EQ(out[i], call.gain * reference[i])
                << call.frames << " frames at " << call.gain << ", sample " << i;
            heard += std::abs(out[i]);
        }
        frames += call.frames;
    }
    EXPECT_GT(heard / static_cast<double>(frames), 0.01) << "the module is silent";
}

// The position the song goes on from after its last one: the target of the position jump in
// the last position's pattern, or the first position when there is none.
int LoopPosition(std::span<const uint8_t> module) {
    const uint8_t songLength = module[kModSongLengthOffset];
    const uint8_t pattern = module[kModOrderTableOffset + songLength - 1];
    const std::size_t start = kModHeaderBytes + pattern * kModPatternBytes;
    for (std::size_t at = start; at < start + kModPatternBytes; at += kModCellBytes) {
        if ((module[at + 2] & 0x0F) == 0xB) return module[at + 3];
    }
    return 0;
}

// The intro plays once: past the song's end the music goes on from the position the last one
// jumps to, and plays on what the first pass played from there.
TEST(ModuleRenderer, LoopsPastTheSongsEndFromThePositionItJumpsTo) {
    const auto module = playertest::CommittedModule();
    const int loopPosition = LoopPosition(module);
    EXPECT_GT(loopPosition, 0) << "the intro plays at every loop";
    std::ostream silent(nullptr);
    openmpt::module probe(module.data(), module.size(), silent,
                          std::map<std::string, std::string>{});
    const double loopStart = probe.set_position_order_row(loopPosition, 0);
    auto renderer = Load(module);
    const double song = renderer->SongSeconds();
    ASSERT_GT(song - loopStart, 30.0);
    const auto first = RenderSeconds(*renderer, song);
    const auto second = RenderSeconds(*renderer, song - loopStart);
    const auto loopFrame = static_cast<std::size_t>(std::lround(loopStart * kRateHz));
    const std::span<const float> repeated = std::span(first).subspan(loopFrame);
    EXPECT_GT(Rms(second), 0.5 * Rms(repeated));
    // After the first moments past the seam (the last notes still ring) the second pass plays
    // what the first did from the loop position on.
    const std::size_t from = kRateHz / 2;
    const std::size_t frames = std::min(second.size(), repeated.size());
    double difference = 0.0;
    for (std::size_t i = from; i < frames; ++i) difference += std::abs(second[i] - repeated[i]);
    EXPECT_LT(difference / static_cast<double>(frames - from), 1e-3);
}

// A two-position module: position 0 plays a short square-wave note at its first row (at speed
// 1, so a pattern lasts 1.28 s), position 1 is silent; the restart byte is restartByte.
std::vector<uint8_t> TwoPositionModule(uint8_t restartByte) {
    constexpr std::size_t kSampleBytes = 1000;
    std::vector<uint8_t> module(kModHeaderBytes + 2 * kModPatternBytes + kSampleBytes, 0);
    const std::size_t sample = kModTitleBytes;  // the first sample's record
    module[sample + 22] = (kSampleBytes / 2) >> 8;
    module[sample + 23] = (kSampleBytes / 2) & 0xFF;
    module[sample + 25] = 64;  // volume
    module[sample + 29] = 1;   // repeat length 1: plays once
    module[kModSongLengthOffset] = 2;
    module[kModRestartOffset] = restartByte;
    module[kModOrderTableOffset + 1] = 1;
    std::copy_n("M.K.", 4, module.begin() + kModTagOffset);
    const std::size_t cell = kModHeaderBytes;  // pattern 0, row 0, channel 0
    constexpr int kPeriod = 428;               // C-2
    module[cell] = kPeriod >> 8;
    module[cell + 1] = kPeriod & 0xFF;
    module[cell + 2] = 0x10 | 0xF;  // sample 1, set speed
    module[cell + 3] = 1;
    for (std::size_t i = 0; i < kSampleBytes; ++i) {
        module[kModHeaderBytes + 2 * kModPatternBytes + i] = (i / 16) % 2 ? 0x60 : 0xA0;
    }
    return module;
}

// The second pass starts at position 0 whatever the restart byte says: the note is heard again.
TEST(ModuleRenderer, TheSecondPassStartsAtTheFirstPositionWhateverTheRestartByte) {
    for (const uint8_t restartByte : {0, 1, 127}) {
        const auto module = TwoPositionModule(restartByte);
        auto renderer = Load(module);
        const double song = renderer->SongSeconds();
        ASSERT_NEAR(song, 2.56, 0.05) << "restart byte " << int{restartByte};
        const auto first = RenderSeconds(*renderer, song);
        ASSERT_GT(Rms(std::span(first).first(kRateHz / 5)), 0.01);
        EXPECT_EQ(Rms(std::span(first).last(kRateHz / 2)), 0.0);
        const auto second = RenderSeconds(*renderer, 0.2);
        EXPECT_GT(Rms(second), 0.5 * Rms(std::span(first).first(kRateHz / 5)))
            << "restart byte " << int{restartByte};
    }
}

TEST(ModuleRenderer, WithoutLoopingTheSongEndsInSilence) {
    const auto module = playertest::CommittedModule();
    auto renderer = Load(module, false);
    RenderSeconds(*renderer, renderer->SongSeconds() + 1.0);
    EXPECT_EQ(Rms(RenderSeconds(*renderer, 5.0)), 0.0);
}

TEST(ModuleRenderer, VolumeZeroSilencesAtOnceAndTheMusicComesBack) {
    const auto module = playertest::CommittedModule();
    auto renderer = Load(module);
    RenderSeconds(*renderer, 3.0);
    EXPECT_EQ(Rms(RenderSeconds(*renderer, 2.0, {})), 0.0);
    EXPECT_GT(Rms(RenderSeconds(*renderer, 2.0)), 0.05);
}

TEST(OutputShaper, TheSoundBlasterQuantizesToEightBits) {
    OutputShaper shaper(OutputCharacter::kSoundBlaster, kRateHz);
    const std::vector<float> mix = {0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 0.3f, 0.001f};
    std::vector<int16_t> out(mix.size());
    shaper.Shape(mix, out);
    const std::vector<int16_t> expected = {0,          64 * 256, -64 * 256, 127 * 256,
                                           -128 * 256, 38 * 256, 0};
    EXPECT_EQ(out, expected);
}

// A steady sine through a fresh shaper: the output's RMS over its last half, in dB of full scale.
double SineThroughDb(OutputCharacter character, double hz, float amplitude) {
    OutputShaper shaper(character, kRateHz);
    std::vector<float> mix(kRateHz / 2);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRateHz));
    }
    std::vector<int16_t> out(mix.size());
    shaper.Shape(mix, out);
    double sum = 0.0;
    for (std::size_t i = out.size() / 2; i < out.size(); ++i) sum += double(out[i]) * out[i];
    return 10.0 * std::log10(sum / static_cast<double>(out.size() / 2) / (32768.0 * 32768.0));
}

// The speaker's cone passes almost nothing below 300 Hz and peaks near 1.1 kHz, below the lead's
// presence band, against 600 Hz.
TEST(OutputShaper, ThePcSpeakerDropsTheLowsAndPeaksBelowTheLeadsPresence) {
    const double reference = SineThroughDb(OutputCharacter::kPcSpeaker, 600.0, 0.2f);
    EXPECT_GT(reference, -20.0) << "a 600 Hz tone is hardly heard";
    struct Case {
        double hz;
        double lowestDb;
        double highestDb;
    };
    const Case cases[] = {
        {60.0, -200.0, -30.0}, {100.0, -200.0, -30.0}, {150.0, -200.0, -20.0}, {300.0, -9.0, -2.0},
        {1100.0, 2.0, 6.0},    {2000.0, -1.0, 3.0},    {4000.0, -8.0, -1.0},
    };
    for (const auto& c : cases) {
        const double relative = SineThroughDb(OutputCharacter::kPcSpeaker, c.hz, 0.2f) - reference;
        EXPECT_GE(relative, c.lowestDb) << c.hz << " Hz";
        EXPECT_LE(relative, c.highestDb) << c.hz << " Hz";
    }
    // The Sound Blaster passes every one of them unchanged.
    for (double hz : {60.0, 1000.0, 2000.0}) {
        EXPECT_NEAR(SineThroughDb(OutputCharacter::kSoundBlaster, hz, 0.2f),
                    20.0 * std::log10(0.2 / std::sqrt(2.0)), 0.3)
            << hz << " Hz";
    }
}

// The speaker mixes the lead under the drums and bass it would drown; the Sound Blaster mixes
// every channel as the program sets it, and a silenced channel stays silent on both.
TEST(OutputShaper, EachDeviceBalancesTheChannelsItsOwnWay) {
    const std::array<float, kModChannels> volumes = {1.0f, 0.5f, 1.0f, 0.0f};
    const auto blaster = OutputShaper(OutputCharacter::kSoundBlaster, kRateHz).Balanced(volumes);
    EXPECT_EQ(blaster, volumes);
    const auto speaker = OutputShaper(OutputCharacter::kPcSpeaker, kRateHz).Balanced(volumes);
    EXPECT_LT(speaker[2], volumes[2]) << "the lead";
    EXPECT_GT(speaker[0], volumes[0]) << "the drums";
    EXPECT_GT(speaker[1], volumes[1]) << "the bass";
    EXPECT_EQ(speaker[3], 0.0f);
    const std::array<float, kModChannels> silent{};
    EXPECT_EQ(OutputShaper(OutputCharacter::kPcSpeaker, kRateHz).Balanced(silent), silent);
}

TEST(OutputShaper, ThePcSpeakersQuietSignalsAndSilenceStaySilent) {
    OutputShaper speaker(OutputCharacter::kPcSpeaker, kRateHz);
    std::vector<float> loud(kRateHz / 10);
    for (std::size_t i = 0; i < loud.size(); ++i) {
        loud[i] = 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 700.0 * i / kRateHz));
    }
    std::vector<int16_t> out(loud.size());
    speaker.Shape(loud, out);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 8000);
    // After the music the cone comes to rest within 50 ms and stays there.
    const std::vector<float> silence(kRateHz / 10, 0.0f);
    speaker.Shape(silence, out);
    EXPECT_TRUE(
        std::all_of(out.begin() + kRateHz / 20, out.end(), [](int16_t s) { return s == 0; }));
    // A signal below half a pulse level falls between the levels and is lost, as on the speaker.
    std::vector<float> quiet(loud.size());
    for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = loud[i] * 0.005f;
    speaker.Shape(quiet, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace corvo::player
