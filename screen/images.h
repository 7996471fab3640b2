// The four built-in screens: constant data, never changed at run time. The images are drawn in
// art/*.txt and turned into bytes by the build; what they keep where is in screen/layout.h.
#pragma once

#include "platform/display.h"

namespace corvo {

extern const ScreenImage kTitleScreen;
extern const ScreenImage kMenuScreen;
extern const ScreenImage kQuestionnaireScreen;
extern const ScreenImage kGoodbyeScreen;

}  // namespace corvo
