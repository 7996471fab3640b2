// The loaded part's side of the executable's services: the part has no end of the program or
// choice of console of its own; platform/lifecycle.h and host::Select are defined here over the
// executable's, handed over once by Connect.
#pragma once

#include "hosts/sdl/entry.h"

namespace corvo::sdl {

// Keeps the executable's services for every later call; called first, once.
void Connect(const Services& services);

}  // namespace corvo::sdl
