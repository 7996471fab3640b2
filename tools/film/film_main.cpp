// corvo-film: records a whole run of the program on the virtual clock as an animated PNG at the
// display's own 70 Hz: the DOS session wiped, the device choice, the title, the menu's scroller, a
// typed application and the goodbye, each frame drawn by the display's rasterizer; with a second
// name, also the questionnaire as the applicant sees it, the first question asked and its answer
// begun, as a still picture. Usage:
// corvo-film OUTPUT.png [STILL.png]   (the run writes its vododara.app in the current folder)

#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "hosts/found/found_display.h"
#include "hosts/raster/raster.h"
#include "hosts/test/recording_player.h"
#include "hosts/test/test_host.h"
#include "platform/display.h"
#include "screen/console.h"
#include "tools/art/png_writer.h"

namespace {

using corvo::DisplayModel;
namespace raster = corvo::raster;

constexpr uint64_t kMs = 1'000'000;

// The applicant's hands: the device letter (Sound Blaster), then on the menu Right twice to
// the coder and Enter, each after a pause measured from the device prompt.
constexpr char kDeviceLetter = 'h';
constexpr uint64_t kDeviceDelayMs = 1500;
struct TimedKey {
    uint64_t afterPromptMs;
    std::string_view bytes;
};
constexpr std::array<TimedKey, 3> kMenuKeys = {{
    {kDeviceDelayMs + 7500, std::string_view("\0M", 2)},
    {kDeviceDelayMs + 8300, std::string_view("\0M", 2)},
    {kDeviceDelayMs + 9500, "\r"},
}};

// The answers, typed at a steady pace after a moment's thought; an empty one is Enter alone.
constexpr std::array<std::string_view, 15> kAnswers = {"nightjar",
                                                       "Alex Moreau",
                                                       "19",
                                                       "Lyon/France",
                                                       "555-0142",
                                                       "6 years",
                                                       "4 years",
                                                       "asm, C and Pascal",
                                                       "none yet",
                                                       "7",
                                                       "i code effects and want a group",
                                                       "to release a demo with..",
                                                       "",
                                                       "",
                                                       ""};
constexpr uint64_t kThinkMs = 700;
constexpr uint64_t kKeyMs = 110;
constexpr uint64_t kEnterAfterMs = 350;
// The still is taken once this many keys of the first answer are on the screen, in the first
// frame that shows the cursor.
constexpr int kStillKeys = 5;

// The DOS session the program is started from: the folder of a freshly unpacked application
// kit. A fixed listing keeps the film the same wherever it is made.
corvo::found::FolderListing KitFolder() {
    using corvo::found::FolderEntry;
    const corvo::found::DosDateTime made{1994, 3, 12, 21, 7};
    corvo::found::FolderListing listing;
    listing.folderName = "CORVO";
    listing.entries = {FolderEntry{".", true, 0, made},
                       FolderEntry{"..", true, 0, made},
                       FolderEntry{"CORVO.EXE", false, 48'212, made},
                       FolderEntry{"FILE_ID.DIZ", false, 412, made},
                       FolderEntry{"README.TXT", false, 2'950, made},
                       FolderEntry{"VODODARA.DAT", false, 23'868, made}};
    listing.freeBytes = 31'457'280;
    return listing;
}

// A run that has not ended by then is stuck (a key the script types no longer moves it on).
constexpr uint64_t kLongestRunMs = 10 * 60 * 1000;
struct RunTooLong {};

// The found display put back stays on screen this long before the film starts over.
constexpr uint64_t kEndHoldMs = 3000;

// Turns the models the program presents into frames: frame k shows the model last presented
// before it ends, in the blink phases of frame k; runs of identical frames become one.
class Film {
  public:
    explicit Film(const DisplayModel& found) : shown_(found) {}

    void Present(const DisplayModel& display, uint64_t atNs) {
        if (atNs > kLongestRunMs * kMs) throw RunTooLong{};
        RunUntil(raster::FrameAtNs(atNs));
        shown_ = display;
    }

    void Finish(uint64_t endNs) {
        RunUntil(raster::FrameAtNs(endNs));
        if (pendingTicks_ > 0) png_.AddFrame(pending_, pendingTicks_);
        pendingTicks_ = 0;
    }

    // Keeps the first frame from the one at atNs on that shows the cursor as the still.
    void TakeStillAt(uint64_t atNs) { stillFrame_ = raster::FrameAtNs(atNs); }

    const corvo::art::AnimatedPng& Png() const { return png_; }
    const std::vector<uint32_t>& Still() const { return still_; }
    uint64_t Frames() const { return nextFrame_; }

  private:
    void RunUntil(uint64_t endFrame) {
        for (; nextFrame_ < endFrame; ++nextFrame_) {
            const raster::Phase phase =
                raster::EffectivePhase(shown_, raster::PhaseAtFrame(nextFrame_));
            if (still_.empty() && nextFrame_ >= stillFrame_ && phase.cursorVisible) {
                still_.resize(raster::kFramePixels);
                raster::RasterizeFrame(shown_, phase, still_.data());
            }
            if (pendingTicks_ > 0 && shown_ == drawnModel_ && phase == drawnPhase_) {
                ++pendingTicks_;
                continue;
            }
            raster::RasterizeFrame(shown_, phase, frame_.data());
            drawnModel_ = shown_;
            drawnPhase_ = phase;
            if (pendingTicks_ > 0 && frame_ == pending_) {
                ++pendingTicks_;
                continue;
            }
            if (pendingTicks_ > 0) png_.AddFrame(pending_, pendingTicks_);
            pending_.swap(frame_);
            pendingTicks_ = 1;
        }
    }

    corvo::art::AnimatedPng png_{raster::kFrameWidth, raster::kFrameHeight, raster::kRefreshHz};
    DisplayModel shown_;
    DisplayModel drawnModel_{};
    raster::Phase drawnPhase_{};
    std::vector<uint32_t> frame_ = std::vector<uint32_t>(raster::kFramePixels);
    std::vector<uint32_t> pending_ = std::vector<uint32_t>(raster::kFramePixels);
    uint32_t pendingTicks_ = 0;
    uint64_t nextFrame_ = 0;
    uint64_t stillFrame_ = UINT64_MAX;
    std::vector<uint32_t> still_;
};

Film* gFilm = nullptr;

// Called whenever the program waits for a key that nobody has typed: the first time at the
// device prompt, then once at the start of every answer.
void TypeWhenAsked() {
    static int asked = 0;
    const uint64_t now = corvo::testhost::NowNs();
    if (asked++ == 0) {
        corvo::testhost::TypeKeysAt(now + kDeviceDelayMs * kMs, std::string(1, kDeviceLetter));
        for (const TimedKey& key : kMenuKeys) {
            corvo::testhost::TypeKeysAt(now + key.afterPromptMs * kMs, key.bytes);
        }
        return;
    }
    const std::size_t index = static_cast<std::size_t>(asked - 2);
    const std::string_view answer = index < kAnswers.size() ? kAnswers[index] : "";
    uint64_t at = now + kThinkMs * kMs;
    if (index == 0) gFilm->TakeStillAt(at + (kStillKeys - 1) * kKeyMs * kMs + kKeyMs * kMs / 2);
    for (const char c : answer) {
        corvo::testhost::TypeKeysAt(at, std::string(1, c));
        at += kKeyMs * kMs;
    }
    corvo::testhost::TypeKeysAt(at + kEnterAfterMs * kMs, "\r");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: corvo-film OUTPUT.png [STILL.png]\n";
        return 2;
    }
    corvo::testhost::Reset();
    corvo::recplayer::Reset();
    const DisplayModel found = corvo::found::DosSessionDisplay(KitFolder());
    corvo::TakeFoundDisplay(found);
    Film film(found);
    gFilm = &film;
    corvo::testhost::OnPresent(
        [&film](const DisplayModel& display, uint64_t atNs) { film.Present(display, atNs); });
    corvo::testhost::OnKeysExhausted(TypeWhenAsked);
    int exitCode = -1;
    try {
        exitCode = corvo::testhost::RunToEnd([] { corvo::RunProgram(); });
    } catch (const corvo::testhost::KeysExhausted&) {
        std::cerr << "corvo-film: the run asked for more keys than the script types\n";
        return 1;
    } catch (const RunTooLong&) {
        std::cerr << "corvo-film: the run has not ended after " << kLongestRunMs / 60'000
                  << " minutes; the script's keys no longer carry it to its end\n";
        return 1;
    }
    if (exitCode != 0) {
        std::cerr << "corvo-film: the run ended with exit code " << exitCode << "\n";
        return 1;
    }
    film.Finish(corvo::testhost::NowNs() + kEndHoldMs * kMs);
    std::string error;
    if (!film.Png().Write(argv[1], error)) {
        std::cerr << "corvo-film: " << error << "\n";
        return 1;
    }
    if (argc == 3) {
        if (film.Still().empty()) {
            std::cerr << "corvo-film: the run never showed the first answer begun\n";
            return 1;
        }
        if (!corvo::art::WritePng(argv[2], raster::kFrameWidth, raster::kFrameHeight, film.Still(),
                                  error)) {
            std::cerr << "corvo-film: " << error << "\n";
            return 1;
        }
    }
    std::printf("corvo-film: %s: %.1f s in %d frames of %llu at 70 Hz\n", argv[1],
                static_cast<double>(film.Frames()) / raster::kRefreshHz, film.Png().FrameCount(),
                static_cast<unsigned long long>(film.Frames()));
    return 0;
}
