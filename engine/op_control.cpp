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

/* A block parameter that can be run: a live slot with a code address. */
/* A live block value.  A slot of another type (possible only in a
 * damaged code file) is refused before its word is run as code. */
static int block_ok(const VARDESC *b)
{
    if (!vd_live(b))
        return 0;
    if (b->type != TY(TY_BLOCK) || (b->flags & VF_ARRAY)) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    return 1;
}

static void run_slot(VARDESC *b)
{
    block_runner(&b->value.w);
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
    run_slot(b);
    return 1;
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
        run_slot(b);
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

/* i = i + step is computed wide, so a step past the int range ends the
 * loop like any step past "to" rather than wrapping back into it. */
static int op_for(VARDESC *, VARDESC **params, uintptr_t)
{
    VARDESC *i = params[0], *from = params[1], *to = params[2], *step = params[3];
    VARDESC *b = params[4];
    if (!block_ok(b))
        return 0;
    int up = vw_i(from) <= vw_i(to);
    vw_set_i(i, vw_i(from));
    for (;;) {
        run_slot(b);
        if (loop_leave())
            return 1;
        int64_t next = (int64_t)vw_i(i) + (int64_t)vw_i(step);
        vw_set_i(i, (int32_t)(uint32_t)(uint64_t)next);
        if (up) {
            if (next > (int64_t)vw_i(to))
                return 1;
            if (next < (int64_t)vw_i(from))
                return fail(E_FORRANGE);
        } else {
            if (next < (int64_t)vw_i(to))
                return 1;
            if (next > (int64_t)vw_i(from))
                return fail(E_FORRANGE);
        }
    }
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
    if (!block_ok(b))
        return 0;
    run_slot(b);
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
        if (!block_ok(params[k]))
            return 0;
        run_slot(params[k]);
        if (break_count || continue_count)
            return 1;
    }
    return 1;
}

/* ---- calls and parameters ------------------------------------------------ */

/* Nesting limit of call: call_depth must stay below this. */
#define CALL_DEPTH_LIMIT 0xFFFFu

static int op_call(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t count = info_count(info); /* the block and its parameters */
    uint32_t n = count - 1;
    VARDESC *b = params[0];
    if (!block_ok(b))
        return 0;
    /* The whole frame must fit before anything is pushed; the words after
     * top up to the last one before limit are free. */
    uintptr_t *top = dp_top();
    size_t room = (size_t)((uintptr_t *)data_page->limit - top) - 1;
    if (room < (size_t)n + 2)
        return fail(E_STACKOVF);
    if ((uint32_t)call_depth + 1u >= CALL_DEPTH_LIMIT)
        return fail(E_NESTING);

    for (uint32_t k = 0; k < n; ++k)
        top[1 + k] = (uintptr_t)params[1 + k];
    top[n + 1] = (uintptr_t)result;
    top[n + 2] = (uintptr_t)count;
    data_page->top = (char *)(top + n + 2);
    ++call_depth;

    run_slot(b);

    --call_depth;
    break_count = 0;
    continue_count = 0;
    data_page->top = (char *)top;
    return 1;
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

static int op_par_get(VARDESC *result, VARDESC **params, uintptr_t info)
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
    return convert_or_assign(src, result);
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
    return convert_or_assign(params[1], dst);
}

static int op_return(VARDESC *, VARDESC **params, uintptr_t info)
{
    if (dp_count() == 0)
        return fail(E_NORETURN);
    VARDESC *res = frame_result();
    if (info_count(info) > 0 && res && !convert_or_assign(params[0], res))
        return 0;
    break_count = -1;
    return 1;
}

static int op_setret(VARDESC *, VARDESC **params, uintptr_t)
{
    if (dp_count() == 0)
        return fail(E_NORETURN);
    VARDESC *res = frame_result();
    if (res && !convert_or_assign(params[0], res))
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
 * would otherwise end it after its first record. */
static void run_handler_block(VARDESC *b)
{
    if (!slot_holds_block(b) || !block_runner)
        return;
    break_count = 0;
    continue_count = 0;
    run_slot(b);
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

static const char *loop_var_types[] = { "int", "uint", "float" };

static PARDESC pd_if[] = { { (void *)"bool", 0, 0, 0, 0 },
                           { (void *)"block", 0, 0, 0, 0 },
                           { (void *)"block", 0, 0, 0, 0 } };
static PARDESC pd_loop[] = { { (void *)"block", 0, 0, 0, 0 },
                             { (void *)"uint", 0, 0, 0, 0 },
                             { TYNAMES(loop_var_types), PF_VARIABLE | PF_ALTS(3), 0, 0, 0 },
                             { 0, 0, 0, 0, 0 },
                             { 0, 0, 0, 0, 0 } };
static PARDESC pd_for[] = { { (void *)"int", PF_VARIABLE, 0, 0, 0 },
                            { (void *)"int", 0, 0, 0, 0 },
                            { (void *)"int", 0, 0, 0, 0 },
                            { (void *)"int", 0, 0, 0, 0 },
                            { (void *)"block", 0, 0, 0, 0 } };
static PARDESC pd_bool[] = { { (void *)"bool", 0, 0, 0, 0 } };
static PARDESC pd_switch[] = { { (void *)"uint", 0, 0, 0, 0 },
                               { (void *)"block", 0, 0, 0, 0 } };
static PARDESC pd_any2[] = { { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
static PARDESC pd_block[] = { { (void *)"block", 0, 0, 0, 0 } };
/* Form 4: the described parameters, then the untyped one the extra
 * parameters are checked against. */
static PARDESC pd_call[] = { { (void *)"block", 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
static PARDESC pd_par_get[] = { { (void *)"uint", 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
static PARDESC pd_par_set[] = { { (void *)"uint", 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } };
static PARDESC pd_uint[] = { { (void *)"uint", 0, 0, 0, 0 } };
static PARDESC pd_any[] = { { 0, 0, 0, 0, 0 } };
static PARDESC pd_code[] = { { (void *)"block", PF_VARIABLE, 0, 0, 0 },
                             { (void *)"block", 0, 0, 0, 0 } };

static OPERDESC control_ops[] = {
    { "if", op_if, 0, 2, 3, pd_if, 0x08, 0, 0 },
    { "loop", op_loop, 0, 1, 5, pd_loop, 0x08, 0, 0 },
    { "for", op_for, 0, 5, 0, pd_for, 0x00, 0, 0 },
    { "continue", op_continue, 0, 0, 0, 0, 0x00, 0, 0 },
    { "continueif", op_continueif, 0, 1, 0, pd_bool, 0x00, 0, 0 },
    { "break", op_break, 0, 0, 0, 0, 0x00, 0, 0 },
    { "breakif", op_breakif, 0, 1, 0, pd_bool, 0x00, 0, 0 },
    { "switch", op_switch, 0, 2, 0, pd_switch, 0x18, 0, 0 },
    { "case", op_case, TYNAME("uint"), 2, 32, pd_any2, 0x16, 0, 0 },
    { "exec", op_exec, 0, 1, 0, pd_block, 0x18, 0, 0 },
    { "call", op_call, 0, 1, 32, pd_call, 0x82, 0, 0 },
    { "par#", op_par_get, 0, 1, 2, pd_par_get, 0x42, 0, 0 },
    { "par@", op_par_set, 0, 2, 2, pd_par_set, 0x00, 0, 0 },
    { "npars", op_npars, TYNAME("uint"), 0, 0, 0, 0x02, 0, 0 },
    { "ispar", op_ispar, TYNAME("bool"), 1, 0, pd_uint, 0x02, 0, 0 },
    { "isparvar", op_isparvar, TYNAME("bool"), 1, 0, pd_uint, 0x02, 0, 0 },
    { "return", op_return, 0, 0, 1, pd_any, 0x18, 0, 0 },
    { "setret", op_setret, 0, 1, 0, pd_any, 0x10, 0, 0 },
    { "code", op_code, 0, 2, 0, pd_code, 0x00, 0, 0 },
    { "stop", op_stop, 0, 0, 0, 0, 0x00, 0, 0 },
    { "onerror", op_onerror, 0, 1, 0, pd_block, 0x00, 0, 0 },
    { "errorcode", op_errorcode, TYNAME("uint"), 0, 0, 0, 0x02, 0, 0 },
    { "onstop", op_onstop, 0, 1, 0, pd_block, 0x00, 0, 0 },
};

OPERGROUP op_group_control(void)
{
    OPERGROUP g = { control_ops, (uint32_t)(sizeof control_ops / sizeof control_ops[0]) };
    return g;
}
