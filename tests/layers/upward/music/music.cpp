// A music source that reaches up into the program's order.
#include "app/program.h"
#include "music/music.h"
