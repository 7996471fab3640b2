// Work that must be done on every way the program ends: a normal exit, the error stop and a
// terminating signal. The answer file registers the flush of its buffer here and the module
// player the release of its output; a console realization runs the hooks before it exits.
#pragma once

namespace corvo::lifecycle {

using EndHook = void (*)();

// Adds a hook; adding the same hook twice keeps one. At most kMaxEndHooks hooks.
constexpr int kMaxEndHooks = 8;
void AddEndHook(EndHook hook);

// Runs every hook once, the last added first. Later calls run nothing more.
void RunEndHooks();

// Forgets the hooks that ran and the ones waiting (for tests that run the program many times).
void ResetEndHooks();

}  // namespace corvo::lifecycle
