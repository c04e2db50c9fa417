/*
 * qv_assert.h - checks of the engine's internal invariants.
 *
 * QV_ASSERT(cond) aborts with the condition's text, file and line when
 * cond is false.  It is on in the test build (QV_ASSERTS defined) and
 * compiled out otherwise, so it costs nothing in Release.  Only invariants
 * of the engine's own making are asserted: outside input (source text,
 * code files, settings files) never reaches an assertion, it gets an error
 * number.
 */
#ifndef QV_ASSERT_H
#define QV_ASSERT_H

#ifdef QV_ASSERTS
#include <stdio.h>
#include <stdlib.h>
#define QV_ASSERT(cond)                                                                   \
    ((cond) ? (void)0                                                                     \
            : (fprintf(stderr, "%s:%d: internal check failed: %s\n", __FILE__, __LINE__,  \
                       #cond),                                                            \
               abort()))
#else
#define QV_ASSERT(cond) ((void)0)
#endif

#endif
