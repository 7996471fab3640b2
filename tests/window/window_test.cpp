// The window realization under SDL's offscreen video driver: the sharp scaler, the picture
// against a whole redraw of the shared rasterizer's frame (after random changes too), the blink
// and cursor phases, the 4:3 fit, and the keys the program gets from pushed SDL events.
#include "hosts/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "hosts/raster/raster.h"
#include "hosts/window/scaler.h"
#include "platform/display.h"
#include "platform/host.h"
#include "screen/images.h"
#include "tests/support/key_table.h"

namespace corvo {
namespace {

constexpr int kWindowWidth = raster::kFrameWidth;
constexpr int kWindowHeight = raster::kFrameWidth * 3 / 4;  // 540: columns map one to one

// A moment inside frame k of the 70 Hz refresh.
uint64_t FrameNs(uint64_t frame) { return frame * 1'000'000'000 / raster::kRefreshHz + 1'000'000; }

using Frame = std::vector<uint32_t>;

Frame Rasterized(const DisplayModel& model, raster::Phase phase) {
    Frame pixels(raster::kFramePixels);
    raster::RasterizeFrame(model, phase, pixels.data());
    return pixels;
}

// What a whole redraw of the frame shows in a window of the given size: the picture scaled into
// its 4:3 rectangle, black bars beside or above and below it.
Frame WholeRedraw(const Frame& frame, int width, int height) {
    Frame window(static_cast<std::size_t>(width) * height, 0);
    const SDL_Rect picture = window::FitFrame(width, height);
    window::SharpScaler scaler(picture.w, picture.h);
    scaler.Take(frame.data(), {0, 0, raster::kFrameWidth, raster::kFrameHeight});
    scaler.Scale({0, 0, picture.w, picture.h}, window.data() + picture.y * width + picture.x,
                 width);
    return window;
}

class WindowTest : public ::testing::Test {
  protected:
    // The offscreen driver, drawing into the window's surface with no OpenGL beneath it (the
    // software OpenGL's own threads are not instrumented for ThreadSanitizer).
    static void SetUpTestSuite() {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        window::Open();
        Resize(kWindowWidth, kWindowHeight);
    }

    static void Resize(int width, int height) {
        SDL_SetWindowSize(window::Handle(), width, height);
        // The resize reaches the window as an event, which the next draw takes.
        host::KeyWaiting();
    }

    void SetUp() override {
        display_ = StartDisplay();
        while (host::KeyWaiting()) host::ReadKey();
        host::TakeCtrlBreak();
    }

    DisplayModel display_ = StartDisplay();

    // The window's surface, read back: 0x00RRGGBB, row by row.
    static Frame Shown() {
        SDL_Surface* surface = SDL_GetWindowSurface(window::Handle());
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        if (surface == nullptr) return {};
        Frame pixels;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) pixels.push_back(row[x] & 0xFFFFFF);
        }
        return pixels;
    }

    // The window shows exactly what a whole redraw of the frame shows.
    static void ExpectShows(const Frame& shown, const Frame& frame, const std::string& what) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window::Handle(), &width, &height);
        const Frame whole = WholeRedraw(frame, width, height);
        ASSERT_EQ(shown.size(), whole.size()) << what;
        const auto differs = std::mismatch(shown.begin(), shown.end(), whole.begin());
        ASSERT_TRUE(differs.first == shown.end())
            << what << ": first differing pixel at x " << (differs.first - shown.begin()) % width
            << ", y " << (differs.first - shown.begin()) / width;
    }
};

TEST(SharpScalerTest, OneToOneKeepsTheFrameAndUniformStaysUniform) {
    Frame frame(raster::kFramePixels);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761U) & 0xFFFFFF;
    Frame same(raster::kFramePixels);
    window::SharpScaler oneToOne(raster::kFrameWidth, raster::kFrameHeight);
    oneToOne.Take(frame.data(), {0, 0, raster::kFrameWidth, raster::kFrameHeight});
    oneToOne.Scale({0, 0, raster::kFrameWidth, raster::kFrameHeight}, same.data(),
                   raster::kFrameWidth);
    EXPECT_EQ(same, frame);

    const Frame grey(raster::kFramePixels, 0xAAAAAA);
    for (const auto& [width, height] : {std::pair{1092, 819}, {1440, 1080}, {533, 400}}) {
        Frame picture(static_cast<std::size_t>(width) * height, 0);
        window::SharpScaler scaler(width, height);
        scaler.Take(grey.data(), {0, 0, raster::kFrameWidth, raster::kFrameHeight});
        scaler.Scale({0, 0, width, height}, picture.data(), width);
        EXPECT_TRUE(
            std::all_of(picture.begin(), picture.end(), [](uint32_t p) { return p == 0xAAAAAA; }))
            << width << " x " << height;
    }
}

TEST(SharpScalerTest, DoubleSizeCopiesAndOneAndAHalfMixesOnlyTheStraddlingPixel) {
    // A white column 1 on black. At twice the size every picture pixel lies inside one frame
    // pixel: picture columns 2 and 3 are white, their neighbours black. At one and a half, picture
    // column 1 straddles frame columns 0 and 1 (a half of each), column 2 lies inside frame
    // column 1 and column 3 inside frame column 2.
    Frame frame(raster::kFramePixels, 0);
    for (int y = 0; y < raster::kFrameHeight; ++y) frame[y * raster::kFrameWidth + 1] = 0xFFFFFF;
    struct Case {
        int width, height;
        std::vector<uint32_t> row;
        int reachX, reachW;
    };
    const Case cases[] = {
        {2 * raster::kFrameWidth, 2 * raster::kFrameHeight, {0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0}, 2, 2},
        {3 * raster::kFrameWidth / 2,
         3 * raster::kFrameHeight / 2,
         {0, 0x7F7F7F, 0xFFFFFF, 0, 0, 0},
         1,
         2},
    };
    for (const Case& c : cases) {
        window::SharpScaler scaler(c.width, c.height);
        Frame picture(static_cast<std::size_t>(c.width) * c.height, 0);
        scaler.Take(frame.data(), {0, 0, raster::kFrameWidth, raster::kFrameHeight});
        scaler.Scale({0, 0, c.width, c.height}, picture.data(), c.width);
        const auto y = static_cast<std::ptrdiff_t>(100) * c.width;
        EXPECT_EQ(std::vector<uint32_t>(picture.begin() + y, picture.begin() + y + 6), c.row)
            << c.width << " x " << c.height;
        // The reach of frame column 1: the picture columns that cover any of it.
        const SDL_Rect reach = scaler.Reach({1, 10, 1, 1});
        EXPECT_EQ(reach.x, c.reachX) << c.width;
        EXPECT_EQ(reach.w, c.reachW) << c.width;
    }
}

TEST(SharpScalerTest, PixelsInsideOneFramePixelTakeItsExactColour) {
    // A frame of random colours scaled to the window's first picture and to the full screen's:
    // every picture pixel whose square lies wholly inside one frame pixel has that pixel's
    // colour, and one that straddles an edge lies between the colours it covers.
    Frame frame(raster::kFramePixels);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761U >> 4) & 0xFFFFFF;
    // The first frame pixel that picture pixel i covers and whether it covers a second.
    auto covers = [](int i, int pictureSize, int frameSize) {
        const int64_t start = static_cast<int64_t>(i) * frameSize;
        const int64_t end = start + frameSize;
        const auto first = static_cast<int>(start / pictureSize);
        return std::pair{first, end > static_cast<int64_t>(first + 1) * pictureSize};
    };
    for (const auto& [windowWidth, windowHeight] : {std::pair{818, 614}, {1920, 1080}}) {
        const SDL_Rect fit = window::FitFrame(windowWidth, windowHeight);
        window::SharpScaler scaler(fit.w, fit.h);
        Frame picture(static_cast<std::size_t>(fit.w) * fit.h, 0);
        scaler.Take(frame.data(), {0, 0, raster::kFrameWidth, raster::kFrameHeight});
        scaler.Scale({0, 0, fit.w, fit.h}, picture.data(), fit.w);
        int exact = 0;
        for (int y = 0; y < fit.h; ++y) {
            const auto [row, acrossRows] = covers(y, fit.h, raster::kFrameHeight);
            for (int x = 0; x < fit.w; ++x) {
                const auto [column, acrossColumns] = covers(x, fit.w, raster::kFrameWidth);
                const uint32_t shown = picture[static_cast<std::size_t>(y) * fit.w + x];
                if (!acrossRows && !acrossColumns) {
                    ++exact;
                    ASSERT_EQ(shown, frame[row * raster::kFrameWidth + column])
                        << fit.w << " x " << fit.h << " at " << x << ", " << y;
                    continue;
                }
                // Each byte between the least and most of the (up to four) covered pixels'.
                const int nextRow = acrossRows ? row + 1 : row;
                const int nextColumn = acrossColumns ? column + 1 : column;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t least = 255;
                    uint32_t most = 0;
                    for (const int r : {row, nextRow}) {
                        for (const int c : {column, nextColumn}) {
                            const uint32_t byte = frame[r * raster::kFrameWidth + c] >> shift & 255;
                            least = std::min(least, byte);
                            most = std::max(most, byte);
                        }
                    }
                    const uint32_t byte = shown >> shift & 255;
                    ASSERT_TRUE(byte + 1 >= least && byte <= most)
                        << fit.w << " x " << fit.h << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(exact, 0) << fit.w << " x " << fit.h;
    }
}

TEST(FitFrameTest, LargestCentredFourByThree) {
    struct Case {
        int width, height;
        SDL_Rect expected;
    };
    const Case cases[] = {
        {720, 540, {0, 0, 720, 540}},       {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}}, {800, 1000, {0, 200, 800, 600}},
        {1000, 700, {33, 0, 933, 700}},     {1, 1, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = window::FitFrame(c.width, c.height);
        EXPECT_TRUE(r.x == c.expected.x && r.y == c.expected.y && r.w == c.expected.w &&
                    r.h == c.expected.h)
            << c.width << " x " << c.height << " gave " << r.x << "," << r.y << " " << r.w << " x "
            << r.h;
    }
}

TEST_F(WindowTest, EachBuiltInScreenIsTheRasterizersFrame) {
    const std::pair<const char*, const ScreenImage*> screens[] = {
        {"title", &kTitleScreen},
        {"menu", &kMenuScreen},
        {"questionnaire", &kQuestionnaireScreen},
        {"goodbye", &kGoodbyeScreen},
    };
    for (const auto& [name, image] : screens) {
        display_.cells = *image;
        display_.cursorStart = 0x20;
        window::PresentAt(display_, FrameNs(0));
        ExpectShows(Shown(), Rasterized(display_, {}), name);
    }
}

TEST_F(WindowTest, BlinkingTextShowsItsForegroundSixteenFramesOfThirtyTwo) {
    display_.cursorStart = 0x20;
    display_.cells[0] = 0xDB;  // a full block
    display_.cells[1] = 0x80 | 0x1E;
    window::PresentAt(display_, FrameNs(0));
    const Frame on = Shown();
    window::PresentAt(display_, FrameNs(16));
    const Frame off = Shown();
    window::PresentAt(display_, FrameNs(32));
    EXPECT_EQ(Shown(), on);
    EXPECT_NE(on, off);
    ExpectShows(on, Rasterized(display_, {true, true}), "blink on");
    ExpectShows(off, Rasterized(display_, {false, true}), "blink off");
}

TEST_F(WindowTest, CursorShowsOnItsScanLinesEightFramesOfSixteen) {
    struct Case {
        uint8_t start, end;
        int first, last;  // the cell's dot rows
    };
    // The video BIOS's eight-line shapes cover two dot rows a line; others are dot rows.
    // The underline's lines 6-7 are the VGA's own underline rows 13-14, row 15 dark.
    const Case cases[] = {{6, 7, 13, 14}, {0, 7, 0, 14}, {13, 14, 13, 14}};
    for (const Case& c : cases) {
        display_.cursorColumn = 3;
        display_.cursorRow = 2;
        display_.cursorStart = c.start;
        display_.cursorEnd = c.end;
        window::PresentAt(display_, FrameNs(0));
        const Frame on = Shown();
        window::PresentAt(display_, FrameNs(8));
        const Frame off = Shown();
        ExpectShows(on, Rasterized(display_, {true, true}), "cursor on");
        ExpectShows(off, Rasterized(display_, {true, false}), "cursor off");
        // In the frame: the cursor cell's rows lit in light grey while on, and no other row.
        const Frame lit = Rasterized(display_, {true, true});
        for (int row = 0; row < raster::kCellHeight; ++row) {
            const int y = 1 * raster::kCellHeight + row;
            const uint32_t dot = lit[y * raster::kFrameWidth + 2 * raster::kCellWidth + 4];
            const bool cursor = row >= c.first && row <= c.last;
            EXPECT_EQ(dot, cursor ? 0xAAAAAAu : 0u)
                << "shape " << int{c.start} << "-" << int{c.end} << ", row " << row;
        }
        window::PresentAt(display_, FrameNs(16));
        EXPECT_EQ(Shown(), on);
    }
}

TEST_F(WindowTest, MidFadePaletteReachesThePixels) {
    display_.cursorStart = 0x20;
    // Halfway through a fade of the default palette: blue (register 1, 0 0 42) at 0 0 10, light
    // grey (register 7, 42 42 42) at 10 10 10.
    display_.dac[1] = {0, 0, 10};
    display_.dac[7] = {10, 10, 10};
    display_.cells[0] = 0xDB;  // a full block in light grey on blue, then a blank
    display_.cells[1] = 0x17;
    display_.cells[3] = 0x17;
    window::PresentAt(display_, FrameNs(0));
    const Frame shown = Shown();
    // 10 of 63 is 40 of 255.
    EXPECT_EQ(shown[4], 0x282828u);
    EXPECT_EQ(shown[raster::kCellWidth + 4], 0x000028u);
    ExpectShows(shown, Rasterized(display_, {}), "mid-fade");
}

TEST_F(WindowTest, ChangedCellsShowExactlyAsAWholeRedrawAtEverySize) {
    // Random changes drawn one after another, each drawn only where cells changed, compared pixel
    // by pixel with a whole redraw of the same model: cells, blinking cells across phase flips,
    // the cursor moving and blinking, now and then a palette step. Sizes with the picture wider,
    // narrower and taller than one to one, and with bars on either side.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 8) % range;
    };
    for (const auto& [width, height] : {std::pair{kWindowWidth, kWindowHeight},
                                        {818, 614},
                                        {1092, 819},
                                        {1000, 600},
                                        {600, 700}}) {
        Resize(width, height);
        display_.cells = kMenuScreen;
        uint64_t frame = 0;
        for (int step = 0; step < 60; ++step) {
            const int changes = 1 + static_cast<int>(next(6));
            for (int c = 0; c < changes; ++c) {
                const uint32_t cell = next(kColumns * kRows);
                display_.cells[cell * 2] = static_cast<uint8_t>(next(256));
                display_.cells[cell * 2 + 1] = static_cast<uint8_t>(next(256));
            }
            if (next(4) == 0) {
                display_.cursorColumn = static_cast<uint8_t>(1 + next(kColumns));
                display_.cursorRow = static_cast<uint8_t>(1 + next(kRows));
                display_.cursorStart = next(3) == 0 ? 0x20 : static_cast<uint8_t>(next(8));
                display_.cursorEnd = 7;
            }
            if (next(10) == 0) display_.dac[kAttributeMap[next(16)]].green = next(64);
            frame += next(12);
            window::PresentAt(display_, FrameNs(frame));
            const raster::Phase phase =
                raster::EffectivePhase(display_, raster::PhaseAtFrame(frame));
            ExpectShows(Shown(), Rasterized(display_, phase),
                        std::to_string(width) + " x " + std::to_string(height) + ", step " +
                            std::to_string(step));
            if (HasFatalFailure()) return;
        }
    }
    Resize(kWindowWidth, kWindowHeight);
}

// Pushes the events and returns every key byte the program can read after them. A text is
// handed to the window once the events before it are taken: SDL 2's interface over SDL 3 cannot
// push one.
std::vector<int> KeysAfter(const std::vector<SDL_Event>& events) {
    for (SDL_Event event : events) {
        if (event.type == SDL_TEXTINPUT) {
            host::KeyWaiting();
            window::Deliver(event);
        } else {
            EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    }
    std::vector<int> keys;
    while (host::KeyWaiting()) keys.push_back(host::ReadKey());
    return keys;
}

SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, SDL_Scancode place = SDL_SCANCODE_UNKNOWN) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.keysym.scancode = place != SDL_SCANCODE_UNKNOWN ? place : SDL_GetScancodeFromKey(key);
    return event;
}

SDL_Event KeyUp(SDL_Keycode key) {
    SDL_Event event = Key(key);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    return event;
}

TEST_F(WindowTest, KeysReachTheProgramAsThePcGivesThem) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<int> keys;
        bool ctrlBreak = false;
    };
    const Case cases[] = {
        {"letter", {Key(SDLK_a), Text("a")}, {'a'}},
        {"shifted letter", {Key(SDLK_a, KMOD_LSHIFT), Text("A")}, {'A'}},
        {"e acute", {Key(SDLK_e), Text("\xC3\xA9")}, {130}},
        {"two characters in one text", {Text("\xC3\xBC!")}, {129, '!'}},
        {"no code page 437 glyph", {Text("\xE2\x82\xAC")}, {}},
        {"a byte that starts no character", {Text("\xC3(\x80")}, {'('}},
        {"AltGr types its character", {Key(SDLK_q, KMOD_RALT), Text("@")}, {'@'}},
        {"Enter", {Key(SDLK_RETURN)}, {13}},
        {"keypad Enter", {Key(SDLK_KP_ENTER)}, {13}},
        {"Ctrl-Enter", {Key(SDLK_RETURN, KMOD_LCTRL)}, {10}},
        {"Backspace", {Key(SDLK_BACKSPACE)}, {8}},
        {"Esc", {Key(SDLK_ESCAPE)}, {27}},
        {"Tab", {Key(SDLK_TAB), Text("\t")}, {9}},
        {"Shift-Tab", {Key(SDLK_TAB, KMOD_LSHIFT)}, {0, 15}},
        {"Ctrl-A", {Key(SDLK_a, KMOD_LCTRL)}, {1}},
        {"Ctrl-Z", {Key(SDLK_z, KMOD_RCTRL)}, {26}},
        {"Ctrl-C is Ctrl-Break", {Key(SDLK_c, KMOD_LCTRL)}, {3}, true},
        {"Ctrl-Pause is Ctrl-Break", {Key(SDLK_PAUSE, KMOD_LCTRL)}, {3}, true},
        {"Ctrl-[", {Key(SDLK_LEFTBRACKET, KMOD_LCTRL)}, {27}},
        {"Left", {Key(SDLK_LEFT)}, {0, 75}},
        {"Right", {Key(SDLK_RIGHT)}, {0, 77}},
        {"Up", {Key(SDLK_UP)}, {0, 72}},
        {"Down", {Key(SDLK_DOWN)}, {0, 80}},
        {"Home", {Key(SDLK_HOME)}, {0, 71}},
        {"End", {Key(SDLK_END)}, {0, 79}},
        {"PgUp", {Key(SDLK_PAGEUP)}, {0, 73}},
        {"PgDn", {Key(SDLK_PAGEDOWN)}, {0, 81}},
        {"Ins", {Key(SDLK_INSERT)}, {0, 82}},
        {"Del", {Key(SDLK_DELETE)}, {0, 83}},
        {"keypad 4 without Num Lock", {Key(SDLK_KP_4)}, {0, 75}},
        {"keypad 4 with Num Lock", {Key(SDLK_KP_4, KMOD_NUM), Text("4")}, {'4'}},
        {"F1", {Key(SDLK_F1)}, {0, 59}},
        {"F10", {Key(SDLK_F10)}, {0, 68}},
        {"F12", {Key(SDLK_F12)}, {0, 134}},
        {"Shift-F1", {Key(SDLK_F1, KMOD_LSHIFT)}, {0, 84}},
        {"Ctrl-F10", {Key(SDLK_F10, KMOD_RCTRL)}, {0, 103}},
        {"Alt-F12", {Key(SDLK_F12, KMOD_LALT)}, {0, 140}},
        {"Ctrl-Left", {Key(SDLK_LEFT, KMOD_LCTRL)}, {0, 115}},
        {"Ctrl-PgUp", {Key(SDLK_PAGEUP, KMOD_LCTRL)}, {0, 132}},
        {"Alt-Up", {Key(SDLK_UP, KMOD_LALT)}, {0, 152}},
        {"Shift-Right is Right", {Key(SDLK_RIGHT, KMOD_LSHIFT)}, {0, 77}},
        {"Ctrl and keypad 4 without Num Lock", {Key(SDLK_KP_4, KMOD_LCTRL)}, {0, 115}},
        {"Alt+x, its text dropped", {Key(SDLK_x, KMOD_LALT), Text("x")}, {0, 45}},
        {"Alt+x by the key's place", {Key(SDLK_y, KMOD_LALT, SDL_SCANCODE_X)}, {0, 45}},
        {"Alt+1", {Key(SDLK_1, KMOD_LALT), Text("1")}, {0, 120}},
        {"Alt+0", {Key(SDLK_0, KMOD_LALT)}, {0, 129}},
        {"a dropped text ends at the next key",
         {Key(SDLK_F1), Key(SDLK_b), Text("b")},
         {0, 59, 'b'}},
        {"a dropped text ends at the key's release (an input method's commit)",
         {Key(SDLK_RETURN), KeyUp(SDLK_RETURN), Text("\xC3\xA9")},
         {13, 130}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysAfter(c.events), c.keys) << c.what;
        EXPECT_EQ(host::TakeCtrlBreak(), c.ctrlBreak) << c.what;
    }
}

// The place of a key as a browser's code names it, for SDL.
SDL_Scancode PlaceOf(const std::string& code) {
    if (code.size() == 4 && code.starts_with("Key")) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'));
    }
    if (code.size() == 6 && code.starts_with("Digit")) {
        return code[5] == '0' ? SDL_SCANCODE_0
                              : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (code[5] - '1'));
    }
    if (code.size() >= 2 && code[0] == 'F' && std::isdigit(static_cast<unsigned char>(code[1]))) {
        const int number = std::stoi(code.substr(1));
        return static_cast<SDL_Scancode>(number <= 12 ? SDL_SCANCODE_F1 + number - 1
                                                      : SDL_SCANCODE_UNKNOWN);
    }
    static const std::pair<const char*, SDL_Scancode> kPlaces[] = {
        {"Space", SDL_SCANCODE_SPACE},
        {"Enter", SDL_SCANCODE_RETURN},
        {"Backspace", SDL_SCANCODE_BACKSPACE},
        {"Tab", SDL_SCANCODE_TAB},
        {"Escape", SDL_SCANCODE_ESCAPE},
        {"ArrowUp", SDL_SCANCODE_UP},
        {"ArrowDown", SDL_SCANCODE_DOWN},
        {"ArrowLeft", SDL_SCANCODE_LEFT},
        {"ArrowRight", SDL_SCANCODE_RIGHT},
        {"Home", SDL_SCANCODE_HOME},
        {"End", SDL_SCANCODE_END},
        {"PageUp", SDL_SCANCODE_PAGEUP},
        {"PageDown", SDL_SCANCODE_PAGEDOWN},
        {"Insert", SDL_SCANCODE_INSERT},
        {"Delete", SDL_SCANCODE_DELETE},
        {"Minus", SDL_SCANCODE_MINUS},
        {"Equal", SDL_SCANCODE_EQUALS},
        {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
        {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
        {"Semicolon", SDL_SCANCODE_SEMICOLON},
        {"Quote", SDL_SCANCODE_APOSTROPHE},
        {"Backquote", SDL_SCANCODE_GRAVE},
        {"Backslash", SDL_SCANCODE_BACKSLASH},
        {"Comma", SDL_SCANCODE_COMMA},
        {"Period", SDL_SCANCODE_PERIOD},
        {"Slash", SDL_SCANCODE_SLASH},
        {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    };
    for (const auto& [name, place] : kPlaces) {
        if (code == name) return place;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// The one key table, as SDL's key and text events: the key at its place on the US layout, and the
// text it types when it types one.
TEST_F(WindowTest, GivesEachRowOfTheKeyTable) {
    const std::vector<keytable::Row> rows = keytable::ReadTable();
    ASSERT_GT(rows.size(), 40u);
    for (const keytable::Row& row : rows) {
        std::vector<int> expected;
        const keytable::Outcome outcome = row.OutcomeOn("window", &expected);
        // The full-screen keys have a test of their own, which puts the window back.
        if (outcome == keytable::Outcome::kSkip || outcome == keytable::Outcome::kFullScreen) {
            continue;
        }
        const Uint16 mod = row.modifiers == "shift"  ? KMOD_LSHIFT
                           : row.modifiers == "ctrl" ? KMOD_LCTRL
                           : row.modifiers == "alt"  ? KMOD_LALT
                                                     : KMOD_NONE;
        std::vector<SDL_Event> events;
        if (!row.code.empty()) {
            const SDL_Scancode place = PlaceOf(row.code);
            ASSERT_NE(place, SDL_SCANCODE_UNKNOWN) << "no SDL place for " << row.code;
            events.push_back(Key(SDL_GetKeyFromScancode(place), mod, place));
        }
        const bool types = row.key.size() == 1 || static_cast<unsigned char>(row.key[0]) >= 0x80;
        if (types && row.modifiers != "ctrl") events.push_back(Text(row.key.c_str()));
        EXPECT_EQ(KeysAfter(events), expected) << "press=" << row.press;
        host::TakeCtrlBreak();
    }
}

TEST_F(WindowTest, AltEnterAndF11SwitchFullScreenAndGiveNoKey) {
    auto fullScreen = [] {
        return (SDL_GetWindowFlags(window::Handle()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    const bool before = fullScreen();
    EXPECT_EQ(KeysAfter({Key(SDLK_RETURN, KMOD_LALT)}), std::vector<int>{});
    EXPECT_NE(fullScreen(), before);
    EXPECT_EQ(KeysAfter({Key(SDLK_F11)}), std::vector<int>{});
    EXPECT_EQ(fullScreen(), before);
    Resize(kWindowWidth, kWindowHeight);
}

}  // namespace
}  // namespace corvo
