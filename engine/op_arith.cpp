/*
 * op_arith.cpp - the arithmetic operation group: int, uint and float
 * arithmetic, compound assignments, increments, bit operations, norm,
 * radix texts and the engine's random numbers.
 *
 * The type of the result slot (for the same-type operations: the type of
 * the first parameter) selects the arithmetic.  int arithmetic is done in
 * uint32 and cast back, so it wraps without undefined behaviour; the most
 * negative int divided by -1 gives itself and its remainder 0.  float
 * arithmetic runs in double precision and is stored as single precision.
 *
 * random and seed use the engine's own 15-bit generator (qv_rand and
 * qv_srand below), so values lie in 0..32767 on every platform.
 */
#include <chrono>
#include <math.h>
#include <time.h>

#include "op_groups.h"
#include "run.h"
#include "qv_errors.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* ---- the engine's random generator --------------------------------------- */

static uint32_t rand_next = 1;

/* The next pseudo-random number, 0..32767. */
int qv_rand(void)
{
    rand_next = rand_next * 1103515245u + 12345u;
    return (int)((rand_next / 65536u) % 32768u);
}

void qv_srand(unsigned seed) { rand_next = seed; }

/* ---- helpers ---------------------------------------------------------------- */

enum { K_INT, K_UINT, K_FLOAT, K_OTHER };

/* Which arithmetic a type selects: one subtraction from the type
 * table's start, then constants. */
static inline int kind_of(const TYPEDESC *t)
{
    switch (run_type_off(t)) {
    case RUN_TY_OFF(TY_INT): return K_INT;
    case RUN_TY_OFF(TY_UINT): return K_UINT;
    case RUN_TY_OFF(TY_FLOAT): return K_FLOAT;
    }
    return K_OTHER;
}

/* The arithmetic of a same-type call: the result's type, or the first
 * parameter's when the value is not used. */
static inline int call_kind(VARDESC *result, VARDESC **params)
{
    return kind_of(result ? result->type : params[0]->type);
}

static int fail(int number)
{
    if_c_error = number;
    return 0;
}

/* Signed division and remainder without a trap: the most negative int by
 * -1 gives the wrapped quotient (itself) and remainder 0. */
static int32_t idiv(int32_t a, int32_t b)
{
    if (b == -1)
        return (int32_t)(0u - (uint32_t)a);
    return a / b;
}

static int32_t imod(int32_t a, int32_t b)
{
    if (b == -1)
        return 0;
    return a % b;
}

static int32_t imul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

/* ---- + - * / % ------------------------------------------------------------ */

int op_add(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    switch (call_kind(result, params)) {
    case K_INT:
    case K_UINT: {
        uint32_t s = 0;
        if (n == 2) /* the usual form, without the loop */
            s = vw_u(params[0]) + vw_u(params[1]);
        else
            for (uint32_t i = 0; i < n; ++i)
                s += vw_u(params[i]);
        if (result)
            vw_set_u(result, s);
        return 1;
    }
    case K_FLOAT: {
        /* The sum starts from +0.0 (so -0.0 + -0.0 gives +0.0). */
        double s = 0;
        if (n == 2) { /* the usual form, without the loop */
            s = (s + (double)vw_f(params[0])) + (double)vw_f(params[1]);
            n = 0;
        }
        for (uint32_t i = 0; i < n; ++i)
            s += (double)vw_f(params[i]);
        if (result)
            vw_set_f(result, (float)s);
        return 1;
    }
    }
    return fail(E_BADTYPE);
}

int op_sub(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    int k = call_kind(result, params);
    if (k == K_OTHER)
        return fail(E_BADTYPE);
    if (n == 1) {
        /* Negation: the most negative int stays itself, a uint gives 0. */
        if (result) {
            if (k == K_INT)
                vw_set_u(result, 0u - vw_u(params[0]));
            else if (k == K_UINT)
                vw_set_u(result, 0);
            else
                vw_set_f(result, -vw_f(params[0]));
        }
        return 1;
    }
    if (k == K_FLOAT) {
        float acc = vw_f(params[0]);
        for (uint32_t i = 1; i < n; ++i)
            acc = (float)((double)acc - (double)vw_f(params[i]));
        if (result)
            vw_set_f(result, acc);
        return 1;
    }
    uint32_t acc = vw_u(params[0]);
    for (uint32_t i = 1; i < n; ++i)
        acc -= vw_u(params[i]);
    if (result)
        vw_set_u(result, acc);
    return 1;
}

int op_mul(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    switch (call_kind(result, params)) {
    case K_INT:
    case K_UINT: {
        /* The low 32 bits of the product are the same signed or not. */
        uint32_t p = 1;
        for (uint32_t i = 0; i < n; ++i)
            p *= vw_u(params[i]);
        if (result)
            vw_set_u(result, p);
        return 1;
    }
    case K_FLOAT: {
        double p = 1;
        for (uint32_t i = 0; i < n; ++i)
            p *= (double)vw_f(params[i]);
        if (result)
            vw_set_f(result, (float)p);
        return 1;
    }
    }
    return fail(E_BADTYPE);
}

static int op_div(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    int k = call_kind(result, params);
    if (k == K_OTHER)
        return fail(E_BADTYPE);
    /* Every divisor is checked first: a zero fails before anything is
     * stored. */
    for (uint32_t i = 1; i < n; ++i) {
        if (k == K_FLOAT ? vw_f(params[i]) == 0.0f : vw_u(params[i]) == 0)
            return fail(E_DIVZERO);
    }
    if (k == K_INT) {
        int32_t acc = vw_i(params[0]);
        for (uint32_t i = 1; i < n; ++i)
            acc = idiv(acc, vw_i(params[i]));
        if (result)
            vw_set_i(result, acc);
    } else if (k == K_UINT) {
        uint32_t acc = vw_u(params[0]);
        for (uint32_t i = 1; i < n; ++i)
            acc /= vw_u(params[i]);
        if (result)
            vw_set_u(result, acc);
    } else {
        float acc = vw_f(params[0]);
        for (uint32_t i = 1; i < n; ++i)
            acc = (float)((double)acc / (double)vw_f(params[i]));
        if (result)
            vw_set_f(result, acc);
    }
    return 1;
}

static int op_mod(VARDESC *result, VARDESC **params, uintptr_t)
{
    int k = call_kind(result, params);
    if (k != K_INT && k != K_UINT)
        return fail(E_BADTYPE);
    if (vw_u(params[1]) == 0)
        return fail(E_DIVZERO);
    if (result) {
        if (k == K_INT)
            vw_set_i(result, imod(vw_i(params[0]), vw_i(params[1])));
        else
            vw_set_u(result, vw_u(params[0]) % vw_u(params[1]));
    }
    return 1;
}

/* ---- compound assignments and bit operations -------------------------------- */

enum { C_ADD, C_SUB, C_MUL, C_DIV, C_OR, C_AND, C_ANDNOT, C_XOR, C_SHL, C_SHR };

/* a op b on int or uint words; false for a zero divisor. */
/* Inlined into each operation, so the code is a constant there. */
#define ARITH_INLINE static inline __attribute__((always_inline))

ARITH_INLINE int int_apply(int code, int k, uint32_t a, uint32_t b, uint32_t *out)
{
    switch (code) {
    case C_ADD: *out = a + b; return 1;
    case C_SUB: *out = a - b; return 1;
    case C_MUL: *out = a * b; return 1;
    case C_DIV:
        if (b == 0)
            return 0;
        *out = k == K_INT ? (uint32_t)idiv((int32_t)a, (int32_t)b) : a / b;
        return 1;
    case C_OR: *out = a | b; return 1;
    case C_AND: *out = a & b; return 1;
    case C_ANDNOT: *out = a & ~b; return 1;
    case C_XOR: *out = a ^ b; return 1;
    case C_SHL: *out = a << (b & 31u); return 1;
    case C_SHR: *out = a >> (b & 31u); return 1; /* logical for int too */
    }
    return 0;
}

/* A binary bit operation into the result, on int or uint. */
ARITH_INLINE int bit_binary(VARDESC *result, VARDESC **params, int code)
{
    int k = call_kind(result, params);
    if (k != K_INT && k != K_UINT)
        return fail(E_BADTYPE);
    uint32_t r = 0;
    int_apply(code, k, vw_u(params[0]), vw_u(params[1]), &r);
    if (result)
        vw_set_u(result, r);
    return 1;
}

/* variable op= b in the variable's own type; the new value to the result.
 * Only the arithmetic codes accept float. */
ARITH_INLINE int compound(VARDESC *result, VARDESC **params, int code)
{
    VARDESC *var = params[0];
    int k = kind_of(var->type);
    int arithmetic = code <= C_DIV;
    if (k == K_OTHER || (k == K_FLOAT && !arithmetic))
        return fail(E_BADTYPE);
    if (k == K_FLOAT) {
        double a = vw_f(var), b = vw_f(params[1]), r;
        switch (code) {
        case C_ADD: r = a + b; break;
        case C_SUB: r = a - b; break;
        case C_MUL: r = a * b; break;
        default:
            if (b == 0.0)
                return fail(E_DIVZERO);
            r = a / b;
            break;
        }
        vw_set_f(var, (float)r);
    } else {
        uint32_t r;
        if (!int_apply(code, k, vw_u(var), vw_u(params[1]), &r))
            return fail(E_DIVZERO);
        vw_set_u(var, r);
    }
    if (result)
        result->value.w = var->value.w;
    return 1;
}

#define COMPOUND_OP(fn, code) \
    static int fn(VARDESC *result, VARDESC **params, uintptr_t) \
    { \
        return compound(result, params, code); \
    }
/* += and -= are also run in place by decoded loop bodies (run.h). */
int op_add_assign(VARDESC *result, VARDESC **params, uintptr_t)
{
    return compound(result, params, C_ADD);
}
int op_sub_assign(VARDESC *result, VARDESC **params, uintptr_t)
{
    return compound(result, params, C_SUB);
}
COMPOUND_OP(op_mul_assign, C_MUL)
COMPOUND_OP(op_div_assign, C_DIV)
COMPOUND_OP(op_or_assign, C_OR)
COMPOUND_OP(op_and_assign, C_AND)
COMPOUND_OP(op_andnot_assign, C_ANDNOT)
COMPOUND_OP(op_shl_assign, C_SHL)
COMPOUND_OP(op_shr_assign, C_SHR)

#define BIT_OP(fn, code) \
    static int fn(VARDESC *result, VARDESC **params, uintptr_t) \
    { \
        return bit_binary(result, params, code); \
    }
BIT_OP(op_or, C_OR)
BIT_OP(op_and, C_AND)
BIT_OP(op_andnot, C_ANDNOT)
BIT_OP(op_xor, C_XOR)
BIT_OP(op_shl, C_SHL)
BIT_OP(op_shr, C_SHR)

/* ++ and --: the extra half of the info word is non-zero when the call is
 * written in infix form (x ++), which gives the value before the change. */
ARITH_INLINE int step(VARDESC *result, VARDESC **params, uintptr_t info, int delta)
{
    VARDESC *var = params[0];
    uintptr_t old = var->value.w;
    switch (kind_of(var->type)) {
    case K_INT:
    case K_UINT:
        vw_set_u(var, vw_u(var) + (uint32_t)delta);
        break;
    case K_FLOAT:
        vw_set_f(var, (float)((double)vw_f(var) + delta));
        break;
    default:
        return fail(E_BADTYPE);
    }
    if (result)
        result->value.w = info_extra(info) ? old : var->value.w;
    return 1;
}

static int op_inc(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return step(result, params, info, 1);
}

static int op_dec(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return step(result, params, info, -1);
}

static int op_abs(VARDESC *result, VARDESC **params, uintptr_t)
{
    VARDESC *a = params[0];
    switch (call_kind(result, params)) {
    case K_INT: {
        int32_t v = vw_i(a);
        if (result)
            vw_set_u(result, v < 0 ? 0u - (uint32_t)v : (uint32_t)v);
        return 1;
    }
    case K_UINT:
        if (result)
            vw_set_u(result, vw_u(a));
        return 1;
    case K_FLOAT: {
        float v = vw_f(a);
        if (result)
            vw_set_f(result, v < 0 ? -v : v);
        return 1;
    }
    }
    return fail(E_BADTYPE);
}

static int op_not(VARDESC *result, VARDESC **params, uintptr_t)
{
    int k = call_kind(result, params);
    if (k != K_INT && k != K_UINT)
        return fail(E_BADTYPE);
    if (result)
        vw_set_u(result, ~vw_u(params[0]));
    return 1;
}

/* ---- norm ------------------------------------------------------------------- */

/* One value scaled to x * b / a in its type (a is not zero). */
static void norm_one(VARDESC *x, int k, VARDESC *a, VARDESC *b)
{
    if (k == K_INT)
        vw_set_i(x, idiv(imul(vw_i(x), vw_i(b)), vw_i(a))); /* 32-bit product */
    else if (k == K_UINT)
        vw_set_u(x, vw_u(x) * vw_u(b) / vw_u(a));
    else {
        float p = vw_f(x) * vw_f(b);
        vw_set_f(x, p / vw_f(a));
    }
}

static int op_norm(VARDESC *, VARDESC **params, uintptr_t)
{
    VARDESC *x = params[0], *a = params[1], *b = params[2];
    int k = kind_of(x->type);
    if (k == K_OTHER)
        return fail(E_BADTYPE);
    ARRAY *arr = 0;
    if (x->flags & VF_ARRAY) {
        arr = vd_array(x); /* an array never made: error 60 */
        if (!arr)
            return 0;
    }
    if (k == K_FLOAT ? vw_f(a) == 0.0f : vw_u(a) == 0)
        return fail(E_DIVZERO);
    if (arr) {
        for (VARDESC *e = AR_BEGIN(arr, VARDESC); e < AR_TOP(arr, VARDESC); ++e)
            norm_one(e, k, a, b);
    } else {
        norm_one(x, k, a, b);
    }
    if_c_error = 0;
    return 1;
}

/* ---- radix texts -------------------------------------------------------------- */

/* The value in the radix, from the result's begin; width > 0 gives exactly
 * that many digits (the text library writes at most 256). */
static int radix_text(VARDESC *result, VARDESC **params, uintptr_t info, int radix)
{
    if (!result)
        return 1;
    STRDESC *s = vd_str(result);
    if (!s)
        return 0;
    uint32_t width = info_count(info) > 1 ? vw_u(params[1]) : 0;
    if (width > 256)
        width = 256;
    char buf[260];
    iuitoa(vw_u(params[0]), buf, radix, (int)width);
    vd_str_set(s, buf, strlen(buf));
    return 1;
}

static int op_hex(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return radix_text(result, params, info, 16);
}

static int op_oct(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return radix_text(result, params, info, 8);
}

static int op_bin(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return radix_text(result, params, info, 2);
}

/* ---- random numbers ------------------------------------------------------------ */

/* n (as a float) times a random number times 1/32768, truncated toward
 * zero; the product stays below 2^32, so the conversion is defined. */
static uint32_t scaled_random(uint32_t n)
{
    double v = (double)(float)n * (double)qv_rand() * 3.0517578125e-05;
    return (uint32_t)(int64_t)v;
}

static int op_random(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info), r;
    if (n == 0)
        r = (uint32_t)qv_rand();
    else if (n == 1)
        r = scaled_random(vw_u(params[0]));
    else
        r = vw_u(params[0]) + scaled_random(vw_u(params[1]));
    if (result)
        vw_set_u(result, r);
    return 1;
}

/* Seeds the generator with a millisecond clock divided by the local time's
 * seconds + 1. */
static int op_seed(VARDESC *, VARDESC **, uintptr_t)
{
    using namespace std::chrono;
    uint32_t ms = (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    time_t now = time(0);
    struct tm lt;
    unsigned sec = localtime_r(&now, &lt) ? (unsigned)lt.tm_sec : 0u;
    qv_srand(ms / (sec + 1u));
    return 1;
}

/* ---- the table ------------------------------------------------------------------ */

/* Written with OPER and PARAM (op_groups.h); the flags are the OF_* and
 * PF_* names of qv_types.h. */

static const char *alts_iuf[] = { "int", "uint", "float" };
static const char *alts_iu[] = { "int", "uint" };

static PARDESC p_iuf_any[] = { PARAM(alts_iuf, PF_ALTS(3)), PARAM(0, 0) };
static PARDESC p_iu_any[]  = { PARAM(alts_iu, PF_ALTS(2)), PARAM(0, 0) };
static PARDESC p_var_any[] = { PARAM(0, PF_VARIABLE), PARAM(0, 0) };
static PARDESC p_any2[]    = { PARAM(0, 0), PARAM(0, 0) };
static PARDESC p_norm[]    = { PARAM(0, PF_VARIABLE | PF_ARRANY), PARAM(0, 0), PARAM(0, 0) };
static PARDESC p_uint2[]   = { PARAM("uint", 0), PARAM("uint", 0) };

static OPERDESC arith_ops[] = {
    /*   name      handler           result  min max params     flags */
    OPER("+",      op_add,           0,      2,  32, p_iuf_any, OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("-",      op_sub,           0,      1,  32, p_iuf_any, OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("*",      op_mul,           0,      2,  32, p_iuf_any, OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("/",      op_div,           0,      2,  32, p_iuf_any, OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("%",      op_mod,           0,      2,  0,  p_iu_any,  OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("+=",     op_add_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=+",     op_add_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("-=",     op_sub_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=-",     op_sub_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("*=",     op_mul_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=*",     op_mul_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("/=",     op_div_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=/",     op_div_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("++",     op_inc,           0,      1,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("--",     op_dec,           0,      1,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("abs",    op_abs,           0,      1,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("~",      op_not,           0,      1,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("|",      op_or,            0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("&",      op_and,           0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("&~",     op_andnot,        0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("^",      op_xor,           0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("|=",     op_or_assign,     0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=|",     op_or_assign,     0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("&=",     op_and_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=&",     op_and_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=&~",    op_andnot_assign, 0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("<<",     op_shl,           0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER(">>",     op_shr,           0,      2,  0,  p_any2,    OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("<<=",    op_shl_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=<<",    op_shl_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER(">>=",    op_shr_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("=>>",    op_shr_assign,    0,      2,  0,  p_var_any, OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("norm",   op_norm,          0,      3,  0,  p_norm,    OF_SAMETYPE),
    OPER("hex",    op_hex,           "str",  1,  2,  p_uint2,   OF_VALUE | OF_VARCOUNT),
    OPER("oct",    op_oct,           "str",  1,  2,  p_uint2,   OF_VALUE | OF_VARCOUNT),
    OPER("bin",    op_bin,           "str",  1,  2,  p_uint2,   OF_VALUE | OF_VARCOUNT),
    OPER("random", op_random,        "uint", 0,  2,  p_uint2,   OF_VALUE | OF_VARCOUNT),
    OPER("seed",   op_seed,          0,      0,  0,  0,         0),
};

OPERGROUP op_group_arith(void)
{
    OPERGROUP g = { arith_ops, (uint32_t)(sizeof arith_ops / sizeof arith_ops[0]) };
    return g;
}
