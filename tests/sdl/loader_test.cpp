// Where an executable looks for its loaded part: beside itself, then the installed place as
// seen from corvo's folder and from corvo-read's; never the current folder, and no place twice.
#include "hosts/sdl/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvo::sdl {
namespace {

// Each list is compared whole, so the order, the number and the exact spelling of the places all
// count. A place is spelled with its dots folded away: from /usr/bin, ../../lib/corvo climbs to
// the root and becomes /lib/corvo.
TEST(SdlPartCandidates, BesideTheExecutableThenTheInstalledPlace) {
    struct Case {
        const char* name;
        const char* executableFolder;
        // Relative to executableFolder and given in the order to try. An empty text or a single
        // dot means that folder itself, so it adds no second place.
        std::vector<std::string_view> installedFromExecutable;
        // In the order the loader tries them; empty when there is nowhere to look.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"installed in games/ (and corvo-read in bin/, the same place from there)",
         "/usr/games",
         {"../lib/x86_64-linux-gnu/corvo", "../lib/x86_64-linux-gnu/corvo"},
         {"/usr/games/corvo-sdl.so", "/usr/lib/x86_64-linux-gnu/corvo/corvo-sdl.so"}},
        {"corvo-read in bin/ with corvo's games/ elsewhere: bin/'s place too, after games/'s",
         "/usr/bin",
         {"../../lib/corvo", "../lib/corvo"},
         {"/usr/bin/corvo-sdl.so", "/lib/corvo/corvo-sdl.so", "/usr/lib/corvo/corvo-sdl.so"}},
        {"a staged or relocated install",
         "/srv/stage/usr/local/games",
         {"../lib/corvo"},
         {"/srv/stage/usr/local/games/corvo-sdl.so",
          "/srv/stage/usr/local/lib/corvo/corvo-sdl.so"}},
        {"the build tree",
         "/src/build",
         {"../lib/corvo"},
         {"/src/build/corvo-sdl.so", "/src/lib/corvo/corvo-sdl.so"}},
        {"installed beside the executable: one place",
         "/opt/corvo",
         {""},
         {"/opt/corvo/corvo-sdl.so"}},
        {"the same place written otherwise", "/opt/corvo/", {"."}, {"/opt/corvo/corvo-sdl.so"}},
        {"the executable's folder unknown: no place, not the current folder",
         "",
         {"../lib/corvo"},
         {}},
    };
    // With the folder unknown, a relative place would resolve against the current folder, so the
    // last case expects an empty list.
    for (const Case& c : cases) {
        EXPECT_EQ(Candidates(c.executableFolder, c.installedFromExecutable, "corvo-sdl.so"),
                  c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace corvo::sdl
