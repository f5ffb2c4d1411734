// (being written)
#include "virtual_list.h"
