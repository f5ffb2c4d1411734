// (being written)
#include "safe_file.h"
