// The real corvo-board for the tests: started on 127.0.0.1 with an ephemeral port, its address
// read from the line it prints, stopped (SIGTERM, or SIGKILL) and waited for by the test; and a
// small HTTP/1.1 client over a socket that sends bytes exactly as given, so that the tests can
// send what no well-behaved client would. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvo::board::testing {

using Clock = std::chrono::steady_clock;

inline std::string ReadFileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvo-board-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// A running corvo-board serve.
class BoardProcess {
  public:
    BoardProcess() = default;
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    ~BoardProcess() { Kill(SIGKILL); }

    // Starts it with the arguments after "serve"; true once it says where it listens, within
    // the time. output holds what it printed (both streams) up to then.
    bool Start(const std::vector<std::string>& arguments,
               std::chrono::milliseconds within = std::chrono::seconds(10)) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            std::vector<std::string> all = {CORVO_BOARD, "serve"};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& argument : all) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        out_ = pipeEnds[0];
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            const std::size_t at = output.find("listening on http");
            if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
                const std::size_t begin = output.find("http", at);
                url = output.substr(begin, output.find(' ', begin) - begin);
                port = static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
                return true;
            }
            if (!ReadSome(deadline)) return false;
        }
        return false;
    }

    // Sends the signal and waits for the end; the exit status, or -1 when it did not end in time.
    int Stop(int signal = SIGTERM, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        const auto deadline = Clock::now() + within;
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                pid_ = -1;
                while (ReadSome(Clock::now() + std::chrono::milliseconds(100))) {
                }
                close(out_);
                out_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() >= deadline) return -1;
            // The output is drained meanwhile, so the board never blocks on a full pipe.
            ReadSome(Clock::now() + std::chrono::milliseconds(20));
        }
    }
    void Kill(int signal) {
        if (pid_ > 0) Stop(signal, std::chrono::seconds(10));
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

    // Runs a board that is expected not to start: its exit status and output.
    static int RunToEnd(const std::vector<std::string>& arguments, std::string& output) {
        BoardProcess board;
        board.Start(arguments, std::chrono::seconds(10));
        const int status = board.Stop(SIGKILL, std::chrono::seconds(10));
        output = board.output;
        return status;
    }

    std::string output;
    std::string url;
    uint16_t port = 0;

  private:
    bool ReadSome(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{.fd = out_, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = read(out_, buffer, sizeof buffer);
        if (count <= 0) return false;
        output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
};

struct HttpResponse {
    int status = 0;                              // 0: no answer (closed, or the time ran out)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool closed = false;  // the server closed the connection after it
};

// One connection to 127.0.0.1:port.
class Connection {
  public:
    explicit Connection(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    bool Open() const { return fd_ >= 0; }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Reads one response, waiting at most the time; a body is read to its Content-Length, or to
    // the close when there is none.
    HttpResponse Receive(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        HttpResponse response;
        const auto deadline = Clock::now() + within;
        std::size_t headerEnd = std::string::npos;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadSome(deadline)) return response;
        }
        const std::string head = buffer_.substr(0, headerEnd);
        buffer_.erase(0, headerEnd + 4);
        response.status = std::atoi(head.substr(head.find(' ') + 1, 3).c_str());
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos) {
            const std::size_t next = head.find("\r\n", at + 2);
            const std::string line =
                head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::size_t valueAt = colon + 1;
                while (valueAt < line.size() && line[valueAt] == ' ') ++valueAt;
                response.headers[name] = line.substr(valueAt);
            }
            at = next;
        }
        if (const auto length = response.headers.find("content-length");
            length != response.headers.end()) {
            const std::size_t want = std::stoul(length->second);
            while (buffer_.size() < want) {
                if (!ReadSome(deadline)) break;
            }
            response.body = buffer_.substr(0, want);
            buffer_.erase(0, want);
        } else {
            while (ReadSome(deadline)) {
            }
            response.body = std::move(buffer_);
            buffer_.clear();
        }
        response.closed = closed_ || (response.headers.count("connection") != 0 &&
                                      response.headers["connection"] == "close");
        return response;
    }

    // Whether the server closes the connection within the time (nothing more arrives).
    bool ClosedWithin(std::chrono::milliseconds within) {
        const auto deadline = Clock::now() + within;
        while (!closed_ && Clock::now() < deadline) ReadSome(deadline);
        return closed_;
    }

  private:
    bool ReadSome(Clock::time_point deadline) {
        if (closed_) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[65536];
        const ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
        if (count <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// A whole request on a new connection: the request line's method and path, extra header lines
// ("Name: value\r\n" each), and the body with its Content-Length.
inline HttpResponse Exchange(uint16_t port, std::string_view method, std::string_view path,
                             std::string_view body = {}, std::string_view headers = {},
                             bool withLength = true) {
    Connection connection(port);
    std::string request = std::string(method) + " " + std::string(path) +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          std::string(headers);
    if (withLength && (method == "POST" || !body.empty())) {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n";
    request += body;
    if (!connection.Send(request)) return {};
    return connection.Receive();
}

// The value of a string field in a small flat JSON object, without unescaping.
inline std::string JsonField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + key.size();
    std::size_t end = begin;
    while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
    return json.substr(begin, end - begin);
}

}  // namespace corvo::board::testing
