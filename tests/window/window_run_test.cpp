// Whole runs of the program in the window under SDL's offscreen driver, on the real clock: keys
// pushed as SDL events before the start, the answer file compared with the terminal runs of the
// same keys (tests/e2e/questionnaire.sh, tests/faults/signals.sh), closing the window mid-answer
// ending as a hangup and SIGUSR1 as itself; and on an X server of the test's own (Xvfb) that is
// killed mid-answer; and on such a server the window holding, after every change, exactly what
// the window's surface shows. Each run is a child process, as the program ends by exiting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program.h"
#include "hosts/window/window.h"
#include "platform/display.h"
#include "platform/host.h"
#include "screen/images.h"

// Xlib's headers last: their macros (Bool, None, Status) would reach into GoogleTest's.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace corvo {
namespace {

namespace fs = std::filesystem;

SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

// A typed character: its key press, then its text.
std::vector<SDL_Event> Typed(const std::string& text) {
    std::vector<SDL_Event> events;
    for (char c : text) {
        events.push_back(Key(static_cast<SDL_Keycode>(c)));
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
        events.push_back(event);
    }
    return events;
}

std::vector<SDL_Event> operator+(std::vector<SDL_Event> a, const std::vector<SDL_Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr char kAnswerFile[] = "vododara.app";

// How a run ends: by itself, or once the answer file exists and `after` has passed by a close of
// the window, a signal to the process or the X server's death.
enum class Ending { kByItself, kWindowClosed, kSigusr1, kDisplayKilled };

// An X server of the test's own, on a display number that no other server holds.
class XServer {
  public:
    XServer() {
        for (int number = 90 + getpid() % 400; number < 1000 && pid_ < 0; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (fs::exists(socket) || fs::exists(lock)) continue;
            name_ = ":" + std::to_string(number);
            pid_ = fork();
            if (pid_ == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
                execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            // Up once it answers a client, not once its socket is there: on a busy machine a
            // client can go unanswered for a while after that.
            const std::string query = "xdpyinfo -display " + name_ + " >/dev/null 2>&1";
            for (int wait = 0; wait < 200 && std::system(query.c_str()) != 0; ++wait) {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;  // it did not start (no Xvfb, or the number was taken)
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~XServer() { Kill(); }
    bool Running() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// Runs the program in a child process in a fresh folder with the keys waiting in SDL's queue,
// under SDL's offscreen driver, or on the X server when one is given; once the answer file
// exists the answers' keys follow (the menu keeps no more than a keyboard buffer's worth), and
// once `after` has passed the ending. Returns the exit status and the answer file's bytes.
struct RunResult {
    int exitStatus = -1;
    std::string answerFile;
};

RunResult RunInWindow(const std::vector<SDL_Event>& keys, Ending ending,
                      std::chrono::seconds after = std::chrono::seconds(0),
                      const std::vector<SDL_Event>& answerKeys = {}, XServer* server = nullptr) {
    const fs::path folder =
        fs::temp_directory_path() / ("corvo-window-run-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(100);
        // The window's surface with no OpenGL beneath it: the software OpenGL's threads are not
        // instrumented for ThreadSanitizer.
        if (server != nullptr) {
            setenv("DISPLAY", server->Name().c_str(), 1);
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        } else {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        }
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        window::Open();
        // A text is handed to the window once the events before it are taken: SDL 2's
        // interface over SDL 3 cannot push one.
        for (SDL_Event event : keys) {
            if (event.type == SDL_TEXTINPUT) {
                host::KeyWaiting();
                window::Deliver(event);
            } else if (SDL_PushEvent(&event) != 1) {
                _exit(101);
            }
        }
        const bool endsInside = ending == Ending::kWindowClosed || ending == Ending::kSigusr1;
        if (endsInside || !answerKeys.empty()) {
            std::thread([after, ending, endsInside, answerKeys] {
                struct stat info {};
                while (stat(kAnswerFile, &info) != 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                for (SDL_Event event : answerKeys) SDL_PushEvent(&event);
                if (!endsInside) return;
                std::this_thread::sleep_for(after);
                if (ending == Ending::kSigusr1) {
                    kill(getpid(), SIGUSR1);
                    return;
                }
                SDL_Event close{};
                close.type = SDL_QUIT;
                SDL_PushEvent(&close);
            }).detach();
        }
        RunProgram();
    }
    if (ending == Ending::kDisplayKilled) {
        int status = 0;
        while (!fs::exists(folder / kAnswerFile) && waitpid(child, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(after);
        server->Kill();
    }
    RunResult result;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(folder / kAnswerFile, std::ios::binary);
    result.answerFile.assign(std::istreambuf_iterator<char>(file), {});
    fs::remove_all(folder);
    return result;
}

TEST(WindowRunTest, AWholeQuestionnaireLeavesTheTerminalRunsAnswerFile) {
    // No sound, Ctrl-C on the menu, Right and Enter for the Writer, Ctrl-C in the first answer,
    // Enter for every answer.
    std::vector<SDL_Event> keys = Typed("p");
    keys =
        keys + std::vector<SDL_Event>{Key(SDLK_c, KMOD_LCTRL), Key(SDLK_RIGHT), Key(SDLK_RETURN)};
    std::vector<SDL_Event> answers = {Key(SDLK_c, KMOD_LCTRL), Key(SDLK_RETURN)};
    for (int i = 0; i < 14; ++i) answers.push_back(Key(SDLK_RETURN));
    const RunResult run = RunInWindow(keys, Ending::kByItself, std::chrono::seconds(0), answers);
    EXPECT_EQ(run.exitStatus, 0);
    const std::string enter = "\r\r\n";
    const std::string expected = "Corvo Writer Application\r\nUser Handle - \x03" + enter + enter +
                                 "Age - " + enter + "City/State - " + enter + "Voice # - \r\n" +
                                 enter + "Modeming - " + enter + "Writeing for - " + enter +
                                 "Writes - " + enter + "Affils - " + enter + "Self Rating - " +
                                 enter + "Comments - \r\n" + enter + enter + enter + enter + enter;
    EXPECT_EQ(run.answerFile, expected);
    EXPECT_EQ(run.answerFile.size(), 188u);
}

// Closing the window ends as a hangup; any other terminating signal as itself.
TEST(WindowRunTest, AnEndMidAnswerWritesEveryKey) {
    const std::vector<SDL_Event> keys = Typed("p") + std::vector<SDL_Event>{Key(SDLK_RETURN)} +
                                        Typed("zed") + std::vector<SDL_Event>{Key(SDLK_RETURN)} +
                                        Typed("Qu");
    for (const auto& [ending, exitStatus] :
         {std::pair{Ending::kWindowClosed, 129}, std::pair{Ending::kSigusr1, 128 + SIGUSR1}}) {
        // The texts before the name is answered take about twelve seconds to type out.
        const RunResult run = RunInWindow(keys, ending, std::chrono::seconds(25));
        EXPECT_EQ(run.exitStatus, exitStatus);
        EXPECT_EQ(run.answerFile, "Corvo Artist Application\r\nUser Handle - zed\r\r\nQu");
    }
}

TEST(WindowRunTest, TheDisplayServerEndingMidAnswerEndsAsAHangupWithEveryKeyWritten) {
    XServer server;
    if (!server.Running()) GTEST_SKIP() << "no Xvfb to start";
    const std::vector<SDL_Event> keys = Typed("p") + std::vector<SDL_Event>{Key(SDLK_RETURN)} +
                                        Typed("zed") + std::vector<SDL_Event>{Key(SDLK_RETURN)} +
                                        Typed("Qu");
    const RunResult run =
        RunInWindow(keys, Ending::kDisplayKilled, std::chrono::seconds(25), {}, &server);
    EXPECT_EQ(run.exitStatus, 129);
    EXPECT_EQ(run.answerFile, "Corvo Artist Application\r\nUser Handle - zed\r\r\nQu");
}

// In the child: true when the X server's copy of the window is the window's surface, pixel for
// pixel; else the first that differs is said on standard error if asked.
bool ServerHoldsTheSurface(const std::string& what, bool say) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window::Handle(), &info) != SDL_TRUE) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window::Handle());
    if (surface == nullptr) return false;
    // On the connection the window draws on, so that every image it queued comes first.
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0,
                              static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    for (int y = 0; y < surface->h && same; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w && same; ++x) {
            const auto held = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            if (held == (row[x] & 0xFFFFFF)) continue;
            if (say) {
                std::fprintf(stderr, "%s: the server holds %06x at x %d, y %d, the surface %06x\n",
                             what.c_str(), held, x, y, row[x] & 0xFFFFFF);
            }
            same = false;
        }
    }
    XDestroyImage(image);
    return same;
}

TEST(WindowRunTest, OnAnXServerTheWindowHoldsExactlyWhatItsSurfaceShows) {
    XServer server;
    if (!server.Running()) GTEST_SKIP() << "no Xvfb to start";
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", server.Name().c_str(), 1);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        window::Open();
        if (std::string_view(window::DrawingPathName()) != "surface") _exit(77);
        // Random changes, each drawn only where cells changed (the cursor's blinks, a cell or
        // two, a whole row, a palette step), in windows with bars beside and above the picture,
        // all inside the server's screen so that every pixel of the window can be read back.
        uint32_t seed = 4242;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245U + 12345U;
            return (seed >> 8) % range;
        };
        DisplayModel display = StartDisplay();
        display.cells = kMenuScreen;
        display.cursorColumn = 20;
        display.cursorRow = 12;
        uint64_t frame = 0;
        constexpr int kLooks = 40;
        for (const auto& [width, height] : {std::pair{818, 614}, {1000, 600}, {600, 700}}) {
            SDL_SetWindowPosition(window::Handle(), 0, 0);
            SDL_SetWindowSize(window::Handle(), width, height);
            host::KeyWaiting();
            for (int step = 0; step < 40; ++step) {
                const uint32_t kind = next(4);
                if (kind == 1) {
                    const uint32_t cell = next(kColumns * kRows);
                    display.cells[cell * 2] = static_cast<uint8_t>(next(256));
                    display.cells[cell * 2 + 1] = static_cast<uint8_t>(next(256));
                } else if (kind == 2) {
                    const uint32_t row = next(kRows);
                    for (uint32_t column = 0; column < kColumns; ++column) {
                        display.cells[(row * kColumns + column) * 2] =
                            static_cast<uint8_t>(next(256));
                    }
                } else if (kind == 3 && next(3) == 0) {
                    display.dac[kAttributeMap[next(16)]].green = static_cast<uint8_t>(next(64));
                }
                frame += 8;  // the cursor's next phase
                const uint64_t nowNs = frame * 1'000'000'000 / 70 + 1'000'000;
                window::PresentAt(display, nowNs);
                // Parts of a window that the server exposes (when it maps or grows it) are
                // cleared there until their exposure reaches the window, which then sends itself
                // whole: the same model is shown again until it has, and nothing else is drawn.
                const std::string what = std::to_string(width) + " x " + std::to_string(height) +
                                         ", step " + std::to_string(step);
                for (int look = 0; !ServerHoldsTheSurface(what, look == kLooks); ++look) {
                    if (look == kLooks) _exit(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    host::KeyWaiting();
                    window::PresentAt(display, nowNs);
                }
            }
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the window draws through a renderer here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace corvo
