// The terminal realization in a pty of the test's own: the first frame of the real corvo is drawn
// while the terminal has answered nothing, and answers that come later still switch the colour
// depth and the cursor shape the exit puts back; a SIGTERM that comes the moment the terminal is
// switched to raw input ends the program with the terminal given back.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal.h"
#include "platform/host.h"

namespace {

// Set in a child that wants a SIGTERM right after its terminal was first switched to raw input.
bool gTerminateAfterRaw = false;

}  // namespace

// Takes the place of the C library's tcsetattr in this executable, so that a signal can be sent
// at the one moment the realization takes the terminal.
extern "C" int tcsetattr(int fd, int when, const termios* settings) {
    using Real = int (*)(int, int, const termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    const int result = real(fd, when, settings);
    if (gTerminateAfterRaw && result == 0 && (settings->c_lflag & ICANON) == 0) {
        gTerminateAfterRaw = false;
        raise(SIGTERM);
    }
    return result;
}

namespace corvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(30);

// A child on a new 80 x 25 pty, in a fresh folder, and what it wrote.
struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    fs::path folder;

    // Reads until the output holds text after position from (or the child closed the pty, or
    // the limit passed); returns where text starts, or npos.
    std::size_t ReadUntil(std::string_view text, std::size_t from = 0) {
        const auto deadline = Clock::now() + kLimit;
        for (;;) {
            const std::size_t at = output.find(text, from);
            if (at != std::string::npos) return at;
            if (Clock::now() >= deadline || !ReadSome()) return std::string::npos;
        }
    }

    // Reads what comes until the child closes the pty.
    void ReadToEnd() {
        const auto deadline = Clock::now() + kLimit;
        while (Clock::now() < deadline && ReadSome()) {
        }
    }

    bool ReadSome() {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 100) < 0) return false;
        if ((fd.revents & (POLLIN | POLLHUP)) == 0) return true;
        char buffer[4096];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) return false;  // EIO once the child's side is closed
        output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    void Write(std::string_view bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The exit status, or -1 when the child did not exit by itself.
    int ExitStatus() const {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    ~PtyRun() {
        if (master >= 0) close(master);
        fs::remove_all(folder);
    }
};

// Starts body in a child whose controlling terminal is a new pty, with the environment of a
// terminal that can be asked what it shows.
template <typename Body>
void Start(PtyRun& run, const char* name, Body body) {
    run.folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(run.folder);
    fs::create_directory(run.folder);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    run.pid = forkpty(&run.master, nullptr, nullptr, &size);
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        if (chdir(run.folder.c_str()) != 0) _exit(100);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        unsetenv("CORVO_COLOR");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        body();
        _exit(101);
    }
}

// The answers a terminal gives to the whole query: its version (tmux, which takes 24-bit
// colour), no RGB colour reported back, cursor shape 4, then the device attributes.
constexpr std::string_view kAnswers =
    "\x1bP>|tmux 3.4\x1b\\"
    "\x1bP0$r\x1b\\"
    "\x1bP1$r4 q\x1b\\"
    "\x1b[?1;2c";

TEST(TerminalRunTest, TheFirstFrameComesBeforeAnyAnswerAndLateAnswersStillCount) {
    PtyRun run;
    Start(run, "corvo-first-frame",
          [] { execl(CORVO_BINARY, CORVO_BINARY, static_cast<char*>(nullptr)); });
    // The found display's prompt is drawn by the first frame; nothing has been answered yet.
    const std::size_t query = run.ReadUntil("\x1b[c");
    ASSERT_NE(query, std::string::npos) << "no device-attributes request";
    const std::size_t firstFrame = run.ReadUntil(">corvo", query);
    ASSERT_NE(firstFrame, std::string::npos) << "no first frame before any answer";
    const std::string before = run.output.substr(query, firstFrame - query);
    EXPECT_NE(before.find("8;5;"), std::string::npos) << "the first frame is not in 256 colours";
    EXPECT_EQ(before.find("8;2;"), std::string::npos) << "24-bit colour before any answer";

    // Answered only now: the depth switches and the whole display is drawn again.
    const std::size_t answeredAt = run.output.size();
    run.Write(kAnswers);
    const std::size_t trueColour = run.ReadUntil("8;2;", answeredAt);
    ASSERT_NE(trueColour, std::string::npos) << "the late answers switched no depth";
    EXPECT_NE(run.ReadUntil(">corvo", trueColour), std::string::npos) << "no full redraw";

    kill(run.pid, SIGTERM);
    run.ReadToEnd();
    EXPECT_EQ(run.ExitStatus(), 143);
    const std::size_t restore = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(restore, std::string::npos) << "the alternate screen was not left";
    EXPECT_NE(run.output.rfind("\x1b[4 q"), std::string::npos) << "the cursor shape not put back";
}

TEST(TerminalRunTest, ASigtermAsTheTerminalTurnsRawFindsItsHandler) {
    PtyRun run;
    Start(run, "corvo-raw-sigterm", [] {
        gTerminateAfterRaw = true;
        const DisplayModel found = terminal::Open("256");
        host::Present(found);
        host::SleepUntilNs(host::NowNs() + 10'000'000'000);
    });
    run.ReadToEnd();
    EXPECT_EQ(run.ExitStatus(), 143) << "the signal came before its handler";
    EXPECT_NE(run.output.rfind("\x1b[?1049l"), std::string::npos);
    termios settings{};
    ASSERT_EQ(tcgetattr(run.master, &settings), 0);
    EXPECT_NE(settings.c_lflag & ICANON, 0u) << "the terminal was left raw";
    EXPECT_NE(settings.c_lflag & ECHO, 0u) << "the terminal was left raw";
}

}  // namespace
}  // namespace corvo
