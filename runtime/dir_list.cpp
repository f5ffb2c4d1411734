// (being written)
#include "dir_list.h"
