// The browser tab's realization of the console: the emulated PC display drawn as the 720 x 400
// text mode on the page's canvas, keys from the page's keydown events, time from the monotonic
// clock, the waits given back to the browser (ASYNCIFY) until their deadline or the next key.
// The page (site/corvo-page.js) holds the canvas, the answer file's store and the music.
#pragma once

#include "platform/display.h"

namespace corvo::web {

// Makes the page's canvas the console for the rest of the run; returns the display found there,
// the DOS session the page describes (its own files).
DisplayModel Open();

}  // namespace corvo::web
