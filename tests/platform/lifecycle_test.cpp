// The end notes (kept once each, at most a table's worth, written after the terminal is back),
// the one order of every end, and the standard descriptors opened at start when they were found
// closed.
#include "platform/lifecycle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/program_state.h"

namespace corvo::lifecycle {
namespace {

TEST(Lifecycle, EndNotesAreKeptOnceEachInOrder) {
    ResetEndNotes();
    AddEndNote("no music: first");
    AddEndNote("the earlier vododara.app was kept as vododara.app.~1~");
    AddEndNote("no music: first");
    for (int i = 0; i < kMaxEndNotes; ++i) AddEndNote("filler " + std::to_string(i));
    const auto notes = EndNotes();
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(kMaxEndNotes));
    EXPECT_EQ(notes[0], "no music: first");
    EXPECT_EQ(notes[1], "the earlier vododara.app was kept as vododara.app.~1~");
    EXPECT_EQ(notes[2], "filler 0");
    ResetEndNotes();
    EXPECT_TRUE(EndNotes().empty());
}

// In a child whose standard error is a pipe: the notes come out once, each a "corvo: " line.
TEST(Lifecycle, EndNotesAreWrittenOnceToStandardError) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        ResetEndNotes();
        AddEndNote("no music: vododara.dat not found");
        AddEndNote("second");
        WriteEndNotes();
        WriteEndNotes();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "corvo: no music: vododara.dat not found\ncorvo: second\n");
}

// Runs end in a child whose standard output and error are one pipe, with an end hook and an end
// note, and a give-back that says itself; returns what came out, and the exit status.
struct EndRun {
    std::string text;
    int exitStatus = -1;
};

void SayToStderr(const char* text) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

EndRun RunEnd(const std::function<void()>& end) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        ResetEndHooks();
        ResetEndNotes();
        AddEndHook([] { SayToStderr("hook\n"); });
        AddEndNote("note");
        end();
        _exit(99);
    }
    close(pipeFds[1]);
    EndRun run;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.text.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

void GiveBack() { SayToStderr("given back\n"); }

// Every way out: the hooks, the terminal given back, the message, the notes, the exit.
TEST(Lifecycle, EveryEndKeepsTheOneOrder) {
    struct Case {
        const char* name;
        std::function<void()> end;
        const char* text;
        int exitStatus;
    };
    const Case cases[] = {
        {"normal", [] { End(GiveBack, 0); }, "hook\ngiven back\ncorvo: note\n", 0},
        {"error stop", [] { EndOnError(GiveBack, 101, "Runtime error 101\n"); },
         "hook\ngiven back\nRuntime error 101\ncorvo: note\n", 101},
        {"error to stderr", [] { End(GiveBack, 1, "corvo: failed\n", MessageTo::kStandardError); },
         "hook\ngiven back\ncorvo: failed\ncorvo: note\n", 1},
        {"signal", [] { EndBySignal(GiveBack, SIGUSR1); }, "hook\ngiven back\ncorvo: note\n",
         128 + SIGUSR1},
        // A file operation that a termination signal interrupted: the end is the signal's.
        {"error stop after a signal",
         [] {
             RequestTermination(SIGTERM);
             EndOnError(GiveBack, 101, "Runtime error 101\n");
         },
         "hook\ngiven back\ncorvo: note\n", 128 + SIGTERM},
        // The first termination signal decides the end: SIGTERM then SIGHUP ends as SIGTERM.
        {"the first of two signals",
         [] {
             RequestTermination(SIGTERM);
             RequestTermination(SIGHUP);
             EndOnError(GiveBack, 101, "Runtime error 101\n");
         },
         "hook\ngiven back\ncorvo: note\n", 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        const EndRun run = RunEnd(c.end);
        EXPECT_EQ(run.text, c.text) << c.name;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name;
    }
}

// The error stop's line on a terminal: whether the terminal translates LF into CR LF or not, it
// receives the line's CR LF exactly once.
TEST(Lifecycle, TheErrorLineReachesATerminalWithOneCrLf) {
    for (const bool translated : {true, false}) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slaveName = ptsname(master);
        const pid_t child = fork();
        if (child == 0) {
            const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
            termios settings{};
            tcgetattr(slave, &settings);
            if (translated) {
                settings.c_oflag |= OPOST | ONLCR;
            } else {
                settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            }
            tcsetattr(slave, TCSANOW, &settings);
            dup2(slave, STDOUT_FILENO);
            ResetEndHooks();
            ResetEndNotes();
            EndOnError([] {}, 101, "Runtime error 101 at 0000:0010.\r\n");
        }
        std::string text;
        char buffer[256];
        // The master reads until the child's side closes (EIO).
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        close(master);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101);
        EXPECT_EQ(text, "Runtime error 101 at 0000:0010.\r\n") << "translated " << translated;
    }
}

// A child started with some of 0, 1 and 2 closed: afterwards each is open, a closed one on
// /dev/null, and the next file opened takes none of their numbers.
TEST(Lifecycle, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    struct stat devNull {};
    ASSERT_EQ(stat("/dev/null", &devNull), 0);
    for (const int closedMask : {1, 2, 4, 7}) {
        const pid_t child = fork();
        if (child == 0) {
            for (int fd = 0; fd <= 2; ++fd) {
                if (closedMask & (1 << fd)) close(fd);
            }
            if (OpenClosedStandardDescriptors() != 0) _exit(10);
            for (int fd = 0; fd <= 2; ++fd) {
                struct stat info {};
                if (fstat(fd, &info) != 0) _exit(20 + fd);
                const bool isNull = info.st_rdev == devNull.st_rdev && S_ISCHR(info.st_mode);
                if ((closedMask & (1 << fd)) && !isNull) _exit(30 + fd);
            }
            const int next = open("/dev/null", O_RDONLY);
            _exit(next > STDERR_FILENO ? 0 : 40);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed mask " << closedMask;
    }
}

}  // namespace
}  // namespace corvo::lifecycle
