/*
 * cc_lookup.h - the compiler's lookups over the work pages: a variable by
 * name and an earlier constant equal to a new one.
 *
 * Both answer exactly as a scan from the start of the page would: the
 * first variable, from the start of the names page up to its top, whose
 * name slot lies outside the hidden range; the first constant of the
 * constants page, below the new one, of the same type and compared equal
 * by that type.  cc_lookup_start indexes the pages as a compile finds them;
 * the compiler reports every variable and constant it keeps, in page
 * order, and the lookups answer from hashed chains of positions.  They
 * scan wherever the chains cannot answer for sure: a type whose equality
 * they do not know (an extension type), a float NaN, chains that lost
 * their order or found no memory.
 */
#ifndef QV_CC_LOOKUP_H
#define QV_CC_LOOKUP_H

#include "qv_types.h"

/* Indexes the names page up to its mark and the constants page up to its
 * top, at the start of a compile. */
void cc_lookup_start(void);
/* The compiler appended the variable whose name slot is at that position
 * and wrote the name there. */
void cc_lookup_var_added(unsigned pos);
/* The first variable of that name whose name slot is not in
 * [hiddenFrom, hiddenTo) (no range when hiddenFrom is 0), or 0. */
VARDESC *cc_lookup_var(const char *name, const char *hiddenFrom, const char *hiddenTo);
/* The compiler keeps the constant c (its value is final). */
void cc_lookup_const_added(VARDESC *c);
/* The first constant below c of c's type, holding a value (not empty, not
 * an array, not a block), that c's type compares equal to c; or 0.  c's
 * type has a compare function. */
VARDESC *cc_lookup_const(VARDESC *c);
/* Frees the chains' storage (env_release). */
void cc_lookup_free(void);

#endif
