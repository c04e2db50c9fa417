/* op_control.cpp - built-in operations. */
#include "op_groups.h"

OPERGROUP op_group_control(void) { OPERGROUP g = { 0, 0 }; return g; }
