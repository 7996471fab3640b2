// The part found, loaded with dlopen, its one symbol taken with dlsym, its layout and version
// checked against the executable's, and connected to the executable's services. Only the
// program's thread loads it.
#include "hosts/sdl/loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "corvo_build.h"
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

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path().string();
}

std::string Listed(const std::vector<std::string>& places) {
    std::string text;
    for (const std::string& place : places) text += (text.empty() ? "" : ", ") + place;
    return text;
}

const Entry& Load() {
    constexpr std::string_view kInstalledPlaces[] = {build::kSdlPartFromExecutable,
                                                     build::kSdlPartFromBinaries};
    const std::vector<std::string> candidates =
        Candidates(ExecutableFolder(), kInstalledPlaces, build::kSdlPartFileName);
    if (candidates.empty()) Fail("the executable's own folder is unknown (/proc/self/exe)");
    const auto found = std::find_if(candidates.begin(), candidates.end(), [](const auto& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0;
    });
    if (found == candidates.end()) Fail("not found (looked for " + Listed(candidates) + ")");
    void* handle = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) Fail(dlerror());
    const auto* entry = static_cast<const Entry*>(dlsym(handle, kEntrySymbol));
    if (entry == nullptr) Fail(*found + " has no " + kEntrySymbol);
    if (entry->layout != kEntryLayout) {
        Fail(*found + " belongs to another build of corvo (its table is of layout " +
             std::to_string(entry->layout) + ", this corvo's of layout " +
             std::to_string(kEntryLayout) + ")");
    }
    const std::string_view version = entry->version != nullptr ? entry->version : "unknown";
    if (version != build::kVersion) {
        Fail(*found + " belongs to another build of corvo (corvo " + std::string(version) +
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
    if (executableFolder.empty()) return candidates;
    const auto add = [&](std::string_view below) {
        std::filesystem::path path(executableFolder);
        if (!below.empty()) path /= below;
        path /= fileName;
        std::string candidate = path.lexically_normal().string();
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(std::move(candidate));
        }
    };
    add({});
    for (const std::string_view below : installedFromExecutable) add(below);
    return candidates;
}

const Entry& Loaded() {
    if (gEntry == nullptr) gEntry = &Load();
    return *gEntry;
}

const Entry* LoadedAlready() { return gEntry; }

}  // namespace corvo::sdl
