// A library without any entry point the engine looks for.
#include "qv_types.h"

extern "C" QV_EXT_EXPORT int ext_test_none(void) { return 5; }
