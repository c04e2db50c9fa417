/*
 * pt_rules.h - what a position of the program tree may hold, derived on
 * demand from the operation's descriptors and the neighbouring positions
 * (nothing is stored), and the choice lists the IDE offers from them.
 *
 * Type rules: PT_RULE_NONE no type can be given (yet), PT_RULE_ONE one
 * required type, PT_RULE_ANY any type, PT_RULE_ALTS one of the
 * descriptor's alternatives.  Array modes: 0 no whole array, 1 a whole
 * array or a single value, 2 only a whole array.
 */
#ifndef QV_PT_RULES_H
#define QV_PT_RULES_H

#include "pt_tree.h"

enum { PT_RULE_NONE = 0, PT_RULE_ONE = 1, PT_RULE_ANY = 2, PT_RULE_ALTS = 3 };

/* The variables list is sized for the whole variables page. */
#define PT_VAR_CHOICES 32768u

unsigned pt_op_max_params(OperationCall *c);
/* The descriptor's name (name != 0) or description, or 0. */
const char *pt_par_label(CallParameter *p, int name);
/* The descriptor's type word: a TYPEDESC*, a list of alternatives, or 0. */
void *pt_par_expected_type(CallParameter *p);
unsigned pt_par_alt_count(CallParameter *p);
int pt_par_type_rule(CallParameter *p);
TYPEDESC *pt_par_required_type(CallParameter *p);
int pt_par_accepts_type(CallParameter *p, TYPEDESC *t);
int pt_par_needs_var(CallParameter *p);
/* Whether only a variable's name can stand at p in the text: a position
 * that must be a variable, or an indexing's array.  No constant, literal
 * or call (an element apart) is bound there. */
int pt_par_takes_name_only(CallParameter *p);
/* The type the text compiler gives a literal written at p: the one type
 * the position expects, else `own` (float for a number, str for a quoted
 * text); the first position of a same-type operation is free (its own
 * type settles the others). */
TYPEDESC *pt_par_literal_type(CallParameter *p, TYPEDESC *own);
unsigned pt_par_array_mode(CallParameter *p);
int pt_par_can_insert(CallParameter *before);
int pt_par_can_delete(CallParameter *p);

/* Choice lists: a new array (free() it) and the number of entries in
 * *count; see the functions for what a null result means. */
OPERDESC **pt_statement_ops(int *count);
VARDESC **pt_par_const_choices(CallParameter *p, int *count);
CONSTDESC **pt_par_named_const_choices(CallParameter *p, int *count);
VARDESC **pt_par_var_choices(CallParameter *p, int *count);
OPERDESC **pt_par_op_choices(CallParameter *p, int *count);
OPERDESC **pt_op_replacements(OperationCall *c, int *count);

#endif
