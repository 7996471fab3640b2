// The window realization under SDL's offscreen video driver: the picture against the shared
// rasterizer, the blink and cursor phases, the 4:3 fit, and the keys the program gets from
// pushed SDL events.
#include "hosts/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "hosts/raster/raster.h"
#include "platform/display.h"
#include "platform/host.h"
#include "screen/images.h"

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

class WindowTest : public ::testing::Test {
  protected:
    // The offscreen driver and the software renderer, with unsmoothed scaling: the window's
    // pixels can then be compared with the rasterizer's. No OpenGL under the window's surface
    // either: the software OpenGL's own threads are not instrumented for ThreadSanitizer.
    static void SetUpTestSuite() {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
        window::Open();
        SDL_SetWindowSize(window::Handle(), kWindowWidth, kWindowHeight);
    }

    void SetUp() override {
        display_ = StartDisplay();
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
        }
        while (host::KeyWaiting()) host::ReadKey();
        host::TakeCtrlBreak();
    }

    DisplayModel display_ = StartDisplay();

    // The window's output, read back: kWindowWidth x kWindowHeight, 0x00RRGGBB.
    static Frame Shown() {
        SDL_Renderer* renderer = SDL_GetRenderer(window::Handle());
        int width = 0;
        int height = 0;
        EXPECT_EQ(SDL_GetRendererOutputSize(renderer, &width, &height), 0);
        EXPECT_EQ(width, kWindowWidth);
        EXPECT_EQ(height, kWindowHeight);
        Frame pixels(static_cast<std::size_t>(width) * height);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                       width * 4),
                  0)
            << SDL_GetError();
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }

    // The window shows the frame stretched from 400 to 540 rows: each window row is a frame
    // row, the first row 0, each next one the same row or the one after, the last row 399.
    // Columns map one to one. (Equal rows of the frame leave several ways: any one will do.)
    static void ExpectShows(const Frame& shown, const Frame& frame, const std::string& what) {
        auto sameRow = [&](int y, int source) {
            const auto s = shown.begin() + y * raster::kFrameWidth;
            return std::equal(s, s + raster::kFrameWidth,
                              frame.begin() + source * raster::kFrameWidth);
        };
        std::vector<bool> reachable(raster::kFrameHeight, false);
        reachable[0] = sameRow(0, 0);
        for (int y = 1; y < kWindowHeight; ++y) {
            std::vector<bool> next(raster::kFrameHeight, false);
            bool any = false;
            for (int s = 0; s < raster::kFrameHeight; ++s) {
                const bool from = reachable[s] || (s > 0 && reachable[s - 1]);
                next[s] = from && sameRow(y, s);
                any = any || next[s];
            }
            ASSERT_TRUE(any) << what << ": window row " << y << " follows no frame row";
            reachable = std::move(next);
        }
        EXPECT_TRUE(reachable[raster::kFrameHeight - 1]) << what << ": the last row is missing";
    }
};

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
    const Case cases[] = {{6, 7, 12, 15}, {0, 7, 0, 15}, {13, 14, 13, 14}};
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

// Pushes the events and returns every key byte the program can read after them.
std::vector<int> KeysAfter(const std::vector<SDL_Event>& events) {
    for (SDL_Event event : events) EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysAfter(c.events), c.keys) << c.what;
        EXPECT_EQ(host::TakeCtrlBreak(), c.ctrlBreak) << c.what;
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
    SDL_SetWindowSize(window::Handle(), kWindowWidth, kWindowHeight);
}

}  // namespace
}  // namespace corvo
