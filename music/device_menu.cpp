// The device list and its key loop, over the console's standard output and keyboard.
#include "music/device_menu.h"

#include <string>

#include "screen/console.h"

namespace corvo {
namespace {

// Width of the longest names in kDeviceNames; "No sound", 8 characters, gets 13 spaces.
constexpr std::size_t kNamePad = 21;

void WriteEntry(int entry, std::string_view name) {
    std::string line;
    line += static_cast<char>('a' + entry);
    line += ".    ";
    line += name;
    // The test also keeps the unsigned subtraction from wrapping on a longer name.
    if (name.size() < kNamePad) line.append(kNamePad - name.size(), ' ');
    line += "\r\n";
    WriteStandardOutput(line);
}

}  // namespace

void ChooseDevice(uint16_t& device) {
    // Read once, so the letters listed and the letters accepted below agree.
    const std::array<bool, kDeviceEntries> present = DevicesPresent();
    for (int entry = 0; entry < kDeviceEntries; ++entry) {
        // Absent devices leave gaps and the rest keep their letters: entry 7 is h even when it is
        // the first one shown.
        if (present[entry]) WriteEntry(entry, kDeviceNames[entry]);
    }
    WriteEntry(kNoSoundEntry, kNoSoundName);
    WriteStandardOutput("\n\rSelect an output device : ");
    for (;;) {
        const uint8_t key = ReadKeyCode();
        if (key == 0) {
            ReadKeyCode();  // an extended key's scan code is no letter
            continue;
        }
        if (key == 'a' + kNoSoundEntry) {
            WriteStandardOutput("\r\n");
            device = kDeviceNoSound;
            return;
        }
        const int entry = key - 'a';
        // The range tests must come before the index: 'A' gives -32. A rejected key is dropped
        // without echo.
        if (entry >= 0 && entry < kDeviceEntries && present[entry]) {
            WriteStandardOutput(std::string{static_cast<char>(key)} + "\r\n");
            device = static_cast<uint16_t>(entry);
            return;
        }
    }
}

}  // namespace corvo
