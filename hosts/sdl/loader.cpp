// The part found, loaded with dlopen, its one symbol taken with dlsym, its layout and version
// checked against the executable's, and connected to the executable's services. Only the
// program's thread loads it.
#include "hosts/sdl/loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "corvo_build.h"
#include "platform/data_search.h"
#include "platform/host.h"
#include "platform/lifecycle.h"
#include "platform/realization.h"

namespace corvo::sdl {
namespace {

constexpr int kExitLoadFailure = 1;

constexpr Services kServices = {
    lifecycle::AddEndHook,
    lifecycle::RunEndHooks,
    lifecycle::SetProgramName,
    lifecycle::ProgramName,
    lifecycle::AddEndNote,
    lifecycle::EndNotes,
    lifecycle::WriteEndNotes,
    lifecycle::RequestTermination,
    lifecycle::TerminationRequested,
    lifecycle::RetryInterrupted,
    lifecycle::End,
    lifecycle::Ending,
    lifecycle::EndBySignal,
    lifecycle::EndOnError,
    lifecycle::WriteStandardOutputOrEnd,
    lifecycle::OpenClosedStandardDescriptors,
    host::Select,
};

// Set once, when the part is loaded and connected; it stays for the rest of the run.
const Entry* gEntry = nullptr;

// Says why the part cannot serve and ends the program: through the open console's end (its
// hooks, the terminal given back, then the line as an end note), or before any console is
// open, directly.
[[noreturn]] void Fail(const std::string& reason) {
    const std::string line = "cannot load the window and sound library: " + reason;
    if (host::Selected()) {
        lifecycle::AddEndNote(line);
        host::EndProgram(kExitLoadFailure);
    }
    std::fprintf(stderr, "%s: %s\n", lifecycle::ProgramName(), line.c_str());
    std::exit(kExitLoadFailure);
}

const Entry& Load() {
    constexpr std::string_view kInstalledPlaces[] = {build::kSdlPartFromExecutable,
                                                     build::kSdlPartFromBinaries};
    std::vector<std::string> candidates =
        Candidates(data_search::ExecutableFolder(), kInstalledPlaces, build::kSdlPartFileName);
    if (candidates.empty()) Fail("the executable's own folder is unknown (/proc/self/exe)");
    const data_search::Search search = data_search::FirstExisting(std::move(candidates));
    if (search.found.empty()) {
        Fail("not found (looked for " + data_search::LookedIn(search) + ")");
    }
    const std::string& found = search.found;
    void* handle = dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) Fail(dlerror());
    const auto* entry = static_cast<const Entry*>(dlsym(handle, kEntrySymbol));
    if (entry == nullptr) Fail(found + " has no " + kEntrySymbol);
    if (entry->layout != kEntryLayout) {
        Fail(found + " belongs to another build of corvo (its table is of layout " +
             std::to_string(entry->layout) + ", this corvo's of layout " +
             std::to_string(kEntryLayout) + ")");
    }
    const std::string_view version = entry->version != nullptr ? entry->version : "unknown";
    if (version != build::kVersion) {
        Fail(found + " belongs to another build of corvo (corvo " + std::string(version) +
             ", this is corvo " + std::string(build::kVersion) + ")");
    }
    entry->connect(kServices);
    return *entry;
}

}  // namespace

std::vector<std::string> Candidates(std::string_view executableFolder,
                                    std::span<const std::string_view> installedFromExecutable,
                                    std::string_view fileName) {
    std::vector<std::string> candidates;
    data_search::AddPlace(candidates, executableFolder, {}, fileName);
    for (const std::string_view below : installedFromExecutable) {
        data_search::AddPlace(candidates, executableFolder, below, fileName);
    }
    return candidates;
}

const Entry& Loaded() {
    if (gEntry == nullptr) gEntry = &Load();
    return *gEntry;
}

const Entry* LoadedAlready() { return gEntry; }

}  // namespace corvo::sdl
