// The end hooks: a fixed table, run last-in first-out, each once.
#include "platform/lifecycle.h"

#include <array>

namespace corvo::lifecycle {
namespace {
std::array<EndHook, kMaxEndHooks> gHooks{};
int gHookCount = 0;
}  // namespace

void AddEndHook(EndHook hook) {
    for (int i = 0; i < gHookCount; ++i) {
        if (gHooks[i] == hook) return;
    }
    if (gHookCount < kMaxEndHooks) gHooks[gHookCount++] = hook;
}

void RunEndHooks() {
    while (gHookCount > 0) {
        EndHook hook = gHooks[--gHookCount];
        gHooks[gHookCount] = nullptr;
        hook();
    }
}

void ResetEndHooks() {
    gHooks.fill(nullptr);
    gHookCount = 0;
}

}  // namespace corvo::lifecycle
