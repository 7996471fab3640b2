// Where the program finds its data files (the music module): the current folder first, so a
// user may drop in another file, then the data folder relative to the executable (a relocated or
// staged install), then the folder the build was configured to install into, then the folder of
// the executable itself (the build tree).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvo::data_search {

struct Search {
    std::string found;                // the path to open; empty when no place holds the file
    std::vector<std::string> looked;  // every place tried, in order
};

// The places to try for a bare file name, in order and without repeats: the name as written,
// then <executable folder>/../share/corvo, the install data folder and the executable folder.
// An empty folder is left out.
std::vector<std::string> Candidates(std::string_view name, std::string_view executableFolder,
                                    std::string_view installDataFolder);

// Appends <folder>/<below>/<name>, lexically normalized, unless the folder is empty or the place
// is listed already: how every search for the program's files makes its places.
void AddPlace(std::vector<std::string>& places, std::string_view folder, std::string_view below,
              std::string_view name);

// The running program's folder, from /proc/self/exe; empty when that cannot be read.
std::string ExecutableFolder();

// The first of the candidates that exists (as anything: a file there that cannot be read is
// still the one the user put there), with the ones looked at.
Search FirstExisting(std::vector<std::string> candidates);

// FirstExisting over the candidates of the running program: its folder from /proc/self/exe and
// the build's install data folder.
Search FindDataFile(std::string_view name);

// The places looked in, for a note: "./vododara.dat, /usr/share/corvo/vododara.dat".
std::string LookedIn(const Search& search);

}  // namespace corvo::data_search
