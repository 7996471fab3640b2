// The pty driver: starts programs as the controlling process of 80 x 25 ptys it holds, reads
// everything they write, types keys into them and samples their CPU time from /proc. Prints
// markdown table rows for the timing probe's figures and for the real corvo while it waits.
// Whatever way it ends (a failure, an exception, a signal), it ends every process it started and
// removes its one scratch folder; its children also die with it if it is killed outright.
// Usage: pty_bench timing PROBE FOLDER TYPED_CHARACTERS EXIT_RUNS
//        pty_bench waiting CORVO FOLDER SECONDS ESC_AFTER_SECONDS
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr std::size_t kTailBytes = 8192;

uint64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

// Every process started here (the programs in their ptys and the busy loop), and the folder
// that holds everything written to disk, so each way out can end and remove them.
std::vector<pid_t> gChildren;
std::filesystem::path gScratch;

// A terminating signal to pty_bench, noted here and acted on by the loop that reads the ptys.
volatile sig_atomic_t gStopSignal = 0;
void NoteStopSignal(int signal) { gStopSignal = signal; }

// Ends each child still running (SIGTERM, then SIGKILL after a grace of a second), reaps it and
// removes the scratch folder. Children already reaped are skipped.
void EndEverything() {
    for (const pid_t child : gChildren) kill(child, SIGTERM);
    const uint64_t graceEnd = NowNs() + kNsPerSecond;
    for (const pid_t child : gChildren) {
        for (;;) {
            const pid_t ended = waitpid(child, nullptr, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR)) break;
            if (NowNs() > graceEnd) {
                kill(child, SIGKILL);
                while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            usleep(10'000);
        }
    }
    gChildren.clear();
    if (!gScratch.empty()) {
        std::error_code error;
        std::filesystem::remove_all(gScratch, error);
        if (error) {
            std::fprintf(stderr, "pty_bench: cannot remove %s: %s\n", gScratch.c_str(),
                         error.message().c_str());
        }
        gScratch.clear();
    }
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "pty_bench: %s\n", what.c_str());
    EndEverything();
    std::exit(1);
}

// The folder for this run's files, made once under the temporary folder.
const std::filesystem::path& Scratch() {
    if (gScratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvo-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr)
            Fail("mkdtemp: " + std::string(std::strerror(errno)));
        gScratch = pattern;
    }
    return gScratch;
}

// In a child: dies with pty_bench even when it is killed outright (SIGKILL ends nothing else).
void DieWithParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
}

// A started child, counted so that every way out ends it.
void Started(pid_t child) {
    if (child < 0) Fail("fork: " + std::string(std::strerror(errno)));
    gChildren.push_back(child);
}

// A child reaped here needs no ending any more (its pid may be reused).
void Reaped(pid_t child) { std::erase(gChildren, child); }

// One program in its own pty. Everything it writes is counted and the last bytes kept.
struct Session {
    std::string name;
    pid_t pid = -1;
    int master = -1;
    uint64_t startNs = 0;
    uint64_t bytes = 0;
    uint64_t lastOutputNs = 0;
    std::string tail;
    bool exited = false;
    int status = 0;
    uint64_t exitNs = 0;
};

std::deque<Session> gSessions;

Session* Spawn(const std::string& name, const std::vector<std::string>& args,
               const std::filesystem::path& folder,
               const std::vector<std::pair<std::string, std::string>>& environment) {
    Session* session = &gSessions.emplace_back();
    session->name = name;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t parent = getpid();
    gChildren.reserve(gChildren.size() + 1);  // no allocation can fail between fork and Started
    const pid_t pid = forkpty(&session->master, nullptr, nullptr, &size);
    if (pid < 0) Fail("forkpty: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        DieWithParent(parent);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        for (const auto& [key, value] : environment) setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Started(pid);
    fcntl(session->master, F_SETFL, O_NONBLOCK);
    session->pid = pid;
    session->startNs = NowNs();
    session->lastOutputNs = session->startNs;
    return session;
}

// Reads whatever every pty holds, for at most waitNs, and notes the programs that ended.
void Pump(uint64_t waitNs) {
    std::vector<pollfd> fds;
    std::vector<Session*> owners;
    for (Session& s : gSessions) {
        if (s.master < 0) continue;
        fds.push_back({s.master, POLLIN, 0});
        owners.push_back(&s);
    }
    const int timeoutMs = static_cast<int>(std::max<uint64_t>(waitNs / kNsPerMs, 1));
    if (!fds.empty()) {
        poll(fds.data(), fds.size(), timeoutMs);
    } else {
        usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    }
    if (gStopSignal != 0) Fail("stopped by signal " + std::to_string(gStopSignal));
    for (std::size_t i = 0; i < fds.size(); ++i) {
        Session* s = owners[i];
        if (fds[i].revents == 0) continue;
        char buffer[65536];
        for (;;) {
            const ssize_t count = read(s->master, buffer, sizeof buffer);
            if (count > 0) {
                s->bytes += static_cast<uint64_t>(count);
                s->lastOutputNs = NowNs();
                s->tail.append(buffer, static_cast<std::size_t>(count));
                if (s->tail.size() > kTailBytes) s->tail.erase(0, s->tail.size() - kTailBytes);
                continue;
            }
            if (count < 0 && errno == EAGAIN) break;
            if (count < 0 && errno == EINTR) continue;
            close(s->master);  // EIO: the last holder of the pty's other side has gone
            s->master = -1;
            break;
        }
    }
    for (Session& s : gSessions) {
        if (s.exited) continue;
        int status = 0;
        if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
            Reaped(s.pid);
            s.exited = true;
            s.status = status;
            s.exitNs = NowNs();
        }
    }
}

void TypeKeys(Session& s, std::string_view keys) {
    if (s.master < 0 ||
        write(s.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        Fail(s.name + ": cannot type into the pty");
}

void WaitForExit(Session& s, uint64_t timeoutNs) {
    const uint64_t deadline = NowNs() + timeoutNs;
    while (!s.exited || s.master >= 0) {
        if (NowNs() > deadline) Fail(s.name + ": did not end in time");
        Pump(20 * kNsPerMs);
    }
}

// The time a process's threads have run on a CPU, in seconds, from the scheduler's own count in
// nanoseconds (/proc/PID/task/*/schedstat): the clock ticks of /proc/PID/stat count a program
// that wakes a dozen times a second for a few microseconds in whole 10 ms steps or not at all.
// Threads that have ended are not counted; none of the programs measured here ends one while
// it is measured.
double ProcessCpuSeconds(pid_t pid, const std::string& name) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    unsigned long long ns = 0;
    bool read = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long runNs = 0;
        if (in >> runNs) {
            ns += runNs;
            read = true;
        }
    }
    if (!read) Fail(name + ": cannot read " + tasks.string() + " (it has ended)");
    return static_cast<double>(ns) / 1e9;
}

// The load average, as /proc/loadavg gives its first three figures.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Row(const std::string& area, const std::string& measure, const std::string& reference,
         const std::string& measured, const std::string& ratio, const std::string& target,
         const std::string& verdict) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", area.c_str(), measure.c_str(),
                reference.c_str(), measured.c_str(), ratio.c_str(), target.c_str(),
                verdict.c_str());
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- timing fidelity ----

struct Figures {
    double measuredNs = 0;
    double idealNs = 0;
    double worstRatio = 0;
    int runs = 0;
};

std::map<std::string, Figures> ReadResults(const std::filesystem::path& file) {
    std::map<std::string, Figures> figures;
    std::ifstream in(file);
    std::string name;
    double measured = 0;
    double ideal = 0;
    while (in >> name >> measured >> ideal) {
        Figures& f = figures[name];
        f.measuredNs += measured;
        f.idealNs += ideal;
        f.worstRatio = std::max(f.worstRatio, measured / ideal);
        ++f.runs;
    }
    return figures;
}

void TimingRow(const std::map<std::string, Figures>& figures, const std::string& key,
               const std::string& measure, double targetRatio) {
    const auto found = figures.find(key);
    if (found == figures.end()) Fail("the probe wrote no figure for " + key);
    const Figures& f = found->second;
    const double ratio = f.measuredNs / f.idealNs;
    const double idealMs = f.idealNs / f.runs / 1e6;
    const double measuredMs = f.measuredNs / f.runs / 1e6;
    const std::string target = targetRatio > 0 ? Format("<= %.2f", targetRatio) : "-";
    const std::string verdict =
        targetRatio <= 0 ? "-" : (f.worstRatio <= targetRatio ? "met" : "MISSED");
    Row("timing", measure + " (" + std::to_string(f.runs) + " runs)", Format("%.1f ms", idealMs),
        Format("%.1f ms", measuredMs),
        Format("%.4f", ratio) + Format(" (worst %.4f)", f.worstRatio), target, verdict);
}

void RunTiming(const std::string& probe, const std::filesystem::path& folder, int characters,
               int exitRuns) {
    const auto results = Scratch() / "timing.txt";
    const std::vector<std::pair<std::string, std::string>> sdl = {
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}};
    Session* effects = Spawn(
        "probe", {probe, "effects", results.string(), std::to_string(characters)}, folder, sdl);
    WaitForExit(*effects, 600 * kNsPerSecond);
    // The exit sequence with the music playing, and with no audio output at all (the player's
    // stop then has nothing to close), alternately.
    const std::vector<std::pair<std::string, std::string>> noAudio = {{"SDL_AUDIODRIVER", "none"}};
    for (int run = 0; run < 2 * exitRuns; ++run) {
        Session* exitRun =
            Spawn("probe", {probe, "exit", results.string()}, folder, run % 2 == 0 ? sdl : noAudio);
        WaitForExit(*exitRun, 60 * kNsPerSecond);
    }
    const auto figures = ReadResults(results);

    Figures fades = figures.at("fade-out");
    const Figures& fadeIns = figures.at("fade-in");
    fades.measuredNs += fadeIns.measuredNs;
    fades.idealNs += fadeIns.idealNs;
    fades.worstRatio = std::max(fades.worstRatio, fadeIns.worstRatio);
    fades.runs += fadeIns.runs;
    TimingRow({{"fade", fades}}, "fade", "fade, 64 x 15 ms", 1.01);

    // The typewriter: the mean pause per character against the nominal 79.5 ms, and the whole
    // typing time against the pauses the generator actually drew.
    const Figures& typed = figures.at("typewriter");
    const double characterCount = figures.at("typewriter-chars").measuredNs;
    const double meanPauseMs = typed.measuredNs / characterCount / 1e6;
    Row("timing",
        "typewriter, mean pause per character (" + Format("%.0f", characterCount) + " characters)",
        "79.5 ms nominal; " + Format("%.2f ms drawn", typed.idealNs / characterCount / 1e6),
        Format("%.2f ms", meanPauseMs),
        Format("%.4f", typed.measuredNs / typed.idealNs) + " of drawn; " +
            Format("%.4f", meanPauseMs / 79.5) + " of nominal",
        "<= 1.01 of drawn", typed.measuredNs / typed.idealNs <= 1.01 ? "met" : "MISSED");

    const Figures& scroller = figures.at("scroller");
    const int frames = static_cast<int>(scroller.idealNs / (80.0 * kNsPerMs));
    Row("timing", "scroller frame (" + std::to_string(frames) + " frames)", "80 ms",
        Format("%.2f ms", scroller.measuredNs / frames / 1e6),
        Format("%.4f", scroller.measuredNs / scroller.idealNs), "<= 1.01",
        scroller.measuredNs / scroller.idealNs <= 1.01 ? "met" : "MISSED");
    TimingRow(figures, "radar-wipe", "radar wipe, 210 retraces at 70 Hz", 1.01);
    TimingRow(figures, "exit-sequence-music", "exit sequence, music playing", 1.01);
    TimingRow(figures, "exit-sequence-silent", "exit sequence, no audio output", 1.01);
    const Figures& stop = figures.at("stop-music");
    Row("timing", "StopMusic (SDL disk driver), part of the exit sequence", "-",
        Format("%.1f ms", stop.measuredNs / stop.runs / 1e6), "-", "-", "-");
    // From the wipe's last line to the device list stands only PlayerInit: its probe opens the
    // output and leaves the close (SDL's drain of two buffers) to the release thread.
    for (const auto& [key, what] :
         {std::pair<std::string, std::string>{"player-init-output", "an output that opens (disk)"},
          {"player-init-none", "no audio output"}}) {
        const auto found = figures.find(key);
        if (found == figures.end()) continue;
        const Figures& init = found->second;
        const double meanMs = init.measuredNs / init.runs / 1e6;
        const double worstMs = init.worstRatio / 1e6;  // its ideal is 1 ns
        Row("timing",
            "PlayerInit, the wipe's end to the device list: " + what + " (" +
                std::to_string(init.runs) + " runs)",
            "0 ms", Format("%.1f ms", meanMs), Format("worst %.1f ms", worstMs), "<= 20 ms",
            worstMs <= 20 ? "met" : "MISSED");
    }
    const Figures& music = figures.at("music");
    Row("timing", "probe runs with the music playing (SDL disk driver)",
        std::to_string(music.runs) + " runs", Format("%.0f", music.measuredNs) + " with music", "-",
        "-", "-");
}

// ---- CPU while waiting, and the real binary's bytes ----

enum class Plan {
    kMenu,
    kMenuWithMusic,
    kQuestionnaire,
    kEscPath,
    kWindowMenu,
    kWindowQuestionnaire,
    kTypewriter
};

// The window probe shows nothing in its pty: it is measured once it has had time to reach the
// menu, or the first answer with its two texts typed out.
constexpr uint64_t kWindowMenuSettleNs = 10 * kNsPerSecond;
constexpr uint64_t kWindowAnswerSettleNs = 25 * kNsPerSecond;
// The timing probe types without end; it is measured once it has started.
constexpr uint64_t kTypewriterSettleNs = 2 * kNsPerSecond;
// The floors (bench/waker in ptys of their own): processes that only sleep to absolute deadlines,
// at the rate the menu's frames wake the terminal (12.5 Hz), also writing a frame the size of the
// credits line's (about 20 bytes) each time, and at the rate the typewriter woke it with two
// sleeps a character (23.6 Hz).
constexpr double kMenuWakeHz = 12.5;
constexpr double kTypewriterWakeHz = 23.6;
constexpr int kMenuFrameBytes = 20;
// The window's floors on X: the cursor's phase changes every 8 frames of 70 Hz; at 1092 x 819 a
// row of the credits as the menu sends it is 1039 x 34 pixels, a cell 15 x 34.
constexpr double kCursorBlinkHz = 70.0 / 8;
constexpr int kWindowRowWidth = 1039;
constexpr int kWindowRowHeight = 34;
constexpr int kWindowCellWidth = 15;

struct Watch {
    Session* session = nullptr;
    Plan plan = Plan::kMenu;
    int stage = 0;
    uint64_t nextNs = 0;
    uint64_t windowStartNs = 0;
    double cpuStart = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    uint64_t escNs = 0;
    bool enterTyped = false;
    bool done = false;
};

// A program that ended before it was measured: how it ended and the last it wrote, printable.
std::string EndedEarly(const Session& s) {
    std::string said;
    for (const char c :
         std::string_view(s.tail).substr(s.tail.size() > 300 ? s.tail.size() - 300 : 0)) {
        said += c >= 0x20 && c < 0x7F ? std::string(1, c) : c == '\x1b' ? "\\e" : ".";
    }
    const std::string how = WIFEXITED(s.status)
                                ? "exit code " + std::to_string(WEXITSTATUS(s.status))
                            : WIFSIGNALED(s.status) ? "signal " + std::to_string(WTERMSIG(s.status))
                                                    : "status " + std::to_string(s.status);
    return s.name + ": ended (" + how + ") before it was measured; its last output: " + said;
}

// Stages: 0 wait for the device prompt and answer it; 1 settle (and for the questionnaire,
// Enter and wait until the screen stands still); 2 measure; 3 leave; 4 ended.
void Step(Watch& w, uint64_t seconds, uint64_t escAfterNs) {
    Session& s = *w.session;
    const uint64_t now = NowNs();
    switch (w.stage) {
        case 0:
            if (w.plan == Plan::kTypewriter) {
                w.nextNs = s.startNs + kTypewriterSettleNs;
                w.stage = 1;
                return;
            }
            if (w.plan == Plan::kWindowMenu || w.plan == Plan::kWindowQuestionnaire) {
                w.nextNs = s.startNs + (w.plan == Plan::kWindowMenu ? kWindowMenuSettleNs
                                                                    : kWindowAnswerSettleNs);
                w.stage = 1;
                return;
            }
            if (s.tail.find("device") == std::string::npos) {
                if (now - s.startNs > 30 * kNsPerSecond) Fail(s.name + ": no device prompt");
                return;
            }
            TypeKeys(s, w.plan == Plan::kMenuWithMusic ? "h" : "p");
            w.nextNs = now + (w.plan == Plan::kMenuWithMusic ? 6 : 4) * kNsPerSecond;
            if (w.plan == Plan::kEscPath) w.nextNs = s.startNs + escAfterNs;
            w.stage = 1;
            return;
        case 1:
            if (now < w.nextNs) return;
            if (w.plan == Plan::kEscPath) {
                TypeKeys(s, "\x1b");
                w.escNs = now;
                w.stage = 4;
                return;
            }
            if (w.plan == Plan::kQuestionnaire) {
                if (!w.enterTyped) {
                    TypeKeys(s, "\r");
                    w.enterTyped = true;
                    return;
                }
                if (now - s.lastOutputNs < 3 * kNsPerSecond) return;
            }
            if (s.exited) Fail(EndedEarly(s));
            w.windowStartNs = now;
            w.cpuStart = ProcessCpuSeconds(s.pid, s.name);
            w.stage = 2;
            return;
        case 2:
            if (now - w.windowStartNs < seconds * kNsPerSecond) return;
            if (s.exited) Fail(EndedEarly(s));
            w.cpuSeconds = ProcessCpuSeconds(s.pid, s.name) - w.cpuStart;
            w.wallSeconds = static_cast<double>(now - w.windowStartNs) / 1e9;
            if (w.plan == Plan::kMenu) {
                TypeKeys(s, "\x1b");
            } else {
                kill(s.pid, SIGTERM);
            }
            w.stage = 4;
            return;
        default:
            if (s.exited && s.master < 0) w.done = true;
            if (now - s.startNs > (seconds + 120) * kNsPerSecond) Fail(s.name + ": did not end");
            return;
    }
}

std::filesystem::path MakeRunFolder(const std::filesystem::path& folder, const std::string& name) {
    const auto run = Scratch() / name;
    std::filesystem::create_directories(run);
    std::filesystem::copy_file(folder / "vododara.dat", run / "vododara.dat");
    return run;
}

void RunWaiting(const std::string& corvo, const std::filesystem::path& folder, uint64_t seconds,
                uint64_t escAfterSeconds) {
    const std::string windowProbe = (folder / "bench" / "window_probe").string();
    // The window probes run under the video driver the environment names (x11 with an X
    // server), SDL's offscreen driver by default; the rows name it, and the renderer if
    // SDL_RENDER_DRIVER forces one.
    const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string videoDriver =
        namedDriver != nullptr && namedDriver[0] != '\0' ? namedDriver : "offscreen";
    const char* namedRenderer = std::getenv("SDL_RENDER_DRIVER");
    // CORVO_WINDOW_PROBE: the window's size or "hidden" (bench/window_probe.cpp).
    const char* shown = std::getenv("CORVO_WINDOW_PROBE");
    const std::string windowSetup =
        videoDriver + " driver, " +
        (namedRenderer != nullptr && namedRenderer[0] != '\0'
             ? std::string(namedRenderer) + " renderer"
             : std::string("default path")) +
        (shown != nullptr && shown[0] != '\0' ? std::string(", window ") + shown : std::string(""));
    const std::vector<std::pair<std::string, std::string>> window = {
        {"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", videoDriver}};
    const std::vector<std::pair<std::string, std::string>> sdl = {
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}};
    const std::vector<std::pair<std::string, std::string>> quiet = {{"SDL_AUDIODRIVER", "dummy"}};
    struct Start {
        std::string name;
        Plan plan;
        const std::vector<std::pair<std::string, std::string>>* environment;
        std::vector<std::string> command;
    };
    const std::vector<Start> starts = {
        {"menu", Plan::kMenu, &quiet, {corvo}},
        {"menu-music", Plan::kMenuWithMusic, &sdl, {corvo}},
        {"questionnaire", Plan::kQuestionnaire, &quiet, {corvo}},
        {"esc-path", Plan::kEscPath, &quiet, {corvo}},
        {"typewriter",
         Plan::kTypewriter,
         &quiet,
         {(folder / "bench" / "corvo_timing_probe").string(), "typewriter",
          (Scratch() / "typewriter-results").string()}},
        {"window-menu", Plan::kWindowMenu, &window, {windowProbe, "menu"}},
        {"window-questionnaire",
         Plan::kWindowQuestionnaire,
         &window,
         {windowProbe, "questionnaire"}}};
    std::vector<Watch> watches;
    for (const Start& start : starts) {
        Watch w;
        w.plan = start.plan;
        w.session =
            Spawn(start.name, start.command, MakeRunFolder(folder, start.name), *start.environment);
        watches.push_back(w);
    }
    // A loop that never sleeps, measured the same way over the same time.
    const pid_t parent = getpid();
    gChildren.reserve(gChildren.size() + 1);
    const pid_t busy = fork();
    if (busy == 0) {
        DieWithParent(parent);
        volatile unsigned long spin = 0;
        for (;;) {
            const unsigned long next = spin + 1;
            spin = next;
        }
    }
    Started(busy);
    // The floors, each measured the same way over the same time.
    struct Floor {
        double hz;
        int frameBytes;
        // The window's floors on X (bench/window_floor): the rectangle put at each wake, and how.
        std::string put;
        int putWidth = 0;
        int putHeight = 0;
        Session* session = nullptr;
        double cpuStart = 0;
        double cpuSeconds = 0;
    };
    std::vector<Floor> floors = {
        {kMenuWakeHz, 0, ""}, {kMenuWakeHz, kMenuFrameBytes, ""}, {kTypewriterWakeHz, 0, ""}};
    // On X, in a window of 1092 x 819: the credits row (1039 x 34) from shared memory at the
    // menu's rate, and the cursor's cell (15 x 34) through the connection at the blink's rate.
    const bool onX = videoDriver == "x11";
    if (onX) {
        floors.push_back({kMenuWakeHz, 0, "shm", kWindowRowWidth, kWindowRowHeight});
        floors.push_back({kCursorBlinkHz, 0, "put", kWindowCellWidth, kWindowRowHeight});
    }
    const std::string waker = (folder / "bench" / "waker").string();
    const std::string windowFloor = (folder / "bench" / "window_floor").string();
    for (Floor& f : floors) {
        std::vector<std::string> command = {waker, Format("%.1f", f.hz)};
        if (f.frameBytes > 0) command.push_back(std::to_string(f.frameBytes));
        if (!f.put.empty()) {
            command = {windowFloor, Format("%.2f", f.hz), std::to_string(f.putWidth),
                       std::to_string(f.putHeight), f.put};
        }
        f.session = Spawn("waker", command, Scratch(), {});
    }
    const std::string loadAtStart = LoadAverage();
    const uint64_t busyStart = NowNs();
    const double busyCpuStart = ProcessCpuSeconds(busy, "busy loop");
    for (Floor& f : floors) f.cpuStart = ProcessCpuSeconds(f.session->pid, "waker");
    double busyCpu = -1;
    double busyWall = 0;
    for (;;) {
        Pump(10 * kNsPerMs);
        bool allDone = true;
        for (Watch& w : watches) {
            if (!w.done) Step(w, seconds, escAfterSeconds * kNsPerSecond);
            allDone = allDone && w.done;
        }
        if (busyCpu < 0 && NowNs() - busyStart >= seconds * kNsPerSecond) {
            busyCpu = ProcessCpuSeconds(busy, "busy loop") - busyCpuStart;
            for (Floor& f : floors) {
                f.cpuSeconds = ProcessCpuSeconds(f.session->pid, "waker") - f.cpuStart;
                kill(f.session->pid, SIGTERM);
            }
            busyWall = static_cast<double>(NowNs() - busyStart) / 1e9;
            kill(busy, SIGKILL);
            waitpid(busy, nullptr, 0);
            Reaped(busy);
        }
        if (allDone && busyCpu >= 0) break;
    }

    const double busyShare = 100.0 * busyCpu / busyWall;
    const auto cpuRow = [&](const Watch& w, const std::string& measure) {
        const double share = 100.0 * w.cpuSeconds / w.wallSeconds;
        Row("CPU while waiting", measure + Format(" (%.0f s)", w.wallSeconds),
            Format("busy loop %.1f%% of a core", busyShare), Format("%.3f%% of a core", share),
            Format("%.5f of busy loop", share / busyShare), "< 2% of a core",
            share < 2.0 ? "met" : "MISSED");
    };
    cpuRow(watches[0], "corvo on the menu, scrolling, no sound");
    cpuRow(watches[2], "corvo in a questionnaire, waiting for a key, no sound");
    cpuRow(watches[1], "corvo on the menu with music (SDL disk driver)");
    // Against the floors: a process that only wakes at the same rate.
    const auto floorRow = [&](const Watch& w, const Floor& f, const std::string& measure,
                              double targetRatio) {
        const double share = 100.0 * w.cpuSeconds / w.wallSeconds;
        const double floorShare = 100.0 * f.cpuSeconds / busyWall;
        const double ratio = floorShare > 0 ? share / floorShare : 0;
        Row("CPU while waiting", measure + Format(" (%.0f s)", w.wallSeconds),
            Format("a process waking at %.1f Hz", f.hz) +
                (f.frameBytes > 0
                     ? " and writing " + std::to_string(f.frameBytes) + " bytes to its pty"
                     : std::string()) +
                Format(": %.3f%% of a core", floorShare),
            Format("%.3f%% of a core", share), Format("%.2f x the floor", ratio),
            Format("<= %.1f x the floor", targetRatio), ratio <= targetRatio ? "met" : "MISSED");
    };
    floorRow(watches[0], floors[0], "corvo on the menu, scrolling, no sound", 2.0);
    floorRow(watches[0], floors[1], "corvo on the menu, scrolling, no sound", 2.0);
    floorRow(watches[4], floors[2],
             "the typewriter typing without end (timing probe, terminal host, no sound)", 1.5);
    // The window against the terminal, each in the same state over the same time.
    // Targets: on the menu within 1.3 times the terminal, in an answer 0.05% of a core; hidden
    // (as minimized), 0.05%.
    const bool hidden = shown != nullptr && std::string_view(shown) == "hidden";
    const auto windowRow = [&](const Watch& window, const Watch& terminal,
                               const std::string& measure, bool againstTerminal,
                               const Floor* floor) {
        const double share = 100.0 * window.cpuSeconds / window.wallSeconds;
        const double terminalShare = 100.0 * terminal.cpuSeconds / terminal.wallSeconds;
        const double target = hidden ? 0.05 : againstTerminal ? 1.3 * terminalShare : 0.05;
        std::string reference = Format("terminal %.3f%% of a core", terminalShare);
        if (floor != nullptr && !hidden) {
            reference += Format("; an X client waking at %.2f Hz and putting ", floor->hz) +
                         std::to_string(floor->putWidth) + " x " +
                         std::to_string(floor->putHeight) +
                         (floor->put == "shm" ? " pixels from shared memory, waiting for the reply"
                                              : " pixels through the connection") +
                         Format(": %.3f%% of a core", 100.0 * floor->cpuSeconds / busyWall);
        }
        Row("CPU while waiting", measure + Format(" (%.0f s)", window.wallSeconds), reference,
            Format("%.3f%% of a core", share),
            terminalShare > 0.0005 ? Format("%.1f x the terminal", share / terminalShare) : "-",
            againstTerminal && !hidden ? "< 1.3 x the terminal"
                                       : Format("< %.2f%% of a core", target),
            share < target ? "met" : "MISSED");
    };
    windowRow(watches[5], watches[0],
              "corvo --window on the menu, scrolling, no sound (" + windowSetup + ")", true,
              onX ? &floors[3] : nullptr);
    windowRow(watches[6], watches[2],
              "corvo --window in a questionnaire, waiting for a key, cursor blinking (" +
                  windowSetup + ")",
              false, onX ? &floors[4] : nullptr);
    Row("machine", "load average (1, 5, 15 minutes) at the start and at the end of these rows", "-",
        loadAtStart + "; " + LoadAverage(), "-", "-", "-");
    const Watch& esc = watches[3];
    const Session& escSession = *esc.session;
    const double escToExitMs = static_cast<double>(escSession.exitNs - esc.escNs) / 1e6;
    Row("timing", "real corvo: Esc on the menu to the end of the process", "6,320 ms (+ <= 80)",
        Format("%.1f ms", escToExitMs), Format("%.4f", escToExitMs / 6320.0), "-", "-");
    Row("terminal output",
        Format("real corvo in a pty: whole Esc path, Esc at %.0f s",
               static_cast<double>(escAfterSeconds)),
        "-", std::to_string(escSession.bytes) + " bytes", "-", "-",
        WIFEXITED(escSession.status) && WEXITSTATUS(escSession.status) == 0 ? "exit code 0"
                                                                            : "ABNORMAL END");
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = NoteStopSignal;
    sigemptyset(&stop.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &stop, nullptr);
    const bool timing = argc == 6 && std::strcmp(argv[1], "timing") == 0;
    const bool waiting = argc == 6 && std::strcmp(argv[1], "waiting") == 0;
    try {
        // The programs start in folders of their own, so relative names are made whole first.
        if (timing || waiting) {
            const std::string program = std::filesystem::absolute(argv[2]).string();
            const std::filesystem::path folder = std::filesystem::absolute(argv[3]);
            if (timing) RunTiming(program, folder, std::atoi(argv[4]), std::atoi(argv[5]));
            if (waiting) {
                RunWaiting(program, folder, std::strtoull(argv[4], nullptr, 10),
                           std::strtoull(argv[5], nullptr, 10));
            }
        }
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    EndEverything();
    if (timing || waiting) return 0;
    std::fprintf(stderr,
                 "usage: pty_bench timing PROBE FOLDER TYPED_CHARACTERS EXIT_RUNS\n"
                 "       pty_bench waiting CORVO FOLDER SECONDS ESC_AFTER_SECONDS\n");
    return 2;
}
