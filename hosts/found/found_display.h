// The display a real console realization finds at start: the screen of a DOS session in which
// the program was just started, made from the current folder's listing as DOS's dir printed it,
// followed by the prompt and the command. The wipe erases it and the exit fades it back in.
#pragma once

#include <cstdint>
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
};

struct FolderListing {
    std::string folderName;  // the last part of the current folder's path; empty at the root
    bool readable = true;    // false when the folder could not be listed
    std::vector<FolderEntry> entries;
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

// The current folder's listing: its name, entries in name order (hidden ones left out, at most
// kMaxListedEntries), their sizes and local modification times, and the space free.
constexpr std::size_t kMaxListedEntries = 1000;
FolderListing ReadCurrentFolder();

}  // namespace corvo::found
