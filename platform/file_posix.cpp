// The file layer over POSIX descriptors.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace corvo::file {

int Create(const char* name, int& handle) {
    handle = kNoHandle;
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int Write(int handle, const uint8_t* bytes, std::size_t count, std::size_t& written) {
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(handle, bytes + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;  // stored nothing more: the caller sees the short count
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int Close(int handle) {
    // close is not retried on EINTR: on Linux the descriptor is released either way.
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
}

}  // namespace corvo::file
