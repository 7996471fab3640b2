// The found display: the current folder read once at start and laid out as a DOS session's
// screen. The layout is a pure function of the listing, so tests pin it without a file system.
#include "hosts/found/found_display.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <map>
#include <unordered_map>

namespace corvo::found {
namespace {

constexpr int kMaxBase = 8;
constexpr int kMaxExtension = 3;
constexpr uint8_t kSessionAttribute = 0x07;
// dir's columns: a size right-aligned in 14, the total bytes in 15, the free bytes in 32.
constexpr std::size_t kSizeWidth = 14;
constexpr std::size_t kTotalWidth = 15;
constexpr std::size_t kFreeWidth = 32;
constexpr std::string_view kDrive = "C:\\";
constexpr std::string_view kCommand = "corvo";
// Besides letters and digits, the characters a DOS file name may hold.
constexpr std::string_view kDosNameMarks = "!#$%&'()-@^_`{}~";

char DosCharacter(char c, bool& shortened) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    if (kDosNameMarks.find(c) != std::string_view::npos) return c;
    shortened = true;
    return '_';
}

std::string DosPart(std::string_view part, bool& shortened) {
    std::string out;
    for (char c : part) {
        if (c == ' ' || c == '.') {
            shortened = true;  // DOS names hold neither: they are left out
            continue;
        }
        out.push_back(DosCharacter(c, shortened));
    }
    return out;
}

std::string WithThousands(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string TwoDigits(int value) {
    value = ((value % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// "12-21-26   9:05p", the way dir printed a time stamp.
std::string DosStamp(const DosDateTime& t) {
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + TwoDigits(t.year) + "  " +
           PadLeft(std::to_string(hour12), 2) + ":" + TwoDigits(t.minute) +
           (t.hour < 12 ? "a" : "p");
}

// What shortened names share when they are numbered apart: the prefix and the extension.
std::string ShortNameKey(const DosName& name) {
    return name.base.substr(0, name.base.find('~')) + "." + name.extension;
}

// The DOS names of the entries, the shortened ones numbered in order within their prefix.
std::vector<DosName> DosNames(const std::vector<FolderEntry>& entries) {
    std::vector<DosName> names;
    std::map<std::string, int> numbers;
    for (const FolderEntry& entry : entries) {
        DosName name = ShortName(entry.name);
        if (name.base.find('~') != std::string::npos && entry.name != "." && entry.name != "..") {
            const int number = ++numbers[ShortNameKey(name)];
            name = ShortName(entry.name, entry.shortNumber != 0 ? entry.shortNumber : number);
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> SessionLines(const FolderListing& listing) {
    const std::string folder = listing.folderName.empty() ? std::string() : [&] {
        const DosName name = ShortName(listing.folderName);
        return name.extension.empty() ? name.base : name.base + "." + name.extension;
    }();
    const std::string prompt = std::string(kDrive) + folder + ">";
    std::vector<std::string> lines = {prompt + "dir", "", " Volume in drive C has no label",
                                      " Directory of " + std::string(kDrive) + folder, ""};
    if (!listing.readable) {
        lines.push_back("Access denied");
    } else {
        const std::vector<DosName> names = DosNames(listing.entries);
        // The size column is as wide as dir's, and wider when a size needs it, so the dates
        // stay in one column and a figure never touches the name.
        FolderTotals totals;
        std::size_t sizeWidth = kSizeWidth;
        for (const FolderEntry& entry : listing.entries) {
            if (entry.folder) continue;
            ++totals.files;
            totals.bytes += entry.sizeBytes;
            sizeWidth = std::max(sizeWidth, WithThousands(entry.sizeBytes).size() + 1);
        }
        if (listing.totals) totals = *listing.totals;
        for (std::size_t i = 0; i < listing.entries.size(); ++i) {
            const FolderEntry& entry = listing.entries[i];
            const std::string size = entry.folder
                                         ? PadRight(" <DIR>", sizeWidth)
                                         : PadLeft(WithThousands(entry.sizeBytes), sizeWidth);
            lines.push_back(PadRight(names[i].base, kMaxBase) + " " +
                            PadRight(names[i].extension, kMaxExtension) + size + " " +
                            DosStamp(entry.modified));
        }
        const std::string bytes = WithThousands(totals.bytes);
        const std::string free = WithThousands(listing.freeBytes);
        lines.push_back(PadLeft(std::to_string(totals.files), 9) + " file(s)" +
                        PadLeft(bytes, std::max(kTotalWidth, bytes.size() + 1)) + " bytes");
        lines.push_back(PadLeft(free, std::max(kFreeWidth, free.size() + 1)) + " bytes free");
    }
    lines.push_back("");
    lines.push_back(prompt + std::string(kCommand));
    return lines;
}

// The listing's order: "." and ".." first, as dir listed them, then the names byte by byte.
bool ListedBefore(std::string_view a, std::string_view b) {
    auto rank = [](std::string_view name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
}

DosDateTime LocalDateTime(time_t seconds) {
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

}  // namespace

DosName ShortName(std::string_view name, int number) {
    if (name == "." || name == "..") return {std::string(name), ""};
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    bool shortened = false;
    DosName dos{DosPart(name.substr(0, hasExtension ? dot : name.size()), shortened),
                hasExtension ? DosPart(name.substr(dot + 1), shortened) : std::string()};
    if (dos.base.size() > kMaxBase || dos.extension.size() > kMaxExtension) shortened = true;
    if (dos.base.empty()) {
        dos.base = "_";
        shortened = true;
    }
    dos.extension.resize(std::min<std::size_t>(dos.extension.size(), kMaxExtension));
    if (shortened) {
        const std::string tail = "~" + std::to_string(std::clamp(number, 1, 999999));
        dos.base = dos.base.substr(0, kMaxBase - tail.size()) + tail;
    }
    return dos;
}

DisplayModel DosSessionDisplay(const FolderListing& listing) {
    DisplayModel display{};
    for (int i = 0; i < kCellBytes; i += 2) {
        display.cells[i] = ' ';
        display.cells[i + 1] = kSessionAttribute;
    }
    std::vector<std::string> lines = SessionLines(listing);
    // The screen has scrolled: the command's line is the last but one, the cursor below it.
    constexpr std::size_t kTextRows = kRows - 1;
    if (lines.size() > kTextRows) lines.erase(lines.begin(), lines.end() - kTextRows);
    const int firstRow = kRows - 1 - static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        const std::string& line = lines[i];
        for (std::size_t column = 0; column < line.size() && column < kColumns; ++column) {
            const auto byte = static_cast<uint8_t>(line[column]);
            // Only printable ASCII is ever built; anything else shows as a blank.
            display.cells[(row * kColumns + static_cast<int>(column)) * 2] =
                byte >= 0x20 && byte < 0x7F ? byte : ' ';
        }
    }
    display.dac = kVgaPalette;
    display.cursorColumn = 1;
    display.cursorRow = kRows;
    display.cursorStart = 6;
    display.cursorEnd = 7;
    display.attribute = kSessionAttribute;
    display.ctrlBreakCheck = true;
    return display;
}

namespace {

// The entries that sort last so far, as a heap with the first of them on top; the dates are
// made only for the entries kept, when they are taken in order.
class LastEntries {
  public:
    LastEntries() { kept_.reserve(kShownEntries + 1); }

    void Offer(std::string_view name, bool folder, uint64_t sizeBytes, time_t modified) {
        if (kept_.size() == kShownEntries && ListedBefore(name, kept_.front().name)) return;
        kept_.push_back({std::string(name), folder, sizeBytes, modified});
        std::push_heap(kept_.begin(), kept_.end(), After);
        if (kept_.size() > kShownEntries) {
            std::pop_heap(kept_.begin(), kept_.end(), After);
            kept_.pop_back();
        }
    }

    // The entries kept, in name order.
    std::vector<FolderEntry> TakeInOrder() {
        std::sort_heap(kept_.begin(), kept_.end(), After);
        std::vector<FolderEntry> entries;
        entries.reserve(kept_.size());
        for (auto entry = kept_.rbegin(); entry != kept_.rend(); ++entry) {
            entries.push_back({std::move(entry->name), entry->folder, entry->sizeBytes,
                               LocalDateTime(entry->modified)});
        }
        kept_.clear();
        return entries;
    }

  private:
    struct Kept {
        std::string name;
        bool folder = false;
        uint64_t sizeBytes = 0;
        time_t modified = 0;
    };
    static bool After(const Kept& a, const Kept& b) { return ListedBefore(b.name, a.name); }
    std::vector<Kept> kept_;
};

// How many of the folder's names shorten to each prefix.
using ShortNameCounts = std::unordered_map<std::string, int>;

// Reads every entry of the open folder ("." always, ".." unless at the root, hidden ones left
// out), each size looked up once: the totals, the short names' counts over the whole folder and
// the entries kept. False when the folder could not be read to its end.
bool ReadEntries(DIR* folder, bool atRoot, FolderTotals& totals, ShortNameCounts& shortNameCounts,
                 LastEntries& last) {
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) return errno == 0;
        const std::string_view name(entry->d_name);
        const bool self = name == "." || (name == ".." && !atRoot);
        if (name.front() == '.' && !self) continue;  // hidden, as DOS did not show them
        struct stat status {};
        if (fstatat(dirfd(folder), entry->d_name, &status, 0) != 0) continue;  // gone meanwhile
        const bool isFolder = S_ISDIR(status.st_mode);
        if (!isFolder) {
            ++totals.files;
            totals.bytes += static_cast<uint64_t>(status.st_size);
        }
        if (!self) {
            const DosName dosName = ShortName(name);
            if (dosName.base.find('~') != std::string::npos) {
                ++shortNameCounts[ShortNameKey(dosName)];
            }
        }
        last.Offer(name, isFolder, static_cast<uint64_t>(status.st_size), status.st_mtime);
    }
}

// A shortened name's number counts the whole folder's names of its prefix before it: all of
// them less those shown after it.
void NumberShortNames(std::vector<FolderEntry>& entries, const ShortNameCounts& shortNameCounts) {
    std::unordered_map<std::string, int> shownAfter;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->name == "." || entry->name == "..") continue;
        const DosName dosName = ShortName(entry->name);
        if (dosName.base.find('~') == std::string::npos) continue;
        const std::string key = ShortNameKey(dosName);
        const auto counted = shortNameCounts.find(key);
        entry->shortNumber =
            (counted != shortNameCounts.end() ? counted->second : 0) - shownAfter[key]++;
    }
}

}  // namespace

FolderListing ReadCurrentFolder() {
    FolderListing listing;
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) != nullptr) {
        const std::string_view whole(path);
        listing.folderName = std::string(whole.substr(whole.rfind('/') + 1));
    }
    struct statvfs space {};
    if (statvfs(".", &space) == 0) {
        listing.freeBytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    }
    DIR* folder = opendir(".");
    if (folder == nullptr) {
        listing.readable = false;
        return listing;
    }
    FolderTotals totals;
    ShortNameCounts shortNameCounts;
    LastEntries last;
    listing.readable =
        ReadEntries(folder, listing.folderName.empty(), totals, shortNameCounts, last);
    closedir(folder);
    listing.entries = last.TakeInOrder();
    NumberShortNames(listing.entries, shortNameCounts);
    listing.totals = totals;
    return listing;
}

}  // namespace corvo::found
