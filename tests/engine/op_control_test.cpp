// The control operations: conditions, loops, switch and case, calls with
// parameters, results, stop, error and stop handlers.
#include "test_util.h"
#include "op_groups.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace qvtest;

namespace {

// ---- a tiny block in a local code buffer -----------------------------------

// Exit-record word 0, the records, then the end word.  Build inner blocks
// first: slot() ends the block, and records may not be added afterwards.
class TinyBlock {
public:
    TinyBlock() { code_.push_back(0); }
    TinyBlock &op(OP_HANDLER h, VARDESC *result, std::vector<VARDESC *> params,
                  uint32_t extra = 0)
    {
        EXPECT_FALSE(done_);
        code_.push_back(1); // origin: any word but all ones
        code_.push_back((uintptr_t)h);
        code_.push_back((uintptr_t)(params.size() | ((uintptr_t)extra << 16)));
        code_.push_back((uintptr_t)result);
        for (VARDESC *p : params)
            code_.push_back((uintptr_t)p);
        return *this;
    }
    TinyBlock &op(const char *name, VARDESC *result, std::vector<VARDESC *> params)
    {
        OPERDESC *o = op_find(name);
        EXPECT_NE(o, nullptr) << name;
        return op(o ? o->handler : nullptr, result, std::move(params));
    }
    VARDESC *slot()
    {
        if (!done_) {
            code_.push_back(QV_ALLONES);
            done_ = true;
            memset(&slot_, 0, sizeof slot_);
            slot_.value.p = code_.data();
            slot_.type = TY(TY_BLOCK);
            slot_.flags = VF_BLOCK;
        }
        return &slot_;
    }
    uintptr_t *code() { return code_.data(); }

private:
    std::vector<uintptr_t> code_;
    VARDESC slot_;
    bool done_ = false;
};

// ---- test handlers ---------------------------------------------------------

// What the blocks did, in order.  Plain storage: handlers may be left by a
// longjmp when they run under run_program.
char g_trace[8192];

void trace_add(const char *s) { strncat(g_trace, s, sizeof g_trace - strlen(g_trace) - 1); }

// mark(tag [, value]): appends tag, then the value and a blank when given.
int t_mark(VARDESC *, VARDESC **params, uintptr_t info)
{
    trace_add(((STRDESC *)params[0]->value.p)->begin);
    if (info_count(info) > 1) {
        char buf[64];
        VARDESC *v = params[1];
        if (v->type == TY(TY_FLOAT))
            snprintf(buf, sizeof buf, "%g ", (double)vw_f(v));
        else if (v->type == TY(TY_UINT))
            snprintf(buf, sizeof buf, "%u ", vw_u(v));
        else
            snprintf(buf, sizeof buf, "%d ", vw_i(v));
        trace_add(buf);
    }
    return 1;
}

// tick(v): v = v + 1.
int t_tick(VARDESC *, VARDESC **params, uintptr_t)
{
    vw_set_i(params[0], vw_i(params[0]) + 1);
    return 1;
}

// set(v, x): v = x (int).
int t_set(VARDESC *, VARDESC **params, uintptr_t)
{
    vw_set_i(params[0], vw_i(params[1]));
    return 1;
}

// when(v, x, b, c): break_count = b and continue_count = c when v == x.
int t_when(VARDESC *, VARDESC **params, uintptr_t)
{
    if (vw_i(params[0]) == vw_i(params[1])) {
        break_count = vw_i(params[2]);
        continue_count = vw_i(params[3]);
    }
    return 1;
}

int t_fail35(VARDESC *, VARDESC **, uintptr_t)
{
    if_c_error = E_DIVZERO;
    return 0;
}

// try(...): calls g_try_target with its own parameters and keeps what it
// returned and the error number, so that a failure inside a running block
// can be looked at without ending a run.
OP_HANDLER g_try_target;
int g_try_rc, g_try_err;
int t_try(VARDESC *result, VARDESC **params, uintptr_t info)
{
    if_c_error = 0;
    g_try_rc = g_try_target(result, params, info);
    g_try_err = if_c_error;
    return 1;
}

std::string trace() { return g_trace; }

// ---- fixture ----------------------------------------------------------------

class OpControl : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_trace[0] = 0;
        block_runner = run_block;
        break_count = continue_count = 0;
        call_depth = 0;
        stop_request = 0;
        onerror_hook = nullptr;
        onstop_hook = nullptr;
    }
    void TearDown() override
    {
        break_count = continue_count = 0;
        call_depth = 0;
        stop_request = 0;
        onerror_hook = nullptr;
        onstop_hook = nullptr;
        EngineTest::TearDown();
    }

    VARDESC *I(int x) { return int_value(x); }
    VARDESC *U(uint32_t x) { return uint_value(x); }
    VARDESC *F(float x) { return float_value(x); }
    VARDESC *B(bool x) { return bool_value(x); }
    VARDESC *S(const char *t) { return make_value(TY_STR, t); }
    VARDESC *IV(int x = 0)
    {
        VARDESC *v = make_var(TY_INT);
        vw_set_i(v, x);
        return v;
    }
    void run(TinyBlock &b) { block_runner(&b.slot()->value.w); }
};

// ---- the tables -------------------------------------------------------------

TEST_F(OpControl, FormFourStaticTablesHoldTheUntypedDescriptor)
{
    // call and par# take extra parameters of any type: their own static
    // tables end with the untyped descriptor (read here past the described
    // one; a shorter table would be a buffer overflow under ASan).
    OPERGROUP g = op_group_control();
    for (const char *name : { "call", "par#" }) {
        const OPERDESC *op = nullptr;
        for (uint32_t i = 0; i < g.count; ++i)
            if (strcmp(g.table[i].name, name) == 0)
                op = &g.table[i];
        ASSERT_NE(op, nullptr) << name;
        EXPECT_EQ(op_form(op), 4u) << name;
        const PARDESC *tail = &op->params[op->minParams];
        EXPECT_EQ(tail->type, nullptr) << name;
        EXPECT_EQ(tail->flags, 0u) << name;
    }
}

// ---- conditions and loops -------------------------------------------------------

TEST_F(OpControl, IfRunsThenOrElse)
{
    struct Case { bool cond; bool withElse; const char *want; };
    const std::vector<Case> cases = {
        { true, true, "T" }, { false, true, "E" }, { true, false, "T" }, { false, false, "" },
    };
    for (const Case &c : cases) {
        TinyBlock t, e;
        t.op(t_mark, nullptr, { S("T") });
        e.op(t_mark, nullptr, { S("E") });
        g_trace[0] = 0;
        std::vector<VARDESC *> p = { B(c.cond), t.slot() };
        if (c.withElse)
            p.push_back(e.slot());
        EXPECT_EQ(call_op("if", nullptr, p), 1);
        EXPECT_EQ(trace(), c.want) << c.cond << c.withElse;
    }
}

TEST_F(OpControl, ForRangesAndIndexErrors)
{
    struct Case { int from, to, step; const char *want; int rc, err; int endI; bool checkI; };
    const std::vector<Case> cases = {
        { 1, 3, 1, "1 2 3 ", 1, 0, 4, true },
        { 1, 3, -1, "1 ", 0, E_FORRANGE, 0, true },     // goes below from
        { 3, 1, -1, "3 2 1 ", 1, 0, 0, true },
        { 3, 1, 1, "3 ", 0, E_FORRANGE, 4, true },       // goes above from
        { 2, 2, 1, "2 ", 1, 0, 3, true },
        { 2, 2, -1, "2 ", 0, E_FORRANGE, 1, true },      // from == to counts upward
        { 1, 6, 2, "1 3 5 ", 1, 0, 7, true },
        // a step past the int range ends the loop instead of wrapping into it
        { 2147483646, 2147483647, 1, "2147483646 2147483647 ", 1, 0, 0, false },
        { -2147483647 - 1 + 1, -2147483647 - 1, -1, "-2147483647 -2147483648 ", 1, 0, 0, false },
    };
    for (const Case &c : cases) {
        VARDESC *i = IV();
        TinyBlock b;
        b.op(t_mark, nullptr, { S(""), i });
        g_trace[0] = 0;
        EXPECT_EQ(call_op("for", nullptr, { i, I(c.from), I(c.to), I(c.step), b.slot() }), c.rc)
            << c.from << ".." << c.to << " step " << c.step;
        EXPECT_EQ(if_c_error, c.err) << c.from << ".." << c.to;
        EXPECT_EQ(trace(), c.want) << c.from << ".." << c.to << " step " << c.step;
        if (c.checkI) {
            EXPECT_EQ(vw_i(i), c.endI) << c.from << ".." << c.to << " step " << c.step;
        }
    }
}

TEST_F(OpControl, ForRereadsIndexAndStep)
{
    // The block moves i below from: the next round fails with 73.
    VARDESC *i = IV();
    TinyBlock b;
    b.op(t_mark, nullptr, { S(""), i }).op(t_set, nullptr, { i, I(-5) });
    EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(10), I(1), b.slot() }), 0);
    EXPECT_EQ(if_c_error, E_FORRANGE);
    EXPECT_EQ(trace(), "1 ");

    // The block changes the step variable: the new step is used.
    VARDESC *j = IV(), *step = IV(1);
    TinyBlock c;
    c.op(t_mark, nullptr, { S(""), j }).op(t_set, nullptr, { step, I(3) });
    g_trace[0] = 0;
    EXPECT_EQ(call_op("for", nullptr, { j, I(1), I(10), step, c.slot() }), 1);
    EXPECT_EQ(trace(), "1 4 7 10 ");
}

TEST_F(OpControl, ForStepZeroRepeatsUntilBreakOrStop)
{
    VARDESC *i = IV(), *n = IV(0);
    TinyBlock b;
    b.op(t_tick, nullptr, { n }).op(t_when, nullptr, { n, I(5), I(1), I(0) });
    EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(3), I(0), b.slot() }), 1);
    EXPECT_EQ(vw_i(n), 5);
    EXPECT_EQ(break_count, 0);

    // An empty block never reaches the interpreter's own stop check: the
    // loops leave on a pending stop request and leave it set.
    TinyBlock empty;
    stop_request = 1;
    EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(3), I(0), empty.slot() }), 1);
    EXPECT_EQ(stop_request.load(), 1);
    EXPECT_EQ(call_op("loop", nullptr, { empty.slot() }), 1);
    EXPECT_EQ(stop_request.load(), 1);
    stop_request = 0;
}

TEST_F(OpControl, LoopCountsAndCounterVariable)
{
    struct Case { int vty; std::vector<VARDESC *> extra; const char *want; };
    // extra: n, then optional start and step (the variable is added below)
    const std::vector<Case> cases = {
        { TY_INT, { U(3) }, "0 1 2 " },
        { TY_UINT, { U(3) }, "0 1 2 " },
        { TY_INT, { U(3), I(10) }, "10 11 12 " },
        { TY_INT, { U(3), I(10), I(-2) }, "10 8 6 " },
        { TY_FLOAT, { U(3) }, "0 1 2 " },
        { TY_FLOAT, { U(3), F(0.5f), F(0.25f) }, "0.5 0.75 1 " },
        { TY_FLOAT, { U(2), I(1), I(2) }, "1 3 " },       // start and step converted
        { TY_INT, { U(0), I(7) }, "" },                    // no rounds
    };
    for (const Case &c : cases) {
        VARDESC *v = make_var(c.vty);
        TinyBlock b;
        b.op(t_mark, nullptr, { S(""), v });
        g_trace[0] = 0;
        std::vector<VARDESC *> p = { b.slot(), c.extra[0], v };
        p.insert(p.end(), c.extra.begin() + 1, c.extra.end());
        EXPECT_EQ(call_op("loop", nullptr, p), 1) << c.want;
        EXPECT_EQ(trace(), c.want);
    }

    // loop(b, 3, v) leaves v = 3; with no rounds v still takes its start
    VARDESC *v = IV(99);
    TinyBlock b;
    EXPECT_EQ(call_op("loop", nullptr, { b.slot(), U(3), v }), 1);
    EXPECT_EQ(vw_i(v), 3);
    EXPECT_EQ(call_op("loop", nullptr, { b.slot(), U(0), v, I(7) }), 1);
    EXPECT_EQ(vw_i(v), 7);

    // only the block: until a break
    VARDESC *n = IV(0);
    TinyBlock w;
    w.op(t_tick, nullptr, { n }).op(t_when, nullptr, { n, I(4), I(1), I(0) });
    EXPECT_EQ(call_op("loop", nullptr, { w.slot() }), 1);
    EXPECT_EQ(vw_i(n), 4);
    EXPECT_EQ(break_count, 0);

    // a counter of another type
    VARDESC *s = make_var(TY_STR);
    EXPECT_EQ(call_op("loop", nullptr, { b.slot(), U(3), s }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

TEST_F(OpControl, BreakAndContinueInNestedLoops)
{
    // breakif(TRUE) leaves only the inner loop
    {
        TinyBlock in, out;
        in.op(t_mark, nullptr, { S("i") }).op("breakif", nullptr, { B(true) }).op(t_mark, nullptr, { S("x") });
        out.op(t_mark, nullptr, { S("o") }).op("loop", nullptr, { in.slot(), U(5) });
        EXPECT_EQ(call_op("loop", nullptr, { out.slot(), U(3) }), 1);
        EXPECT_EQ(trace(), "oioioi");
        EXPECT_EQ(break_count, 0);
    }
    // breakif(FALSE) and continueif(FALSE) do nothing; continue skips the rest
    {
        VARDESC *i = IV();
        TinyBlock b;
        b.op("breakif", nullptr, { B(false) })
            .op("continueif", nullptr, { B(false) })
            .op(t_mark, nullptr, { S(""), i })
            .op("continue", nullptr, {})
            .op(t_mark, nullptr, { S("x") });
        g_trace[0] = 0;
        EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(3), I(1), b.slot() }), 1);
        EXPECT_EQ(trace(), "1 2 3 ");
        EXPECT_EQ(continue_count, 0);
    }
    // a continue of the outer loop (count 2) leaves the inner loop and the
    // rest of the outer block, then the outer loop goes on
    {
        VARDESC *i = IV(), *j = IV();
        TinyBlock in, out;
        in.op(t_mark, nullptr, { S(""), j }).op(t_when, nullptr, { j, I(2), I(0), I(2) });
        out.op("for", nullptr, { j, I(1), I(3), I(1), in.slot() }).op(t_mark, nullptr, { S("|") });
        g_trace[0] = 0;
        EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(3), I(1), out.slot() }), 1);
        EXPECT_EQ(trace(), "1 2 1 2 1 2 ");
        EXPECT_EQ(vw_i(i), 4);
        EXPECT_EQ(continue_count, 0);
    }
    // a break of two levels leaves both loops
    {
        VARDESC *i = IV(), *j = IV();
        TinyBlock in, out;
        in.op(t_mark, nullptr, { S(""), j }).op(t_when, nullptr, { j, I(2), I(2), I(0) });
        out.op("for", nullptr, { j, I(1), I(3), I(1), in.slot() }).op(t_mark, nullptr, { S("|") });
        g_trace[0] = 0;
        EXPECT_EQ(call_op("for", nullptr, { i, I(1), I(3), I(1), out.slot() }), 1);
        EXPECT_EQ(trace(), "1 2 ");
        EXPECT_EQ(vw_i(i), 1);
        EXPECT_EQ(break_count, 0);
    }
}

TEST_F(OpControl, CounterOperationsSetTheCounters)
{
    struct Case { const char *op; std::vector<VARDESC *> params; int brk, cont; };
    const std::vector<Case> cases = {
        { "break", {}, 1, 0 },          { "continue", {}, 0, 1 },
        { "breakif", { B(true) }, 1, 0 }, { "breakif", { B(false) }, 0, 0 },
        { "continueif", { B(true) }, 0, 1 }, { "continueif", { B(false) }, 0, 0 },
    };
    for (const Case &c : cases) {
        break_count = continue_count = 0;
        EXPECT_EQ(call_op(c.op, nullptr, c.params), 1) << c.op;
        EXPECT_EQ(break_count, c.brk) << c.op;
        EXPECT_EQ(continue_count, c.cont) << c.op;
    }
}

TEST_F(OpControl, SwitchAndCaseSelectBlocks)
{
    TinyBlock b0, b1, bd;
    b0.op(t_mark, nullptr, { S("0") });
    b1.op(t_mark, nullptr, { S("1") });
    bd.op(t_mark, nullptr, { S("d") });
    struct Sel { uint32_t sel; const char *want; };
    for (const Sel &s : std::vector<Sel>{ { 0, "0" }, { 1, "1" }, { 2, "" }, { 0xFFFFFFFFu, "" } }) {
        g_trace[0] = 0;
        EXPECT_EQ(call_op("switch", nullptr, { U(s.sel), b0.slot(), b1.slot() }), 1);
        EXPECT_EQ(trace(), s.want) << s.sel;
    }

    // switch(case(x, 1, 2), b0, b1, bDefault)
    struct Pick { int x; const char *want; };
    for (const Pick &p : std::vector<Pick>{ { 1, "0" }, { 2, "1" }, { 5, "d" } }) {
        VARDESC *r = make_var(TY_UINT);
        TinyBlock m;
        m.op("case", r, { I(p.x), I(1), I(2) }).op("switch", nullptr, { r, b0.slot(), b1.slot(), bd.slot() });
        g_trace[0] = 0;
        run(m);
        EXPECT_EQ(trace(), p.want) << p.x;
    }

    // a break leaves the switch only: the loop goes on
    TinyBlock s, l;
    s.op(t_mark, nullptr, { S("s") }).op("break", nullptr, {}).op(t_mark, nullptr, { S("x") });
    l.op("switch", nullptr, { U(0), s.slot() }).op(t_mark, nullptr, { S("n") });
    g_trace[0] = 0;
    EXPECT_EQ(call_op("loop", nullptr, { l.slot(), U(3) }), 1);
    EXPECT_EQ(trace(), "snsnsn");
    EXPECT_EQ(break_count, 0);

    // so does a continue
    TinyBlock c, lc;
    c.op(t_mark, nullptr, { S("c") }).op("continue", nullptr, {}).op(t_mark, nullptr, { S("x") });
    lc.op("switch", nullptr, { U(0), c.slot() }).op(t_mark, nullptr, { S("n") });
    g_trace[0] = 0;
    EXPECT_EQ(call_op("loop", nullptr, { lc.slot(), U(2) }), 1);
    EXPECT_EQ(trace(), "cncn");
    EXPECT_EQ(continue_count, 0);
}

TEST_F(OpControl, CaseComparesByType)
{
    struct Case { std::vector<VARDESC *> params; int rc; uint32_t want; int err; };
    VARDESC *nan = F(NAN);
    const std::vector<Case> cases = {
        { { I(3), I(1), I(3), I(3) }, 1, 1, 0 },
        { { I(9), I(1), I(3) }, 1, 2, 0 },          // none: the number of values
        { { S("b"), S("a"), S("b") }, 1, 1, 0 },
        { { F(1.5f), F(1.5f) }, 1, 0, 0 },
        { { nan, nan }, 1, 1, 0 },                  // not ordered: not equal
        { { make_value(TY_BLOCK), make_value(TY_BLOCK) }, 0, 0, E_BADTYPE },
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        VARDESC *r = make_var(TY_UINT);
        EXPECT_EQ(call_op("case", r, cases[k].params), cases[k].rc) << k;
        EXPECT_EQ(if_c_error, cases[k].err) << k;
        if (cases[k].rc) {
            EXPECT_EQ(vw_u(r), cases[k].want) << k;
        }
    }
}

TEST_F(OpControl, ExecRunsBlocksUntilOneIsLeft)
{
    TinyBlock a, b, brk;
    a.op(t_mark, nullptr, { S("a") });
    b.op(t_mark, nullptr, { S("b") });
    brk.op(t_mark, nullptr, { S("k") }).op("break", nullptr, {}).op(t_mark, nullptr, { S("x") });
    EXPECT_EQ(call_op("exec", nullptr, { a.slot(), b.slot(), a.slot() }), 1);
    EXPECT_EQ(trace(), "aba");

    // The break is not consumed (it leaves the enclosing block too), and
    // no later block is started while it is pending.
    g_trace[0] = 0;
    EXPECT_EQ(call_op("exec", nullptr, { a.slot(), brk.slot(), b.slot() }), 1);
    EXPECT_EQ(trace(), "ak");
    EXPECT_EQ(break_count, 1);
    break_count = 0;

    TinyBlock outer;
    outer.op("exec", nullptr, { brk.slot() }).op(t_mark, nullptr, { S("y") });
    g_trace[0] = 0;
    EXPECT_EQ(call_op("loop", nullptr, { outer.slot(), U(2) }), 1);
    EXPECT_EQ(trace(), "k");
}

TEST_F(OpControl, BlockParameterMustHoldABlock)
{
    VARDESC dead;
    memset(&dead, 0, sizeof dead);
    dead.type = TY(TY_BLOCK);
    dead.flags = VF_EMPTY;
    struct Case { const char *op; std::vector<VARDESC *> params; };
    VARDESC *i = IV();
    const std::vector<Case> cases = {
        { "if", { B(true), &dead } },
        { "loop", { &dead, U(1) } },
        { "for", { i, I(1), I(2), I(1), &dead } },
        { "exec", { &dead } },
        { "switch", { U(0), &dead } },
        { "call", { &dead } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call_op(c.op, nullptr, c.params), 0) << c.op;
        EXPECT_EQ(if_c_error, E_NOTINIT) << c.op;
    }
}

// ---- calls and parameters ----------------------------------------------------------

TEST_F(OpControl, CallPassesParametersAndResults)
{
    VARDESC *np = make_var(TY_UINT), *is0 = make_var(TY_BOOL), *is2 = make_var(TY_BOOL);
    VARDESC *var0 = make_var(TY_BOOL), *var1 = make_var(TY_BOOL), *var9 = make_var(TY_BOOL);
    VARDESC *p0 = IV(), *p1 = IV(), *pd = IV();
    VARDESC *tryRes = IV();

    TinyBlock loopBody, body;
    loopBody.op("return", nullptr, { I(11) }).op(t_mark, nullptr, { S("x") });
    body.op("npars", np, {})
        .op("ispar", is0, { U(0) })
        .op("ispar", is2, { U(2) })
        .op("isparvar", var0, { U(0) })
        .op("isparvar", var1, { U(1) })
        .op("isparvar", var9, { U(9) })
        .op("par#", p0, { U(0) })
        .op("par#", p1, { U(1), I(-1) })
        .op("par#", pd, { U(5), I(77) })
        .op("par@", nullptr, { U(0), I(42) })
        .op(t_try, tryRes, { U(1), I(5) }) // par@ on a literal
        .op("setret", nullptr, { I(9) })
        .op(t_mark, nullptr, { S("s") })
        .op("loop", nullptr, { loopBody.slot() })
        .op(t_mark, nullptr, { S("y") });

    VARDESC *caller = IV(5), *res = IV(0);
    TinyBlock main;
    main.op("call", res, { body.slot(), caller, I(6) }).op(t_mark, nullptr, { S("after") });
    g_try_target = op_find("par@")->handler;
    char *top0 = data_page->top;
    run(main);

    EXPECT_EQ(trace(), "safter"); // the return left the loop and the block only
    EXPECT_EQ(vw_u(np), 2u);
    EXPECT_EQ(vw_u(is0), 1u);
    EXPECT_EQ(vw_u(is2), 0u);
    EXPECT_EQ(vw_u(var0), 1u);
    EXPECT_EQ(vw_u(var1), 0u);
    EXPECT_EQ(vw_u(var9), 0u);
    EXPECT_EQ(vw_i(p0), 5);
    EXPECT_EQ(vw_i(p1), 6);
    EXPECT_EQ(vw_i(pd), 77);
    EXPECT_EQ(vw_i(caller), 42); // written through par@
    EXPECT_EQ(g_try_rc, 0);
    EXPECT_EQ(g_try_err, E_MUSTVAR);
    EXPECT_EQ(vw_i(res), 11); // return's value replaced setret's
    EXPECT_EQ(data_page->top, top0);
    EXPECT_EQ(call_depth, 0);
    EXPECT_EQ(break_count, 0);
    EXPECT_EQ(continue_count, 0);
}

TEST_F(OpControl, CallResultUnusedAndNestedFrames)
{
    // setret and return with no result slot to receive the value
    TinyBlock body;
    body.op("setret", nullptr, { I(1) }).op("return", nullptr, { I(2) });
    EXPECT_EQ(call_op("call", nullptr, { body.slot(), I(3) }), 1);

    // an inner call sees its own frame; the outer one is intact afterwards
    VARDESC *innerN = make_var(TY_UINT), *outerN = make_var(TY_UINT), *outerP = IV();
    TinyBlock inner, outer;
    inner.op("npars", innerN, {});
    outer.op("call", nullptr, { inner.slot() }).op("npars", outerN, {}).op("par#", outerP, { U(2) });
    EXPECT_EQ(call_op("call", nullptr, { outer.slot(), I(1), I(2), I(3) }), 1);
    EXPECT_EQ(vw_u(innerN), 0u);
    EXPECT_EQ(vw_u(outerN), 3u);
    EXPECT_EQ(vw_i(outerP), 3);
}

TEST_F(OpControl, ParameterOperationsOutsideACall)
{
    VARDESC *r = IV(), *b = make_var(TY_BOOL), *n = make_var(TY_UINT);
    vw_set_u(n, 9);
    EXPECT_EQ(call_op("npars", n, {}), 1);
    EXPECT_EQ(vw_u(n), 0u);
    vw_set_u(b, 1);
    EXPECT_EQ(call_op("ispar", b, { U(0) }), 1);
    EXPECT_EQ(vw_u(b), 0u);
    EXPECT_EQ(call_op("par#", r, { U(0), I(8) }), 1);
    EXPECT_EQ(vw_i(r), 8);

    struct Case { const char *op; std::vector<VARDESC *> params; int err; };
    const std::vector<Case> cases = {
        { "par#", { U(0) }, E_NOPARAM },
        { "par@", { U(0), I(1) }, E_NOPARAM },
        { "setret", { I(1) }, E_NORETURN },
        { "return", {}, E_NORETURN },
        { "return", { I(1) }, E_NORETURN },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call_op(c.op, r, c.params), 0) << c.op;
        EXPECT_EQ(if_c_error, c.err) << c.op;
    }
    EXPECT_EQ(break_count, 0);
}

TEST_F(OpControl, CallFailsCleanlyOnFullStackAndDeepNesting)
{
    TinyBlock body;
    body.op(t_mark, nullptr, { S("b") });
    char *top0 = data_page->top;

    // room for a two-word frame, not for three
    data_page->top = data_page->limit - 3 * sizeof(uintptr_t);
    char *nearFull = data_page->top;
    EXPECT_EQ(call_op("call", nullptr, { body.slot(), I(1) }), 0);
    EXPECT_EQ(if_c_error, E_STACKOVF);
    EXPECT_EQ(data_page->top, nearFull);
    EXPECT_EQ(call_depth, 0);
    EXPECT_EQ(trace(), "");
    EXPECT_EQ(call_op("call", nullptr, { body.slot() }), 1);
    EXPECT_EQ(data_page->top, nearFull);
    EXPECT_EQ(trace(), "b");
    data_page->top = top0;

    call_depth = 0xFFFE;
    EXPECT_EQ(call_op("call", nullptr, { body.slot() }), 0);
    EXPECT_EQ(if_c_error, E_NESTING);
    EXPECT_EQ(call_depth, 0xFFFE);
    EXPECT_EQ(data_page->top, top0);
    call_depth = 0xFFFD;
    EXPECT_EQ(call_op("call", nullptr, { body.slot() }), 1);
    EXPECT_EQ(call_depth, 0xFFFD);
    call_depth = 0;
}

TEST_F(OpControl, ParameterWritesNeedAPlainVariable)
{
    // isparvar and par@ refuse constants, results and array slots
    VARDESC *arr = make_array(TY_INT, 2);
    VARDESC *res = make_var(TY_INT);
    res->flags |= VF_RESULT;
    struct Case { VARDESC *param; bool plain; };
    const std::vector<Case> cases = {
        { IV(1), true }, { I(1), false }, { res, false }, { elem(arr, 0), false },
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        VARDESC *isvar = make_var(TY_BOOL);
        VARDESC *tryRes = IV();
        TinyBlock body;
        body.op("isparvar", isvar, { U(0) }).op(t_try, tryRes, { U(0), I(33) });
        g_try_target = op_find("par@")->handler;
        g_try_rc = -1;
        EXPECT_EQ(call_op("call", nullptr, { body.slot(), cases[k].param }), 1) << k;
        EXPECT_EQ(vw_u(isvar), cases[k].plain ? 1u : 0u) << k;
        EXPECT_EQ(g_try_rc, cases[k].plain ? 1 : 0) << k;
        if (cases[k].plain) {
            EXPECT_EQ(vw_i(cases[k].param), 33) << k;
        } else {
            EXPECT_EQ(g_try_err, E_MUSTVAR) << k;
        }
    }
    res->flags &= (uint8_t)~VF_RESULT;
}

// ---- code, stop and the handlers -------------------------------------------------

TEST_F(OpControl, CodeStoresABlockInAVariable)
{
    TinyBlock b;
    b.op(t_mark, nullptr, { S("b") });
    VARDESC *bv = make_var(TY_BLOCK);
    EXPECT_EQ(call_op("code", nullptr, { bv, b.slot() }), 1);
    EXPECT_EQ(bv->value.w, b.slot()->value.w);
    EXPECT_EQ(call_op("exec", nullptr, { bv }), 1);
    EXPECT_EQ(trace(), "b");

    VARDESC notBlock;
    memset(&notBlock, 0, sizeof notBlock);
    notBlock.type = TY(TY_BLOCK); // a block type without the block flag
    notBlock.value.p = b.code();
    EXPECT_EQ(call_op("code", nullptr, { bv, &notBlock }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

TEST_F(OpControl, StopSetsTheRequest)
{
    EXPECT_EQ(call_op("stop", nullptr, {}), 1);
    EXPECT_EQ(stop_request.load(), 1);
    stop_request = 0;
}

TEST_F(OpControl, HandlersRunOncePerSetting)
{
    VARDESC *code = make_var(TY_UINT);
    TinyBlock e, s;
    e.op("errorcode", code, {}).op(t_mark, nullptr, { S("e"), code });
    s.op(t_mark, nullptr, { S("s") });

    EXPECT_EQ(call_op("onerror", nullptr, { e.slot() }), 1);
    ASSERT_NE(onerror_hook, nullptr);
    if_c_error = 0;
    break_count = 1; // left over from the failed code: must not cut the block short
    onerror_hook(35);
    EXPECT_EQ(trace(), "e35 ");
    EXPECT_EQ(onerror_hook, nullptr);

    EXPECT_EQ(call_op("onstop", nullptr, { s.slot() }), 1);
    ASSERT_NE(onstop_hook, nullptr);
    onstop_hook();
    EXPECT_EQ(trace(), "e35 s");
    EXPECT_EQ(onstop_hook, nullptr);
}

TEST_F(OpControl, HandlerSlotThatLostItsBlockIsSkipped)
{
    // A temporary or deleted variable given to onerror / onstop may no
    // longer hold a block when the hook fires.
    struct Case { uint8_t flags; uintptr_t value; };
    TinyBlock b;
    b.op(t_mark, nullptr, { S("ran") });
    const std::vector<Case> cases = {
        { VF_EMPTY, 0 }, { VF_EMPTY | VF_BLOCK, 0 }, { 0, (uintptr_t)b.code() }, { VF_BLOCK, 0 },
    };
    for (const Case &c : cases) {
        VARDESC slot = *b.slot();
        EXPECT_EQ(call_op("onerror", nullptr, { &slot }), 1);
        EXPECT_EQ(call_op("onstop", nullptr, { &slot }), 1);
        slot.flags = c.flags;
        slot.value.w = c.value;
        onerror_hook(5);
        onstop_hook();
        EXPECT_EQ(onerror_hook, nullptr);
        EXPECT_EQ(onstop_hook, nullptr);
    }
    EXPECT_EQ(trace(), "");
}

// Runs m as the program's main block.  main_block_init() must have been
// called before the test made any constant: the main block takes the
// constants page's first slot.
int run_main(TinyBlock &m)
{
    m.slot();
    AR_MARK(const_page, VARDESC)->value.p = m.code();
    return run_program(0);
}

TEST_F(OpControl, OnErrorBlockRunsOnceAndSeesTheError)
{
    // The onerror block creates str temporaries (which must not wipe the
    // error number) before it asks for errorcode.
    main_block_init();
    VARDESC temps[2];
    memset(temps, 0, sizeof temps);
    for (VARDESC &t : temps) {
        t.type = TY(TY_STR);
        t.flags = VF_EMPTY | VF_RESULT;
    }
    VARDESC code;
    memset(&code, 0, sizeof code);
    code.type = TY(TY_UINT);

    TinyBlock e, m;
    e.op(int_init_temps, &temps[0], {}, 2)
        .op("errorcode", &code, {})
        .op(t_mark, nullptr, { S("e"), &code })
        .op(t_fail35, nullptr, {}); // a failure inside the handler does not recurse
    m.op("onerror", nullptr, { e.slot() }).op(t_fail35, nullptr, {}).op(t_mark, nullptr, { S("never") });
    EXPECT_EQ(run_main(m), E_DIVZERO);
    EXPECT_EQ(trace(), "e35 ");
    EXPECT_EQ(onerror_hook, nullptr);
    for (VARDESC &t : temps)
        vd_delete(&t);
}

TEST_F(OpControl, OnStopBlockRunsWhenStopped)
{
    main_block_init();
    TinyBlock s, m;
    s.op(t_mark, nullptr, { S("s") });
    m.op("onstop", nullptr, { s.slot() }).op("stop", nullptr, {}).op(t_mark, nullptr, { S("never") });
    EXPECT_EQ(run_main(m), E_STOPPED);
    EXPECT_EQ(trace(), "s");
    EXPECT_EQ(stop_request.load(), 0);
}

} // namespace
