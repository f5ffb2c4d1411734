// (being written)
#include "grid.h"
