// A source in a folder that no row of the layer table holds.
#include "stray/stray.h"
