// The native replay's last frame, for the inbox page's browser test: replay_frame FILE PREFIX
// replays the answer file on the test console as corvo-read --replay does (on the display the
// web page starts from), and writes the screen it ends on as PREFIX.txt (its 25 rows of
// characters) and as the rasterizer draws it in both phases of the cursor's blink, PREFIX-on.png
// and PREFIX-off.png.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/test/test_host.h"
#include "platform/host.h"
#include "reader/application.h"
#include "reader/replay_screen.h"
#include "screen/console.h"
#include "tools/art/png_writer.h"

namespace {

using namespace corvo;

reader::Application gApplication;

void ReplayEntry() {
    reader::PlayReplay(std::span(&gApplication, 1));
    host::EndProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: replay_frame FILE PREFIX\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    reader::ReadApplication(bytes, gApplication);
    if (!in || !gApplication.role) {
        std::fprintf(stderr, "replay_frame: %s is not an answer file\n", argv[1]);
        return 1;
    }

    // The page's found display: the session of the site's folder, empty here (the replay covers
    // it at once; its palette and cursor shape stay).
    found::FolderListing listing;
    listing.folderName = "corvo";
    TakeFoundDisplay(found::DosSessionDisplay(listing));
    // The last frame is the one shown when the replay waits for the key that ends it.
    DisplayModel last{};
    bool ended = false;
    testhost::OnPresent([&](const DisplayModel& display, uint64_t) {
        if (!ended) last = display;
    });
    testhost::OnKeysExhausted([&] {
        ended = true;
        testhost::TypeKeys("\x1b");
    });
    testhost::RunToEnd(ReplayEntry);

    std::string rows;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            rows += static_cast<char>(
                last.cells[static_cast<std::size_t>((row * kColumns + column) * 2)]);
        }
        rows += '\n';
    }
    const std::string prefix = argv[2];
    std::ofstream(prefix + ".txt", std::ios::binary) << rows;
    std::vector<uint32_t> pixels(raster::kFramePixels);
    for (const bool cursorVisible : {true, false}) {
        raster::RasterizeFrame(last, {true, cursorVisible}, pixels.data());
        std::string error;
        const std::string path = prefix + (cursorVisible ? "-on.png" : "-off.png");
        if (!art::WritePng(path, raster::kFrameWidth, raster::kFrameHeight, pixels, error)) {
            std::fprintf(stderr, "replay_frame: %s\n", error.c_str());
            return 1;
        }
    }
    return ended ? 0 : 1;
}
