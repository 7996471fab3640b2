// Looking up the site's files beneath its folder, and their gzip copies.
#include "board/site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace corvo::board {
namespace {

// The extension keeps its dot, and both views point at string literals, so a type returned by
// MediaType stays valid for the whole run.
struct TypeRow {
    std::string_view extension;
    std::string_view type;
    bool compressible;
};

constexpr auto kTypes = std::to_array<TypeRow>({
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", true},
    {".json", "application/json", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".wasm", "application/wasm", true},
    {".png", "image/png", false},
    {".ico", "image/vnd.microsoft.icon", false},
    {".webmanifest", "application/manifest+json", true},
});
constexpr std::string_view kDefaultType = "application/octet-stream";
constexpr std::string_view kIndex = "index.html";
// Larger files go out as they are.
constexpr uint64_t kMaxGzipBytes = 64 << 20;
constexpr int kGzipLevel = 6;
constexpr int kGzipWindowBits = 15 + 16;  // 16: a gzip header and trailer
constexpr int kGzipMemLevel = 8;

// Reads exactly size bytes from the start. pread takes its own position, so the descriptor's
// offset stays where it was. Short reads go round again and EINTR is retried; an end of file
// before size, as when the file shrank after fstat, counts as a failure.
bool ReadAll(int fd, uint64_t size, std::vector<unsigned char>& bytes) {
    bytes.resize(size);
    uint64_t at = 0;
    while (at < size) {
        const ssize_t count = pread(fd, bytes.data() + at, size - at, static_cast<off_t>(at));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        at += static_cast<uint64_t>(count);
    }
    return true;
}

std::shared_ptr<const std::string> Gzip(const std::vector<unsigned char>& input) {
    z_stream stream{};
    if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return nullptr;
    }
    auto out = std::make_shared<std::string>();
    // Room for the worst case lets a single deflate call with Z_FINISH write the whole stream; an
    // input that does not shrink still fits.
    out->resize(deflateBound(&stream, input.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(input.data());
    // zlib counts in uInt. The cast loses nothing because Gzipped turns away files above
    // kMaxGzipBytes before calling here.
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<unsigned char*>(out->data());
    stream.avail_out = static_cast<uInt>(out->size());
    const int result = deflate(&stream, Z_FINISH);
    out->resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return nullptr;
    return out;
}

}  // namespace

// The match is case-sensitive and needs at least one character before the extension: "app.js" is
// JavaScript, while "app.JS" and a bare ".js" fall through to the default type, marked not
// compressible.
std::string_view MediaType(std::string_view name, bool& compressible) {
    for (const TypeRow& row : kTypes) {
        if (name.size() > row.extension.size() && name.ends_with(row.extension)) {
            compressible = row.compressible;
            return row.type;
        }
    }
    compressible = false;
    return kDefaultType;
}

Site::~Site() {
    if (folder_ >= 0) close(folder_);
}

std::string Site::Open(const std::string& folder) {
    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return "cannot open the site folder " + folder + ": " + std::strerror(errno);
    return {};
}

// Walks the path one folder at a time. "/docs/" becomes "docs/index.html": docs is opened beneath
// folder_, then index.html beneath docs. "/docs" opens the folder itself, which is not a regular
// file, so it is not found. The file argument is written only on kFound.
SiteStatus Site::Find(std::string_view path, SiteFile& file) const {
    if (path.empty() || path.front() != '/') return SiteStatus::kRefused;
    std::string wanted(path.substr(1));
    if (wanted.empty() || wanted.back() == '/') wanted += kIndex;
    // Each name is opened beneath the folder before it: a link is never followed, and no name
    // may be empty, "." or "..", hidden, or hold a backslash or a NUL.
    int at = folder_;
    std::size_t begin = 0;
    SiteStatus status = SiteStatus::kNotFound;
    for (;;) {
        const std::size_t end = wanted.find('/', begin);
        const bool last = end == std::string::npos;
        const std::string name = wanted.substr(begin, last ? std::string::npos : end - begin);
        if (name.empty() || name.front() == '.' || name.find('\\') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            // "/../x" is refused, while "/.git" and the empty name in "/a//b" are only reported as
            // not found.
            status = name == "." || name == ".." ? SiteStatus::kRefused : SiteStatus::kNotFound;
            break;
        }
        // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG check then turns
        // away.
        const int flags =
            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (last ? 0 : O_DIRECTORY);
        const int next = openat(at, name.c_str(), flags);
        // Saved at once, since the close below may change errno.
        const int error = errno;
        if (at != folder_) close(at);
        at = -1;
        if (next < 0) {
            // ELOOP: a link in place of a file; ENOTDIR: a link, or a file, in place of a folder.
            struct stat link {};
            // ENOTDIR alone does not tell a link from a plain file, so the entry is looked at
            // again without following it. The path starts from folder_ because the parent's
            // descriptor is already closed: for "a/b/c" failing at b, that is "a/b".
            const bool isLink =
                error == ELOOP || error == EMLINK ||
                (error == ENOTDIR &&
                 fstatat(folder_, wanted.substr(0, last ? wanted.size() : end).c_str(), &link,
                         AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(link.st_mode));
            status = isLink ? SiteStatus::kRefused : SiteStatus::kNotFound;
            break;
        }
        if (last) {
            struct stat info {};
            if (fstat(next, &info) != 0 || !S_ISREG(info.st_mode)) {
                close(next);
                break;
            }
            // From here the descriptor belongs to the caller; the other ways out of the loop close
            // what they opened.
            file.fd = next;
            file.size = static_cast<uint64_t>(info.st_size);
            file.type = MediaType(name, file.compressible);
            file.device = info.st_dev;
            file.inode = info.st_ino;
            file.modifiedNs =
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            return SiteStatus::kFound;
        }
        at = next;
        begin = end + 1;
    }
    // Reached with an open subfolder when a later name is turned down before its openat.
    if (at >= 0 && at != folder_) close(at);
    return status;
}

// The lock is held through reading and compressing, so simultaneous requests for one path compress
// it once, and the other callers wait meanwhile.
std::shared_ptr<const std::string> Site::Gzipped(std::string_view path, const SiteFile& file) {
    if (!file.compressible || file.size > kMaxGzipBytes) return nullptr;
    const std::lock_guard lock(mutex_);
    const auto found = compressed_.find(path);
    // A replaced or edited file differs in at least one of these in the usual case, and its entry
    // is then overwritten below. Callers still holding the old bytes keep them alive through their
    // shared_ptr.
    if (found != compressed_.end() && found->second.device == file.device &&
        found->second.inode == file.inode && found->second.modifiedNs == file.modifiedNs &&
        found->second.size == file.size) {
        return found->second.bytes;
    }
    std::vector<unsigned char> input;
    if (!ReadAll(file.fd, file.size, input)) return nullptr;
    std::shared_ptr<const std::string> bytes = Gzip(input);
    if (!bytes) return nullptr;
    compressed_[std::string(path)] = {file.device, file.inode, file.modifiedNs, file.size, bytes};
    return bytes;
}

}  // namespace corvo::board
