/* op_text.cpp - built-in operations. */
#include "op_groups.h"

OPERGROUP op_group_text(void) { OPERGROUP g = { 0, 0 }; return g; }
