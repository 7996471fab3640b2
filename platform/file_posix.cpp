// The file layer over POSIX descriptors: a non-blocking open of regular files only, an
// exclusive flock, and the earlier file (also one the user may not write) renamed aside with no
// replacing (renameat2, or a hard link where the file system has no such rename).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/lifecycle.h"

namespace corvo::file {
namespace {

// Rounds of open, lock and check before a name that keeps changing under the program counts as
// another copy's.
constexpr int kCreateAttempts = 4;
// Backup numbers tried after the highest one found, when other names appear meanwhile.
constexpr int kBackupAttempts = 100;
constexpr unsigned long kMaxBackupNumber = 999'999'999;

// The system's write, or what a test put in its place to fail like a full or broken disk.
using SystemWrite = ssize_t (*)(int fd, const void* bytes, std::size_t count);
SystemWrite gWrite = ::write;

// Closes a descriptor on a path that already failed; the first error is the one reported.
int CloseAfter(int fd, int error) {
    close(fd);
    return error;
}

// How OpenAndLock opens: for writing, creating the file when absent (O_EXCL added: only a new
// one), or for reading only, which is enough to lock a file the user may not write.
constexpr int kForWriting = O_WRONLY | O_CREAT;
constexpr int kForReading = O_RDONLY;

// Opens and locks the file under the name.
int OpenAndLock(const char* name, int access, int& fd) {
    // O_NONBLOCK: a named pipe without a reader fails at once (ENXIO, like a socket), one with a
    // reader opens without waiting; either is refused below.
    constexpr int kFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    do {
        fd = open(name, kFlags | access, 0666);
    } while (fd < 0 && lifecycle::RetryInterrupted());
    if (fd < 0) return errno == ENXIO ? kNotRegularFile : errno;
    struct stat info {};
    if (fstat(fd, &info) != 0) return CloseAfter(fd, errno);
    if (!S_ISREG(info.st_mode)) return CloseAfter(fd, kNotRegularFile);
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && lifecycle::RetryInterrupted());
    if (locked != 0) return CloseAfter(fd, errno == EWOULDBLOCK ? kInUse : errno);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return CloseAfter(fd, errno);
    return 0;
}

// True when the name still refers to the open file (not renamed or replaced since the open).
int StillNamed(const char* name, int fd, bool& same) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0) return errno;
    if (lstat(name, &named) != 0) {
        if (errno != ENOENT) return errno;
        same = false;
        return 0;
    }
    same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    return 0;
}

// The number in "<name>.~N~", or 0 when the entry is no numbered backup of the name.
unsigned long BackupNumber(std::string_view entry, std::string_view name) {
    if (entry.size() < name.size() + 4 || entry.substr(0, name.size()) != name) return 0;
    std::string_view rest = entry.substr(name.size());
    if (rest.substr(0, 2) != ".~" || rest.back() != '~') return 0;
    const std::string_view digits = rest.substr(2, rest.size() - 3);
    if (digits.empty() || digits.size() > 9 || digits.front() == '0') return 0;
    unsigned long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return number;
}

// One above the highest backup number of the name in the current folder.
int NextBackupNumber(const char* name, unsigned long& next) {
    DIR* folder = opendir(".");
    if (folder == nullptr) return errno;
    unsigned long highest = 0;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        const unsigned long number = BackupNumber(entry->d_name, name);
        if (number > highest) highest = number;
    }
    const int readError = errno;
    if (closedir(folder) != 0 && readError == 0) return errno;
    if (readError != 0) return readError;
    next = highest + 1;
    return 0;
}

// Moves the file under the name to the backup name unless that name exists. EEXIST when it does.
int MoveUnlessTaken(const char* name, const char* backup) {
    if (renameat2(AT_FDCWD, name, AT_FDCWD, backup, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No such rename on this file system: a hard link never replaces a name either.
    if (link(name, backup) != 0) return errno;
    if (unlink(name) != 0) {
        const int error = errno;
        unlink(backup);  // the file stays under its own name only
        return error;
    }
    return 0;
}

// Renames the file under the name aside as name.~N~ and tells the new name.
int RenameAside(const char* name, std::string& keptAs) {
    unsigned long number = 0;
    if (const int error = NextBackupNumber(name, number); error != 0) return error;
    for (int attempt = 0; attempt < kBackupAttempts && number <= kMaxBackupNumber; ++attempt) {
        keptAs = std::string(name) + ".~" + std::to_string(number) + "~";
        const int error = MoveUnlessTaken(name, keptAs.c_str());
        if (error == 0) return 0;
        if (error != EEXIST) return error;
        ++number;  // the name appeared since the folder was read
    }
    return EEXIST;
}

// One read, tried again when a signal interrupted it and asked for no end: -1 with errno set on
// failure.
ssize_t ReadOnce(int fd, uint8_t* to, std::size_t asked) {
    for (;;) {
        const ssize_t count = read(fd, to, asked);
        if (count >= 0 || !lifecycle::RetryInterrupted()) return count;
    }
}

// Opens the name to be read whole, reads it with read(descriptor) and closes it: a failed open
// is the result, and a failed close fails a read that had succeeded.
template <typename Read>
ReadResult WithFileToRead(const char* name, int folder, Read read) {
    const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {ReadStatus::kFailed, errno, "open"};
    ReadResult result = read(fd);
    if (close(fd) != 0 && errno != EINTR && result.status == ReadStatus::kRead) {
        result = {ReadStatus::kFailed, errno, "close"};
    }
    return result;
}

}  // namespace

int Create(const char* name, int& handle) {
    handle = kNoHandle;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        int fd = kNoHandle;
        bool writable = true;
        if (const int error = OpenAndLock(name, kForWriting, fd); error != 0) {
            // A file from an earlier run that the user may not write is still kept aside: the
            // rename needs only the folder's permission, the lock a descriptor for reading.
            if (error != EACCES || OpenAndLock(name, kForReading, fd) != 0) return error;
            writable = false;
        }
        // Another copy may have renamed the file aside between this open and the lock.
        bool same = false;
        if (const int error = StillNamed(name, fd, same); error != 0) return CloseAfter(fd, error);
        if (!same) {
            close(fd);
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0) return CloseAfter(fd, errno);
        if (info.st_size == 0 && writable) {
            handle = fd;
            return 0;
        }
        // An earlier application: kept aside, and a new file takes the name. The earlier file's
        // lock is held until the new one is locked, so no other copy takes either meanwhile.
        std::string keptAs;
        if (const int error = RenameAside(name, keptAs); error != 0) return CloseAfter(fd, error);
        // Said whatever follows: the earlier file has its new name from here on.
        lifecycle::AddEndNote("the earlier " + std::string(name) + " was kept as " + keptAs);
        int fresh = kNoHandle;
        const int error = OpenAndLock(name, kForWriting | O_EXCL, fresh);
        close(fd);
        if (error == EEXIST) continue;  // another copy made the name's new file first
        if (error != 0) return error;
        handle = fresh;
        return 0;
    }
    return kInUse;
}

int Write(int handle, const uint8_t* bytes, std::size_t count, std::size_t& written) {
    written = 0;
    while (written < count) {
        const ssize_t n = gWrite(handle, bytes + written, count - written);
        if (n < 0) {
            if (lifecycle::RetryInterrupted()) continue;
            return errno;
        }
        if (n == 0) break;  // stored nothing more: the caller sees the short count
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// A process ended by a signal writes the buffer out in its end hooks.
void KeepUnwritten(int, const uint8_t*, std::size_t) {}

static_assert(kCurrentFolder == AT_FDCWD);

ReadResult ReadWholeFile(const char* name, std::size_t maxBytes, std::vector<uint8_t>& bytes,
                         int folder) {
    bytes.clear();
    return WithFileToRead(name, folder, [&](int fd) -> ReadResult {
        struct stat info {};
        if (fstat(fd, &info) != 0) return {ReadStatus::kFailed, errno, "fstat"};
        if (S_ISDIR(info.st_mode)) return {ReadStatus::kFolder};
        if (!S_ISREG(info.st_mode)) return {ReadStatus::kNotRegular};
        if (static_cast<uint64_t>(info.st_size) > maxBytes) return {ReadStatus::kTooLarge};
        // One byte more than the size tells a file that grew while it was read; a regular file
        // that returns less than asked has ended.
        const auto size = static_cast<std::size_t>(info.st_size);
        bytes.resize(size + 1);
        std::size_t used = 0;
        ReadResult result;
        while (used < bytes.size()) {
            const std::size_t asked = bytes.size() - used;
            const ssize_t count = ReadOnce(fd, bytes.data() + used, asked);
            if (count < 0) {
                result = {ReadStatus::kFailed, errno, "read"};
                break;
            }
            used += static_cast<std::size_t>(count);
            if (static_cast<std::size_t>(count) < asked) break;
        }
        bytes.resize(used);
        if (result.status == ReadStatus::kRead && used != size)
            result.status = ReadStatus::kChanged;
        return result;
    });
}

ReadResult ReadWholeListedFile(const char* name, std::size_t maxBytes, std::vector<uint8_t>& bytes,
                               int folder) {
    bytes.clear();
    return WithFileToRead(name, folder, [&](int fd) -> ReadResult {
        // An answer file fits one block; a larger file takes more reads of the same size.
        constexpr std::size_t kBlockBytes = 16384;
        std::array<uint8_t, kBlockBytes> block;
        for (;;) {
            const ssize_t count = ReadOnce(fd, block.data(), block.size());
            if (count < 0) return {ReadStatus::kFailed, errno, "read"};
            const auto got = static_cast<std::size_t>(count);
            if (bytes.size() + got > maxBytes) {
                bytes.clear();
                return {ReadStatus::kTooLarge};
            }
            bytes.insert(bytes.end(), block.data(), block.data() + got);
            if (got < block.size()) return {};
        }
    });
}

void SetSystemWrite(SystemWrite write) { gWrite = write != nullptr ? write : ::write; }

int Close(int handle) {
    // close is not retried on EINTR: on Linux the descriptor is released either way.
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
}

}  // namespace corvo::file
