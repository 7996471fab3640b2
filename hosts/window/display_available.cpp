// The display's presence read from the environment alone: no SDL, no connection.
#include "hosts/window/display_available.h"

#include <cstdlib>
#include <initializer_list>

namespace corvo::window {

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

}  // namespace corvo::window
