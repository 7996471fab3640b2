// The found display's cost on a large folder: the time to read the current folder and lay out
// its DOS session's screen, against the floor of any listing with totals (reading every name and
// looking up every entry's size once), in a fresh folder of many files.
// Usage: found_bench [ENTRIES [RUNS]]   (default 100000 entries, 5 runs)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/found/found_display.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetRatio = 2.0;

// Every screen's cells are read into this, so that none can be left unbuilt.
volatile uint8_t gSink = 0;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Files of sizes 0 to 4,095 bytes (sparse), named in an order the folder does not keep.
void MakeFolder(int entries) {
    for (int i = 0; i < entries; ++i) {
        const std::string name = "entry-" + std::to_string((i * 7919) % entries) + ".dat";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ftruncate(fd, i % 4096) != 0 || close(fd) != 0) {
            std::perror("found_bench: making the folder");
            std::exit(1);
        }
    }
}

// Every name read and every entry's size looked up, nothing kept.
uint64_t ReadAndStat() {
    DIR* folder = opendir(".");
    if (folder == nullptr) {
        std::perror("found_bench: opendir");
        std::exit(1);
    }
    uint64_t bytes = 0;
    while (const dirent* entry = readdir(folder)) {
        struct stat status {};
        if (fstatat(dirfd(folder), entry->d_name, &status, 0) == 0) {
            bytes += static_cast<uint64_t>(status.st_size);
        }
    }
    closedir(folder);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (entries <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: found_bench [ENTRIES [RUNS]]\n");
        return 2;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("corvo-found-bench-" + std::to_string(getpid()));
    fs::create_directory(folder);
    fs::current_path(folder);
    MakeFolder(entries);
    ReadAndStat();  // the folder's entries in the caches for both measures alike

    double floorMs = 0.0;
    double foundMs = 0.0;
    uint64_t files = 0;
    for (int run = 0; run < runs; ++run) {
        double start = NowMs();
        gSink = static_cast<uint8_t>(ReadAndStat());
        floorMs += NowMs() - start;
        start = NowMs();
        const corvo::found::FolderListing listing = corvo::found::ReadCurrentFolder();
        const corvo::DisplayModel display = corvo::found::DosSessionDisplay(listing);
        foundMs += NowMs() - start;
        gSink = display.cells[0];
        files = listing.totals ? listing.totals->files : 0;
    }
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    if (files != static_cast<uint64_t>(entries)) {
        std::fprintf(stderr, "found_bench: the listing counted %llu files of %d\n",
                     static_cast<unsigned long long>(files), entries);
        return 1;
    }
    floorMs /= runs;
    foundMs /= runs;
    const double ratio = foundMs / floorMs;
    std::printf(
        "| found display | the current folder read and its screen laid out, %d files (mean of "
        "%d) | every name read and every size looked up: %.1f ms | %.1f ms | %.2f | <= %.1f | "
        "%s |\n",
        entries, runs, floorMs, foundMs, ratio, kTargetRatio,
        ratio <= kTargetRatio ? "met" : "not met");
    return 0;
}
