/*
 * pd_rules.h - what a parameter position of an operation admits, and
 * which position settles the result type of an operation that has none of
 * its own.
 *
 * These are the rules a compiler applies when it compiles a call, and the
 * rules the code-file reader holds a loaded record to, so that a loaded
 * program is never one no compiler could have written.  The rules read the
 * operation's form (op_form) and its parameter descriptors only; a caller
 * adds what it knows about the word it has in hand (a variable, a
 * constant, a nested call's result).
 */
#ifndef QV_PD_RULES_H
#define QV_PD_RULES_H

#include "qv_types.h"

/* What a parameter position expects. */
typedef struct PDEXPECT {
    TYPEDESC *single;  /* exactly this type, or 0 */
    TYPEDESC **alts;   /* any of these, when nalts != 0 */
    unsigned nalts;
    int mustVar;
    unsigned arrMode;  /* 0 no whole array, 2 only a whole array, else any */
} PDEXPECT;

/* Descriptor k of op, or 0 when op has no descriptors. */
const PARDESC *pd_at(const OPERDESC *op, unsigned k);

/* The descriptor that ends a form-4 list: the first untyped one at or
 * after the last required one, within the descriptors that exist (a linked
 * table always has a trailing untyped descriptor); 0 when there is none. */
const PARDESC *pd_list_end(const OPERDESC *op);

/* What position i of a call of op expects.  statement: the call stands
 * alone (a type constructor then declares).  firstType: the type position
 * 0 was compiled to (forms 1 and 5 expect it at every later position), 0
 * when unknown.  limit: positions the caller can hold at all, for the
 * forms without a maximum of their own.  0, or the compile error number of
 * a position op has no room for (*e is then empty). */
int pd_expect(PDEXPECT *e, const OPERDESC *op, unsigned i, int statement, TYPEDESC *firstType,
              unsigned limit);

/* Whether t is one of the alternatives of e. */
int pd_in_alts(const PDEXPECT *e, const TYPEDESC *t);

/* Whether position i settles the result type of a call of op when op has
 * no return type of its own: the result takes that position's type. */
int pd_settles_type(const OPERDESC *op, unsigned i);

#endif
