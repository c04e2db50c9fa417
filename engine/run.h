/*
 * run.h - the interpreter: run entry and error exit, the walking loops,
 * the internal operations the compilers emit, run globals and hooks, the
 * trace printer, and the fast paths the loops and operations share: the
 * record walk of run_block (inline, so that a for loop can run its body
 * in place), slots of the built-in scalar types made, deleted and copied
 * without their type functions, and loop bodies decoded once.
 *
 * Every fast path gives exactly what the general path gives: the same
 * slot states, the same call count, and after every record the same
 * test of break and continue.  A stop request is tested after every
 * record too, except between the records of a for loop's fast round and
 * the two parts of a paired step: no step in place asks for a stop, so
 * there a request can only come from another thread, and it is acted on
 * a few records later, as if it had come then.
 * It applies only where the general path would call the functions of
 * bool, int, uint or float (never an extension type's), and only under
 * run_block: the traced and debug loops keep the general path.
 *
 * Errors end a run through run_error, which longjmps back to run_program.
 * Handlers and anything they call therefore keep no object with a
 * destructor in their frames.
 */
#ifndef QV_RUN_H
#define QV_RUN_H

#include <atomic>
#include <math.h>
#include "qv_types.h"
#include "env.h"
#include "con_print.h"
#include "ty_builtin.h"
#include "vd_values.h"

typedef void (*DEBUG_HOOK)(OPERHEADER *record); /* record addressed at its origin word */
typedef void (*ONERROR_HOOK)(int number);
typedef void (*VOID_HOOK)(void);
/* Runs the block whose address is in the given value word: 1; 0, with
 * nothing run, when entering it would pass RUN_MAX_NESTING.  The handler
 * that asked then fails with error 53, so that the error names its
 * record, the one that entered the block. */
typedef int (*BLOCK_RUNNER)(const uintptr_t *blockWord);
/* kind: internal phase number, or negative for an ordinary operation. */
typedef void (*TRACE_HOOK)(int kind, int before, const char *sourceText, OPERHEADER *record,
                           uintptr_t ignored, VARDESC *result, VARDESC **params, uintptr_t info);

/* The IDE sets it from its own thread; the debugger loop loads it once a
 * record. */
extern std::atomic<DEBUG_HOOK> debug_hook;
extern std::atomic<int> stop_request; /* written by other threads */
extern ONERROR_HOOK onerror_hook;
extern VOID_HOOK onstop_hook;
extern BLOCK_RUNNER block_runner;
extern TRACE_HOOK trace_hook;
extern VOID_HOOK pause_hook;
extern int break_count;     /* n > 0 leave n loops; -1 leave up to the call */
extern int continue_count;  /* n > 0 continue the n-th enclosing loop */
extern uint32_t call_count; /* records with a handler executed */
extern uint16_t call_depth;
extern int trace_on, trace_arrays, trace_pause, trace_verbose;

/* Deepest nesting of running blocks (error 53 beyond it). */
#define RUN_MAX_NESTING 65535u
/* Stack size for threads that run programs: room for the deepest nesting
 * with sanitizers on. */
#define RUN_STACK_BYTES ((size_t)1 << 30)

/* Phase numbers of the trace printer for internal work. */
enum { PH_INDEX = 0, PH_CONVERT = 1, PH_DELETE = 2, PH_CREATE = 3, PH_RESULTS = 4 };

/* 0 when the program ran to its end, else the error that ended it (38:
 * stopped on request). */
int run_program(int traced);
/* The block runners (BLOCK_RUNNER). */
int run_block(const uintptr_t *blockWord);
int run_block_debug(const uintptr_t *blockWord);
#ifdef QV_RUNNER_ENGINE
/* The runner's build: the traced loop that reports every record to the
 * trace printer (the debugger's loop serves the IDE's build). */
int run_block_trace(const uintptr_t *blockWord);
#endif
[[noreturn]] void run_error(int number);
void run_delete_all(void);
void trace_print(int kind, int before, const char *sourceText, OPERHEADER *record,
                 uintptr_t ignored, VARDESC *result, VARDESC **params, uintptr_t info);
int con_read_key(void);

/* The internal operations, in the order of the internal table (code files
 * store the position). */
int int_convert(VARDESC *result, VARDESC **params, uintptr_t info);
int int_delete_vars(VARDESC *result, VARDESC **params, uintptr_t info);
int int_index(VARDESC *result, VARDESC **params, uintptr_t info);
int int_init_temps(VARDESC *result, VARDESC **params, uintptr_t info);
#define INT_OP_COUNT 4
extern const OP_HANDLER int_table[INT_OP_COUNT];
/* Position of an internal handler in int_table, or -1. */
int int_position(OP_HANDLER h);

/* The block-parameter stack (the data page).  top points at the last word
 * pushed; a frame is: parameters after the block, the caller's result slot
 * (0 when unused), the parameter count of the call (the block included).
 * The bottom word is never written, so outside any call the count is 0. */
static inline uintptr_t *dp_top(void) { return (uintptr_t *)data_page->top; }
static inline uintptr_t dp_count(void) { return *dp_top(); }

/* Nesting limit of call: call_depth must stay below this. */
#define RUN_CALL_DEPTH_LIMIT 0xFFFFu

/* Room for a frame of n parameters: the words after top up to the last
 * one before limit are free. */
static inline int run_frame_room(uint32_t n)
{
    uintptr_t *top = dp_top();
    return (size_t)((uintptr_t *)data_page->limit - top) - 1 >= (size_t)n + 2;
}

/* Pushes the frame of a call whose room was checked (params[0] is the
 * block, count counts it) and returns the top to give back to
 * run_frame_pop. */
static inline uintptr_t *run_frame_push(VARDESC *result, VARDESC **params, uint32_t count)
{
    uintptr_t *top = dp_top();
    uint32_t n = count - 1;
    for (uint32_t k = 0; k < n; ++k)
        top[1 + k] = (uintptr_t)params[1 + k];
    top[n + 1] = (uintptr_t)result;
    top[n + 2] = (uintptr_t)count;
    data_page->top = (char *)(top + n + 2);
    ++call_depth;
    return top;
}

/* After the called block: a break, continue or return inside it ends
 * with the call. */
static inline void run_frame_pop(uintptr_t *top)
{
    --call_depth;
    break_count = 0;
    continue_count = 0;
    data_page->top = (char *)top;
}

/* The empty block: an exit-record word of 0 and the end word. */
extern const uintptr_t run_empty_block[2];

/* ---- fast paths for the built-in scalar types ---------------------------------- */

/* The offset of a type's descriptor from the start of the type table, and
 * the offset of built-in type n.  Operations dispatch on it (one
 * subtraction, then compares with constants) rather than comparing with
 * the descriptor addresses TY() computes. */
static inline uintptr_t run_type_off(const TYPEDESC *t)
{
    return (uintptr_t)t - (uintptr_t)type_table->begin;
}
#define RUN_TY_OFF(n) ((uintptr_t)(n) * sizeof(TYPEDESC))

/* bool, int, uint or float: types whose create, destroy and assign only
 * clear, mark and copy the value word, so the fast paths do it in place.
 * Every other type (str, block, extension types - dorvane too, though it
 * is a one-word scalar) goes through its own functions.  Loops over
 * slots take run_scalar_base() once: a store to a flags byte may alias
 * the type table, so the compiler would load it again for every slot. */
static inline uintptr_t run_scalar_base(void)
{
    return (uintptr_t)type_table->begin + RUN_TY_OFF(TY_BOOL);
}
/* A type pointer in the range of the four is one of their entries. */
static inline int run_scalar_at(uintptr_t base, const TYPEDESC *t)
{
    return (uintptr_t)t - base <= RUN_TY_OFF(TY_FLOAT - TY_BOOL);
}
static inline int run_word_scalar(const TYPEDESC *t)
{
    return run_scalar_at(run_scalar_base(), t);
}

/* What a scalar type's create leaves in a temporary, with the flags
 * int_init_temps clears after it. */
static inline void run_scalar_create(VARDESC *t)
{
    t->value.w = 0;
    t->flags &= (uint8_t)~(VF_EMPTY | VF_ARRAY);
}

/* What a scalar type's destroy leaves in a live slot that is no array,
 * with the flag vd_delete sets after it. */
static inline void run_scalar_delete(VARDESC *v) { v->flags |= VF_EMPTY; }

/* A live block slot with a code address: what call, exec and the loops
 * run without further checks. */
static inline int run_block_live(const VARDESC *b)
{
    return !(b->flags & (VF_EMPTY | VF_ARRAY)) && b->value.p &&
           run_type_off(b->type) == RUN_TY_OFF(TY_BLOCK);
}

/* convert_or_assign, with the same built-in scalar type on both sides
 * done in place: that type's assign copies the value word. */
static inline int run_assign(VARDESC *src, VARDESC *dst)
{
    if (src->type == dst->type && run_word_scalar(src->type)) {
        dst->value.w = src->value.w;
        return 1;
    }
    return convert_or_assign(src, dst);
}

/* ---- walking a block's records ------------------------------------------------- */
/* run_block's loop, shared with loops that run their body in place (for):
 * one indirect call a record, the call counted first, a failure ending
 * the run at the record's origin, and after every record one test of
 * everything that ends a block early. */

/* A record failed: the run ends with its error at its origin. */
[[noreturn]] void run_record_failed(OPERHEADER *r);
/* Something is pending after a record: a break or continue leaves the
 * block (1) through its exit record, run once; a stop request ends the
 * run; otherwise 0. */
int run_leave_pending(CODEWORD *exitRecord);
/* Runs a block's exit record (addressed at its handler word) once. */
void run_exit_record(CODEWORD *exitRecord);
/* Block entry's int_init_temps record when it has temporaries, a type
 * other than the scalars among them, or verbose tracing: the handler. */
void run_init_general(OPERHEADER *r);
/* A loop about to run its body in place counts the body's nesting level
 * once for all its rounds (error 53 exactly where run_block gives it:
 * 0, with nothing counted, and the loop's handler fails) and gives it
 * back when it ends. */
int run_body_enter(void);
void run_body_leave(void);

/* break_count, continue_count and a stop request in one test. */
static inline int run_pending(void)
{
    return break_count | continue_count | stop_request.load(std::memory_order_relaxed);
}

static inline OPERHEADER *run_next(OPERHEADER *r)
{
    return (OPERHEADER *)((CODEWORD *)r + info_count(r->info) + OH_WORDS);
}

static inline void run_call(OPERHEADER *r, OP_HANDLER h)
{
    ++call_count;
    if (__builtin_expect(!h(r->result, r->params, r->info), 0))
        run_record_failed(r);
}

/* The compilers open every block with an int_init_temps record.  It is
 * counted and done here without the call when its temporaries are all
 * empty scalars or already live. */
static inline void run_init_record(OPERHEADER *r)
{
    ++call_count;
    uint32_t n = info_extra(r->info);
    VARDESC *t = r->result;
    if (__builtin_expect(trace_verbose, 0)) {
        run_init_general(r);
        return;
    }
    uintptr_t base = run_scalar_base();
    for (uint32_t i = 0; i < n; ++i) {
        if (!(t[i].flags & VF_EMPTY))
            continue;
        if (!run_scalar_at(base, t[i].type)) {
            run_init_general(r);
            return;
        }
        run_scalar_create(t + i);
    }
}

/* A block's exit record (int_delete_vars) whose slots are all live
 * scalars of the built-in types, without verbose tracing: the slots are
 * marked empty here as the handler would mark them (1).  Otherwise
 * nothing is left touched (0) and the handler must run: the slots are
 * checked and marked in one pass, and the marks made before a slot that
 * fails are taken back. */
static inline __attribute__((always_inline)) int run_exit_fast(OP_HANDLER h, VARDESC *result,
                                                               VARDESC **params, uintptr_t info)
{
    if (h != int_delete_vars || trace_verbose)
        return 0;
    uint32_t temps = info_extra(info), named = info_count(info);
    uintptr_t base = run_scalar_base();
    uint32_t i = 0, j = 0;
    for (; i < temps; ++i) {
        VARDESC *v = result + i;
        if ((v->flags & (VF_EMPTY | VF_ARRAY)) || !run_scalar_at(base, v->type))
            goto undo;
        run_scalar_delete(v);
    }
    for (; j < named; ++j) {
        VARDESC *v = params[j];
        if ((v->flags & (VF_EMPTY | VF_ARRAY)) || !run_scalar_at(base, v->type))
            goto undo;
        run_scalar_delete(v);
    }
    return 1;
undo:
    while (j)
        params[--j]->flags &= (uint8_t)~VF_EMPTY;
    while (i)
        result[--i].flags &= (uint8_t)~VF_EMPTY;
    return 0;
}

/* The records of one block, nesting already counted.  Returns when the
 * end word is reached or a break or continue left the block. */
static inline void run_walk(CODEWORD *blk)
{
    CODEWORD *exit_rec = (CODEWORD *)blk[0];
    OPERHEADER *r = (OPERHEADER *)(blk + 1);
    if (r->origin != QV_ALLONES && r->handler == int_init_temps) {
        run_init_record(r);
        r = run_next(r);
        if (__builtin_expect(run_pending(), 0) && run_leave_pending(exit_rec))
            return;
    }
    while (r->origin != QV_ALLONES) {
        OP_HANDLER h = r->handler;
        if (h)
            run_call(r, h);
        r = run_next(r);
        if (__builtin_expect(run_pending(), 0) && run_leave_pending(exit_rec))
            return;
    }
}

/* ---- a loop body decoded once ------------------------------------------------ */

/* Handlers a decoded body runs in place, without the call, when their
 * slots hold built-in scalars; each is defined in its own module. */
int op_add(VARDESC *result, VARDESC **params, uintptr_t info);
int op_sub(VARDESC *result, VARDESC **params, uintptr_t info);
int op_mul(VARDESC *result, VARDESC **params, uintptr_t info);
int op_add_assign(VARDESC *result, VARDESC **params, uintptr_t info);
int op_sub_assign(VARDESC *result, VARDESC **params, uintptr_t info);
int op_assign(VARDESC *result, VARDESC **params, uintptr_t info);
int op_sin(VARDESC *result, VARDESC **params, uintptr_t info);
int op_ctor_bool(VARDESC *result, VARDESC **params, uintptr_t info);
int op_ctor_int(VARDESC *result, VARDESC **params, uintptr_t info);
int op_ctor_uint(VARDESC *result, VARDESC **params, uintptr_t info);
int op_ctor_float(VARDESC *result, VARDESC **params, uintptr_t info);
int op_par_get(VARDESC *result, VARDESC **params, uintptr_t info);
int op_return(VARDESC *result, VARDESC **params, uintptr_t info);
int op_call(VARDESC *result, VARDESC **params, uintptr_t info);

/* How a decoded record runs: its handler called, or one of the steps
 * below in place, or the exit record through run_exit_fast.  The four
 * declaration steps follow the order of the scalar types (TY_BOOL on).
 *
 * The last steps run a record and the one after it in one step: the
 * idioms "v = (par# k)", "v = (a + b)", "v = (call f ...)" and
 * "return (a + b)" (a value made, then assigned or returned).  Each part
 * is done exactly as its own step would do it, the first part's failure
 * leaves both records to their own steps, and a second part that cannot
 * run in place is left to its own; only the test for a stop request
 * between the two is not made (no first part can ask for one: a stop
 * inside a called block is acted on there).  Their order follows
 * RUN_STEP_ADD, SUB and MUL. */
enum {
    RUN_STEP_CALL, RUN_STEP_ADD, RUN_STEP_SUB, RUN_STEP_MUL, RUN_STEP_ADD_ASSIGN,
    RUN_STEP_SUB_ASSIGN, RUN_STEP_ASSIGN, RUN_STEP_SIN, RUN_STEP_EXIT, RUN_STEP_PAR_GET,
    RUN_STEP_RETURN, RUN_STEP_DECL_BOOL, RUN_STEP_DECL_INT, RUN_STEP_DECL_UINT,
    RUN_STEP_DECL_FLOAT, RUN_STEP_CALL_BLOCK,
    RUN_STEP_ADD_SET, RUN_STEP_SUB_SET, RUN_STEP_MUL_SET, RUN_STEP_PAR_GET_SET,
    RUN_STEP_CALL_SET, RUN_STEP_ADD_RETURN, RUN_STEP_SUB_RETURN, RUN_STEP_MUL_RETURN
};

#define RUN_PLAN_MAX 16

/* A block a loop runs round after round, decoded when the loop first
 * meets it: its exit record, its opening int_init_temps record (0: none),
 * and the records after it with their steps.  n < 0: the block does not
 * fit (more records, or one without a handler) and is walked every
 * round. */
typedef struct RUNPLAN {
    CODEWORD *blk;
    CODEWORD *exit_rec;
    OPERHEADER *init;
    int n;
    /* every record has a step of run_step_fast (none of them changes
     * break_count or continue_count) */
    int in_place;
    OPERHEADER *rec[RUN_PLAN_MAX];
    uint8_t step[RUN_PLAN_MAX];
    uint32_t run; /* the run the plan was decoded in (run.cpp's plan store) */
} RUNPLAN;

void run_plan_decode(RUNPLAN *p, CODEWORD *blk);

/* call as a step of a decoded block: op_call's checks and frame, and the
 * called block entered as run_block enters it, without the handler's
 * and run_block's own frames.  The record is counted before the called
 * block runs, as run_call counts it.  0, with nothing done, when a check
 * fails: op_call then runs and reports it. */
int run_call_block(OPERHEADER *r);

/* The steps in place.  Each does what its handler does for slots of the
 * built-in scalar types (the arithmetic selected by the result's type, or
 * the first parameter's when the value is not used) and returns 1; for
 * any other slot it does nothing and returns 0, and the handler runs. */
static inline int run_step_arith(int step, VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (info_count(info) != 2)
        return 0;
    VARDESC *a = params[0], *b = params[1];
    uintptr_t off = run_type_off(result ? result->type : a->type);
    if (off == RUN_TY_OFF(TY_INT) || off == RUN_TY_OFF(TY_UINT)) {
        uint32_t x = vw_u(a), y = vw_u(b);
        uint32_t r = step == RUN_STEP_ADD ? x + y : step == RUN_STEP_SUB ? x - y : x * y;
        if (result)
            vw_set_u(result, r);
        return 1;
    }
    if (off == RUN_TY_OFF(TY_FLOAT)) {
        /* A sum, difference or product of two floats rounded once to
         * double and then to single is the single-precision result, so
         * it is computed in single precision (no conversions on the
         * path from one round to the next).  The sum starts from +0.0
         * and the product from 1.0, as the handlers' do. */
        float x = vw_f(a), y = vw_f(b);
        /* Which NaN comes out of two depends on the operand order the
         * compiler chose in the handler (and "-nan" prints): NaNs go to
         * the handler. */
        if (x != x || y != y)
            return 0;
        float r = step == RUN_STEP_ADD   ? (0.0f + x) + y
                  : step == RUN_STEP_SUB ? x - y
                                         : (1.0f * x) * y;
        if (result)
            vw_set_f(result, r);
        return 1;
    }
    return 0;
}

static inline int run_step_compound(int step, VARDESC *result, VARDESC **params)
{
    VARDESC *v = params[0], *b = params[1];
    uintptr_t off = run_type_off(v->type);
    if (off == RUN_TY_OFF(TY_INT) || off == RUN_TY_OFF(TY_UINT))
        vw_set_u(v, step == RUN_STEP_ADD_ASSIGN ? vw_u(v) + vw_u(b) : vw_u(v) - vw_u(b));
    else if (off == RUN_TY_OFF(TY_FLOAT)) { /* as in run_step_arith */
        float x = vw_f(v), y = vw_f(b);
        if (x != x || y != y)
            return 0;
        vw_set_f(v, step == RUN_STEP_ADD_ASSIGN ? x + y : x - y);
    } else {
        return 0;
    }
    if (result)
        result->value.w = v->value.w;
    return 1;
}

static inline int run_step_assign(VARDESC *result, VARDESC **params)
{
    VARDESC *v = params[0];
    if (!run_word_scalar(v->type))
        return 0;
    v->value.w = params[1]->value.w;
    if (result)
        result->value.w = v->value.w;
    return 1;
}

/* A declaration of bool, int, uint or float variables (the constructor
 * as a statement), as mvarinit does it with the type's create and
 * assign: each variable is made 0 of the type, and a constant or result
 * word after it is copied into the variable before it.  An array
 * declaration, or a value word with no variable before it, goes to the
 * handler, which makes the variables before it again just as they were
 * made here. */
static inline int run_step_decl(int type, VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (result)
        return 0; /* the constructor as a value: a conversion */
    uint32_t n = info_count(info);
    TYPEDESC *t = TY(type);
    VARDESC *prev = 0;
    for (uint32_t i = 0; i < n; ++i) {
        VARDESC *w = params[i];
        if ((uintptr_t)w == QV_ALLONES)
            return 0;
        if (w->flags & (VF_CONST | VF_RESULT)) {
            if (!prev)
                return 0;
            prev->value.w = w->value.w;
            continue;
        }
        w->type = t;
        w->value.w = 0;
        w->flags &= (uint8_t)~(VF_EMPTY | VF_ARRAY);
        prev = w;
    }
    return 1;
}

/* par# of a parameter the call passed, into a result slot of the
 * parameter's own built-in scalar type: the value word copied, as
 * op_par_get's run_assign copies it. */
static inline int run_step_par_get(VARDESC *result, VARDESC **params)
{
    uintptr_t *top = dp_top();
    uintptr_t c = *top; /* the block and its parameters */
    uint32_t k = vw_u(params[0]);
    if (!result || c < 2 || k >= c - 1)
        return 0;
    VARDESC *src = (VARDESC *)top[(intptr_t)k - (intptr_t)c];
    if (src->type != result->type || !run_word_scalar(src->type))
        return 0;
    result->value.w = src->value.w;
    return 1;
}

/* return inside a call, with a value of the caller's result slot's own
 * built-in scalar type (or none, or no result slot): as op_return. */
static inline int run_step_return(VARDESC **params, uintptr_t info)
{
    uintptr_t *top = dp_top();
    if (*top == 0)
        return 0;
    VARDESC *res = (VARDESC *)top[-1];
    if (info_count(info) > 0 && res) {
        VARDESC *v = params[0];
        if (v->type != res->type || !run_word_scalar(v->type))
            return 0;
        res->value.w = v->value.w;
    }
    break_count = -1;
    return 1;
}

/* The steps of a for body's fast round (run_plan_fast): arithmetic,
 * assignment, sin and the exit record, the ones RUNPLAN.in_place allows
 * (a round that runs nothing else keeps the call count in a register).
 * 1 done, 0 the handler must run; no other step comes here. */
static inline __attribute__((always_inline)) int run_step_fast(OPERHEADER *r, int step)
{
    VARDESC *result = r->result;
    VARDESC **params = r->params;
    switch (step) {
    case RUN_STEP_ADD:
    case RUN_STEP_SUB:
    case RUN_STEP_MUL:
        return run_step_arith(step, result, params, r->info);
    case RUN_STEP_ADD_ASSIGN:
    case RUN_STEP_SUB_ASSIGN:
        return run_step_compound(step, result, params);
    case RUN_STEP_ASSIGN:
        return run_step_assign(result, params);
    case RUN_STEP_SIN: /* its parameter is a float: no type to check */
        if (result)
            vw_set_f(result, (float)sin((double)vw_f(params[0])));
        return 1;
    case RUN_STEP_EXIT:
        return run_exit_fast(r->handler, result, params, r->info);
    }
    /* a plan runs its rounds through here only when every step is one of
     * these (RUNPLAN.in_place) */
    __builtin_unreachable();
}

/* The assign record after a first part done and counted: 4 when it ran
 * in place too and is counted (the plan goes on after it), 3 when its
 * own step must run it (the plan goes on with it). */
static inline int run_then_assign(OPERHEADER *r)
{
    OPERHEADER *x = run_next(r);
    if (!run_step_assign(x->result, x->params))
        return 3;
    ++call_count;
    return 4;
}

/* The return record after a first part done and counted: 2 as a return
 * step gives it, or 3 when its own step must run it. */
static inline int run_then_return(OPERHEADER *r)
{
    OPERHEADER *x = run_next(r);
    return run_step_return(x->params, x->info) ? 2 : 3;
}

/* A record's step in place: 1 done, 2 done and the block is being left
 * (a return: the record is counted by the caller), 3 done and counted
 * (the plan goes on with the next record), 4 this record and the next
 * done and counted, 0 the handler must run.  It repeats
 * run_step_fast's cases in one switch of its own: a switch that falls
 * back on run_step_fast measured 1 instruction more a loop round and 29
 * more a call. */
static inline __attribute__((always_inline)) int run_step(OPERHEADER *r, int step)
{
    VARDESC *result = r->result;
    VARDESC **params = r->params;
    switch (step) {
    case RUN_STEP_ADD:
    case RUN_STEP_SUB:
    case RUN_STEP_MUL:
        return run_step_arith(step, result, params, r->info);
    case RUN_STEP_ADD_ASSIGN:
    case RUN_STEP_SUB_ASSIGN:
        return run_step_compound(step, result, params);
    case RUN_STEP_ASSIGN:
        return run_step_assign(result, params);
    case RUN_STEP_SIN: /* its parameter is a float: no type to check */
        if (result)
            vw_set_f(result, (float)sin((double)vw_f(params[0])));
        return 1;
    case RUN_STEP_EXIT:
        return run_exit_fast(r->handler, result, params, r->info);
    case RUN_STEP_PAR_GET:
        return run_step_par_get(result, params);
    case RUN_STEP_RETURN:
        return run_step_return(params, r->info) ? 2 : 0;
    case RUN_STEP_DECL_BOOL:
    case RUN_STEP_DECL_INT:
    case RUN_STEP_DECL_UINT:
    case RUN_STEP_DECL_FLOAT:
        return run_step_decl(TY_BOOL + (step - RUN_STEP_DECL_BOOL), result, params, r->info);
    case RUN_STEP_CALL_BLOCK:
        return run_call_block(r) ? 3 : 0;
    case RUN_STEP_ADD_SET:
    case RUN_STEP_SUB_SET:
    case RUN_STEP_MUL_SET:
        if (!run_step_arith(RUN_STEP_ADD + (step - RUN_STEP_ADD_SET), result, params, r->info))
            return 0;
        ++call_count;
        return run_then_assign(r);
    case RUN_STEP_PAR_GET_SET:
        if (!run_step_par_get(result, params))
            return 0;
        ++call_count;
        return run_then_assign(r);
    case RUN_STEP_CALL_SET:
        if (!run_call_block(r))
            return 0;
        return run_then_assign(r);
    case RUN_STEP_ADD_RETURN:
    case RUN_STEP_SUB_RETURN:
    case RUN_STEP_MUL_RETURN:
        if (!run_step_arith(RUN_STEP_ADD + (step - RUN_STEP_ADD_RETURN), result, params, r->info))
            return 0;
        ++call_count;
        return run_then_return(r);
    case RUN_STEP_CALL:
        return 0;
    }
    /* run_plan_decode gives no other step: no range check in the switch */
    __builtin_unreachable();
}

/* The records of a decoded body from position k on (-1: from its init
 * record), run and tested as run_walk runs and tests them.  0: the body
 * reached its end and the test after its last record found nothing
 * pending; 1: it was left by a break or continue, or no test followed a
 * record. */
static inline __attribute__((always_inline)) int run_plan_from(const RUNPLAN *p, int k)
{
    if (k < 0) {
        if (p->init) {
            run_init_record(p->init);
            if (__builtin_expect(run_pending(), 0) && run_leave_pending(p->exit_rec))
                return 1;
        } else if (p->n == 0) {
            return 1;
        }
        k = 0;
    }
    for (; k < p->n; ++k) {
        OPERHEADER *r = p->rec[k];
        int done = run_step(r, p->step[k]);
        if (__builtin_expect(done == 1, 1)) {
            /* no step in place touches break_count or continue_count */
            ++call_count;
            if (__builtin_expect(stop_request.load(std::memory_order_relaxed) != 0, 0))
                run_leave_pending(p->exit_rec);
            continue;
        }
        if (done >= 3) { /* counted; a call leaves no break or continue pending */
            k += done - 3;
            if (__builtin_expect(stop_request.load(std::memory_order_relaxed) != 0, 0))
                run_leave_pending(p->exit_rec);
            continue;
        }
        if (done) { /* a return: the block is left at once, as after any break */
            ++call_count;
            if (p->exit_rec) {
                /* the exit record's header is the word before its handler */
                OPERHEADER *x = (OPERHEADER *)(p->exit_rec - 1);
                if (!run_exit_fast(x->handler, x->result, x->params, x->info))
                    run_exit_record(p->exit_rec);
            }
            return 1;
        }
        run_call(r, r->handler);
        if (__builtin_expect(run_pending(), 0) && run_leave_pending(p->exit_rec))
            return 1;
    }
    return 0;
}

/* One round of a decoded body, nesting already counted. */
static inline __attribute__((always_inline)) int run_plan_round(const RUNPLAN *p)
{
    if (__builtin_expect(p->n < 0, 0)) {
        run_walk(p->blk);
        return 1;
    }
    return run_plan_from(p, -1);
}

/* One round of a body whose records all have in-place steps, while
 * break_count, continue_count and trace_verbose are 0 (no step changes
 * them).  The call count is kept in *cc, not in call_count.  No step in
 * place can ask for a stop, so a request can only come from another
 * thread, at any moment: the caller tests for one once a round, after
 * its last record.  Returns p->n when the round reached its end;
 * otherwise where a record could not run in place (-1: the init record),
 * for run_plan_from to go on from there once the count is stored. */
static inline int run_plan_fast(const RUNPLAN *p, uint32_t *cc)
{
    if (p->init) {
        uint32_t n = info_extra(p->init->info);
        if (n) {
            VARDESC *t = p->init->result;
            uintptr_t base = run_scalar_base();
            for (uint32_t i = 0; i < n; ++i) {
                if (!(t[i].flags & VF_EMPTY))
                    continue;
                if (!run_scalar_at(base, t[i].type))
                    return -1; /* int_init_temps skips the ones made here */
                run_scalar_create(t + i);
            }
        }
        ++*cc;
    }
    if (p->n == 1) { /* a one-statement body, without the loop */
        if (!run_step_fast(p->rec[0], p->step[0]))
            return 0;
        ++*cc;
        return p->n; /* 1, as the caller compares it */
    }
    for (int k = 0; k < p->n; ++k) {
        if (!run_step_fast(p->rec[k], p->step[k]))
            return k;
        ++*cc;
    }
    return p->n;
}

#endif
