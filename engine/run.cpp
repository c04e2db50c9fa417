/*
 * run.cpp - the interpreter.
 *
 * A block of code is one word holding the address of the handler word of
 * its exit record (0 for none), then its records, then the end word.  The
 * loops walk the records and make one indirect call per record; variables
 * and temporaries are created and deleted by records the compilers place
 * at block entry and exit, so the loops never manage storage.
 *
 * run_block walks with run_walk (run.h): the block's opening
 * int_init_temps record is counted and done in place when its
 * temporaries are scalars of the built-in types, and after every record
 * one test (run_pending) covers break, continue and a stop request.  A
 * block left early runs its exit record once, in place when all its
 * slots are live built-in scalars.  A for loop under run_block decodes
 * its body once (run_plan_decode) and runs the rounds without entering
 * run_block; the body's nesting level is counted once for all rounds,
 * so error 53 comes at the same depth.  Other blocks run_block meets
 * again are decoded once a run (the plan store below).  In a decoded
 * block, call enters the called block without op_call's and run_block's
 * frames (run_call_block), a return leaves through the exit record at
 * once, and a value made and then assigned or returned runs as one step.
 */
#include "run.h"
#include "qv_errors.h"
#include "st_string.h"
#include "vd_values.h"
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

std::atomic<DEBUG_HOOK> debug_hook(nullptr);
std::atomic<int> stop_request(0);
ONERROR_HOOK onerror_hook = 0;
VOID_HOOK onstop_hook = 0;
BLOCK_RUNNER block_runner = run_block;
TRACE_HOOK trace_hook = trace_print;
VOID_HOOK pause_hook = 0;
int break_count = 0;
int continue_count = 0;
uint32_t call_count = 0;
uint16_t call_depth = 0;
int trace_on = 0, trace_arrays = 0, trace_pause = 0, trace_verbose = 0;

const uintptr_t run_empty_block[2] = { 0, QV_ALLONES };

static jmp_buf run_exit;
static int run_active;
/* Blocks running inside each other.  Every level is a C call, so the depth
 * is bounded (error 53) long before a thread's stack runs out; threads
 * that run programs get a stack large enough for RUN_MAX_NESTING.  A
 * block refused at the limit is not entered: the runner returns 0 and the
 * handler that asked fails, so the error's origin is the record that
 * entered the block (the call, exec, if or loop), under every loop. */
static unsigned run_nesting;

/* Whether one more block may be entered. */
static inline int nesting_room(void) { return run_nesting < RUN_MAX_NESTING; }

/* Blocks run_block meets are decoded once a run and kept here: a block
 * called or entered again (a called block, an if inside a loop) runs from
 * its plan.  The store is direct-mapped by the block's address; a place
 * already holding another block of this run is not taken over (a plan
 * may be running further up), so that block is walked.  The code page
 * does not change while a run lasts; a new run (a new plan_run) makes
 * every place free again without touching it.  Outside run_program
 * (plan_run 0) nothing is stored. */
#define RUN_PLAN_STORE 64
static RUNPLAN plan_store[RUN_PLAN_STORE];
static uint32_t run_seq;  /* runs started */
static uint32_t plan_run; /* the current run's number, 0 outside a run */

static void plans_begin(void)
{
    if (++run_seq == 0) { /* once in 4 G runs: no place may look current */
        for (RUNPLAN &p : plan_store)
            p.run = 0;
        run_seq = 1;
    }
    plan_run = run_seq;
}

static const RUNPLAN *stored_plan(CODEWORD *blk)
{
    RUNPLAN *p = &plan_store[((uintptr_t)blk >> 3) % RUN_PLAN_STORE];
    if (p->run == plan_run)
        return p->blk == blk ? p : 0;
    run_plan_decode(p, blk);
    p->run = plan_run;
    return p;
}

const OP_HANDLER int_table[INT_OP_COUNT] = { int_convert, int_delete_vars, int_index,
                                             int_init_temps };

int int_position(OP_HANDLER h)
{
    for (int i = 0; i < INT_OP_COUNT; ++i)
        if (int_table[i] == h)
            return i;
    return -1;
}

/* ---- run entry and error exit ------------------------------------------------- */

int run_program(int traced)
{
    trace_on = trace_arrays = trace_pause = trace_verbose = 0;
    trace_hook = trace_print;
    onerror_hook = 0;
    onstop_hook = 0;
    break_count = continue_count = 0;
    call_depth = 0;
    data_page->top = data_page->begin;
    run_nesting = 0;
    int number = setjmp(run_exit);
    if (number) {
        run_active = 0;
        plan_run = 0;
        return number;
    }
    VARDESC *main_block = AR_MARK(const_page, VARDESC);
    if (main_block->flags & VF_EMPTY || !main_block->value.w)
        return 0;
    run_active = 1;
    plans_begin();
#ifdef QV_RUNNER_ENGINE
    block_runner = traced ? run_block_trace : run_block;
#else
    block_runner = traced ? run_block_debug : run_block;
#endif
    block_runner(&main_block->value.w); /* the first level: always entered */
    run_active = 0;
    plan_run = 0;
    return 0;
}

void run_error(int number)
{
    if (number == 0)
        number = E_NOMEM; /* an error exit never carries 0 */
    if (!run_active) {
        fprintf(stderr, "run_error %d outside a run\n", number);
        abort();
    }
    if (onerror_hook && number != E_STOPPED)
        onerror_hook(number);
    run_delete_all();
    code_page->mark = code_page->begin;
    longjmp(run_exit, number);
}

static void page_delete_down(ARRAY *page, char *low)
{
    for (VARDESC *v = (VARDESC *)env_high(page); v-- > (VARDESC *)low;)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
}

void run_delete_all(void)
{
    page_delete_down(var_page, var_page->begin);
    page_delete_down(res_page, res_page->mark);
}

/* ---- the loops -------------------------------------------------------------------- */

void run_exit_record(CODEWORD *x)
{
    OP_HANDLER h = (OP_HANDLER)x[0];
    VARDESC *result = x[2] ? (VARDESC *)x[2] : 0;
    if (run_exit_fast(h, result, (VARDESC **)(x + 3), x[1]))
        return;
    if (!h(result, (VARDESC **)(x + 3), x[1])) {
        error_origin = 0;
        run_error(if_c_error);
    }
}

static inline void check_stop(void)
{
    if (stop_request.load(std::memory_order_relaxed)) {
        stop_request.store(0, std::memory_order_relaxed);
        if (onstop_hook)
            onstop_hook();
        run_error(E_STOPPED);
    }
}

void run_record_failed(OPERHEADER *r)
{
    error_origin = r->origin;
    run_error(if_c_error);
}

static inline void call_record(OPERHEADER *r, OP_HANDLER h)
{
    run_call(r, h);
}

int run_leave_pending(CODEWORD *exit_rec)
{
    if (break_count | continue_count) {
        if (exit_rec)
            run_exit_record(exit_rec);
        return 1;
    }
    check_stop();
    return 0;
}

/* After a record in the debug and traced loops: a pending break or
 * continue leaves the block through its exit record (returns 1); a stop
 * request ends the run. */
static inline int leave_block(CODEWORD *exit_rec)
{
    if (run_leave_pending(exit_rec)) {
        --run_nesting;
        return 1;
    }
    return 0;
}

void run_init_general(OPERHEADER *r)
{
    if (!int_init_temps(r->result, r->params, r->info))
        run_record_failed(r);
}

int run_body_enter(void)
{
    if (!nesting_room())
        return 0;
    ++run_nesting;
    return 1;
}

void run_body_leave(void) { --run_nesting; }

/* The step a decoded record runs by: its handler's in-place form, if any. */
static uint8_t plan_step(OPERHEADER *r, CODEWORD *exit_rec)
{
    OP_HANDLER h = r->handler;
    if ((CODEWORD *)r + 1 == exit_rec)
        return RUN_STEP_EXIT;
    return h == op_add           ? RUN_STEP_ADD
           : h == op_sub         ? RUN_STEP_SUB
           : h == op_mul         ? RUN_STEP_MUL
           : h == op_add_assign  ? RUN_STEP_ADD_ASSIGN
           : h == op_sub_assign  ? RUN_STEP_SUB_ASSIGN
           : h == op_assign      ? RUN_STEP_ASSIGN
           : h == op_sin         ? RUN_STEP_SIN
           : h == op_par_get     ? RUN_STEP_PAR_GET
           : h == op_return      ? RUN_STEP_RETURN
           : h == op_ctor_int    ? RUN_STEP_DECL_INT
           : h == op_ctor_float  ? RUN_STEP_DECL_FLOAT
           : h == op_ctor_uint   ? RUN_STEP_DECL_UINT
           : h == op_ctor_bool   ? RUN_STEP_DECL_BOOL
           : h == op_call        ? RUN_STEP_CALL_BLOCK
                                 : RUN_STEP_CALL;
}

/* The step that runs a record of step a and the next, of step b, in one;
 * a when the two are no such pair. */
static uint8_t plan_pair(uint8_t a, uint8_t b)
{
    int arith = a == RUN_STEP_ADD || a == RUN_STEP_SUB || a == RUN_STEP_MUL;
    if (b == RUN_STEP_ASSIGN) {
        if (arith)
            return (uint8_t)(RUN_STEP_ADD_SET + (a - RUN_STEP_ADD));
        if (a == RUN_STEP_PAR_GET)
            return RUN_STEP_PAR_GET_SET;
        if (a == RUN_STEP_CALL_BLOCK)
            return RUN_STEP_CALL_SET;
    }
    if (b == RUN_STEP_RETURN && arith)
        return (uint8_t)(RUN_STEP_ADD_RETURN + (a - RUN_STEP_ADD));
    return a;
}

void run_plan_decode(RUNPLAN *p, CODEWORD *blk)
{
    p->blk = blk;
    p->exit_rec = (CODEWORD *)blk[0];
    p->init = 0;
    p->n = 0;
    p->in_place = 0;
    OPERHEADER *r = (OPERHEADER *)(blk + 1);
    if (r->origin != QV_ALLONES && r->handler == int_init_temps) {
        p->init = r;
        r = run_next(r);
    }
    for (; r->origin != QV_ALLONES; r = run_next(r)) {
        if (p->n == RUN_PLAN_MAX || !r->handler) {
            p->n = -1;
            return;
        }
        p->step[p->n] = plan_step(r, p->exit_rec);
        p->rec[p->n++] = r;
    }
    p->in_place = p->n > 0;
    for (int k = 0; k < p->n; ++k)
        if (p->step[k] == RUN_STEP_CALL || p->step[k] > RUN_STEP_EXIT)
            p->in_place = 0;
    if (!p->in_place) /* a body run wholly in place keeps its single steps */
        for (int k = 0; k + 1 < p->n; ++k)
            p->step[k] = plan_pair(p->step[k], p->step[k + 1]);
}

/* Runs a block whose nesting level has room (nesting_room). */
static inline void run_block_in(CODEWORD *blk)
{
    ++run_nesting;
    const RUNPLAN *p = plan_run ? stored_plan(blk) : 0;
    if (p)
        run_plan_round(p);
    else
        run_walk(blk);
    --run_nesting;
}

int run_block(const uintptr_t *blockWord)
{
    if (__builtin_expect(!nesting_room(), 0))
        return 0;
    run_block_in((CODEWORD *)*blockWord);
    return 1;
}

int run_call_block(OPERHEADER *r)
{
    VARDESC **params = r->params;
    uint32_t count = info_count(r->info); /* the block and its parameters */
    VARDESC *b = params[0];
    if (!run_block_live(b) || !run_frame_room(count - 1) ||
        (uint32_t)call_depth + 1u >= RUN_CALL_DEPTH_LIMIT || !nesting_room())
        return 0;
    ++call_count;
    uintptr_t *top = run_frame_push(r->result, params, count);
    run_block_in((CODEWORD *)b->value.w);
    run_frame_pop(top);
    return 1;
}

int run_block_debug(const uintptr_t *blockWord)
{
    if (!run_body_enter())
        return 0;
    CODEWORD *blk = (CODEWORD *)*blockWord;
    CODEWORD *exit_rec = (CODEWORD *)blk[0];
    OPERHEADER *r = (OPERHEADER *)(blk + 1);
    while (r->origin != QV_ALLONES) {
        OP_HANDLER h = r->handler;
        DEBUG_HOOK hook = debug_hook.load(std::memory_order_relaxed);
        if (hook && h != int_delete_vars && h != int_convert && h != int_init_temps) {
            hook(r);
            check_stop();
        }
        if (h)
            call_record(r, h);
        r = (OPERHEADER *)((CODEWORD *)r + info_count(r->info) + OH_WORDS);
        if (leave_block(exit_rec))
            return 1;
    }
    --run_nesting;
    return 1;
}

#ifdef QV_RUNNER_ENGINE
/* The trace phase of a record: internal work by its kind, -1 for an
 * ordinary operation. */
static int trace_kind(OP_HANDLER h)
{
    return h == int_index         ? PH_INDEX
           : h == int_convert     ? PH_CONVERT
           : h == int_delete_vars ? PH_DELETE
           : h == int_init_temps  ? PH_RESULTS
                                  : -1;
}

/* The runner's traced loop: run_block with the trace printer called
 * before and after every record that has a handler.  trace_on is read
 * when the block is entered, so tracing switched on inside a block starts
 * with the blocks entered later. */
int run_block_trace(const uintptr_t *blockWord)
{
    if (!run_body_enter())
        return 0;
    CODEWORD *blk = (CODEWORD *)*blockWord;
    CODEWORD *exit_rec = (CODEWORD *)blk[0];
    OPERHEADER *r = (OPERHEADER *)(blk + 1);
    int tracing = trace_on;
    uintptr_t first = 1;
    while (r->origin != QV_ALLONES) {
        OP_HANDLER h = r->handler;
        if (h) {
            int kind = tracing ? trace_kind(h) : -1;
            if (tracing && trace_hook)
                trace_hook(kind, 1, (const char *)r->origin, r, first, r->result, r->params, r->info);
            call_record(r, h);
            if (tracing && trace_hook)
                trace_hook(kind, 0, (const char *)r->origin, r, first, r->result, r->params, r->info);
        }
        first = 0;
        r = (OPERHEADER *)((CODEWORD *)r + info_count(r->info) + OH_WORDS);
        if (leave_block(exit_rec))
            return 1;
    }
    --run_nesting;
    return 1;
}
#endif

/* ---- internal operations ---------------------------------------------------------- */

int int_convert(VARDESC *result, VARDESC **params, uintptr_t)
{
    TY_CONVFN fn = (TY_CONVFN)(uintptr_t)params[0];
    return fn(params[1], result);
}

/* The exit record with verbose tracing: a line before each slot. */
static int delete_vars_verbose(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t temps = info_extra(info), named = info_count(info);
    for (uint32_t i = 0; i < temps; ++i) {
        con_print("--deleting temporary variable");
        if (!vd_delete(result + i))
            return 0;
    }
    for (uint32_t i = 0; i < named; ++i) {
        con_print("--deleting named variable");
        if (!vd_delete(params[i]))
            return 0;
    }
    return 1;
}

/* The exit record of a block: temporaries first, then named variables.
 * A live scalar of a built-in type that is no array is marked empty in
 * place, as vd_delete would through its destroy. */
int int_delete_vars(VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (trace_verbose)
        return delete_vars_verbose(result, params, info);
    uint32_t temps = info_extra(info), named = info_count(info);
    uintptr_t base = run_scalar_base();
    for (uint32_t i = 0; i < temps; ++i) {
        VARDESC *v = result + i;
        if (!(v->flags & (VF_EMPTY | VF_ARRAY)) && run_scalar_at(base, v->type))
            run_scalar_delete(v);
        else if (!vd_delete(v))
            return 0;
    }
    for (uint32_t i = 0; i < named; ++i) {
        VARDESC *v = params[i];
        if (!(v->flags & (VF_EMPTY | VF_ARRAY)) && run_scalar_at(base, v->type))
            run_scalar_delete(v);
        else if (!vd_delete(v))
            return 0;
    }
    return 1;
}

/* Writes the element's address into a parameter word of a later record. */
int int_index(VARDESC *result, VARDESC **params, uintptr_t)
{
    ARRAY *a = vd_array(params[0]);
    if (!a)
        return 0;
    uint32_t i = vw_u(params[1]);
    if (i >= ar_count(a) || i >= AR_MAX_ELEMS) {
        if_c_error = E_SUBSCRIPT;
        return 0;
    }
    *(VARDESC **)result = AR_AT(a, VARDESC, i);
    return 1;
}

/* Block entry: creates every temporary that is empty. */
int int_init_temps(VARDESC *result, VARDESC **, uintptr_t info)
{
    if (trace_verbose)
        con_print("\n---initializing temporary variables group\n");
    uint32_t temps = info_extra(info);
    uintptr_t base = run_scalar_base();
    for (uint32_t i = 0; i < temps; ++i) {
        VARDESC *t = result + i;
        if (!(t->flags & VF_EMPTY))
            continue;
        if (run_scalar_at(base, t->type)) {
            run_scalar_create(t);
            continue;
        }
        if (!t->type || !t->type->create || !t->type->create(0, &t, 1))
            return 0;
        t->flags &= (uint8_t)~(VF_EMPTY | VF_ARRAY);
    }
    return 1;
}

int con_read_key(void) { return 2; }

/* ---- the trace printer -------------------------------------------------------------- */

static const char *const phase_names[] = { "array indexing", "type convertion",
                                           "deleting variables", "creating variables",
                                           "creating results" };

static void trace_value(VARDESC *v);

static void trace_elements(VARDESC *v)
{
    ARRAY *a = (ARRAY *)v->value.p;
    char num[24];
    for (unsigned i = 0; a && i < ar_count(a); ++i) {
        snprintf(num, sizeof num, "\t\t%02u: ", i);
        con_print(num);
        trace_value(AR_AT(a, VARDESC, i));
    }
}

/* One value line.  A null slot, the all-ones word, an empty slot or one
 * without a type print a marker in verbose mode and nothing otherwise;
 * none of them is ever read further. */
static void trace_value(VARDESC *v)
{
    if (!v) {
        if (trace_verbose)
            con_print("\t---\n");
        return;
    }
    if ((uintptr_t)v == QV_ALLONES) {
        if (trace_verbose)
            con_print("***\n");
        return;
    }
    if ((v->flags & VF_EMPTY) || !v->type) {
        if (trace_verbose)
            con_print("###\n");
        return;
    }
    char buf[257];
    const char *text;
    int is_array = (v->flags & VF_ARRAY) != 0;
    if (is_array) {
        text = "array";
    } else if (!v->type->toText) {
        text = "N/A";
    } else {
        STRDESC out;
        out.kind = ST_BOUND;
        st_bind(buf, &out, sizeof buf);
        text = v->type->toText(&out, v) ? buf : "";
    }
    con_print(v->flags & VF_RESULT  ? "result "
              : v->flags & VF_CONST ? "constant "
              : v->flags & VF_ELEM  ? "element "
                                    : "variable ");
    con_print(ty_display_name(v->type));
    con_print(" ");
    con_print(text);
    con_print("\n");
    if (is_array && trace_arrays)
        trace_elements(v);
}

/* A conversion record's parameter 0 is its converter function, not a
 * slot: it is listed with the marker of a word that holds no slot. */
static void trace_listing(int kind, VARDESC *result, int with_result, VARDESC **params,
                          uintptr_t info)
{
    char num[24];
    con_print("\n");
    if (with_result) {
        con_print("\t");
        trace_value(result);
    }
    for (uint32_t i = 0; i < info_count(info); ++i) {
        snprintf(num, sizeof num, "\t%02u: ", i);
        con_print(num);
        if (kind == PH_CONVERT && i == 0)
            con_print("***\n");
        else
            trace_value(params[i]);
    }
}

static void trace_source_line(const char *src)
{
    char line[512];
    size_t n = 0;
    while (src[n] && src[n] != '\n' && src[n] != 0x1A && n < sizeof line - 1) {
        line[n] = src[n];
        ++n;
    }
    line[n] = 0;
    con_print(line);
}

void trace_print(int kind, int before, const char *sourceText, OPERHEADER *record, uintptr_t,
                 VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (!trace_on)
        return;
    if (before) {
        if (sourceText) {
            if (!trace_verbose && kind >= 0)
                return;
            if (trace_verbose && kind >= 0 && kind <= PH_RESULTS)
                con_print(phase_names[kind]);
            trace_source_line(sourceText);
            con_print("\n    before: ");
            trace_listing(kind, result, 0, params, info);
        } else if (trace_verbose) {
            char line[160];
            con_print("---init or unknown operaton---\n");
            snprintf(line, sizeof line, "entry: %p at %p, vartable: %u, varname: %u, rettable %u",
                     record ? (void *)record->origin : (void *)0, (void *)record,
                     ar_count(var_page), ar_count(name_page), ar_count(res_page));
            con_print(line);
        }
        return;
    }
    if (trace_verbose || kind < 0) {
        con_print("    after: ");
        trace_listing(kind, result, kind != PH_INDEX, params, info);
        con_print("\n");
        if (trace_pause && pause_hook)
            pause_hook();
    }
}
