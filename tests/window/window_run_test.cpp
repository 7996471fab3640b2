// Whole runs of the program in the window under SDL's offscreen driver, on the real clock: keys
// pushed as SDL events before the start, the answer file compared with the terminal runs of the
// same keys (tests/e2e/questionnaire.sh, tests/faults/signals.sh), closing the window mid-answer
// ending as a hangup and SIGUSR1 as itself. Each run is a child process, as the program ends by
// exiting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "hosts/window/window.h"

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

// How a run is ended once its answer file exists: the window closed, or a signal to the process.
enum class Ending { kCloseWindow, kSigusr1 };

// Runs the program in a child process in a fresh folder with the keys waiting in SDL's queue;
// once the answer file exists the answers' keys follow (the menu keeps no more than a keyboard
// buffer's worth), and once endAfter has passed the ending (never, when endAfter
// is zero). Returns the exit status and the answer file's bytes.
struct RunResult {
    int exitStatus = -1;
    std::string answerFile;
};

RunResult RunInWindow(const std::vector<SDL_Event>& keys, std::chrono::seconds endAfter,
                      Ending ending = Ending::kCloseWindow,
                      const std::vector<SDL_Event>& answerKeys = {}) {
    const fs::path folder =
        fs::temp_directory_path() / ("corvo-window-run-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(100);
        // The software renderer with no OpenGL beneath it: the software OpenGL's threads are
        // not instrumented for ThreadSanitizer.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        window::Open();
        for (SDL_Event event : keys) {
            if (SDL_PushEvent(&event) != 1) _exit(101);
        }
        if (endAfter.count() > 0 || !answerKeys.empty()) {
            std::thread([endAfter, ending, answerKeys] {
                struct stat info {};
                while (stat(kAnswerFile, &info) != 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                for (SDL_Event event : answerKeys) SDL_PushEvent(&event);
                if (endAfter.count() == 0) return;
                std::this_thread::sleep_for(endAfter);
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
    const RunResult run = RunInWindow(keys, std::chrono::seconds(0), Ending::kCloseWindow, answers);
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
         {std::pair{Ending::kCloseWindow, 129}, std::pair{Ending::kSigusr1, 128 + SIGUSR1}}) {
        // The texts before the name is answered take about twelve seconds to type out.
        const RunResult run = RunInWindow(keys, std::chrono::seconds(25), ending);
        EXPECT_EQ(run.exitStatus, exitStatus);
        EXPECT_EQ(run.answerFile, "Corvo Artist Application\r\nUser Handle - zed\r\r\nQu");
    }
}

}  // namespace
}  // namespace corvo
