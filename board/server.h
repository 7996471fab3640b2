// The board's HTTP daemon over libmicrohttpd: a listening socket it opens itself (so a taken port
// is a clear error and port 0 gives a free one), a pool of threads polling with epoll, every
// limit set explicitly, TLS when a certificate is given, and the route table of handlers.h. Every
// answer carries the board's security headers. Stop lets the uploads in flight finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/handlers.h"

struct MHD_Daemon;

namespace corvo::board {

struct ServerSettings {
    std::string listen = "127.0.0.1:8080";  // ADDRESS:PORT, [IPv6]:PORT; port 0: any free one
    std::string tlsCert;                    // PEM files; both or neither
    std::string tlsKey;
    unsigned threads = 4;
    unsigned connections = 256;                  // at once, in all
    unsigned connectionsPerAddress = 8;          // at once, from one address
    unsigned timeoutSeconds = 15;                // a connection idle this long is closed
    unsigned uploadSeconds = 120;                // an upload's body must be in within this
    std::size_t memoryPerConnection = 32 << 10;  // for its headers
};

class Server {
  public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    // Starts answering on the settings' address with the routes, for the board; an empty text,
    // or one line saying why it cannot.
    std::string Start(const ServerSettings& settings, Board board, std::vector<Route> routes);

    // The address it listens on, as a URL ("http://127.0.0.1:8080/").
    const std::string& Url() const { return url_; }
    uint16_t Port() const { return port_; }

    // Stops taking connections, waits up to waitMs for the requests with a body in flight to
    // be answered, then closes every connection.
    void Stop(int waitMs = 30000);

    // Used by the library's callbacks.
    struct Context;

  private:
    MHD_Daemon* daemon_ = nullptr;
    int socket_ = -1;
    std::string url_;
    uint16_t port_ = 0;
    Context* context_ = nullptr;
};

}  // namespace corvo::board
