// What a position of the program tree may hold, and the choice lists built
// from it.  Calls are linked by hand here (positions, nested calls, blocks),
// so that the rules are tested on exactly the shapes they are given; values
// are test-owned slots, apart from constants of the constants page where a
// list scans that page.
#include "tree_test_util.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace qvtest;

namespace {

enum { T_NONE = -1 };

TYPEDESC *ty(int t) { return t == T_NONE ? nullptr : TY(t); }

} // namespace

class ParameterRules : public TreeTest {
protected:
    std::vector<OperationBlock *> blocks; // program blocks of the test, freed in TearDown
    std::vector<OperationCall *> loose;   // calls outside any block
    std::deque<VARDESC> slots;            // test-owned variables and constants

    void TearDown() override
    {
        while (tree && tree->checksOff)
            pt_checks_resume();
        for (OperationCall *c : loose)
            free_call(c);
        for (OperationBlock *b : blocks)
            free_block(b);
        TreeTest::TearDown();
    }

    // Frees what the test linked, without clearing values (they are the test's).
    static void free_call(OperationCall *c)
    {
        for (CallParameter *p = c->first; p->next;) {
            CallParameter *n = p->next;
            if (p->call)
                free_call(p->call);
            if (p->block)
                free_block(p->block);
            pt_par_free(p);
            p = n;
        }
        pt_call_free(c);
    }
    static void free_block(OperationBlock *b)
    {
        for (OperationCall *s = b->first; s->next;) {
            OperationCall *n = s->next;
            free_call(s);
            s = n;
        }
        pt_block_free(b);
    }

    VARDESC *var(TYPEDESC *t, uint8_t flags = 0)
    {
        slots.push_back(VARDESC{});
        slots.back().type = t;
        slots.back().flags = flags;
        return &slots.back();
    }
    VARDESC *cnst(TYPEDESC *t) { return var(t, VF_CONST); }

    static CallParameter *add_par(OperationCall *c, VARDESC *v = nullptr)
    {
        CallParameter *p = pt_par_new();
        p->owner = c;
        p->index = c->count;
        p->next = &c->endPar;
        p->value = v;
        if (c->first == &c->endPar) {
            c->first = p;
        } else {
            CallParameter *q = c->first;
            while (q->next != &c->endPar)
                q = q->next;
            q->next = p;
        }
        ++c->count;
        return p;
    }
    static OperationCall *new_call(OPERDESC *op, unsigned n)
    {
        OperationCall *c = pt_call_new();
        c->desc = op;
        c->kind = op && (op->flags & OF_CTOR) ? PT_DECL : PT_CALL;
        c->infix = op && (op->flags & OF_INFIX) ? 1 : 0;
        while (n--)
            add_par(c);
        return c;
    }
    OperationBlock *program()
    {
        blocks.push_back(pt_block_new(0));
        return blocks.back();
    }
    // A statement appended to block b.
    static OperationCall *stmt(OperationBlock *b, OPERDESC *op, unsigned n = 0)
    {
        OperationCall *c = new_call(op, n);
        c->block = b;
        c->next = &b->end;
        if (b->first == &b->end) {
            b->first = c;
        } else {
            OperationCall *last = b->end.prev;
            last->next = c;
            c->prev = last;
        }
        b->end.prev = c;
        return c;
    }
    // A call of op with n positions filling position p.
    static OperationCall *nest(CallParameter *p, OPERDESC *op, unsigned n)
    {
        OperationCall *c = new_call(op, n);
        c->owner = p;
        p->call = c;
        return c;
    }
    // An indexing call arr[] filling position p.
    static OperationCall *index_into(CallParameter *p, VARDESC *arr)
    {
        OperationCall *c = pt_call_new();
        c->kind = PT_INDEX;
        c->infix = 1;
        c->owner = p;
        p->call = c;
        add_par(c, arr);
        add_par(c);
        return c;
    }
    // A new block bound to position p.
    OperationBlock *bind_block(CallParameter *p, uint32_t depth)
    {
        OperationBlock *b = pt_block_new(depth);
        b->owner = p;
        p->block = b;
        p->value = var(TY(TY_BLOCK), VF_BLOCK | VF_CONST);
        return b;
    }
    // A nested call of op with n positions (in a holder outside any block).
    OperationCall *nested(OPERDESC *op, unsigned n)
    {
        return nest(slot(), op, n);
    }
    // A free position of a call outside any block.
    CallParameter *slot()
    {
        OperationCall *holder = new_call(OP("="), 1);
        loose.push_back(holder);
        return holder->first;
    }
    // Labels the descriptors of op: names "n<k>", descriptions "d<k>"
    // (released with the operation texts).
    static void label(OPERDESC *op)
    {
        for (unsigned k = 0; op->params && k < op_ndesc(op); ++k) {
            free(op->params[k].name);
            free(op->params[k].descr);
            op->params[k].name = strdup(("n" + std::to_string(k)).c_str());
            op->params[k].descr = strdup(("d" + std::to_string(k)).c_str());
        }
    }
    template <class T> static std::vector<T *> take(T **list, const int &count)
    {
        std::vector<T *> v;
        if (list)
            v.assign(list, list + count);
        free(list);
        return v;
    }
};

// ---- the rules, position by position ----------------------------------------------

namespace {

// What one position (or the end sentinel) of a call answers.  label and
// expected: the index of the descriptor whose name / type word is given,
// -1 none.  req: a built-in type number or T_NONE.
struct PosRow {
    int label, expected;
    unsigned alts;
    int rule, req, var;
    unsigned arr;
    int ins, del;
};

struct CallRow {
    const char *op; // "[]" for indexing
    int form;       // the operation's form, -1 for indexing
    bool nested;
    unsigned count, max;
    std::vector<PosRow> pos; // count positions, then the sentinel
};

const std::vector<CallRow> &call_rows()
{
    static const std::vector<CallRow> rows = {
        // form 0: five fixed typed parameters, the first a variable
        { "for", 0, false, 5, 5,
          { { 0, 0, 0, 1, TY_INT, 1, 0, 0, 0 }, { 1, 1, 0, 1, TY_INT, 0, 0, 0, 0 },
            { 2, 2, 0, 1, TY_INT, 0, 0, 0, 0 }, { 3, 3, 0, 1, TY_INT, 0, 0, 0, 0 },
            { 4, 4, 0, 1, TY_BLOCK, 0, 0, 0, 0 }, { -1, -1, 0, 1, T_NONE, 0, 0, 0, 0 } } },
        // form 1 with the first position untyped: only it can be typed
        { "=", 1, false, 2, 2,
          { { 0, 0, 0, 2, T_NONE, 1, 0, 0, 0 }, { 1, -1, 0, 0, T_NONE, 0, 0, 0, 0 },
            { -1, -1, 0, 0, T_NONE, 0, 0, 0, 0 } } },
        // form 2 as a declaration: every position a variable of the type
        { "int", 2, false, 2, 32,
          { { -1, -1, 0, 1, TY_INT, 1, 0, 1, 1 }, { -1, -1, 0, 1, TY_INT, 1, 0, 1, 1 },
            { -1, -1, 0, 1, TY_INT, 1, 0, 1, 0 } } },
        // form 2 nested: a conversion from one of the alternatives
        { "int", 2, true, 1, 1,
          { { -1, 0, 4, 3, T_NONE, 0, 0, 0, 0 }, { -1, 0, 4, 3, T_NONE, 0, 0, 0, 0 } } },
        // form 3: the last required descriptor repeats
        { "concat", 3, true, 3, 32,
          { { 0, 0, 0, 1, TY_STR, 0, 0, 0, 0 }, { 1, 1, 0, 1, TY_STR, 0, 0, 1, 1 },
            { 1, 1, 0, 1, TY_STR, 0, 0, 1, 1 }, { 1, 1, 0, 1, TY_STR, 0, 0, 1, 0 } } },
        // form 4: after the block, the untyped tail descriptor (no variable);
        // the block stays, a value would slide into its place
        { "call", 4, false, 2, 32,
          { { 0, 0, 0, 1, TY_BLOCK, 0, 0, 1, 0 }, { 0, -1, 0, 2, T_NONE, 0, 0, 1, 1 },
            { 0, -1, 0, 2, T_NONE, 0, 0, 1, 0 } } },
        // form 4 whose D[0] is untyped: every position follows it
        { "clear", 4, false, 2, 32,
          { { 0, 0, 0, 2, T_NONE, 1, 1, 1, 1 }, { 0, -1, 0, 2, T_NONE, 1, 1, 1, 1 },
            { 0, -1, 0, 2, T_NONE, 1, 1, 1, 0 } } },
        // form 5 nested, first untyped: its alternatives, the rest wait for it
        { "+", 5, true, 3, 32,
          { { 0, 0, 3, 3, T_NONE, 0, 0, 0, 0 }, { 1, 0, 3, 0, T_NONE, 0, 0, 1, 0 },
            { 1, 0, 3, 0, T_NONE, 0, 0, 1, 1 }, { 1, 0, 3, 0, T_NONE, 0, 0, 1, 0 } } },
        // form 5 as a statement: a variable that is a whole array first
        { "data", 5, false, 2, 32,
          { { 0, 0, 0, 2, T_NONE, 1, 2, 0, 0 }, { 1, -1, 0, 0, T_NONE, 0, 0, 1, 0 },
            { 1, -1, 0, 0, T_NONE, 0, 0, 1, 0 } } },
        // form 6: a third position only at the end
        { "if", 6, false, 2, 3,
          { { 0, 0, 0, 1, TY_BOOL, 0, 0, 0, 0 }, { 1, 1, 0, 1, TY_BLOCK, 0, 0, 0, 0 },
            { 2, 2, 0, 1, TY_BLOCK, 0, 0, 1, 0 } } },
        // form 6 with alternatives at a variable position
        { "loop", 6, false, 3, 5,
          { { 0, 0, 0, 1, TY_BLOCK, 0, 0, 0, 0 }, { 1, 1, 0, 1, TY_UINT, 0, 0, 0, 1 },
            { 2, 2, 3, 3, T_NONE, 1, 0, 0, 1 }, { 3, 3, 0, 1, T_NONE, 0, 0, 1, 0 } } },
        // form 7: the optional position repeats the last required one
        { "substr", 7, true, 2, 3,
          { { 0, 0, 0, 1, TY_STR, 0, 0, 0, 0 }, { 1, 1, 0, 1, TY_UINT, 0, 0, 1, 0 },
            { 1, 1, 0, 1, TY_UINT, 0, 0, 1, 0 } } },
        // form 7 without required positions: an optional value of any type
        { "return", 7, false, 1, 1,
          { { -1, -1, 0, 2, T_NONE, 0, 0, 0, 1 }, { -1, -1, 0, 2, T_NONE, 0, 0, 0, 0 } } },
        // indexing: the whole array, then a uint index
        { "[]", -1, true, 2, 2,
          { { -1, -1, 0, 2, T_NONE, 0, 2, 0, 0 }, { -1, -1, 0, 1, TY_UINT, 0, 0, 0, 0 },
            { -1, -1, 0, 0, T_NONE, 0, 0, 0, 0 } } },
    };
    return rows;
}

} // namespace

TEST_F(ParameterRules, EveryFormPositionAndSentinelWithChecksOnAndOff)
{
    OperationBlock *prog = program();
    for (const CallRow &row : call_rows()) {
        bool indexing = !strcmp(row.op, "[]");
        OPERDESC *op = indexing ? nullptr : OP(row.op);
        if (op)
            label(op);
        OperationCall *c;
        if (indexing)
            c = index_into(slot(), var(TY(TY_INT), VF_ARRAY));
        else
            c = row.nested ? nested(op, row.count) : stmt(prog, op, row.count);
        ASSERT_EQ(c->count, row.count) << row.op;
        ASSERT_EQ(row.pos.size(), row.count + 1u) << row.op;
        ASSERT_EQ(op ? (int)op_form(op) : -1, row.form) << row.op;
        for (int checks = 1; checks >= 0; --checks) {
            if (!checks)
                pt_checks_suspend();
            EXPECT_EQ(pt_checks_on(), checks);
            EXPECT_EQ(pt_op_max_params(c), row.max) << row.op;
            for (unsigned i = 0; i <= row.count; ++i) {
                const PosRow &e = row.pos[i];
                CallParameter *p = par(c, i);
                bool end = i == row.count;
                SCOPED_TRACE(std::string(row.op) + (row.nested ? " nested" : "") + " position " +
                             std::to_string(i) + (end ? " (sentinel)" : "") +
                             (checks ? "" : ", checks off"));
                ASSERT_EQ(p->next == nullptr, end);
                if (e.label < 0) {
                    EXPECT_EQ(pt_par_label(p, 1), nullptr);
                    EXPECT_EQ(pt_par_label(p, 0), nullptr);
                } else {
                    EXPECT_STREQ(pt_par_label(p, 1), ("n" + std::to_string(e.label)).c_str());
                    EXPECT_STREQ(pt_par_label(p, 0), ("d" + std::to_string(e.label)).c_str());
                }
                EXPECT_EQ(pt_par_expected_type(p), e.expected < 0 ? nullptr : op->params[e.expected].type);
                EXPECT_EQ(pt_par_alt_count(p), e.alts);
                EXPECT_EQ(pt_par_type_rule(p), e.rule);
                EXPECT_EQ(pt_par_required_type(p), ty(e.req));
                EXPECT_EQ(pt_par_needs_var(p) != 0, e.var != 0);
                EXPECT_EQ(pt_par_array_mode(p), e.arr);
                // Without checks every insertion and deletion is allowed,
                // except an indexing call's third position and the sentinel.
                EXPECT_EQ(pt_par_can_insert(p) != 0,
                          checks ? e.ins != 0 : !indexing || c->count < 2);
                EXPECT_EQ(pt_par_can_delete(p) != 0, checks ? e.del != 0 : !end);
            }
            if (!checks)
                pt_checks_resume();
        }
    }
}

TEST_F(ParameterRules, DeclarationReadsAsVariablesEachWithOneInitialValue)
{
    // int a 5 b
    OperationCall *c = stmt(program(), OP("int"));
    VARDESC *a = var(TY(TY_INT)), *five = cnst(TY(TY_INT)), *b = var(TY(TY_INT));
    add_par(c, a);
    add_par(c, five);
    add_par(c, b);
    const int needsVar[] = { 1, 0, 1, 0 }; // the sentinel follows the variable b
    const int canInsert[] = { 1, 0, 1, 1 }; // never between a and its value
    for (unsigned i = 0; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pt_par_needs_var(par(c, i)) != 0, needsVar[i] != 0);
        EXPECT_EQ(pt_par_can_insert(par(c, i)) != 0, canInsert[i] != 0);
        EXPECT_EQ(pt_par_type_rule(par(c, i)), PT_RULE_ONE);
        EXPECT_EQ(pt_par_required_type(par(c, i)), TY(TY_INT));
    }
    // A nested call (an array's indexing) before a position leaves it a variable.
    OperationCall *d = stmt(blocks.back(), OP("int"));
    index_into(add_par(d), var(TY(TY_INT), VF_ARRAY));
    add_par(d);
    EXPECT_TRUE(pt_par_needs_var(par(d, 1)));
    EXPECT_FALSE(pt_par_can_insert(par(d, 0)));
    // A deleted variable (type 0) before a position gives no initial value.
    OperationCall *g = stmt(blocks.back(), OP("int"));
    add_par(g, var(nullptr));
    add_par(g);
    EXPECT_TRUE(pt_par_needs_var(par(g, 1)));
    // The conversion int(x) takes any of its alternatives, no variable.
    OperationCall *conv = nested(OP("int"), 1);
    EXPECT_FALSE(pt_par_needs_var(par(conv, 0)));
    EXPECT_TRUE(pt_par_accepts_type(par(conv, 0), TY(TY_STR)));
    EXPECT_FALSE(pt_par_accepts_type(par(conv, 0), TY(TY_INT)));
    EXPECT_FALSE(pt_par_accepts_type(par(conv, 0), TY(TY_BLOCK)));
}

TEST_F(ParameterRules, PlusWaitsForItsFirstPositionThenListsOnlyWhatConverts)
{
    OperationCall *c = nested(OP("+"), 2);
    CallParameter *p0 = par(c, 0), *p1 = par(c, 1);
    VARDESC *k = vd_create_const(TY(TY_INT));
    VARDESC *s = vd_create_const(TY(TY_STR));
    ASSERT_TRUE(k && s);
    // Untyped first position: one of int, uint, float.
    EXPECT_TRUE(pt_par_accepts_type(p0, TY(TY_FLOAT)));
    EXPECT_TRUE(pt_par_accepts_type(p0, nullptr));
    EXPECT_FALSE(pt_par_accepts_type(p0, TY(TY_STR)));
    EXPECT_EQ(pt_par_type_rule(p1), PT_RULE_NONE);
    EXPECT_FALSE(pt_par_accepts_type(p1, TY(TY_INT)));
    int count = -7;
    EXPECT_EQ(pt_par_const_choices(p1, &count), nullptr);
    EXPECT_EQ(pt_par_named_const_choices(p1, &count), nullptr);
    EXPECT_EQ(pt_par_var_choices(p1, &count), nullptr);
    EXPECT_EQ(count, -7);
    OPERDESC **ops = pt_par_op_choices(p1, &count);
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(count, 0);
    free(ops);

    // Once the first position holds an int variable every position takes int.
    p0->value = var(TY(TY_INT));
    ASSERT_EQ(pt_par_type(p0), TY(TY_INT));
    for (CallParameter *p : { p0, p1, &c->endPar }) {
        EXPECT_EQ(pt_par_type_rule(p), PT_RULE_ONE);
        EXPECT_EQ(pt_par_required_type(p), TY(TY_INT));
    }
    EXPECT_TRUE(pt_par_accepts_type(p1, TY(TY_INT)));
    EXPECT_TRUE(pt_par_accepts_type(p1, TY(TY_FLOAT))); // converts
    EXPECT_FALSE(pt_par_accepts_type(p1, TY(TY_BLOCK)));
    auto consts = take(pt_par_const_choices(p1, &count), count);
    EXPECT_EQ(consts, (std::vector<VARDESC *>{ k, s })); // slot order; the main block is out
    auto named = take(pt_par_named_const_choices(p1, &count), count);
    EXPECT_FALSE(named.empty());
    for (CONSTDESC *nc : named)
        EXPECT_TRUE(nc->type == TY(TY_INT) || converted(nc->type, TY(TY_INT))) << nc->name;
    auto values = take(pt_par_op_choices(p1, &count), count);
    for (OPERDESC *op : values) {
        EXPECT_TRUE(op->flags & OF_VALUE) << op->name;
        EXPECT_TRUE(!op->retType || op->retType == TY(TY_INT) || converted(op->retType, TY(TY_INT)))
            << op->name;
    }
    auto has = [&](const char *n) { return std::count(values.begin(), values.end(), OP(n)) == 1; };
    EXPECT_TRUE(has("sin"));    // float converts to int
    EXPECT_TRUE(has("+"));      // no fixed return type
    EXPECT_TRUE(has("concat")); // str converts to int
    EXPECT_FALSE(has("if"));    // no value
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())); // table order
}

TEST_F(ParameterRules, StatementOperationsLeaveOutValuesThatMustBeUsed)
{
    int count = 0;
    auto ops = take(pt_statement_ops(&count), count);
    std::vector<OPERDESC *> want;
    for (unsigned k = 0; k < ar_count(&op_table); ++k) {
        OPERDESC *op = AR_AT(&op_table, OPERDESC, k);
        if ((op->flags & 0x82) != 0x02)
            want.push_back(op);
    }
    EXPECT_EQ(ops, want);
    auto has = [&](const char *n) { return std::count(ops.begin(), ops.end(), OP(n)) == 1; };
    EXPECT_TRUE(has("if"));
    EXPECT_TRUE(has("="));    // its value may be ignored
    EXPECT_TRUE(has("int"));  // a declaration
    EXPECT_FALSE(has("sin")); // its value must be used
    EXPECT_FALSE(has("+"));
}

TEST_F(ParameterRules, VariablesNearestDeclarationFirstFromEnclosingBlocks)
{
    // int a 5 b;  float f;  block blk { int c; int d[2]; int e _; x = _; int after; };  int late
    OperationBlock *prog = program();
    VARDESC *a = var(TY(TY_INT)), *b = var(TY(TY_INT)), *f = var(TY(TY_FLOAT));
    VARDESC *blk = var(TY(TY_BLOCK)), *c = var(TY(TY_INT)), *d = var(TY(TY_INT), VF_ARRAY);
    VARDESC *e = var(TY(TY_INT)), *after = var(TY(TY_INT)), *late = var(TY(TY_INT));
    OperationCall *s1 = stmt(prog, OP("int"));
    add_par(s1, a);
    add_par(s1, cnst(TY(TY_INT)));
    add_par(s1, b);
    add_par(stmt(prog, OP("float")), f);
    OperationCall *s3 = stmt(prog, OP("block"));
    add_par(s3, blk);
    OperationBlock *inner = bind_block(add_par(s3), 1);
    add_par(stmt(prog, OP("int")), late);
    add_par(stmt(inner, OP("int")), c);
    OperationCall *i2 = stmt(inner, OP("int"));
    par(index_into(add_par(i2), d), 1)->value = cnst(TY(TY_UINT));
    OperationCall *i3 = stmt(inner, OP("int"));
    add_par(i3, e);
    add_par(i3);
    OperationCall *i4 = stmt(inner, OP("="), 2);
    add_par(stmt(inner, OP("int")), after);

    int count = 0;
    // Any type: every earlier declaration, not the block's own statement.
    auto any = take(pt_par_var_choices(par(i4, 0), &count), count);
    EXPECT_EQ(any, (std::vector<VARDESC *>{ e, d, c, f, a, b }));
    // The initial value of e: the text compiler reads a name there as a
    // new variable, so no variable is offered (a value or a call is).
    auto ints = take(pt_par_var_choices(par(i3, 1), &count), count);
    EXPECT_TRUE(ints.empty());
    // A block position: only block variables, and the enclosing one is not visible.
    OperationCall *i6 = stmt(inner, OP("call"), 1);
    auto none = take(pt_par_var_choices(par(i6, 0), &count), count);
    EXPECT_TRUE(none.empty());
    // A position of a nested call looks from its statement.
    OperationCall *sq = nest(par(i4, 1), OP("sin"), 1);
    auto floats = take(pt_par_var_choices(par(sq, 0), &count), count);
    EXPECT_EQ(floats, (std::vector<VARDESC *>{ e, d, c, f, a, b }));
}

TEST_F(ParameterRules, ReplacementsKeepFormCountsAndDescriptors)
{
    OperationCall *s = nested(OP("sin"), 1);
    int count = -1;
    auto forSin = take(pt_op_replacements(s, &count), count);
    auto has = [&](const std::vector<OPERDESC *> &v, const char *n) {
        return std::count(v.begin(), v.end(), OP(n)) == 1;
    };
    for (const char *n : { "sin", "cos", "sqrt", "^2", "log", "delay" })
        EXPECT_TRUE(has(forSin, n)) << n;
    for (const char *n : { "floor", "arctan2", "frexp", "!", "upr", "fraction" })
        EXPECT_FALSE(has(forSin, n)) << n;
    EXPECT_TRUE(std::is_sorted(forSin.begin(), forSin.end()));

    // A nested ^2 is offered the same operations as sin.
    OperationCall *sq = nested(OP("^2"), 1);
    EXPECT_EQ(take(pt_op_replacements(sq, &count), count), forSin);

    // Alternatives are compared by their types: + and * share them.
    auto forPlus = take(pt_op_replacements(nested(OP("+"), 2), &count), count);
    EXPECT_TRUE(has(forPlus, "+"));
    EXPECT_TRUE(has(forPlus, "*"));
    EXPECT_TRUE(has(forPlus, "/"));
    EXPECT_FALSE(has(forPlus, "-")); // one required position
    EXPECT_FALSE(has(forPlus, "%")); // another form

    // if (form 6) compares its maximum: loop has another.
    auto forIf = take(pt_op_replacements(stmt(program(), OP("if"), 2), &count), count);
    EXPECT_TRUE(has(forIf, "if"));
    EXPECT_FALSE(has(forIf, "loop"));

    // An indexing call has no operation to replace.
    OperationCall *ix = index_into(slot(), var(TY(TY_INT), VF_ARRAY));
    count = -1;
    auto forIndex = take(pt_op_replacements(ix, &count), count);
    EXPECT_EQ(count, 0);
}

TEST_F(ParameterRules, FixedFormAlternativesBelongToTheirOwnPosition)
{
    // A form-0 operation (as an extension may define) whose second
    // descriptor has alternatives: they describe that position, and no
    // list of types is ever taken for a required type.
    TYPEDESC *alts[] = { TY(TY_INT), TY(TY_UINT) };
    PARDESC pds[3] = {};
    pds[0].type = TY(TY_FLOAT);
    pds[1].type = alts;
    pds[1].flags = PF_ALTS(2);
    OPERDESC fake = *OP("arctan2");
    fake.params = pds;
    ASSERT_EQ(op_form(&fake), 0u);
    for (bool isNested : { false, true }) {
        OperationCall *c = isNested ? nested(&fake, 2) : stmt(program(), &fake, 2);
        SCOPED_TRACE(isNested);
        CallParameter *p0 = par(c, 0), *p1 = par(c, 1);
        EXPECT_EQ(pt_par_type_rule(p0), PT_RULE_ONE);
        EXPECT_EQ(pt_par_required_type(p0), TY(TY_FLOAT));
        EXPECT_EQ(pt_par_type_rule(p1), PT_RULE_ALTS);
        EXPECT_EQ(pt_par_required_type(p1), nullptr);
        EXPECT_EQ(pt_par_expected_type(p1), (void *)alts);
        EXPECT_EQ(pt_par_alt_count(p1), 2u);
        EXPECT_TRUE(pt_par_accepts_type(p1, TY(TY_UINT)));
        EXPECT_FALSE(pt_par_accepts_type(p1, TY(TY_FLOAT)));
        EXPECT_TRUE(pt_par_accepts_type(p0, TY(TY_INT))); // converts to float
    }
}

TEST_F(ParameterRules, ReturnValueTakesAnyTypeAndCanBeRemoved)
{
    OperationCall *r = stmt(program(), OP("return"));
    EXPECT_TRUE(pt_par_can_insert(&r->endPar));
    add_par(r);
    CallParameter *p = par(r, 0);
    EXPECT_FALSE(pt_par_can_insert(&r->endPar)); // at most one
    EXPECT_TRUE(pt_par_accepts_type(p, TY(TY_STR)));
    EXPECT_TRUE(pt_par_can_delete(p));
    int count = 0;
    auto ops = take(pt_par_op_choices(p, &count), count);
    EXPECT_FALSE(ops.empty());
}

// A block constant belongs to the position holding its block: a position
// that takes a block is never offered one (the root's, or another's).
TEST_F(ParameterRules, BlockPositionsAreOfferedNoBlockConstant)
{
    OperationBlock *b = program();
    OperationCall *c = stmt(b, OP("if"), 2);
    VARDESC *other = vd_create_const(TY(TY_BLOCK));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(pt_par_required_type(par(c, 1)), TY(TY_BLOCK));
    int count = -1;
    auto consts = take(pt_par_const_choices(par(c, 1), &count), count);
    EXPECT_TRUE(consts.empty());
}
