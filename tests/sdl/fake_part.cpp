// A shared object that pretends to be corvo's loaded part, for the loader's checks: its table of
// another layout (CORVO_FAKE_LAYOUT), of another build's version (CORVO_FAKE_VERSION), or no
// table at all (CORVO_FAKE_NONE). Nothing in it is ever called.
#include "hosts/sdl/entry.h"

#if defined(CORVO_FAKE_LAYOUT) || defined(CORVO_FAKE_VERSION)
#if defined(CORVO_FAKE_LAYOUT)
constexpr uint32_t kLayout = corvo::sdl::kEntryLayout + 1;
constexpr const char* kVersion = nullptr;
#else
constexpr uint32_t kLayout = corvo::sdl::kEntryLayout;
constexpr const char* kVersion = "0.0.0-another";
#endif
const corvo::sdl::Entry corvo_sdl_entry = {
    kLayout, kVersion, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr,  nullptr, nullptr, nullptr,
};
#else
extern "C" const int corvo_not_the_entry = 0;
#endif
