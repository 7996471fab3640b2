// The tune's instruments, synthesized: drums from noise and swept sines, and band-limited tonal
// waveforms built from their harmonics so that each loop joins without a click.
#pragma once

#include "tools/compose/mod_writer.h"

namespace corvo::compose {

// Sample numbers as the patterns name them.
enum Instrument : uint8_t {
    kKick = 1,
    kSnare = 2,
    kHat = 3,
    kBass = 4,
    kLead = 5,
    kChord = 6,
};

// The samples in slot order, from kKick to kChord. Tonal samples are tuned so that the period of
// C-2 sounds C2 (bass), C3 (chord) and C4 (lead).
std::vector<Sample> SynthesizeInstruments();

}  // namespace corvo::compose
