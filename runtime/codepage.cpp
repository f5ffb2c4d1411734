// (being written)
#include "codepage.h"
