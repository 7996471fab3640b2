// corvo-board's uploads at 50 concurrent clients, side by side in one run: the board storing
// each upload (WAL, synchronous=FULL, one transaction each), the same server answering without
// storing, and SQLite inserting the same rows alone through the board's storage (the floor).
// Each client sends its uploads one after another, each on a new connection to 127.0.0.1.
// Usage: board_bench [uploads per row] [data folder]  (2000; the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/handlers.h"
#include "board/rate_limit.h"
#include "board/server.h"
#include "board/storage.h"
#include "reader/application.h"
#include "tests/board/board_process.h"

namespace {

using namespace corvo::board;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The client count is also the stride by which operation numbers are dealt out in Measure and the
// smallest upload count main accepts.
constexpr int kClients = 50;

// A failed operation still counts in perSecond and in p99Ms, so a row with failures cannot be read
// as a speed.
struct Figures {
    double perSecond = 0;
    double p99Ms = 0;
    int failed = 0;
};

// Replaces the text between the handle's label and the next "\r\r\n" with bench0, bench1 and so
// on, so that no two bodies are equal. The fixture must hold both the label and that line end;
// neither search is checked.
std::string Application(const std::string& fixture, int number) {
    const std::string label = "User Handle - ";
    const std::size_t begin = fixture.find(label) + label.size();
    const std::size_t end = fixture.find("\r\r\n", begin);
    return fixture.substr(0, begin) + "bench" + std::to_string(number) + fixture.substr(end);
}

// Runs count operations from 50 threads, each timing its own; op(number) is true on success.
template <typename Operation>
Figures Measure(int count, Operation op) {
    // Each client writes only the slot of its own index and the outer vectors are sized before any
    // thread starts, so the threads need no lock.
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<int> failures(kClients, 0);
    std::vector<std::thread> clients;
    // Taken before the threads are made, so the rate includes starting them as well as their work.
    const auto start = Clock::now();
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            // Client c takes c, c + 50, c + 100 and so on. With a count of 120, client 3 runs 3,
            // 53 and 103, client 30 runs 30 and 80, and no number is run twice.
            for (int number = client; number < count; number += kClients) {
                const auto before = Clock::now();
                if (!op(number)) ++failures[client];
                latencies[client].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    }
    // The slots may be read only after these joins.
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    Figures figures;
    for (int client = 0; client < kClients; ++client) {
        all.insert(all.end(), latencies[client].begin(), latencies[client].end());
        figures.failed += failures[client];
    }
    std::sort(all.begin(), all.end());
    figures.perSecond = count / seconds;
    // With 2000 latencies this is index 1980; with 50 it is index 49, the slowest. The list must
    // not be empty, which main ensures by its minimum count.
    figures.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return figures;
}

// A null storage selects the run that answers without storing; everything else is the same in both
// runs.
Figures ThroughServer(Storage* storage, const std::vector<std::string>& bodies) {
    RateLimit unlimited(0);
    Server server;
    ServerSettings settings;
    // Port 0 lets the system pick a free port, so the real one is known only after Start.
    settings.listen = "127.0.0.1:0";
    settings.connectionsPerAddress = 2 * kClients;
    const Board board{.storage = storage,
                      .site = nullptr,
                      .uploads = &unlimited,
                      .maxUploadBytes = corvo::reader::kMaxApplicationBytes};
    if (const std::string error = server.Start(settings, board, BoardRoutes()); !error.empty()) {
        std::fprintf(stderr, "board_bench: %s\n", error.c_str());
        std::exit(1);
    }
    const uint16_t port = server.Port();
    Figures figures = Measure(static_cast<int>(bodies.size()), [&](int number) {
        // The key differs for each upload within a run. The string is a whole header line, so it
        // carries its own line end.
        const std::string key = "Idempotency-Key: bench-" + std::to_string(number) + "\r\n";
        const int status =
            testing::Exchange(port, "POST", "/api/applications", bodies[number], key).status;
        return status == 201;
    });
    // Stopped while the board and rate limit still exist, since both go when this function
    // returns, and before main closes the storage.
    server.Stop();
    return figures;
}

// The ratio is this row's rate over the reference's: 500/s against 1000/s prints 0.50 x. Only this
// row's own failures are marked.
void Row(const char* what, const Figures& figures, const Figures& reference, const char* against) {
    std::printf(
        "| board | %s, 50 clients | %s %.0f/s, p99 %.2f ms | %.0f uploads/s, p99 %.2f ms | "
        "%.2f x | - | %s |\n",
        what, against, reference.perSecond, reference.p99Ms, figures.perSecond, figures.p99Ms,
        figures.perSecond / reference.perSecond, figures.failed == 0 ? "-" : "FAILED UPLOADS");
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and so becomes 50, which gives each client at least one
    // operation.
    const int count = argc > 1 ? std::max(kClients, std::atoi(argv[1])) : 2000;
    const fs::path parent = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const std::string fixture = testing::ReadFileBytes(std::string(CORVO_FIXTURES) + "/artist.app");
    std::vector<std::string> bodies;
    // Built before any run, so making the bodies is not part of a measured time.
    for (int number = 0; number < count; ++number) bodies.push_back(Application(fixture, number));

    // The folder names are fixed, so what an earlier run left is deleted first; its rows would
    // hold the same idempotency keys. The path is returned for the clean-up at the end.
    const auto freshStorage = [&](const char* name, Storage& storage) {
        const fs::path folder = parent / (std::string("corvo-board-bench-") + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (const std::string error = storage.Open(folder.string(), 0); !error.empty()) {
            std::fprintf(stderr, "board_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return folder;
    };

    Storage floorStorage;
    const fs::path floorFolder = freshStorage("floor", floorStorage);
    const Figures floor = Measure(count, [&](int number) {
        const std::string key = "bench-" + std::to_string(number);
        const auto& bytes = bodies[number];
        // The span points into bodies without copying, and bodies outlives all the runs.
        return floorStorage
                   .Store({.bytes = std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size()),
                           .role = "artist",
                           .handle = "bench",
                           .name = "Ada Quill",
                           .idempotencyKey = key})
                   .status == StoreStatus::kStored;
    });
    floorStorage.Close();

    const Figures answering = ThroughServer(nullptr, bodies);

    Storage boardStorage;
    const fs::path boardFolder = freshStorage("board", boardStorage);
    const Figures storing = ThroughServer(&boardStorage, bodies);
    boardStorage.Close();

    std::printf(
        "| board | SQLite inserting the same rows alone (the floor), 50 threads | - | "
        "%.0f inserts/s, p99 %.2f ms | - | - | %s |\n",
        floor.perSecond, floor.p99Ms, floor.failed == 0 ? "-" : "FAILED INSERTS");
    Row("uploads answered without storing", answering, floor, "the floor");
    Row("uploads stored (WAL, synchronous=FULL)", storing, floor, "the floor");
    Row("uploads stored, against answering alone", storing, answering, "answering without storing");
    fs::remove_all(floorFolder);
    fs::remove_all(boardFolder);
    return floor.failed + answering.failed + storing.failed == 0 ? 0 : 1;
}
