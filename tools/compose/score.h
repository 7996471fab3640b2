// The tune "vododara": the patterns and the order in which they play, written from a short
// score per channel (drums, bass, lead, chords).
#pragma once

#include "tools/compose/mod_writer.h"

namespace corvo::compose {

// The whole module: instruments, patterns and orders. Throws std::invalid_argument when a line
// of the score does not fill its pattern exactly.
Module ComposeVododara();

}  // namespace corvo::compose
