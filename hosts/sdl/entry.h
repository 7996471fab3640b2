// The one table between the corvo executable and the part of it that SDL2, Xlib and libopenmpt
// come with (the window realization and the SDL player, built as the shared object corvo-sdl.so
// and loaded on first need). The part exports one symbol, kEntrySymbol, a const Entry; the
// executable checks its layout and version, then connects it to the executable's own end of the
// program and choice of console (Services), which the part shares instead of keeping a copy.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/lifecycle.h"
#include "platform/player.h"
#include "platform/realization.h"

namespace corvo::sdl {

// Raised whenever Services or Entry change shape. The layout is the table's first member, so an
// executable reads it from a part of any layout.
constexpr uint32_t kEntryLayout = 1;

// The name of the part's one exported symbol.
constexpr char kEntrySymbol[] = "corvo_sdl_entry";

// The executable's state that the part calls into: every operation of platform/lifecycle.h (the
// end hooks, the notes, the termination request and the one order of the end) and the choice of
// console (host::Select).
struct Services {
    void (*addEndHook)(lifecycle::EndHook hook);
    void (*runEndHooks)();
    void (*setProgramName)(const char* name);
    const char* (*programName)();
    void (*addEndNote)(std::string_view note);
    std::span<const std::string> (*endNotes)();
    void (*writeEndNotes)();
    void (*requestTermination)(int signalNumber);
    int (*terminationRequested)();
    bool (*retryInterrupted)();
    // The four ends never return.
    void (*end)(lifecycle::GiveBack giveBack, int exitCode, std::string_view message,
                lifecycle::MessageTo to);
    bool (*ending)();
    void (*endBySignal)(lifecycle::GiveBack giveBack, int signalNumber);
    void (*endOnError)(lifecycle::GiveBack giveBack, int exitCode, std::string_view message);
    void (*writeStandardOutputOrEnd)(lifecycle::GiveBack giveBack, std::string_view bytes);
    int (*openClosedStandardDescriptors)();
    void (*select)(const host::Realization& realization);
};

// What the part offers: window::Open (hosts/window/window.h), the five operations of
// platform/player.h and the libraries' versions (hosts/player/versions.h).
struct Entry {
    uint32_t layout;      // kEntryLayout of the part's build
    const char* version;  // build::kVersion of the part's build
    // Called once, before anything else of the table, with the executable's services.
    void (*connect)(const Services& services);
    DisplayModel (*openWindow)();
    void (*playerInit)();
    std::array<bool, kDeviceEntries> (*devicesPresent)();
    void (*setVolumes)(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4);
    void (*playModule)(uint16_t& status, uint16_t device, uint16_t rate, uint16_t noVolumeSlide,
                       uint16_t endMode, std::string_view fileName);
    void (*stopMusic)();
    std::string (*openmptVersion)();
    std::string (*sdlVersion)();
};

}  // namespace corvo::sdl

// The part's table, under the name kEntrySymbol.
extern "C" const corvo::sdl::Entry corvo_sdl_entry;
