// The display a real console realization finds at start: the screen of a DOS session in which
// the program was just started, made from the current folder's listing as DOS's dir printed it,
// followed by the prompt and the command. The wipe erases it and the exit fades it back in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace corvo::found {

struct DosDateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

struct FolderEntry {
    std::string name;  // as the file system spells it; "." and ".." for the folder and its parent
    bool folder = false;
    uint64_t sizeBytes = 0;
    DosDateTime modified;
    // The number of its shortened DOS name among the whole folder's names of the same prefix; 0
    // numbers it by the entries of the listing alone.
    int shortNumber = 0;
};

// The files of the whole folder and their bytes.
struct FolderTotals {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

struct FolderListing {
    std::string folderName;  // the last part of the current folder's path; empty at the root
    bool readable = true;    // false when the folder could not be listed
    // The listing in order, or only its end when the folder holds more than the screen shows.
    std::vector<FolderEntry> entries;
    std::optional<FolderTotals> totals;  // the whole folder's; absent: those of the entries
    uint64_t freeBytes = 0;
};

// A name as DOS showed it in 8.3 form, name and extension apart: upper case, only the
// characters DOS allows, a name that does not fit shortened to six characters and "~" with
// the number it is given.
struct DosName {
    std::string base;
    std::string extension;
};
DosName ShortName(std::string_view name, int number = 1);

// The found display for a listing: light grey on black, the VGA palette, the prompt and the
// command on the last rows but one and the cursor on the row below them. Only printable code
// page 437 bytes reach the cells.
DisplayModel DosSessionDisplay(const FolderListing& listing);

// The current folder's listing: its name, the last kShownEntries entries in name order ("." and
// ".." first, hidden ones left out) with their sizes and local modification times, the whole
// folder's totals and the space free. Every entry is read and its size looked up once, but only
// the entries shown are kept, so a folder of 100,000 entries costs little more than its reading.
// The entries the screen shows: its rows but the last, less the totals, the free space, the blank
// line and the command.
constexpr std::size_t kShownEntries = kRows - 1 - 4;
FolderListing ReadCurrentFolder();

}  // namespace corvo::found
