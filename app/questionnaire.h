// The four role questionnaires: one script of 27 steps, with each role's texts, line ends and
// step order as data.
#pragma once

#include <cstdint>

namespace corvo {

enum Role : int16_t { kArtist = 0, kWriter = 1, kCoder = 2, kMusician = 3 };

// Interviews the applicant for the role, writes the answer file and closes it, and returns with
// the screen faded out and cleared.
void RunQuestionnaire(int16_t role);

}  // namespace corvo
