// The SDL player's module: its name checked, the file found through the data search, read whole
// without waiting on a named pipe and loaded into the renderer; every failure recorded with its
// call and noted for the end in the user's words.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/player/player_sdl_state.h"
#include "hosts/player/player_state.h"
#include "platform/data_search.h"
#include "platform/file.h"

namespace corvo::player {
namespace {

constexpr std::size_t kMaxFileNameChars = 52;
constexpr auto kBufferFrames = static_cast<std::size_t>(kOutputBufferFrames);

// The module's path as the user can find it: a relative one with the current folder before it.
std::string Shown(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::array<char, 4096> folder{};
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    return std::string(folder.data()) + "/" + path;
}

// Reads the module file whole. The open never waits (a named pipe under the name is refused,
// not waited on); what fails is recorded and noted for the end. False when it was not read.
bool ReadModuleFile(const std::string& name, std::vector<uint8_t>& bytes, uint16_t& status) {
    const file::ReadResult read = file::ReadWholeFile(name.c_str(), kMaxModuleFileBytes, bytes);
    status = kPlayStatusFileError;
    switch (read.status) {
        case file::ReadStatus::kRead:
            return true;
        case file::ReadStatus::kFailed: {
            const std::string error = std::strerror(read.error);
            FailStart(std::string(read.call) + "(" + name + ")", error, Shown(name) + ": " + error);
            return false;
        }
        case file::ReadStatus::kFolder:
        case file::ReadStatus::kNotRegular:
            FailStart("open(" + name + ")", "not a regular file",
                      Shown(name) + " is not a regular file");
            return false;
        case file::ReadStatus::kTooLarge:
            FailStart("fstat(" + name + ")", "larger than the player's limit",
                      Shown(name) + " is larger than the player's limit of " +
                          std::to_string(kMaxModuleFileBytes / (1024 * 1024)) + " MiB");
            status = kPlayStatusNoMemory;
            return false;
        case file::ReadStatus::kChanged:
            FailStart("read(" + name + ")", "file changed while it was read",
                      Shown(name) + " changed while it was read");
            return false;
    }
    return false;
}

bool FileNameAccepted(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxFileNameChars) return false;
    if (fileName.find('\0') != std::string_view::npos) return false;
    return fileName.front() != '/';
}

}  // namespace

uint16_t LoadForPlayback(Playback& playback, int32_t rateHz, bool loop, std::string_view fileName) {
    if (!FileNameAccepted(fileName)) {
        FailStart("PlayModule", "file name is not a relative name of 1 to 52 characters",
                  "the module's name is not a relative name of 1 to 52 characters");
        return kPlayStatusFileError;
    }
    try {
        // The name is looked for in the data search's places; the first that exists is read,
        // even when it turns out unreadable or broken, so a file the user put there is never
        // passed over for another.
        const data_search::Search search = data_search::FindDataFile(fileName);
        if (search.found.empty()) {
            const std::string lookedIn = data_search::LookedIn(search);
            FailStart("open(" + std::string(fileName) + ")", "not found; looked in " + lookedIn,
                      std::string(fileName) + " not found; looked in " + lookedIn);
            return kPlayStatusFileError;
        }
        std::vector<uint8_t> bytes;
        if (uint16_t status = 0; !ReadModuleFile(search.found, bytes, status)) return status;
        auto loaded = LoadModule(bytes, rateHz, loop);
        switch (loaded.result) {
            case LoadResult::kLoaded:
                break;
            case LoadResult::kInvalid:
                FailStart("PlayModule", loaded.failure,
                          Shown(search.found) + " is not a module the player can play (" +
                              loaded.failure + ")");
                return kPlayStatusFileError;
            case LoadResult::kNoMemory:
                FailStart("PlayModule", loaded.failure,
                          Shown(search.found) + ": " + loaded.failure);
                return kPlayStatusNoMemory;
        }
        playback.renderer = std::move(loaded.renderer);
        playback.mix.assign(kBufferFrames, 0.0f);
        playback.bufferNs =
            static_cast<uint64_t>(kBufferFrames) * 1'000'000'000u / static_cast<uint64_t>(rateHz);
    } catch (const std::bad_alloc&) {
        FailStart("PlayModule", "out of memory", "out of memory for " + std::string(fileName));
        return kPlayStatusNoMemory;
    }
    return kPlayStatusPlaying;
}

}  // namespace corvo::player
