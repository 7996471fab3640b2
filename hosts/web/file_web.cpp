// The answer file of the browser tab (platform/file.h): the file's bytes kept in the page's
// IndexedDB under the file's name, stored again whole at every write and waited for until the
// store has committed, so a write reports what the browser kept (a full quota is a full disk).
// The program's unwritten buffer is kept beside the file, so a reload, a closed tab or a crash
// loses no typed byte. The page's Web Lock on the name stands for the file's lock: a second tab
// of the same page is refused as another copy. An earlier application under the name is kept as
// name.~N~, as on disk, with the unwritten bytes it was left with.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/lifecycle.h"

// Each gives the page's answer, one of the k* below. Takes the name's lock without waiting and,
// when it is free, moves an earlier file under the name aside and stores an empty one; the name the
// earlier file went to is written to keptAs (up to 64 bytes).
EM_ASYNC_JS(int, JsCreate, (const char* name, char* keptAs), {
    const kept = await Module.corvoPage.createFile(UTF8ToString(name));
    if (kept.result == 0) stringToUTF8(kept.keptAs, keptAs, 64);
    return kept.result;
});
// Stores the file's bytes whole; resolves once the browser has committed them or refused.
EM_ASYNC_JS(int, JsStore, (const char* name, const uint8_t* bytes, int count), {
    return await Module.corvoPage.storeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + count));
});
EM_JS(void, JsKeepUnwritten, (const char* name, const uint8_t* bytes, int count),
      { Module.corvoPage.keepUnwritten(UTF8ToString(name), HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, JsRelease, (const char* name), { Module.corvoPage.releaseFile(UTF8ToString(name)); });

namespace corvo::file {
namespace {

constexpr int kHandle = 3;
constexpr std::size_t kKeptNameBytes = 64;

// The page's answers (site/corvo-page.js): stored, no room left in the quota, the name's lock
// held by another tab; any other number is another refusal.
constexpr int kStored = 0;
constexpr int kNoRoom = 1;
constexpr int kPageInUse = 2;

struct OpenFile {
    bool open = false;
    std::string name;
    std::vector<uint8_t> bytes;
};
OpenFile gFile;

// The page's answer as the error number the program knows.
int ErrorOf(int stored) {
    if (stored == kStored) return 0;
    if (stored == kNoRoom) return ENOSPC;
    if (stored == kPageInUse) return kInUse;
    return EIO;
}

}  // namespace

int Create(const char* name, int& handle) {
    handle = kNoHandle;
    if (gFile.open) return kInUse;
    char keptAs[kKeptNameBytes] = {};
    const int error = ErrorOf(JsCreate(name, keptAs));
    if (error != 0) return error;
    if (keptAs[0] != '\0') {
        lifecycle::AddEndNote("the earlier " + std::string(name) + " was kept as " + keptAs);
    }
    gFile = {true, name, {}};
    handle = kHandle;
    return 0;
}

int Write(int handle, const uint8_t* bytes, std::size_t count, std::size_t& written) {
    written = 0;
    if (handle != kHandle || !gFile.open) return EBADF;
    gFile.bytes.insert(gFile.bytes.end(), bytes, bytes + count);
    const int error = ErrorOf(
        JsStore(gFile.name.c_str(), gFile.bytes.data(), static_cast<int>(gFile.bytes.size())));
    if (error != 0) {
        gFile.bytes.resize(gFile.bytes.size() - count);
        return error;
    }
    written = count;
    return 0;
}

void KeepUnwritten(int handle, const uint8_t* bytes, std::size_t count) {
    if (handle != kHandle || !gFile.open) return;
    JsKeepUnwritten(gFile.name.c_str(), bytes, static_cast<int>(count));
}

int Close(int handle) {
    if (handle != kHandle || !gFile.open) return EBADF;
    JsRelease(gFile.name.c_str());
    gFile = {};
    return 0;
}

}  // namespace corvo::file
