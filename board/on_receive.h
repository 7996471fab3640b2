// The notice of a new application (--on-receive PROGRAM): after the upload is stored and
// answered, a thread of its own writes the application into the data folder's notices/ folder
// and runs PROGRAM RECEIPT PATH, without a shell, its standard input from /dev/null and its
// output read and dropped past a line kept for the log, for at most kNoticeTimeout; a program
// that outlives it is killed with its process group. Its failure is logged in one line; the
// upload stays stored whatever it does. The file is removed once the program has ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace corvo::board {

constexpr std::chrono::seconds kNoticeTimeout{30};
// Notices waiting beyond this are dropped with a line in the log: a program that is slow for
// every application must not take the board's memory.
constexpr std::size_t kMaxWaitingNotices = 256;

class OnReceive {
  public:
    OnReceive() = default;
    OnReceive(const OnReceive&) = delete;
    OnReceive& operator=(const OnReceive&) = delete;
    ~OnReceive();

    // Starts the thread that runs program for each notice; the files go to dataFolder/notices.
    // An empty text, or what is wrong.
    std::string Start(const std::string& program, const std::string& dataFolder,
                      std::chrono::milliseconds timeout = kNoticeTimeout);
    bool Started() const { return worker_.joinable(); }

    // Queues the notice of a stored application; never blocks on the program.
    void Notify(const std::string& receipt, const std::string& handle, std::string bytes);

    // Runs the notices still waiting, then stops the thread.
    void Stop();

  private:
    struct Notice {
        std::string receipt;
        std::string handle;
        std::string bytes;
    };
    void Run();
    void RunOne(const Notice& notice);

    std::string program_;
    std::string folder_;
    std::chrono::milliseconds timeout_{kNoticeTimeout};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Notice> waiting_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace corvo::board
