// The daemon: the listening socket, libmicrohttpd's callbacks, the route table's dispatch and the
// headers every answer carries.
#include "board/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/upload.h"

namespace corvo::board {

namespace {

// The page is the site's own scripts and WebAssembly; it talks only to this origin and is framed
// by nobody.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; "
    "worker-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
constexpr int kListenBacklog = 128;

// What one request carries from callback to callback. Answer makes it on its first call and leaves
// it in the library's state pointer; Completed deletes it. The start time is set only for routes
// that take a body.
struct Pending {
    Request request;
    const Route* route = nullptr;
    bool inFlight = false;  // counted in the uploads in flight
    std::chrono::steady_clock::time_point started;
};

// Reads to the end in 4096-byte pieces. An empty text may be an empty file or a failure, and a
// read that fails midway returns what it had, so go by error and not by the text.
std::string ReadFile(const std::string& name, std::string& error) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return {};
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    if (std::ferror(file)) error = "cannot read " + name + ": " + std::strerror(errno);
    std::fclose(file);
    return text;
}

// Splits "HOST:PORT" or "[HOST]:PORT".
bool SplitListen(const std::string& listen, std::string& host, std::string& port) {
    // For "[::1]:8443" the "]:" is found at 4, so the host is the 3 characters from 1, "::1", and
    // the port starts at 6.
    if (!listen.empty() && listen.front() == '[') {
        const std::size_t close = listen.find("]:");
        if (close == std::string::npos) return false;
        host = listen.substr(1, close - 1);
        port = listen.substr(close + 2);
    } else {
        const std::size_t colon = listen.rfind(':');
        // A second colon means an IPv6 address without brackets, where "::1:80" could be read two
        // ways, so it is refused.
        if (colon == std::string::npos || listen.find(':') != colon) return false;
        host = listen.substr(0, colon);
        port = listen.substr(colon + 1);
    }
    // The 16-bit type sets the range: "70000" is out of range, and "80x" fails because parsing
    // stops before the end. "0" passes and lets the system choose a port.
    uint16_t number = 0;
    const auto parsed = std::from_chars(port.data(), port.data() + port.size(), number);
    return !host.empty() && !port.empty() && parsed.ec == std::errc() &&
           parsed.ptr == port.data() + port.size();
}

// An address of another family gives an empty text. The buffer has the IPv6 size, which also holds
// any IPv4 address.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

}  // namespace

// Everything the library's callbacks share, passed to them as cls. Each Pending points into
// routes, so that vector must not change while the daemon runs, and the whole must outlive the
// daemon.
struct Server::Context {
    Board board;
    std::vector<Route> routes;
    ServerSettings settings;
    std::string cert;
    std::string key;
    // The requests with a body between admission and their end; Stop waits for none.
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by mutex, since a thread pool can run callbacks for different connections at once.
    // Only routes that take a body are counted.
    int inFlight = 0;
};

namespace {

void Log(void*, const char* format, va_list arguments) {
    std::string line = "corvo-board: ";
    char text[512] = {};
    // Longer messages are cut at 511 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    line += text;
    // The prefix means line is never empty, so back() is valid; the newline is added only where
    // the message brought none.
    if (line.back() != '\n') line += '\n';
    std::fputs(line.c_str(), stderr);
}

// A prefix is compared as plain text: "/x/" takes "/x/y" but not "/x", while a prefix "/x" would
// take "/xy" too.
bool MatchesPath(const Route& route, std::string_view path) {
    return route.prefix ? path.starts_with(route.path) : path == route.path;
}

// The route for the request: an exact path before a prefix, the longest prefix first; a path
// that some route has under another method is a 405 with the methods it takes.
const Route* FindRoute(const std::vector<Route>& routes, std::string_view method,
                       std::string_view path, std::string& allowed) {
    // HEAD is looked up as GET, so routes need not list it; this is also why a GET route adds HEAD
    // to the allowed methods below.
    const std::string_view asked = method == "HEAD" ? std::string_view("GET") : method;
    for (const bool exact : {true, false}) {
        const Route* best = nullptr;
        // Each pass starts its own list, so the methods named come from exact routes or from
        // prefix routes, never a mix.
        allowed.clear();
        for (const Route& route : routes) {
            if (route.prefix == exact || !MatchesPath(route, path)) continue;
            if (route.method == asked) {
                if (!best || route.path.size() > best->path.size()) best = &route;
            } else {
                if (!allowed.empty()) allowed += ", ";
                allowed += route.method;
                if (route.method == "GET") allowed += ", HEAD";
            }
        }
        if (best) return best;
        // An exact path known under other methods ends the search here: a prefix route that would
        // take this method is not tried.
        if (!allowed.empty()) return nullptr;
    }
    return nullptr;
}

// Turns a Response into the library's reply from one of three sources, tried in order: an open
// file, shared bytes, then its own body. Sending goes on after this returns, so each source must
// stay valid without the Response.
MHD_Result Queue(MHD_Connection* connection, Response response) {
    MHD_Response* reply = nullptr;
    if (response.fd >= 0) {
        // The reply takes over the descriptor and closes it when it is destroyed; only if no reply
        // was made is it still ours to close.
        reply = MHD_create_response_from_fd64(response.fdSize, response.fd);
        if (!reply) close(response.fd);
    } else if (response.shared) {
        // The shared bytes live in the site's cache; the response keeps its own reference.
        auto* keep = new std::shared_ptr<const std::string>(response.shared);
        reply = MHD_create_response_from_buffer_with_free_callback_cls(
            keep->get()->size(), const_cast<char*>(keep->get()->data()),
            [](void* held) { delete static_cast<std::shared_ptr<const std::string>*>(held); },
            keep);
        if (!reply) delete keep;
    } else {
        // The body dies with this call's Response, before the bytes are sent, so the library must
        // take a copy.
        reply = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                                MHD_RESPMEM_MUST_COPY);
    }
    // MHD_NO makes the library close the connection without an answer.
    if (!reply) return MHD_NO;
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.type.c_str());
    MHD_add_response_header(reply, "Content-Security-Policy", kContentSecurityPolicy);
    MHD_add_response_header(reply, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(reply, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(reply, "X-Frame-Options", "DENY");
    for (const auto& [name, value] : response.headers) {
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    }
    const MHD_Result queued = MHD_queue_response(connection, response.status, reply);
    // Drops only our reference. A queued reply is kept by the library until it is sent; one that
    // could not be queued is freed here, along with its file or shared bytes.
    MHD_destroy_response(reply);
    return queued;
}

// The library calls this several times for one request. The first call, with no state yet, has
// only the headers: it finds the route and lets admit refuse. Each later call with bytes adds to
// the body or drops them, and the call with a size of 0 marks the end and runs the handler.
// Setting the size to 0 tells the library that the bytes were consumed; otherwise it would offer
// them again.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char* uploadData, std::size_t* uploadDataSize, void** state) {
    auto& context = *static_cast<Server::Context*>(cls);
    auto* pending = static_cast<Pending*>(*state);
    if (!pending) {
        // Stored in the state before any return below, so that Completed frees it for refused
        // requests too.
        pending = new Pending;
        *state = pending;
        Request& request = pending->request;
        request.connection = connection;
        request.method = method;
        request.path = url;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        // This is the socket's peer; without it the address keeps its initial value.
        if (info && info->client_addr) request.address = AddressText(info->client_addr);
        const std::string_view length = request.Header(MHD_HTTP_HEADER_CONTENT_LENGTH);
        uint64_t bytes = 0;
        if (!length.empty() &&
            std::from_chars(length.data(), length.data() + length.size(), bytes).ptr ==
                length.data() + length.size()) {
            request.contentLength = bytes;
        }
        std::string allowed;
        pending->route = FindRoute(context.routes, request.method, request.path, allowed);
        if (!pending->route) {
            // FindRoute leaves allowed empty only when no route has the path at all, which
            // separates the 404 from the 405.
            if (allowed.empty())
                return Queue(connection, ErrorResponse(MHD_HTTP_NOT_FOUND, "no such path"));
            Response refusal =
                ErrorResponse(MHD_HTTP_METHOD_NOT_ALLOWED, request.method + " is not taken here");
            refusal.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, allowed);
            return Queue(connection, std::move(refusal));
        }
        // Runs on the headers alone, so a refusal is sent before the body is read and before the
        // request is counted in flight.
        if (pending->route->admit) {
            if (std::optional<Response> refusal = pending->route->admit(context.board, request)) {
                return Queue(connection, std::move(*refusal));
            }
        }
        // The answer waits for the request's end: one queued earlier makes the library close
        // the connection, which only a refusal should.
        if (!pending->route->takesBody) return MHD_YES;
        // Marks that this request was counted, so Completed takes off exactly what was added; the
        // flag and the counter must change together.
        pending->inFlight = true;
        {
            const std::lock_guard lock(context.mutex);
            ++context.inFlight;
        }
        pending->started = std::chrono::steady_clock::now();
        // Room grows with the bytes that arrive, not with what the headers claim.
        if (request.contentLength)
            request.body.reserve(std::min<uint64_t>(*request.contentLength, 64 << 10));
        return MHD_YES;
    }
    Request& request = pending->request;
    if (*uploadDataSize != 0 && !pending->route->takesBody) {
        *uploadDataSize = 0;  // a body where none is wanted is read and dropped
        return MHD_YES;
    }
    if (*uploadDataSize != 0) {
        // The library holds the body to its Content-Length; the admission checked that length.
        request.body.insert(request.body.end(), reinterpret_cast<const uint8_t*>(uploadData),
                            reinterpret_cast<const uint8_t*>(uploadData) + *uploadDataSize);
        *uploadDataSize = 0;
        // Checked after each piece, so it also bounds a body that came without a length; one of
        // exactly maxUploadBytes passes. The time is looked at only when bytes arrive: a sender
        // gone silent is left to the connection timeout set in Start.
        if (request.body.size() > context.board.maxUploadBytes ||
            std::chrono::steady_clock::now() - pending->started >
                std::chrono::seconds(context.settings.uploadSeconds)) {
            return MHD_NO;  // closes the connection
        }
        return MHD_YES;
    }
    // Reached with the whole body in hand, or on the second call for a request without one. The
    // handler runs on the library's own thread, so a slow one holds up the other connections of
    // that thread.
    return Queue(connection, pending->route->handle(context.board, request));
}

// Called when a request ends, whether answered, refused or cut off, which makes it the one place
// where the state is freed and the count goes down.
void Completed(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    auto& context = *static_cast<Server::Context*>(cls);
    auto* pending = static_cast<Pending*>(*state);
    if (!pending) return;
    if (pending->inFlight) {
        const std::lock_guard lock(context.mutex);
        // The last upload to end wakes a Stop that is waiting.
        if (--context.inFlight == 0) context.idle.notify_all();
    }
    delete pending;
    *state = nullptr;
}

}  // namespace

Server::~Server() { Stop(0); }

// Opens the socket first and hands it to the library, so that address errors get their own text
// and the real port is known before the daemon runs. Returns an empty text on success.
std::string Server::Start(const ServerSettings& settings, Board board, std::vector<Route> routes) {
    // A second Start first ends the earlier run, without waiting for its uploads.
    Stop(0);
    std::string host;
    std::string port;
    if (!SplitListen(settings.listen, host, port)) {
        return "cannot listen on " + settings.listen + ": give ADDRESS:PORT or [ADDRESS]:PORT";
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
        return "cannot listen on " + settings.listen + ": " + gai_strerror(error);
    }
    std::string error;
    // A host name can give several addresses; the first that can be bound and listened on is used,
    // and the rest are not tried.
    for (addrinfo* at = found; at; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        const int on = 1;
        // Without this, a restart could fail to bind while connections of the earlier run linger
        // in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Keeps an IPv6 socket to IPv6, so the same port stays free for an IPv4 listener.
        if (at->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, kListenBacklog) != 0) {
            error = std::strerror(errno);
            close(fd);
            continue;
        }
        socket_ = fd;
        break;
    }
    freeaddrinfo(found);
    if (socket_ < 0) return "cannot listen on " + settings.listen + ": " + error;

    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const auto* address = reinterpret_cast<const sockaddr*>(&bound);
    port_ = ntohs(address->sa_family == AF_INET6
                      ? reinterpret_cast<const sockaddr_in6*>(address)->sin6_port
                      : reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    const std::string shown = AddressText(address);
    const bool tls = !settings.tlsCert.empty();
    url_ = std::string(tls ? "https://" : "http://") +
           (address->sa_family == AF_INET6 ? "[" + shown + "]" : shown) + ":" +
           std::to_string(port_) + "/";

    // Must exist before the options are built, as they hold pointers to it and to the PEM texts
    // inside it.
    context_ = new Context;
    context_->board = board;
    context_->routes = std::move(routes);
    context_->settings = settings;
    if (tls) {
        context_->cert = ReadFile(settings.tlsCert, error);
        if (error.empty()) context_->key = ReadFile(settings.tlsKey, error);
        if (!error.empty()) {
            Stop(0);
            return error;
        }
    }
    // MHD_USE_ITC gives the polling thread a channel to be woken through; MHD_quiesce_daemon in
    // Stop needs it in this threading mode.
    unsigned flags =
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
    if (address->sa_family == AF_INET6) flags |= MHD_USE_IPv6;
    if (tls) flags |= MHD_USE_TLS;
    // The logger comes first, so that the library's messages about the later options go to it.
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Log), nullptr},
        {MHD_OPTION_LISTEN_SOCKET, socket_, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, settings.connections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, settings.connectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, settings.timeoutSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(settings.memoryPerConnection),
         nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Completed), context_},
    };
    // One thread is the polling thread itself; more make a pool.
    if (settings.threads > 1)
        options.push_back({MHD_OPTION_THREAD_POOL_SIZE, settings.threads, nullptr});
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, context_->cert.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, context_->key.data()});
    }
    // The array has no length, so the library reads up to this entry; it must stay last.
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // The port is 0 because the listening socket comes in the options.
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, context_, MHD_OPTION_ARRAY,
                               options.data(), MHD_OPTION_END);
    if (!daemon_) {
        Stop(0);
        return "cannot start the HTTP daemon on " + settings.listen +
               (tls ? " (is the certificate and key a matching PEM pair?)" : "");
    }
    return {};
}

// Stops in a fixed order: take no more connections, give uploads up to waitMs to end, stop the
// daemon, then free what its callbacks used. It can be called again, or after a Start that failed,
// since each member is reset once released.
void Server::Stop(int waitMs) {
    if (daemon_) {
        // No new connections; the listening socket is ours to close.
        const int listening = MHD_quiesce_daemon(daemon_);
        if (listening >= 0) close(listening);
        socket_ = -1;
        {
            std::unique_lock lock(context_->mutex);
            // With waitMs 0 this returns at once. Uploads still running when the time is up are
            // cut off by the stop below; requests without a body are not waited for.
            context_->idle.wait_for(lock, std::chrono::milliseconds(waitMs),
                                    [this] { return context_->inFlight == 0; });
        }
        // Ends the library's threads and runs Completed for the requests left, which uses the
        // context, so the context may be deleted only after this.
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    // Still open here only when no daemon was started on it, as after a Start that failed.
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    delete context_;
    context_ = nullptr;
}

}  // namespace corvo::board
