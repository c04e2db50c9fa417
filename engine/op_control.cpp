/*
 * op_control.cpp - the control operations: conditions, loops, switch and
 * case, blocks called with parameters and their results, stop, and the
 * program's error and stop handlers.
 *
 * Blocks run through block_runner, which nests back into the interpreter.
 * The interpreter leaves a block as soon as break_count or continue_count
 * is non-zero; the loops here consume those counters after each round.
 *
 * A call frame on the block-parameter stack (the data page) holds, from
 * bottom to top: the parameters after the block, the caller's result slot
 * (0 when unused) and the parameter count of the call, the block included.
 *
 * Handlers keep only plain data in their frames: a failing operation
 * anywhere below ends the run through a longjmp.
 */
#include "op_groups.h"
#include "qv_errors.h"
#include "run.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* ---- helpers ------------------------------------------------------------- */

static int fail(int number)
{
    if_c_error = number;
    return 0;
}

/* A live block value.  A slot of another type (possible only in a
 * damaged code file) is refused before its word is run as code. */
static inline int block_ok(const VARDESC *b)
{
    if (run_block_live(b)) /* the usual case in one test */
        return 1;
    if (!vd_live(b))
        return 0;
    if (b->type != TY(TY_BLOCK) || (b->flags & VF_ARRAY)) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    return 1;
}

/* 0 with error 53 when the block could not be entered: the handler
 * fails, and the error names its record. */
static int run_slot(VARDESC *b)
{
    return block_runner(&b->value.w) ? 1 : fail(E_NESTING);
}

/* The loop protocol after one round: 1 leaves the loop, 0 goes on.
 * A return (negative break_count) travels on up to its call; a break
 * leaves one loop level; a continue of an outer loop leaves this one.
 * A pending stop request also leaves the loop, so that the enclosing
 * block sees it even when this loop's block has no records of its own. */
static int loop_leave(void)
{
    if (break_count < 0)
        return 1;
    if (break_count > 0) {
        --break_count;
        return 1;
    }
    if (continue_count) {
        int c = continue_count--;
        if (c != 1)
            return 1;
    }
    return stop_request.load(std::memory_order_relaxed) != 0;
}

static void set_bool(VARDESC *result, int b)
{
    if (result)
        vw_set_u(result, b ? 1u : 0u);
}

/* ---- conditions and loops ------------------------------------------------ */

static int op_if(VARDESC *, VARDESC **params, uintptr_t info)
{
    VARDESC *b = 0;
    if (vw_u(params[0]))
        b = params[1];
    else if (info_count(info) > 2)
        b = params[2];
    if (!b)
        return 1;
    if (!block_ok(b))
        return 0;
    return run_slot(b);
}

static int is_loop_type(const TYPEDESC *t)
{
    return t == TY(TY_INT) || t == TY(TY_UINT) || t == TY(TY_FLOAT);
}

/* v += step, step already in v's type; integers wrap. */
static void add_step(VARDESC *v, const VARDESC *step)
{
    if (v->type == TY(TY_FLOAT))
        vw_set_f(v, vw_f(v) + vw_f(step));
    else
        vw_set_u(v, vw_u(v) + vw_u(step));
}

static int op_loop(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    VARDESC *b = params[0];
    VARDESC *v = n > 2 ? params[2] : 0;
    if (!block_ok(b))
        return 0;
    int bounded = n > 1;
    uint32_t rounds = bounded ? vw_u(params[1]) : 0;

    if (v) {
        if (!is_loop_type(v->type))
            return fail(E_BADTYPE);
        if (n > 3) {
            if (!convert_or_assign(params[3], v))
                return 0;
        } else {
            v->value.w = 0; /* 0 and 0.0 alike */
        }
    }
    for (uint32_t r = 0; !bounded || r < rounds; ++r) {
        if (!run_slot(b))
            return 0;
        if (v) {
            VARDESC step;
            memset(&step, 0, sizeof step);
            step.type = v->type;
            if (n > 4) {
                /* Re-read every round: the block may change it. */
                if (!convert_or_assign(params[4], &step))
                    return 0;
            } else if (v->type == TY(TY_FLOAT)) {
                vw_set_f(&step, 1.0f);
            } else {
                vw_set_u(&step, 1u);
            }
            add_step(v, &step);
        }
        if (loop_leave())
            return 1;
    }
    return 1;
}

/* i = i + step, computed wide, so a step past the int range ends the
 * loop like any step past "to" rather than wrapping back into it.  0: the
 * loop goes on; 1: it has ended; -1: i left the range on the side of
 * "from" (error 73).  i, to and step are read again every round: the body
 * may change them. */
static inline int for_next(VARDESC *i, VARDESC *from, VARDESC *to, VARDESC *step, int up)
{
    int64_t next = (int64_t)vw_i(i) + (int64_t)vw_i(step);
    vw_set_i(i, (int32_t)(uint32_t)(uint64_t)next);
    if (up) {
        if (next > (int64_t)vw_i(to))
            return 1;
        if (next < (int64_t)vw_i(from))
            return -1;
    } else {
        if (next < (int64_t)vw_i(to))
            return 1;
        if (next > (int64_t)vw_i(from))
            return -1;
    }
    return 0;
}

/* Rounds of a for body that runs wholly in place (run_plan_fast), from
 * a state where nothing is pending: the call count stays in a register
 * and is stored whenever anything else may read it.  A stop request is
 * tested once a round: no step in place asks for one.  The body block
 * is not read again between such rounds either: no step in place writes
 * a block slot.  Returns 1 or -1 when the loop has ended (as for_next);
 * 0 when a record fell back to its handler (*left: how run_plan_from
 * ended that round). */
static __attribute__((noinline)) int for_fast(VARDESC *i, VARDESC *from, VARDESC *to,
                                              VARDESC *step, const RUNPLAN *plan, int up, int *left)
{
    uint32_t cc = call_count;
    int k;
    for (;;) {
        int at = run_plan_fast(plan, &cc);
        if (at != plan->n) {
            call_count = cc;
            *left = run_plan_from(plan, at);
            return 0;
        }
        if (stop_request.load(std::memory_order_relaxed)) {
            k = 1;
            break;
        }
        k = for_next(i, from, to, step, up);
        if (k)
            break;
    }
    call_count = cc;
    return k;
}

/* The rounds of a for loop with its body walked in place rather than
 * through run_block, while run_block is the runner (the traced and debug
 * loops keep theirs): the body's nesting level is counted once for all
 * rounds, the body is decoded once, and each round reads the block word
 * again as run_block would (a new block there is decoded anew). */
static int for_in_place(VARDESC *i, VARDESC *from, VARDESC *to, VARDESC *step, VARDESC *b,
                        int up)
{
    RUNPLAN plan;
    plan.blk = 0;
    int k;
    if (!run_body_enter())
        return fail(E_NESTING);
    do {
        CODEWORD *blk = (CODEWORD *)b->value.w;
        if (blk != plan.blk)
            run_plan_decode(&plan, blk);
        int left = -1;
        if (plan.in_place && !(break_count | continue_count | trace_verbose)) {
            k = for_fast(i, from, to, step, &plan, up, &left);
            if (k)
                break;
        } else {
            left = run_plan_round(&plan);
        }
        /* After a round that ended with nothing pending, only a stop
         * request that came since can leave the loop. */
        if (left ? loop_leave() : stop_request.load(std::memory_order_relaxed) != 0) {
            k = 1;
            break;
        }
        k = for_next(i, from, to, step, up);
    } while (k == 0);
    run_body_leave();
    return k > 0 ? 1 : fail(E_FORRANGE);
}

static int op_for(VARDESC *, VARDESC **params, uintptr_t)
{
    VARDESC *i = params[0], *from = params[1], *to = params[2], *step = params[3];
    VARDESC *b = params[4];
    if (!block_ok(b))
        return 0;
    int up = vw_i(from) <= vw_i(to);
    vw_set_i(i, vw_i(from));
    if (block_runner == run_block)
        return for_in_place(i, from, to, step, b, up);
    int k;
    do {
        if (!run_slot(b))
            return 0;
        if (loop_leave())
            return 1;
        k = for_next(i, from, to, step, up);
    } while (k == 0);
    return k > 0 ? 1 : fail(E_FORRANGE);
}

static int op_continue(VARDESC *, VARDESC **, uintptr_t)
{
    continue_count = 1;
    return 1;
}

static int op_continueif(VARDESC *, VARDESC **params, uintptr_t)
{
    continue_count = vw_u(params[0]) ? 1 : 0;
    return 1;
}

static int op_break(VARDESC *, VARDESC **, uintptr_t)
{
    break_count = 1;
    return 1;
}

static int op_breakif(VARDESC *, VARDESC **params, uintptr_t)
{
    break_count = vw_u(params[0]) ? 1 : 0;
    return 1;
}

/* A break leaves the switch (one level); a continue is used up by it. */
static int op_switch(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t nblocks = info_count(info) - 1;
    uint32_t sel = vw_u(params[0]);
    if (sel >= nblocks)
        return 1;
    VARDESC *b = params[1 + sel];
    if (!block_ok(b) || !run_slot(b))
        return 0;
    if (break_count < 0)
        return 1;
    if (break_count > 0)
        --break_count;
    if (continue_count)
        --continue_count;
    return 1;
}

static int op_case(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    VARDESC *x = params[0];
    TYPEDESC *t = x->type;
    if (!t || !t->compare)
        return fail(E_BADTYPE);
    /* A value held by pointer must be live before compare reads it. */
    int byPointer = !(t->scalar & 1u);
    if (byPointer && !vd_live(x))
        return 0;
    uint32_t k = 1;
    for (; k < n; ++k) {
        if (byPointer && !vd_live(params[k]))
            return 0;
        if (t->compare(x, params[k], 2) == 0)
            break;
    }
    if (result)
        vw_set_u(result, k - 1);
    return 1;
}

/* Runs the blocks in order without consuming the counters; once one of
 * them is left by a break, continue or return, the rest are not started,
 * and the pending counter leaves the enclosing block too. */
static int op_exec(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    for (uint32_t k = 0; k < n; ++k) {
        if (!block_ok(params[k]) || !run_slot(params[k]))
            return 0;
        if (break_count || continue_count)
            return 1;
    }
    return 1;
}

/* ---- calls and parameters ------------------------------------------------ */

/* A decoded block runs call in place (run_call_block) whenever these
 * checks pass; this handler runs where one fails, and under the traced
 * and debug loops. */
int op_call(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t count = info_count(info); /* the block and its parameters */
    VARDESC *b = params[0];
    if (!block_ok(b))
        return 0;
    /* The whole frame must fit before anything is pushed. */
    if (!run_frame_room(count - 1))
        return fail(E_STACKOVF);
    if ((uint32_t)call_depth + 1u >= RUN_CALL_DEPTH_LIMIT)
        return fail(E_NESTING);
    uintptr_t *top = run_frame_push(result, params, count);
    int ran = run_slot(b);
    run_frame_pop(top);
    return ran;
}

/* Number of parameters of the innermost call (0 at the top level). */
static uint32_t frame_npars(void)
{
    uintptr_t c = dp_count();
    return c < 2 ? 0u : (uint32_t)(c - 1);
}

/* Parameter k of the innermost call; k must be below frame_npars(). */
static VARDESC *frame_param(uint32_t k)
{
    uintptr_t *top = dp_top();
    return (VARDESC *)top[(intptr_t)k - (intptr_t)*top];
}

static VARDESC *frame_result(void)
{
    return (VARDESC *)dp_top()[-1];
}

/* A slot the program may write: neither constant, result, array nor
 * array element. */
static int plain_variable(const VARDESC *v)
{
    return !(v->flags & (VF_CONST | VF_RESULT | VF_ARRAY | VF_ELEM));
}

static int op_npars(VARDESC *result, VARDESC **, uintptr_t)
{
    if (result)
        vw_set_u(result, frame_npars());
    return 1;
}

static int op_ispar(VARDESC *result, VARDESC **params, uintptr_t)
{
    set_bool(result, vw_u(params[0]) < frame_npars());
    return 1;
}

static int op_isparvar(VARDESC *result, VARDESC **params, uintptr_t)
{
    uint32_t k = vw_u(params[0]);
    set_bool(result, k < frame_npars() && plain_variable(frame_param(k)));
    return 1;
}

int op_par_get(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t k = vw_u(params[0]);
    VARDESC *src;
    if (k < frame_npars())
        src = frame_param(k);
    else if (info_count(info) > 1)
        src = params[1];
    else
        return fail(E_NOPARAM);
    if (!result)
        return 1;
    return run_assign(src, result);
}

static int op_par_set(VARDESC *, VARDESC **params, uintptr_t)
{
    uint32_t k = vw_u(params[0]);
    if (k >= frame_npars())
        return fail(E_NOPARAM);
    VARDESC *dst = frame_param(k);
    if (!plain_variable(dst))
        return fail(E_MUSTVAR);
    if (!vd_live(dst))
        return 0;
    return run_assign(params[1], dst);
}

int op_return(VARDESC *, VARDESC **params, uintptr_t info)
{
    if (dp_count() == 0)
        return fail(E_NORETURN);
    VARDESC *res = frame_result();
    if (info_count(info) > 0 && res && !run_assign(params[0], res))
        return 0;
    break_count = -1;
    return 1;
}

static int op_setret(VARDESC *, VARDESC **params, uintptr_t)
{
    if (dp_count() == 0)
        return fail(E_NORETURN);
    VARDESC *res = frame_result();
    if (res && !run_assign(params[0], res))
        return 0;
    return 1;
}

/* ---- blocks as values, stop, handlers ------------------------------------ */

static int op_code(VARDESC *, VARDESC **params, uintptr_t)
{
    VARDESC *var = params[0], *b = params[1];
    if (!(b->flags & VF_BLOCK))
        return fail(E_BADTYPE);
    if (!vd_live(var))
        return 0;
    var->value.w = b->value.w;
    return 1;
}

static int op_stop(VARDESC *, VARDESC **, uintptr_t)
{
    stop_request = 1;
    return 1;
}

/* The block slots given to onerror and onstop.  A slot may have lost its
 * block by the time its hook fires (a deleted variable or temporary), so
 * the hooks check it first. */
static VARDESC *onerror_slot;
static VARDESC *onstop_slot;

static int slot_holds_block(const VARDESC *b)
{
    return b && (b->flags & VF_BLOCK) && !(b->flags & VF_EMPTY) && b->value.w &&
           b->value.w != QV_ALLONES;
}

/* Runs a handler block; pending counters of the failed or stopped code
 * would otherwise end it after its first record.  A handler block that
 * cannot be entered (the nesting limit) ends the run with error 53. */
static void run_handler_block(VARDESC *b)
{
    if (!slot_holds_block(b) || !block_runner)
        return;
    break_count = 0;
    continue_count = 0;
    if (!run_slot(b))
        run_error(E_NESTING);
}

static void onerror_fire(int number)
{
    onerror_hook = 0;
    /* errorcode inside the block reports the error being handled. */
    if_c_error = number;
    run_handler_block(onerror_slot);
}

static void onstop_fire(void)
{
    onstop_hook = 0;
    run_handler_block(onstop_slot);
}

static int op_onerror(VARDESC *, VARDESC **params, uintptr_t)
{
    onerror_slot = params[0];
    onerror_hook = onerror_fire;
    return 1;
}

static int op_onstop(VARDESC *, VARDESC **params, uintptr_t)
{
    onstop_slot = params[0];
    onstop_hook = onstop_fire;
    return 1;
}

static int op_errorcode(VARDESC *result, VARDESC **, uintptr_t)
{
    if (result)
        vw_set_u(result, (uint32_t)if_c_error);
    return 1;
}

/* ---- the table ----------------------------------------------------------- */

/* Written with OPER and PARAM (op_groups.h); the flags are the OF_* and
 * PF_* names of qv_types.h. */

static const char *loop_var_types[] = { "int", "uint", "float" };

static PARDESC pd_if[]      = { PARAM("bool", 0), PARAM("block", 0), PARAM("block", 0) };
static PARDESC pd_loop[]    = { PARAM("block", 0), PARAM("uint", 0),
                                PARAM(loop_var_types, PF_VARIABLE | PF_ALTS(3)),
                                PARAM(0, 0), PARAM(0, 0) };
static PARDESC pd_for[]     = { PARAM("int", PF_VARIABLE), PARAM("int", 0), PARAM("int", 0),
                                PARAM("int", 0), PARAM("block", 0) };
static PARDESC pd_bool[]    = { PARAM("bool", 0) };
static PARDESC pd_switch[]  = { PARAM("uint", 0), PARAM("block", 0) };
static PARDESC pd_any2[]    = { PARAM(0, 0), PARAM(0, 0) };
static PARDESC pd_block[]   = { PARAM("block", 0) };
/* Form 4: the described parameters, then the untyped one the extra
 * parameters are checked against. */
static PARDESC pd_call[]    = { PARAM("block", 0), PARAM(0, 0) };
static PARDESC pd_par_get[] = { PARAM("uint", 0), PARAM(0, 0) };
static PARDESC pd_par_set[] = { PARAM("uint", 0), PARAM(0, 0) };
static PARDESC pd_uint[]    = { PARAM("uint", 0) };
static PARDESC pd_any[]     = { PARAM(0, 0) };
static PARDESC pd_code[]    = { PARAM("block", PF_VARIABLE), PARAM("block", 0) };

static OPERDESC control_ops[] = {
    /*   name          handler        result  min max params      flags */
    OPER("if",         op_if,         0,      2,  3,  pd_if,      OF_VARCOUNT),
    OPER("loop",       op_loop,       0,      1,  5,  pd_loop,    OF_VARCOUNT),
    OPER("for",        op_for,        0,      5,  0,  pd_for,     0),
    OPER("continue",   op_continue,   0,      0,  0,  0,          0),
    OPER("continueif", op_continueif, 0,      1,  0,  pd_bool,    0),
    OPER("break",      op_break,      0,      0,  0,  0,          0),
    OPER("breakif",    op_breakif,    0,      1,  0,  pd_bool,    0),
    OPER("switch",     op_switch,     0,      2,  0,  pd_switch,  OF_VARCOUNT | OF_SAMETYPE),
    OPER("case",       op_case,       "uint", 2,  32, pd_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("exec",       op_exec,       0,      1,  0,  pd_block,   OF_VARCOUNT | OF_SAMETYPE),
    OPER("call",       op_call,       0,      1,  32, pd_call,    OF_VALUE | OF_IGNORE),
    OPER("par#",       op_par_get,    0,      1,  2,  pd_par_get, OF_VALUE | OF_PARTYPE),
    OPER("par@",       op_par_set,    0,      2,  2,  pd_par_set, 0),
    OPER("npars",      op_npars,      "uint", 0,  0,  0,          OF_VALUE),
    OPER("ispar",      op_ispar,      "bool", 1,  0,  pd_uint,    OF_VALUE),
    OPER("isparvar",   op_isparvar,   "bool", 1,  0,  pd_uint,    OF_VALUE),
    OPER("return",     op_return,     0,      0,  1,  pd_any,     OF_VARCOUNT | OF_SAMETYPE),
    OPER("setret",     op_setret,     0,      1,  0,  pd_any,     OF_SAMETYPE),
    OPER("code",       op_code,       0,      2,  0,  pd_code,    0),
    OPER("stop",       op_stop,       0,      0,  0,  0,          0),
    OPER("onerror",    op_onerror,    0,      1,  0,  pd_block,   0),
    OPER("errorcode",  op_errorcode,  "uint", 0,  0,  0,          OF_VALUE),
    OPER("onstop",     op_onstop,     0,      1,  0,  pd_block,   0),
};

OPERGROUP op_group_control(void)
{
    OPERGROUP g = { control_ops, (uint32_t)(sizeof control_ops / sizeof control_ops[0]) };
    return g;
}
