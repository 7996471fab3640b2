// The search order of the data files: the candidates for an installed, a staged and a build-tree
// executable, and the first existing one taken over a scratch tree.
#include "platform/data_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace corvo::data_search {
namespace {

namespace fs = std::filesystem;

TEST(DataSearch, CandidatesInOrderWithoutRepeats) {
    struct Case {
        const char* executableFolder;
        const char* installDataFolder;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        // Installed where it was configured to go: the relative and the configured folder agree.
        {"/usr/bin",
         "/usr/share/corvo",
         {"vododara.dat", "/usr/share/corvo/vododara.dat", "/usr/bin/vododara.dat"}},
        // Staged or moved: the relative folder first, the configured one after it.
        {"/opt/stage/usr/local/bin",
         "/usr/local/share/corvo",
         {"vododara.dat", "/opt/stage/usr/local/share/corvo/vododara.dat",
          "/usr/local/share/corvo/vododara.dat", "/opt/stage/usr/local/bin/vododara.dat"}},
        // The executable's folder unknown (no /proc): the current and the configured folder.
        {"", "/usr/share/corvo", {"vododara.dat", "/usr/share/corvo/vododara.dat"}},
        {"/",
         "/usr/share/corvo",
         {"vododara.dat", "/share/corvo/vododara.dat", "/usr/share/corvo/vododara.dat",
          "/vododara.dat"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Candidates("vododara.dat", c.executableFolder, c.installDataFolder), c.candidates)
            << c.executableFolder;
    }
}

class FirstExistingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("corvo-search-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* folder : {"a", "b", "c"}) fs::create_directories(root_ / folder);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string At(const char* folder) const { return (root_ / folder / "m.dat").string(); }
    fs::path root_;
};

TEST_F(FirstExistingTest, TakesTheFirstThatExistsEvenWhenItIsNoFile) {
    std::ofstream(At("b")) << "module";
    std::ofstream(At("c")) << "module";
    Search search = FirstExisting({At("a"), At("b"), At("c")});
    EXPECT_EQ(search.found, At("b"));
    EXPECT_EQ(search.looked, (std::vector<std::string>{At("a"), At("b")}));

    // A folder of that name is the user's: it is taken, and reading it fails later.
    fs::create_directory(At("a"));
    EXPECT_EQ(FirstExisting({At("a"), At("b")}).found, At("a"));

    // A link to nothing is passed over.
    fs::remove(At("a"));
    fs::create_symlink(root_ / "nowhere", At("a"));
    EXPECT_EQ(FirstExisting({At("a"), At("b")}).found, At("b"));
}

TEST_F(FirstExistingTest, NoneFoundSaysWhereItLooked) {
    const Search search = FirstExisting({"m.dat", At("a"), At("c")});
    EXPECT_EQ(search.found, "");
    EXPECT_EQ(LookedIn(search), "./m.dat, " + At("a") + ", " + At("c"));
}

}  // namespace
}  // namespace corvo::data_search
