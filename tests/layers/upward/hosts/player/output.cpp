// A player source that reaches into the console.
#include <array>

#include "platform/player.h"
#include "screen/console.h"
