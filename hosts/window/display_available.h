// Whether a graphical display is there to open a window on: asked by the executable's entry
// before anything of the window is loaded, and by the window's own opening.
#pragma once

namespace corvo::window {

// True when a graphical display is there to open a window on (X11 or Wayland).
bool DisplayAvailable();

}  // namespace corvo::window
