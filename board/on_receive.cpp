// Running the notice program: posix_spawn with the arguments as they are (no shell), its own
// process group so that what it starts is killed with it, its output drained through a pipe so
// that a program that prints a lot never blocks, and every wait bounded by the deadline.
#include "board/on_receive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/inbox.h"

extern char** environ;

namespace corvo::board {
namespace {

constexpr std::size_t kKeptOutputBytes = 200;  // of the program's output, for the log
constexpr int kReapPollMs = 20;

void Log(const std::string& line) { std::fprintf(stderr, "corvo-board: %s\n", line.c_str()); }

// The first line of what the program said, made safe for the log.
std::string FirstLine(const std::string& output) {
    std::string line;
    for (const char c : output) {
        if (c == '\n' || line.size() == kKeptOutputBytes) break;
        line += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return line;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    return close(fd) == 0 && done == bytes.size();
}

}  // namespace

OnReceive::~OnReceive() { Stop(); }

std::string OnReceive::Start(const std::string& program, const std::string& dataFolder,
                             std::chrono::milliseconds timeout) {
    if (program.empty()) return "--on-receive needs a program";
    if (access(program.c_str(), X_OK) != 0) {
        return "the --on-receive program " + program + " cannot be run: " + std::strerror(errno);
    }
    folder_ = dataFolder + "/notices";
    if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make " + folder_ + ": " + std::strerror(errno);
    }
    program_ = program;
    timeout_ = timeout;
    stopping_ = false;
    worker_ = std::thread([this] { Run(); });
    return {};
}

void OnReceive::Notify(const std::string& receipt, const std::string& handle, std::string bytes) {
    if (!Started()) return;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.size() >= kMaxWaitingNotices) {
            Log("on-receive: too many notices waiting; none is run for " + receipt);
            return;
        }
        waiting_.push_back({receipt, handle, std::move(bytes)});
    }
    wake_.notify_one();
}

void OnReceive::Stop() {
    if (!worker_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void OnReceive::Run() {
    for (;;) {
        Notice notice;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            notice = std::move(waiting_.front());
            waiting_.pop_front();
        }
        RunOne(notice);
    }
}

void OnReceive::RunOne(const Notice& notice) {
    const std::string path = folder_ + "/" + ExportName(notice.receipt, notice.handle);
    const std::string about = "on-receive " + program_ + " for " + notice.receipt + ": ";
    if (!WriteFile(path, notice.bytes)) {
        Log(about + "cannot write " + path + ": " + std::strerror(errno));
        unlink(path.c_str());
        return;
    }
    int output[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0) {
        Log(about + "no pipe: " + std::strerror(errno));
        unlink(path.c_str());
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, and the board's blocked signals not handed on.
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    std::vector<char*> arguments = {const_cast<char*>(program_.c_str()),
                                    const_cast<char*>(notice.receipt.c_str()),
                                    const_cast<char*>(path.c_str()), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program_.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        unlink(path.c_str());
        Log(about + "cannot start: " + std::strerror(spawned));
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    const auto leftMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(left.count() > 0 ? left.count() : 0);
    };
    std::string said;
    bool open = true;
    char buffer[4096];
    // The output until it ends or the deadline passes; only its start is kept.
    while (open && leftMs() > 0) {
        pollfd ready = {output[0], POLLIN, 0};
        const int polled = poll(&ready, 1, leftMs());
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            open = false;
        } else if (said.size() < kKeptOutputBytes) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Output still open at the deadline: the program is still at work, and is killed before its
    // pipe is closed (closed first, a program that prints without end would die of SIGPIPE and be
    // logged as ended by a signal rather than as killed at its bound).
    bool timedOut = open;
    if (timedOut) kill(-child, SIGKILL);
    close(output[0]);
    // The program may have closed its output and still be running: it is waited for up to the
    // deadline, then killed. Its exit is seen before it is reaped (WNOWAIT), so its process group
    // still stands when what it left running is killed with it.
    siginfo_t exited{};
    while (!timedOut) {
        exited.si_pid = 0;
        const int waited =
            waitid(P_PID, static_cast<id_t>(child), &exited, WEXITED | WNOHANG | WNOWAIT);
        if (waited < 0 && errno == EINTR) continue;
        if (waited < 0 || exited.si_pid == child) break;
        if (leftMs() == 0) {
            timedOut = true;
            break;
        }
        poll(nullptr, 0, kReapPollMs);
    }
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    unlink(path.c_str());
    const std::string line = FirstLine(said);
    const std::string tail = line.empty() ? "" : " (it said: " + line + ")";
    if (timedOut) {
        Log(about + "killed after " + std::to_string(timeout_.count()) + " ms" + tail);
    } else if (WIFSIGNALED(status)) {
        Log(about + "ended by signal " + std::to_string(WTERMSIG(status)) + tail);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        Log(about + "exited with " + std::to_string(WEXITSTATUS(status)) + tail);
    }
}

}  // namespace corvo::board
