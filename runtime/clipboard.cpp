// (being written)
#include "clipboard.h"
