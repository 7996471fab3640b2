// The tune's instruments, synthesized: drums and the crash from noise, swept sines and metallic
// partials, the bell from inharmonic partials, and band-limited tonal waveforms built from their
// harmonics so that each loop joins without a click.
#pragma once

#include "tools/compose/mod_writer.h"

namespace corvo::compose {

// Sample numbers as the patterns name them.
enum Instrument : uint8_t {
    kKick = 1,
    kSnare = 2,
    kHat = 3,
    kOpenHat = 4,
    kBass = 5,
    kLead = 6,
    kPulse = 7,
    kBell = 8,
    kLeadSoft = 9,
    kCrash = 10,
};

// The period at which each drum is written to be played: the kick at C-2, the snare and hats
// at C-3, where a sample runs at 16,574 samples a second and reaches above 8 kHz.
constexpr uint16_t kPeriodC2 = 428;
constexpr uint16_t kPeriodC3 = 214;

// The samples in slot order, from kKick to kCrash. Tonal samples are tuned so that the period
// of C-2 sounds C2 (bass), C3 (pulse) and C4 (the two leads, bell); the crash plays at C-3.
std::vector<Sample> SynthesizeInstruments();

}  // namespace corvo::compose
