// The device list and its key loop, over the console's standard output and keyboard.
#include "platform/device_menu.h"

#include <string>

#include "platform/player.h"
#include "screen/console.h"

namespace corvo {
namespace {

// Lists the devices marked present and the no-sound choice, then waits until a key picks one of
// them. WriteEntry derives the letter from the entry's index, so an absent device leaves a gap in
// the letters and the key loop gets the index back by subtracting 'a'.
constexpr std::size_t kNamePad = 21;

void WriteEntry(int entry, std::string_view name) {
    std::string line;
    line += static_cast<char>('a' + entry);
    line += ".    ";
    line += name;
    if (name.size() < kNamePad) line.append(kNamePad - name.size(), ' ');
    line += "\r\n";
    WriteStandardOutput(line);
}

}  // namespace

uint16_t ChooseFromDevices(const std::array<bool, 15>& present) {
    for (int entry = 0; entry < kDeviceEntries; ++entry) {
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
            return kDeviceNoSound;
        }
        // An 'A' gives -32 here; the range test must precede the array access, and a rejected key
        // just waits for another.
        const int entry = key - 'a';
        if (entry >= 0 && entry < kDeviceEntries && present[entry]) {
            WriteStandardOutput(std::string{static_cast<char>(key)} + "\r\n");
            return static_cast<uint16_t>(entry);
        }
    }
}

}  // namespace corvo
