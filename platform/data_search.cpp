// The search order of the program's data files over the file system: the candidates from the
// executable's folder and the configured install folder, the first that exists taken.
#include "platform/data_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "corvo_build.h"

namespace corvo::data_search {
namespace {

// The installed data folder as seen from the installed executable's folder (bin/).
constexpr std::string_view kDataFromExecutable = "../share/corvo";

}  // namespace

void AddPlace(std::vector<std::string>& places, std::string_view folder, std::string_view below,
              std::string_view name) {
    // An empty folder would turn the place into a path relative to the current folder, so it adds
    // nothing.
    if (folder.empty()) return;
    std::filesystem::path path(folder);
    if (!below.empty()) path /= below;
    path /= name;
    // Folder "/usr/bin" with below "../share/corvo" gives "/usr/share/corvo/<name>", the same text
    // as an install folder "/usr/share/corvo" gives, so the comparison below drops the repeat. The
    // ".." is resolved on the text alone, without looking at symbolic links.
    std::string place = path.lexically_normal().string();
    if (std::find(places.begin(), places.end(), place) == places.end()) {
        places.push_back(std::move(place));
    }
}

std::string ExecutableFolder() {
    std::error_code error;
    // The error_code overload reports failure without throwing; the empty result then makes
    // AddPlace skip both places based on the executable.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path().string();
}

std::vector<std::string> Candidates(std::string_view name, std::string_view executableFolder,
                                    std::string_view installDataFolder) {
    // The bare name skips AddPlace and stays as written, which makes it relative to the current
    // folder.
    std::vector<std::string> candidates = {std::string(name)};
    AddPlace(candidates, executableFolder, kDataFromExecutable, name);
    AddPlace(candidates, installDataFolder, {}, name);
    AddPlace(candidates, executableFolder, {}, name);
    return candidates;
}

Search FirstExisting(std::vector<std::string> candidates) {
    Search search;
    for (std::string& candidate : candidates) {
        struct stat info {};
        // stat follows symbolic links, so a dangling link counts as absent and the search goes on.
        const bool exists = stat(candidate.c_str(), &info) == 0;
        // Copied before the move below empties the candidate; a found file is thus also the last
        // entry in looked.
        search.looked.push_back(candidate);
        if (exists) {
            search.found = std::move(candidate);
            break;
        }
    }
    return search;
}

Search FindDataFile(std::string_view name) {
    return FirstExisting(Candidates(name, ExecutableFolder(), build::kInstallDataFolder));
}

std::string LookedIn(const Search& search) {
    std::string text;
    for (const std::string& place : search.looked) {
        if (!text.empty()) text += ", ";
        // Only a place without a slash gets "./", to show that the current folder was meant.
        text += place.find('/') == std::string::npos ? "./" + place : place;
    }
    return text;
}

}  // namespace corvo::data_search
