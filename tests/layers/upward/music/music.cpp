// A music source that reaches up into the program's order.
#include "music/music.h"

#include "app/program.h"
