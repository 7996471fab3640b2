// The built web site the board serves: files only from inside the site folder, looked up one
// name at a time beneath the folder's own descriptor, never through "." or "..", a hidden name
// or a symbolic link; each with its media type, and a gzip copy kept in memory for the types that
// shrink.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace corvo::board {

enum class SiteStatus : uint8_t {
    kFound,
    kNotFound,  // no such file, or not a regular file
    kRefused,   // a path that tries to leave the site or to pass through a link
};

struct SiteFile {
    int fd = -1;  // open for reading; the caller owns it
    uint64_t size = 0;
    std::string_view type;  // the media type for Content-Type
    bool compressible = false;
    // What the gzip copy is checked against.
    dev_t device = 0;
    ino_t inode = 0;
    int64_t modifiedNs = 0;
};

// The media type for a file name, by its extension.
std::string_view MediaType(std::string_view name, bool& compressible);

class Site {
  public:
    Site() = default;
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;
    ~Site();

    // Opens the folder; an empty text, or what is wrong.
    std::string Open(const std::string& folder);

    // Finds the file the URL path names ("/" and a path ending in "/" name index.html there).
    SiteStatus Find(std::string_view path, SiteFile& file) const;

    // The file's bytes gzipped, made once per version of the file; null when it cannot be read.
    std::shared_ptr<const std::string> Gzipped(std::string_view path, const SiteFile& file);

  private:
    struct Compressed {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t modifiedNs = 0;
        uint64_t size = 0;
        std::shared_ptr<const std::string> bytes;
    };
    int folder_ = -1;
    std::mutex mutex_;
    std::map<std::string, Compressed, std::less<>> compressed_;
};

}  // namespace corvo::board
