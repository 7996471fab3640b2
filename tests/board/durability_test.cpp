// Durability under load: 50 clients send 1,000 applications, each with its own Idempotency-Key,
// while the board is killed with SIGKILL part-way and started again; a client whose upload got
// no answer sends it again with the same key, as the page does. Afterwards every upload that was
// answered is in the database once, byte-identical, under the receipt its client was given,
// and the database passes PRAGMA integrity_check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "board/storage.h"
#include "tests/board/board_process.h"

namespace corvo::board {
namespace {

using testing::BoardProcess;
using testing::Exchange;
using testing::HttpResponse;
using testing::JsonField;
using testing::TempFolder;

constexpr int kClients = 50;
constexpr int kUploadsPerClient = 20;
constexpr int kUploads = kClients * kUploadsPerClient;
// The board is killed once this many uploads were answered.
constexpr int kKillAfter = kUploads / 3;
// A client gives up on one upload after this many tries (the board is down for a short while).
constexpr int kTries = 400;

// The artist's fixture with the handle replaced: a distinct application per number.
std::string Application(const std::string& fixture, int number) {
    const std::string label = "User Handle - ";
    const std::size_t begin = fixture.find(label) + label.size();
    const std::size_t end = fixture.find("\r\r\n", begin);
    return fixture.substr(0, begin) + "raven" + std::to_string(number) + fixture.substr(end);
}

TEST(BoardDurability, EveryAnsweredUploadSurvivesSigkillOnce) {
    const TempFolder folder;
    const std::string& data = folder.path;
    const std::string fixture = testing::ReadFileBytes(std::string(CORVO_FIXTURES) + "/artist.app");
    const std::vector<std::string> arguments = {"--data",
                                                data,
                                                "--listen",
                                                "127.0.0.1:0",
                                                "--uploads-per-hour",
                                                "0",
                                                "--connections-per-address",
                                                "128"};
    auto board = std::make_unique<BoardProcess>();
    ASSERT_TRUE(board->Start(arguments)) << board->output;
    std::atomic<uint16_t> port{board->port};
    std::atomic<int> answered{0};

    std::mutex mutex;
    std::vector<std::string> receipts(kUploads);
    std::vector<int> statuses(kUploads, 0);
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            for (int i = 0; i < kUploadsPerClient; ++i) {
                const int number = client * kUploadsPerClient + i;
                const std::string bytes = Application(fixture, number);
                const std::string key =
                    "Idempotency-Key: durability-" + std::to_string(number) + "\r\n";
                for (int attempt = 0; attempt < kTries; ++attempt) {
                    HttpResponse response =
                        Exchange(port.load(), "POST", "/api/applications", bytes, key);
                    if (response.status == 201 || response.status == 200) {
                        const std::lock_guard lock(mutex);
                        receipts[number] = JsonField(response.body, "receipt");
                        statuses[number] = response.status;
                        ++answered;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        });
    }
    // Kill it under load, then start it again on the same data, on a new port.
    const auto deadline = testing::Clock::now() + std::chrono::seconds(60);
    while (answered.load() < kKillAfter && testing::Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(board->Stop(SIGKILL), 128 + SIGKILL);
    board = std::make_unique<BoardProcess>();
    ASSERT_TRUE(board->Start(arguments)) << board->output;
    port = board->port;
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(board->Stop(SIGTERM), 0) << board->output;

    std::vector<StoredApplication> rows;
    {
        Storage storage;
        ASSERT_EQ(storage.Open(data, 0), "");
        ASSERT_EQ(storage.List(rows), "");
        const auto lock = storage.Lock();
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(storage.Handle(), "PRAGMA integrity_check", -1, &check, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
    }
    EXPECT_EQ(answered.load(), kUploads);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kUploads));
    std::vector<int> seen(kUploads, 0);
    for (const StoredApplication& row : rows) {
        const int number = std::stoi(row.idempotencyKey.substr(std::string("durability-").size()));
        ASSERT_GE(number, 0);
        ASSERT_LT(number, kUploads);
        ++seen[number];
        EXPECT_EQ(row.bytes, Application(fixture, number)) << number;
        EXPECT_EQ(row.receipt.code, receipts[number]) << number;
    }
    for (int number = 0; number < kUploads; ++number) EXPECT_EQ(seen[number], 1) << number;
}

}  // namespace
}  // namespace corvo::board
