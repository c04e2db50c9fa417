/*
 * pt_tree.h - the program tree: the records the IDE edits in place of
 * source text, and the primitives that build, query, search and edit them.
 *
 * A program is a tree of three records:
 *   OperationBlock  { ... }: a list of statements ended by its embedded
 *                   sentinel `end` (block set, next 0, desc 0);
 *   OperationCall   one call of an operation (or an indexing a[i]): a list
 *                   of parameter positions ended by its embedded sentinel
 *                   `endPar` (next 0, owner = the call);
 *   CallParameter   one position: unbound, or bound to a variable or a
 *                   constant (value), to a block (block + its block
 *                   constant in value), or filled by a nested call (call).
 * The IDE reads the fields directly, so their order is fixed.  A node is
 * allocated one at a time (pt_*_new, which set it up as a fresh node) and
 * freed with the matching pt_*_free.
 *
 * Values are the engine's own slots: a variable is a VARDESC of the
 * variables page (type 0 once its declaration is removed), a constant a
 * VARDESC of the constants page with VF_CONST, whose refs counts the
 * positions bound to it; equal constants are shared.  A block constant
 * carries VF_BLOCK and VF_CONST and gets the block's code address when the
 * tree is compiled.
 *
 * Everything here runs on the GUI thread, except that the debugger thread
 * reads a call's breakpoint byte while a program runs.  Primitives that
 * change the program mark the current program object (cur_tree) modified
 * and not compiled.
 */
#ifndef QV_PT_TREE_H
#define QV_PT_TREE_H

#include <atomic>
#include "qv_types.h"
#include "env.h"

struct OperationCall;
struct OperationBlock;

/* Call kinds */
enum { PT_CALL = 0, PT_DECL = 2, PT_INDEX = 4 };

typedef struct CallParameter {
    void *item;                   /* the view item showing it (owned by the view) */
    struct CallParameter *next;   /* 0 only in a call's end sentinel */
    VARDESC *value;               /* variable, constant or block constant; 0 unbound or nested */
    VARDESC *fixed;               /* compile time: converted copy of value */
    struct OperationBlock *block; /* bound block, or 0 */
    struct OperationCall *owner;  /* the call it belongs to */
    struct OperationCall *call;   /* nested call filling it, or 0 */
    CODEWORD *resultLink;         /* compile time: result word of the indexing record */
    uint32_t index;               /* 0-based position in the call */
} CallParameter;

typedef struct OperationCall {
    uint8_t infix;                /* first parameter written before the name */
    void *item;                   /* view item */
    uint8_t selected;             /* marked in the statement selection */
    CallParameter endPar;         /* end sentinel of the positions */
    OPERDESC *desc;               /* 0 for indexing and for a block's end sentinel */
    struct OperationCall *prev;   /* previous statement (0: first, or nested) */
    struct OperationCall *next;   /* next statement; 0 in a block's end sentinel */
    CallParameter *first;         /* first position, &endPar when none */
    CallParameter *owner;         /* the position a nested call fills; 0 for statements */
    uint32_t count;               /* positions, the sentinel not counted */
    uint32_t kind;                /* PT_CALL, PT_DECL, PT_INDEX */
    struct OperationBlock *block; /* the block holding a statement; 0 nested or detached */
    std::atomic<uint8_t> breakpoint; /* written by the GUI, read by the debugger thread */
    uint8_t detached;             /* a clipboard copy outside any program */
    OPERHEADER *code;             /* compiled record (set by the tree compiler) */
} OperationCall;

typedef struct OperationBlock {
    uint32_t indent;              /* blanks per nesting level in source text: 4 */
    void *item;                   /* view item */
    uint32_t depth;               /* 0 for the root block */
    OperationCall end;            /* end sentinel of the statements */
    OperationCall *first;         /* first statement, &end when empty */
    CallParameter *owner;         /* the position holding the block; 0 for the root */
    uint8_t folded;               /* shown folded: mirrors VF_FOLDED of its constant */
} OperationBlock;

/* Whether a value slot lies in a work page: how the tree tells a program
 * variable, a program constant, a compile-time result and a clipboard copy
 * (outside every page) apart. */
static inline int pt_in_page(const ARRAY *page, const void *v)
{
    return (const char *)v >= page->begin && (const char *)v < page->limit;
}

/* Which work page holds a value slot (pt_slot_page). */
enum { PT_SLOT_NONE = 0, PT_SLOT_VAR, PT_SLOT_CONST, PT_SLOT_RESULT };

/* Statements and positions that the walks over the tree have stepped on
 * (searches, lookups by name, clearing a variable's uses, and the passes
 * that stand in for them in a copy, a paste and a drop): a running count,
 * which the tests read to tell one pass over a program from one pass per
 * variable. */
extern unsigned long pt_visits;

/* What pt_search tests a position's value with. */
typedef int (*PT_PREDICATE)(VARDESC *value, const void *key);

/* ---- nodes ---------------------------------------------------------------- */

/* Fresh nodes: all fields 0, except a call's first = &endPar with
 * endPar.owner = the call, and a block's indent 4, depth, first = &end and
 * end.block = the block.  0 with if_c_error 83 when memory runs out. */
CallParameter *pt_par_new(void);
OperationCall *pt_call_new(void);
OperationBlock *pt_block_new(uint32_t depth);
void pt_par_free(CallParameter *p);
void pt_call_free(OperationCall *c);
void pt_block_free(OperationBlock *b);

/* ---- queries ---------------------------------------------------------------- */

/* Whether p holds something: a value (a variable, a constant, a block's
 * constant), a bound block or a nested call.  0 for no position and for an
 * unbound one (value, call and block all 0), an end sentinel among them. */
int pt_par_is_bound(const CallParameter *p);
CallParameter *pt_par_prev(CallParameter *p);
OperationCall *pt_par_op(CallParameter *p);
OperationCall *pt_par_statement(CallParameter *p);
/* The statement that holds c: c itself when it is a statement (no owner:
 * a statement of a block, a block's end sentinel, a detached clipboard
 * call), else the statement at the top of the calls nesting it. */
OperationCall *pt_op_statement(OperationCall *c);
VARDESC *pt_par_value(CallParameter *p);
TYPEDESC *pt_par_type(CallParameter *p);
CallParameter *pt_par_find_block(CallParameter *p);
TYPEDESC *pt_op_result_type(OperationCall *c);
TYPEDESC *pt_op_ctor_type(OperationCall *c);
/* Whether c is a declaration statement: a statement (no owner, in a block)
 * whose operation is a type's constructor with a result type.  Its
 * positions declare variables of that type, an indexing call filling one
 * an array.  0 for no call, a nested call (a constructor used as a
 * conversion), an indexing, a block's end sentinel and a single clipboard
 * call (detached, in no block). */
int pt_op_is_declaration(const OperationCall *c);
/* Whether w lies on an element of the live array the indexing call ix
 * names: its array position holds an array variable that is declared, not
 * emptied and has storage, and w is one of the elements in use, on an
 * element boundary.  An indexing record's element word keeps pointing
 * where it last delivered after the array is deleted (a block left, a
 * loop's next round); this tells such a word apart.  0 for no call and
 * for a call that is no indexing. */
int pt_op_is_live_element(const OperationCall *ix, const void *w);
const char *pt_op_display_name(OperationCall *c);
const char *pt_op_help(OperationCall *c);
/* A variable's name: a program variable's (vd_name), or the name a
 * clipboard reference carries. */
const char *pt_var_name(VARDESC *v);
/* The work page whose storage holds the slot v: PT_SLOT_VAR the variables
 * page (a program variable), PT_SLOT_CONST the constants page (a program
 * constant or block constant), PT_SLOT_RESULT the results page (a
 * compile-time result).  PT_SLOT_NONE for 0, a clipboard copy, an array
 * element or any other address, and for a page not set up. */
int pt_slot_page(const void *v);
/* Whether name may become v's new name: v is a variable of the program's
 * variables page, and name is a valid name (nm_check) that names nothing
 * else: no other variable, type, operation or named constant (names and
 * aliases), also as the names page keeps it (cut to VARNAME_MAX).  1, or
 * 0 with if_c_error: 16 when v is no program variable (a constant, a
 * result, a clipboard copy), 40 for an empty or invalid name, 7 for a name
 * taken. */
int pt_var_can_take_name(VARDESC *v, const char *name);
int pt_op_is_end(OperationCall *c);
/* The variable that the position p of a declaration statement declares:
 * the variable bound to it, or the array of an indexing call filling it;
 * 0 for a constant (an initial value), another nested call or nothing. */
VARDESC *pt_par_declared(CallParameter *p);
VARDESC *pt_op_find_declared(OperationCall *c, const char *name);
VARDESC *pt_find_var(CallParameter *from, const char *name, int visible);
CallParameter *pt_search(CallParameter *from, const void *key, int backward, int intoBlocks,
                         PT_PREDICATE pred);
CallParameter *pt_find_unbound(CallParameter *from, int backward);

/* ---- editing ------------------------------------------------------------------ */

OperationCall *pt_op_insert(OperationCall *before, OPERDESC *op, int withParams);
OperationCall *pt_par_set_op(CallParameter *p, OPERDESC *op);
void pt_op_attach(OperationCall *c, OPERDESC *op, CallParameter *owner, int withParams);
void pt_op_set_desc(OperationCall *c, OPERDESC *op);
CallParameter *pt_par_insert(CallParameter *before);
void pt_op_add_params(OperationCall *c, unsigned n);
void pt_par_remove(CallParameter *p);
void pt_par_clear(CallParameter *p);
void pt_op_destroy(OperationCall *c);
void pt_block_destroy(OperationBlock *b);
/* Deletes the statements of b that the statement selection marked. */
void pt_block_delete_selected(OperationBlock *b);
void pt_par_set_value(CallParameter *p, VARDESC *v);
void pt_par_set_block(CallParameter *p, OperationBlock *b, VARDESC *blockConst);
void pt_op_make_indexing(OperationCall *c, VARDESC *array, CallParameter *owner);
OperationCall *pt_par_index_array(CallParameter *p);
VARDESC *pt_par_declare_var(CallParameter *p, const char *name, int array);
/* pt_par_declare_var without its last step: the new variable is not
 * unbound from the statements after p's.  For a caller that knows that
 * none of them is bound to a free variable slot (the only slot a new
 * variable can take). */
VARDESC *pt_par_declare_only(CallParameter *p, const char *name, int array);
VARDESC *pt_par_bind_const(CallParameter *p, VARDESC *tmp, TYPEDESC *type);
VARDESC *pt_par_set_default(CallParameter *p, TYPEDESC *type);
VARDESC *pt_par_set_named_const(CallParameter *p, CONSTDESC *c);
VARDESC *pt_par_set_literal(CallParameter *p, const char *text, TYPEDESC *type);
int pt_par_add_block(CallParameter *p);
void pt_ops_clear_refs(OperationCall *from, VARDESC *v);

/* ---- the current program object (qv_tree.cpp) ---------------------------------- */

/* The program changed: modified set, compiled cleared on cur_tree. */
void pt_changed(void);
/* Whether edit checks are on (on while there is no program object). */
int pt_checks_on(void);
/* Edit-check suspension around work that builds or tears down several
 * positions at once; calls nest. */
void pt_checks_suspend(void);
void pt_checks_resume(void);

#endif
