// The program tree: building statements, nested calls and positions,
// binding variables, shared constants and blocks, clearing, undeclaring
// (one at a time and a region's worth at once), and the walks in program
// order (unbound positions, variables by name).
#include "tree_builder.h"
#include "tree_test_util.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qvtest;

namespace {

class ProgramTree : public TreeTest {
protected:
    // A statement of op appended to block b (the root by default) with n
    // empty positions, built as the editor does: checks suspended.
    OperationCall *stmt(const char *op, unsigned n, OperationBlock *b = nullptr)
    {
        if (!b)
            b = tree->root;
        tree->suspend_checks();
        OperationCall *c = pt_op_insert(&b->end, OP(op), 0);
        for (unsigned i = 0; c && i < n; ++i)
            EXPECT_NE(pt_par_insert(&c->endPar), nullptr);
        tree->resume_checks();
        return c;
    }
    // A nested call of op filling p, with n positions in all.
    OperationCall *nested(CallParameter *p, const char *op, unsigned n)
    {
        OperationCall *c = pt_par_set_op(p, OP(op));
        tree->suspend_checks();
        while (c && c->count < n)
            EXPECT_NE(pt_par_insert(&c->endPar), nullptr);
        tree->resume_checks();
        return c;
    }
    // `type name;` (or `type name[]`) appended to block b.
    VARDESC *decl(const char *type, const char *name, bool array = false,
                  OperationBlock *b = nullptr)
    {
        OperationCall *d = stmt(type, 1, b);
        VARDESC *v = pt_par_declare_var(par(d, 0), name, array);
        EXPECT_NE(v, nullptr) << name << " error " << if_c_error;
        return v;
    }
    // `exec { }` appended to block b: the new nested block.
    OperationBlock *exec_block(OperationBlock *b = nullptr)
    {
        OperationCall *e = stmt("exec", 1, b);
        EXPECT_NE(pt_par_bind_const(par(e, 0), nullptr, TY(TY_BLOCK)), nullptr);
        return par(e, 0)->block;
    }
    VARDESC *lit(CallParameter *p, const char *text, int ty = TY_INT)
    {
        VARDESC *c = pt_par_set_literal(p, text, TY(ty));
        EXPECT_NE(c, nullptr) << text;
        return c;
    }
    void clean_flags()
    {
        tree->modified = 0;
        tree->compiled = 1;
    }
};

int value_is(VARDESC *v, const void *key) { return v == key; }

bool in_var_page(const void *v)
{
    return (const char *)v >= var_page->begin && (const char *)v < var_page->limit;
}

TEST_F(ProgramTree, StatementsAndPositionsAreLinkedInOrder)
{
    // A call without parameters: first is its own sentinel; appending
    // through the sentinel gives index 0.
    OperationCall *c = pt_op_insert(&tree->root->end, OP("break"), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->first, &c->endPar);
    EXPECT_EQ(c->count, 0u);
    tree->suspend_checks();
    CallParameter *a = pt_par_insert(&c->endPar);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->index, 0u);
    EXPECT_EQ(c->first, a);
    CallParameter *b = pt_par_insert(&c->endPar);
    CallParameter *z = pt_par_insert(a); // before the first: indexes move up
    tree->resume_checks();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(c->count, 3u);
    EXPECT_EQ(c->first, z);
    EXPECT_EQ(z->index, 0u);
    EXPECT_EQ(a->index, 1u);
    EXPECT_EQ(b->index, 2u);
    EXPECT_EQ(b->next, &c->endPar);
    EXPECT_EQ(pt_par_prev(z), nullptr);
    EXPECT_EQ(pt_par_prev(b), a);
    EXPECT_EQ(pt_par_prev(&c->endPar), b);
    EXPECT_EQ(pt_par_statement(b), c);

    // Removing the middle one lowers the later index; the sentinel stays.
    tree->suspend_checks();
    pt_par_remove(a);
    pt_par_remove(&c->endPar);
    tree->resume_checks();
    pt_par_free(a);
    EXPECT_EQ(c->count, 2u);
    EXPECT_EQ(z->next, b);
    EXPECT_EQ(b->index, 1u);

    // Statements: inserted before the sentinel, or before a statement.
    OperationCall *d = stmt("break", 0);
    OperationCall *e = pt_op_insert(c, OP("continue"), 0);
    OperationBlock *r = tree->root;
    EXPECT_EQ(r->first, e);
    EXPECT_EQ(e->next, c);
    EXPECT_EQ(c->prev, e);
    EXPECT_EQ(d->next, &r->end);
    EXPECT_EQ(r->end.prev, d);
    EXPECT_TRUE(pt_op_is_end(&r->end));
    EXPECT_FALSE(pt_op_is_end(c));

    // Destroying the middle statement relinks its neighbours.
    pt_op_destroy(c);
    pt_call_free(c);
    EXPECT_EQ(e->next, d);
    EXPECT_EQ(d->prev, e);
    pt_op_destroy(&r->end); // nothing for a sentinel
    EXPECT_EQ(r->end.prev, d);
}

TEST_F(ProgramTree, OperationSetsKindAndInfix)
{
    // Replacing the operation takes the new one's infix and constructor
    // flags: `^2` replaced by `sin` is no longer written infix.
    struct Row { const char *from, *to; uint8_t infix; uint32_t kind; };
    const std::vector<Row> rows = {
        { "^2", "sin", 0, PT_CALL },
        { "sin", "^2", 1, PT_CALL },
        { "+", "int", 0, PT_DECL },
        { "int", "+", 1, PT_CALL },
    };
    OperationCall *s = stmt("=", 2);
    for (const Row &r : rows) {
        OperationCall *c = nested(par(s, 1), r.from, 1);
        ASSERT_NE(c, nullptr) << r.from;
        EXPECT_EQ(c->owner, par(s, 1));
        EXPECT_EQ(c->infix, (OP(r.from)->flags & OF_INFIX) ? 1 : 0) << r.from;
        lit(par(c, 0), "2", TY_FLOAT);
        unsigned count = c->count;
        clean_flags();
        pt_op_set_desc(c, OP(r.to));
        EXPECT_EQ(c->desc, OP(r.to));
        EXPECT_EQ(c->infix, r.infix) << r.from << " -> " << r.to;
        EXPECT_EQ(c->kind, r.kind) << r.from << " -> " << r.to;
        EXPECT_EQ(c->count, count); // the positions stay
        EXPECT_NE(par(c, 0)->value, nullptr);
        EXPECT_EQ(tree->modified, 1);
        EXPECT_EQ(tree->compiled, 0);
    }
    // A declaration statement is kind 2; indexing is always infix.
    OperationCall *d = stmt("float", 0);
    EXPECT_EQ(d->kind, (uint32_t)PT_DECL);
    VARDESC *a = decl("int", "arr", true);
    OperationCall *ix = par(tree->root->end.prev, 0)->call;
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->kind, (uint32_t)PT_INDEX);
    EXPECT_EQ(ix->infix, 1);
    EXPECT_EQ(ix->count, 2u);
    EXPECT_EQ(par(ix, 0)->value, a);
    EXPECT_TRUE(a->flags & VF_ARRAY);
    EXPECT_STREQ(pt_op_display_name(ix), "[]");
    EXPECT_STREQ(pt_op_help(ix), "");
    EXPECT_STREQ(pt_op_display_name(d), "float");
}

TEST_F(ProgramTree, EditsMarkTheProgramChanged)
{
    OperationCall *s = stmt("+", 2);
    VARDESC *x = decl("int", "x");
    struct Row { const char *what; std::function<void()> edit; int changes; };
    const std::vector<Row> rows = {
        { "insert statement", [&] { pt_op_insert(&tree->root->end, OP("break"), 0); }, 1 },
        { "literal", [&] { lit(par(s, 0), "1"); }, 1 },
        { "variable", [&] { pt_par_set_value(par(s, 1), x); }, 1 },
        { "clear", [&] { pt_par_clear(par(s, 1)); }, 1 },
        { "nested call", [&] { pt_par_set_op(par(s, 1), OP("sin")); }, 1 },
        { "clear refs", [&] { pt_ops_clear_refs(s, x); }, 1 },
        { "declare", [&] { decl("int", "y"); }, 1 },
        { "destroy statement",
          [&] {
              OperationCall *b = tree->root->end.prev;
              pt_op_destroy(b);
              pt_call_free(b);
          },
          1 },
        { "insert position", [&] { pt_par_insert(&s->endPar); }, 0 },
        { "clear unbound", [&] { pt_par_clear(par(s, 2)); }, 0 },
        { "clear sentinel", [&] { pt_par_clear(&s->endPar); }, 0 },
    };
    for (const Row &r : rows) {
        tree->suspend_checks();
        clean_flags();
        r.edit();
        tree->resume_checks();
        EXPECT_EQ(tree->modified, r.changes) << r.what;
        EXPECT_EQ(tree->compiled, 1 - r.changes) << r.what;
    }
    EXPECT_EQ(s->count, 3u);
}

TEST_F(ProgramTree, EqualConstantsAreSharedAndCounted)
{
    OperationCall *s = stmt("+", 3);
    VARDESC *c = lit(par(s, 0), "0");
    EXPECT_EQ(lit(par(s, 1), "0"), c);
    EXPECT_EQ(c->refs, 2u);
    EXPECT_EQ(c->type, TY(TY_INT));
    VARDESC *f = lit(par(s, 2), "0", TY_FLOAT); // another type: its own
    EXPECT_NE(f, c);

    pt_par_clear(par(s, 0));
    EXPECT_EQ(par(s, 0)->value, nullptr);
    EXPECT_EQ(par(s, 1)->value, c);
    EXPECT_EQ(c->refs, 1u);
    EXPECT_FALSE(c->flags & VF_EMPTY);
    pt_par_clear(par(s, 1));
    EXPECT_TRUE(c->flags & VF_EMPTY); // the last one deletes it
    // The empty slot is reused and not mistaken for an equal constant.
    EXPECT_EQ(lit(par(s, 0), "7"), c);
    EXPECT_EQ(vw_i(c), 7);
    EXPECT_EQ(c->refs, 1u);
}

TEST_F(ProgramTree, NamedConstantBesideAnEqualDefault)
{
    OperationCall *s = stmt("+", 3);
    VARDESC *zero = pt_par_set_default(par(s, 0), TY(TY_UINT));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(vw_u(zero), 0u);
    // BLACK equals the default 0: shared; RED is a constant of its own.
    EXPECT_EQ(pt_par_set_named_const(par(s, 1), const_find("BLACK")), zero);
    VARDESC *red = pt_par_set_named_const(par(s, 2), const_find("RED"));
    ASSERT_NE(red, nullptr);
    EXPECT_NE(red, zero);
    EXPECT_EQ(vw_u(red), 0xFF0000u);
    EXPECT_EQ(par(s, 0)->value, zero);
    EXPECT_EQ(vw_u(zero), 0u);
    EXPECT_EQ(zero->refs, 2u);
    EXPECT_EQ(red->refs, 1u);
    EXPECT_EQ(pt_par_set_default(par(s, 2), TY(TY_BLOCK)), nullptr);
}

TEST_F(ProgramTree, LiteralsOfEachType)
{
    OperationCall *s = stmt("+", 1);
    struct Row { const char *text; int ty; const char *shown; };
    const std::vector<Row> rows = {
        { "-12", TY_INT, "-12" },
        { "a\\nb", TY_STR, "a\nb" }, // escapes decoded
        { "TRUE", TY_BOOL, nullptr },
        { "2.5", TY_FLOAT, nullptr },
    };
    for (const Row &r : rows) {
        VARDESC *c = lit(par(s, 0), r.text, r.ty);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, TY(r.ty));
        EXPECT_EQ(c->refs, 1u) << r.text; // the one before it was let go
        if (r.ty == TY_STR) {
            EXPECT_STREQ(vd_str(c)->begin, r.shown);
        } else if (r.shown) {
            EXPECT_STREQ(vd_to_text(c), r.shown);
        }
    }
    // Each literal let the one before it go: one live constant is left.
    int live = 0;
    for (VARDESC *k = AR_BEGIN(const_page, VARDESC); k < AR_TOP(const_page, VARDESC); ++k)
        live += !(k->flags & (VF_EMPTY | VF_BLOCK));
    EXPECT_EQ(live, 1);
    // Text the type cannot read binds nothing.
    pt_par_clear(par(s, 0));
    EXPECT_EQ(pt_par_set_literal(par(s, 0), "x1", TY(TY_INT)), nullptr);
    EXPECT_EQ(par(s, 0)->value, nullptr);
}

// s0: int a;
// s1: exec { t0: + a X1; t1: + X2 1; }
// s2: + 1 (+ X3 2);
// s3: + 1 2;
TEST_F(ProgramTree, FindUnboundWalksProgramOrder)
{
    VARDESC *a = decl("int", "a");
    OperationBlock *b = exec_block();
    OperationCall *t0 = stmt("+", 2, b);
    pt_par_set_value(par(t0, 0), a);
    OperationCall *t1 = stmt("+", 2, b);
    lit(par(t1, 1), "1");
    OperationCall *s2 = stmt("+", 2);
    lit(par(s2, 0), "1");
    OperationCall *n = nested(par(s2, 1), "+", 2);
    lit(par(n, 1), "2");
    OperationCall *s3 = stmt("+", 2);
    lit(par(s3, 0), "1");
    lit(par(s3, 1), "2");
    OperationCall *s0 = tree->root->first;
    CallParameter *x1 = par(t0, 1), *x2 = par(t1, 0), *x3 = par(n, 0);

    struct Row { const char *what; CallParameter *from; int backward; CallParameter *want; };
    const std::vector<Row> rows = {
        { "into the block", par(s0, 0), 0, x1 },
        { "next statement of the block", x1, 0, x2 },
        { "out of the block, after its position", x2, 0, x3 },
        { "out of a nested call to the end", x3, 0, nullptr },
        { "last position of the last statement", par(s3, 1), 0, nullptr },
        { "root's end position", &tree->root->end.endPar, 0, nullptr },
        { "block's end position", &b->end.endPar, 0, x3 },
        { "back into a nested call", par(s3, 0), 1, x3 },
        { "back into the block from its end", x3, 1, x2 },
        { "back within the block", x2, 1, x1 },
        { "back out of the block to the head", x1, 1, nullptr },
        { "back from the root's end", &tree->root->end.endPar, 1, x3 },
    };
    for (const Row &r : rows)
        EXPECT_EQ(pt_find_unbound(r.from, r.backward), r.want) << r.what;

    // Without entering blocks a block position is passed over.
    EXPECT_EQ(pt_search(par(s0, 0), nullptr, 0, 0, value_is), x3);
    EXPECT_EQ(pt_search(x3, nullptr, 1, 0, value_is), nullptr);
    EXPECT_EQ(pt_search(par(s3, 1), a, 1, 1, value_is), par(t0, 0));
    EXPECT_EQ(pt_par_find_block(par(s0, 0)), nullptr);
    EXPECT_EQ(pt_par_find_block(par(tree->root->first->next, 0)), par(tree->root->first->next, 0));
}

// s0: int a;  s1: exec { int b; + a b; }  s2: int c[4];  s3: + ...
TEST_F(ProgramTree, FindVarVisibleAndAnywhereAfter)
{
    VARDESC *a = decl("int", "a");
    OperationBlock *b = exec_block();
    VARDESC *vb = decl("int", "b", false, b);
    OperationCall *use = stmt("+", 2, b);
    VARDESC *c = decl("int", "c", true);
    OperationCall *s3 = stmt("+", 1);
    OperationCall *s0 = tree->root->first;

    struct Row { CallParameter *from; const char *name; int visible; VARDESC *want; };
    const std::vector<Row> rows = {
        { par(use, 0), "a", 1, a },
        { par(use, 0), "b", 1, vb },
        { par(use, 0), "c", 1, nullptr }, // declared later
        { par(s3, 0), "b", 1, nullptr },  // inside a block
        { par(s3, 0), "c", 1, c },        // the array of an indexing
        { par(s3, 0), "zz", 1, nullptr },
        { par(s0, 0), "b", 0, vb },       // in a nested block further on
        { par(s0, 0), "c", 0, c },
        { par(s0, 0), "a", 0, a },        // the call itself
        { par(s3, 0), "a", 0, nullptr },
    };
    for (const Row &r : rows)
        EXPECT_EQ(pt_find_var(r.from, r.name, r.visible), r.want)
            << r.name << " visible " << r.visible;
}

// s0: exec { + x 1; }   (an earlier statement's block may use x)
// s1: int x;
// s2: + x 2;   s3: exec { + x (sin x); }
TEST_F(ProgramTree, UndeclaringUnbindsEveryUse)
{
    OperationBlock *early = exec_block();
    OperationCall *e0 = stmt("+", 2, early);
    VARDESC *x = decl("int", "x");
    VARDESC *y = decl("int", "y");
    OperationCall *d = y ? tree->root->end.prev->prev : nullptr; // int x;
    OperationCall *s2 = stmt("+", 2);
    OperationBlock *later = exec_block();
    OperationCall *l0 = stmt("+", 2, later);
    OperationCall *n = nested(par(l0, 1), "sin", 1);
    ASSERT_NE(n, nullptr);
    for (CallParameter *p : { par(e0, 0), par(s2, 0), par(l0, 0), par(n, 0) })
        pt_par_set_value(p, x);
    pt_par_set_value(par(s2, 1), y);
    VARDESC *one = lit(par(e0, 1), "1");
    ASSERT_EQ(pt_par_statement(par(d, 0)), d);

    pt_par_clear(par(d, 0));
    EXPECT_EQ(x->type, nullptr);
    EXPECT_STREQ(vd_name(x), "");
    for (CallParameter *p : { par(d, 0), par(e0, 0), par(s2, 0), par(l0, 0), par(n, 0) })
        EXPECT_EQ(p->value, nullptr);
    EXPECT_EQ(par(s2, 1)->value, y);  // another variable stays
    EXPECT_EQ(par(e0, 1)->value, one); // and so do constants
    EXPECT_EQ(pt_find_var(par(s2, 0), "x", 1), nullptr);

    // The free slot serves the next declaration; nothing old is bound to it.
    VARDESC *z = pt_par_declare_var(par(d, 0), "z", 0);
    EXPECT_EQ(z, x);
    EXPECT_EQ(z->type, TY(TY_INT));
    EXPECT_EQ(pt_search(&tree->root->end.endPar, z, 1, 1, value_is), par(d, 0));
}

// ---- dropping a region's declarations -----------------------------------------

// Whether a position of the statements from s on, nested ones included,
// is still bound to a deleted variable.
bool binds_deleted(OperationCall *s)
{
    for (; s; s = s->next)
        for (CallParameter *p = s->first; p->next; p = p->next) {
            if (p->call && binds_deleted(p->call))
                return true;
            if (p->block && binds_deleted(p->block->first))
                return true;
            if (p->value && in_var_page(p->value) && !p->value->type)
                return true;
        }
    return false;
}

// Every way a region full of declarations goes walks the program once for
// all of them (and the region once to find them), not once a declaration;
// every use of them is unbound, the other variable's stay.
//   int u ;
//   exec { int d0 ; int d1[2] ; ... ; = d0 u ; = d1[1] u ; ... } ;
//   int e0 e1 ... e19 ;
//   = d0 1 ; = d1[1] 1 ; ... = e0 u ; ... = u 1 ;
TEST_F(ProgramTree, DroppingDeclarationsWalksTheProgramOnce)
{
    enum How { BLOCK, STATEMENT, SELECTION, LIST, PROGRAM };
    const struct {
        const char *name;
        How how;
        const char *gone; // the first letter of the variables that go
    } cases[] = {
        { "block deleted", BLOCK, "d" },
        { "statement deleted", STATEMENT, "d" },
        { "selected statements deleted", SELECTION, "de" },
        { "declaration list deleted", LIST, "e" },
        { "program dropped", PROGRAM, "de" },
    };
    const int inBlock = 24, inList = 20;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        delete tree;
        tree = new QvTree(nullptr, nullptr);
        TreeBuilder b(tree);
        b.op("int", { D("u") });
        OperationCall *block = b.op("exec", { B([&] {
            for (int i = 0; i < inBlock; ++i) {
                std::string n = "d" + std::to_string(i);
                b.op("int", { i % 2 ? A(n, L("2")) : D(n) });
            }
            for (int i = 0; i < inBlock; ++i) {
                std::string n = "d" + std::to_string(i);
                b.op("=", { i % 2 ? E(n, L("1")) : V(n), V("u") });
            }
        }) });
        std::vector<Arg> list;
        for (int i = 0; i < inList; ++i)
            list.push_back(D("e" + std::to_string(i)));
        OperationCall *declarations = b.op("int", list);
        for (int i = 0; i < inBlock; ++i) {
            std::string n = "d" + std::to_string(i);
            b.op("=", { i % 2 ? E(n, L("1")) : V(n), L("1") });
        }
        for (int i = 0; i < inList; ++i)
            b.op("=", { V("e" + std::to_string(i)), V("u") });
        OperationCall *last = b.op("=", { V("u"), L("1") });
        std::vector<VARDESC *> going, staying = { b.var("u") };
        for (int i = 0; i < inBlock; ++i)
            (strchr(k.gone, 'd') ? going : staying).push_back(b.var("d" + std::to_string(i)));
        for (int i = 0; i < inList; ++i)
            (strchr(k.gone, 'e') ? going : staying).push_back(b.var("e" + std::to_string(i)));

        const unsigned long pass = one_pass(tree);
        const unsigned long before = pt_visits;
        switch (k.how) {
        case BLOCK:
            pt_par_clear(par(block, 0));
            break;
        case STATEMENT:
            pt_op_destroy(block);
            pt_call_free(block);
            break;
        case SELECTION:
            block->selected = declarations->selected = 1;
            pt_block_delete_selected(tree->root);
            break;
        case LIST:
            pt_op_destroy(declarations);
            pt_call_free(declarations);
            break;
        case PROGRAM:
            delete tree;
            tree = nullptr;
            break;
        }
        EXPECT_LE(pt_visits - before, 2 * pass);
        if (!tree)
            continue; /* the pages went with it */
        for (VARDESC *v : going)
            EXPECT_EQ(v->type, nullptr);
        for (VARDESC *v : staying)
            EXPECT_EQ(v->type, TY(TY_INT));
        EXPECT_FALSE(binds_deleted(tree->root->first));
        EXPECT_EQ(par(last, 0)->value, b.var("u"));
    }
}

// Deleting a block unbinds exactly the uses of what it declared, wherever
// they stand, and lets go of what they held in the order the undeclares
// take them, one at a time: an element of a dropped array goes when its
// array is undeclared, its index constant with it, before anything of the
// statements after the declaration.
//   int a ;
//   exec { int arr[4] x 3 ; arr[1] = x ; a = arr[5] ; } ;
//   arr[2] = a ;   x = 6 ;   a = 7 ;
TEST_F(ProgramTree, DeletedBlockLetsGoInTheOrderOfItsUndeclares)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationCall *block = b.op("exec", { B([&] {
        b.op("int", { A("arr", L("4")), D("x"), L("3") });
        b.op("=", { E("arr", L("1")), V("x") });
        b.op("=", { V("a"), E("arr", L("5")) });
    }) });
    OperationCall *element = b.op("=", { E("arr", L("2")), V("a") });
    OperationCall *plain = b.op("=", { V("x"), L("6") });
    OperationCall *other = b.op("=", { V("a"), L("7") });
    VARDESC *a = b.var("a"), *arr = b.var("arr"), *x = b.var("x");
    VARDESC *six = par(plain, 1)->value, *seven = par(other, 1)->value;

    // The values of the constants the int and uint types destroy, in turn.
    static std::string released;
    struct Recorder {
        TYPEDESC *types[2] = { TY(TY_INT), TY(TY_UINT) };
        TY_LIFEFN saved[2];
        Recorder()
        {
            released.clear();
            for (int i = 0; i < 2; ++i) {
                saved[i] = types[i]->destroy;
                types[i]->destroy = [](uintptr_t, VARDESC **slot, uintptr_t) -> int {
                    released += std::string(released.empty() ? "" : " ") + vd_to_text(*slot);
                    return 1;
                };
            }
        }
        ~Recorder()
        {
            for (int i = 0; i < 2; ++i)
                types[i]->destroy = saved[i];
        }
    } recorder;
    pt_par_clear(par(block, 0));
    EXPECT_EQ(released, "1 5 2 4 3");

    EXPECT_EQ(arr->type, nullptr);
    EXPECT_EQ(x->type, nullptr);
    EXPECT_EQ(a->type, TY(TY_INT));
    EXPECT_EQ(par(element, 0)->call, nullptr); // the element went
    EXPECT_EQ(par(element, 1)->value, a);
    EXPECT_EQ(par(plain, 0)->value, nullptr);
    EXPECT_EQ(par(plain, 1)->value, six);
    EXPECT_EQ(par(other, 0)->value, a);
    EXPECT_EQ(par(other, 1)->value, seven);
    EXPECT_EQ(six->refs, 1u);
}

TEST_F(ProgramTree, DeletedArrayIndexingReadsUnbound)
{
    VARDESC *arr = decl("int", "arr", true);
    OperationCall *s = stmt("+", 2);
    OperationCall *ix = pt_call_new();
    ASSERT_NE(ix, nullptr);
    pt_op_make_indexing(ix, arr, par(s, 0));
    lit(par(ix, 1), "1", TY_UINT);
    EXPECT_EQ(pt_par_type(par(s, 0)), TY(TY_INT));

    // A live array: the position reads its (empty) value and keeps the call.
    EXPECT_EQ(pt_par_value(par(s, 0)), nullptr);
    EXPECT_EQ(par(s, 0)->call, ix);

    arr->type = nullptr; // the slot of a deleted variable
    clean_flags();
    EXPECT_EQ(pt_par_value(par(s, 0)), nullptr);
    EXPECT_EQ(par(s, 0)->call, nullptr); // the indexing call is gone
    EXPECT_EQ(tree->modified, 1);
    EXPECT_EQ(pt_find_unbound(&s->endPar, 1), par(s, 1));
}

TEST_F(ProgramTree, ResultTypes)
{
    VARDESC *i = decl("int", "i");
    VARDESC *f = decl("float", "f", true);
    OperationCall *s = stmt("+", 4);
    OperationCall *sum = nested(par(s, 0), "+", 2);
    pt_par_set_value(par(sum, 0), i);
    OperationCall *outer = nested(par(s, 1), "-", 1);
    OperationCall *inner = nested(par(outer, 0), "sin", 1);
    OperationCall *open = pt_par_set_op(par(s, 2), OP("+")); // first position unbound
    OperationCall *elem = pt_call_new();
    pt_op_make_indexing(elem, f, par(s, 3));
    ASSERT_TRUE(sum && outer && inner && open && elem);

    struct Row { const char *what; OperationCall *c; TYPEDESC *want; };
    const std::vector<Row> rows = {
        { "statement", s, nullptr },
        { "first position's type", sum, TY(TY_INT) },
        { "passed on to a nested call", outer, TY(TY_FLOAT) },
        { "own return type", inner, TY(TY_FLOAT) },
        { "unbound first position", open, nullptr },
        { "element type", elem, TY(TY_FLOAT) },
    };
    for (const Row &r : rows)
        EXPECT_EQ(pt_op_result_type(r.c), r.want) << r.what;
    EXPECT_EQ(pt_par_type(par(s, 1)), TY(TY_FLOAT));
    EXPECT_EQ(pt_op_ctor_type(tree->root->first), TY(TY_INT));
    EXPECT_EQ(pt_op_ctor_type(s), nullptr);
}

TEST_F(ProgramTree, ClearingTearsDownNestedCallsAndBlocks)
{
    OperationCall *s = stmt("+", 2);
    OperationCall *n = nested(par(s, 0), "+", 2);
    VARDESC *k = lit(par(n, 0), "5");
    OperationCall *e = stmt("exec", 1);
    EXPECT_FALSE(pt_par_add_block(par(s, 1))); // an int position takes no block
    ASSERT_TRUE(pt_par_add_block(par(e, 0)));
    OperationBlock *b = par(e, 0)->block;
    VARDESC *bc = par(e, 0)->value;
    EXPECT_EQ(b->depth, 1u);
    EXPECT_EQ(b->owner, par(e, 0));
    EXPECT_TRUE(bc->flags & VF_BLOCK);
    OperationCall *inner = stmt("+", 1, b);
    EXPECT_EQ(lit(par(inner, 0), "5"), k);
    EXPECT_EQ(k->refs, 2u);

    pt_par_clear(par(s, 0));
    EXPECT_EQ(par(s, 0)->call, nullptr);
    EXPECT_EQ(k->refs, 1u);
    pt_par_clear(par(e, 0));
    EXPECT_EQ(par(e, 0)->block, nullptr);
    EXPECT_EQ(par(e, 0)->value, nullptr);
    EXPECT_TRUE(bc->flags & VF_EMPTY);
    EXPECT_TRUE(k->flags & VF_EMPTY); // its last use went with the block
    // A compile-time result slot is only let go.
    VARDESC *r = AR_BEGIN(res_page, VARDESC);
    env_grow(res_page, (char *)(r + 1));
    r->flags = VF_RESULT;
    par(s, 1)->value = r;
    pt_par_clear(par(s, 1));
    EXPECT_EQ(par(s, 1)->value, nullptr);
    EXPECT_EQ(r->flags, VF_RESULT);
}

// Clipboard copies hold private values: a variable reference (shared by
// two positions, refs 1) with its own copy of the name, and a constant copy.
TEST_F(ProgramTree, ClipboardCopiesAreFreed)
{
    OperationCall *c = pt_call_new();
    ASSERT_NE(c, nullptr);
    c->detached = 1;
    c->desc = OP("+");
    tree->suspend_checks();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(pt_par_insert(&c->endPar), nullptr);
    tree->resume_checks();
    VARDESC *ref = (VARDESC *)calloc(1, sizeof(VARDESC));
    ref->value.p = calloc(1, 34);
    strcpy((char *)ref->value.p, "x");
    ref->type = TY(TY_INT);
    ref->flags = VF_EMPTY;
    ref->refs = 1;
    VARDESC *k = (VARDESC *)calloc(1, sizeof(VARDESC));
    k->type = TY(TY_STR);
    k->flags = VF_EMPTY | VF_CONST;
    VARDESC *slot = k;
    ASSERT_TRUE(k->type->create(0, &slot, 1));
    par(c, 0)->value = ref;
    par(c, 1)->value = ref;
    par(c, 2)->value = k;
    EXPECT_EQ(pt_op_result_type(c), TY(TY_INT)); // a detached call yields a value
    pt_par_clear(par(c, 0));
    EXPECT_EQ(ref->refs, 0u);
    EXPECT_EQ(par(c, 1)->value, ref);
    pt_op_destroy(c); // the last reference and the copy are freed
    EXPECT_EQ(c->count, 0u);
    pt_call_free(c);
}

// A variable's new name: free of every other name, valid, and only for a
// variable of the variables page (a constant's slot is no variable: its
// distance from that page indexes no name).
TEST_F(ProgramTree, NameAVariableMayTake)
{
    const std::string longName(VARNAME_MAX, 'q');
    OperationCall *d = stmt("int", 0);
    tree->suspend_checks();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(pt_par_insert(&d->endPar), nullptr);
    tree->resume_checks();
    VARDESC *x = pt_par_declare_var(par(d, 0), "x", 0);
    ASSERT_NE(x, nullptr);
    VARDESC *five = lit(par(d, 1), "5");
    ASSERT_NE(five, nullptr);
    ASSERT_NE(pt_par_declare_var(par(d, 2), "z", 0), nullptr);
    ASSERT_NE(decl("float", longName.c_str()), nullptr);
    VARDESC copy;
    memset(&copy, 0, sizeof copy);
    copy.type = TY(TY_INT);
    copy.value.p = (void *)"x";

    struct Case { const char *what; VARDESC *slot; std::string name; int ok; int error; } cases[] = {
        {"a new name", x, "y", 1, 0},
        {"its own name", x, "x", 1, 0},
        {"another variable's", x, "z", 0, E_SAMENAMETYPE},
        {"a type's", x, "int", 0, E_SAMENAMETYPE},
        {"an operation's", x, "sin", 0, E_SAMENAMETYPE},
        {"a constant's", x, "TRUE", 0, E_SAMENAMETYPE},
        {"another's, as the names page cuts it", x, longName + "b", 0, E_SAMENAMETYPE},
        {"a number", x, "1a", 0, E_BADNAME},
        {"a delimiter", x, "a;b", 0, E_BADNAME},
        {"empty", x, "", 0, E_BADNAME},
        {"a constant's slot", five, "zz", 0, E_VARNOTFOUND},
        {"a clipboard copy", &copy, "zz", 0, E_VARNOTFOUND},
        {"no slot", nullptr, "zz", 0, E_VARNOTFOUND},
    };
    for (const Case &c : cases) {
        if_c_error = 0;
        EXPECT_EQ(pt_var_can_take_name(c.slot, c.name.c_str()), c.ok) << c.what;
        EXPECT_EQ(if_c_error, c.error) << c.what;
    }
    EXPECT_STREQ(vd_name(x), "x") << "a check renames nothing";
}

// What a declaration statement is: the editor (which positions show "=",
// take a new name, offer variables), the tree compiler and the tree
// rebuilt from code all ask this one question.
TEST_F(ProgramTree, DeclarationStatements)
{
    OperationCall *d = stmt("int", 2);
    ASSERT_NE(pt_par_declare_var(par(d, 0), "x", 0), nullptr);
    lit(par(d, 1), "5");
    decl("float", "a", true);
    OperationCall *arr = tree->root->end.prev;
    OperationCall *ix = par(arr, 0)->call;
    ASSERT_NE(ix, nullptr);
    OperationCall *s = stmt("+", 2);
    OperationCall *conv = nested(par(s, 0), "int", 1); // a conversion
    OperationBlock *b = exec_block();
    OperationCall *inner = stmt("uint", 1, b);
    // A single call on the clipboard: a copy of `int x 5`, in no block.
    OperationCall *clip = pt_call_new();
    ASSERT_TRUE(conv && clip);
    clip->desc = OP("int");
    clip->kind = PT_DECL;
    clip->detached = 1;
    // A constructor of a type whose operation gives no result type.
    static OPERDESC untyped;
    untyped = *OP("int");
    untyped.retType = nullptr;
    OperationCall *bare = pt_op_insert(&tree->root->end, &untyped, 0);
    ASSERT_NE(bare, nullptr);

    struct Case { const char *what; OperationCall *c; int want; } cases[] = {
        {"a declaration", d, 1},
        {"an array declaration", arr, 1},
        {"in a nested block", inner, 1},
        {"the indexing declaring the array", ix, 0},
        {"a constructor as a conversion", conv, 0},
        {"an ordinary statement", s, 0},
        {"a block's end sentinel", &tree->root->end, 0},
        {"a clipboard call", clip, 0},
        {"a constructor without a result type", bare, 0},
        {"no call", nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pt_op_is_declaration(c.c), c.want) << c.what;
    pt_op_destroy(bare);
    pt_call_free(bare);
    pt_call_free(clip);
}

// The statement holding a call: the debugger's stop and fold checks, the
// cursor's moves and the clipboard's statement runs all go from a call to
// it.  A nested call belongs to the statement at the top of its nesting,
// never to a statement of an outer block.
TEST_F(ProgramTree, StatementHoldingACall)
{
    decl("float", "a", true);
    OperationCall *arr = tree->root->end.prev;
    OperationCall *ix = par(arr, 0)->call;
    OperationCall *s = stmt("+", 2);
    OperationCall *inner = nested(par(s, 0), "+", 2);
    ASSERT_TRUE(ix && inner);
    OperationCall *deep = nested(par(inner, 1), "+", 2);
    OperationBlock *b = exec_block();
    OperationCall *t = stmt("+", 2, b);
    OperationCall *tn = nested(par(t, 1), "+", 2);
    OperationCall *clip = pt_call_new();
    ASSERT_TRUE(deep && tn && clip);
    clip->desc = OP("+");
    clip->detached = 1;

    struct Case { const char *what; OperationCall *c; OperationCall *want; } cases[] = {
        {"a statement", s, s},
        {"a nested call", inner, s},
        {"a call nested twice", deep, s},
        {"the indexing declaring an array", ix, arr},
        {"a statement in a nested block", t, t},
        {"a call nested in a nested block's statement", tn, t},
        {"a block's end sentinel", &b->end, &b->end},
        {"a clipboard call", clip, clip},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pt_op_statement(c.c), c.want) << c.what;
    pt_call_free(clip);
}

// Deleting the selection takes exactly the marked statements of a block,
// nested calls with them, and keeps the rest in order with the end marker.
TEST_F(ProgramTree, SelectedStatementsAreDeleted)
{
    OperationCall *a = stmt("+", 2);
    OperationCall *b = stmt("+", 2);
    OperationCall *c = stmt("+", 2);
    OperationCall *d = stmt("+", 2);
    ASSERT_NE(nested(par(b, 0), "+", 2), nullptr);
    b->selected = d->selected = 1;
    pt_block_delete_selected(tree->root);
    EXPECT_EQ(tree->root->first, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, &tree->root->end);
    EXPECT_EQ(tree->root->end.prev, c);
    pt_block_delete_selected(tree->root); // nothing marked: nothing goes
    EXPECT_EQ(tree->root->first, a);
}

// A position holds something when a value, a block or a nested call fills
// it; an unbound one and the end sentinel hold nothing.
TEST_F(ProgramTree, PositionsHoldingSomething)
{
    VARDESC *x = decl("int", "x");
    OperationCall *s = stmt("+", 4);
    pt_par_set_value(par(s, 0), x);
    lit(par(s, 1), "5");
    ASSERT_NE(nested(par(s, 2), "+", 2), nullptr);
    OperationBlock *b = exec_block();
    OperationCall *e = tree->root->end.prev;
    ASSERT_EQ(par(e, 0)->block, b);

    struct Case { const char *what; CallParameter *p; int want; } cases[] = {
        {"a variable", par(s, 0), 1},
        {"a constant", par(s, 1), 1},
        {"a nested call", par(s, 2), 1},
        {"a block", par(e, 0), 1},
        {"unbound", par(s, 3), 0},
        {"the end sentinel", &s->endPar, 0},
        {"no position", nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pt_par_is_bound(c.p), c.want) << c.what;
}

// Which page holds a slot, and whether a record's element word still lies
// on the live array its indexing names: what the parameter view of a
// paused program shows by.
TEST_F(ProgramTree, PageOfASlotAndLiveElements)
{
    VARDESC *x = decl("int", "x");
    VARDESC *a = decl("float", "a", true);
    OperationCall *s = stmt("+", 2);
    VARDESC *k = lit(par(s, 1), "5");
    OperationCall *elem = pt_call_new();
    ASSERT_NE(elem, nullptr);
    pt_op_make_indexing(elem, a, par(s, 0));
    lit(par(elem, 1), "1", TY_UINT);
    OperationBlock *b = exec_block();
    VARDESC *bc = b->owner->value;
    VARDESC *r = AR_BEGIN(res_page, VARDESC);
    env_grow(res_page, (char *)(r + 1));
    VARDESC copy;
    memset(&copy, 0, sizeof copy);
    copy.type = TY(TY_INT);
    copy.value.p = (void *)"x";
    // The array's storage as a run makes it: three elements in use of four.
    ARRAY *storage = ar_crea(sizeof(VARDESC), 4);
    ASSERT_NE(storage, nullptr);
    storage->top = (char *)(AR_BEGIN(storage, VARDESC) + 3);
    const uint8_t declared = a->flags;
    a->flags &= ~VF_EMPTY;
    a->value.p = storage;
    VARDESC *first = AR_AT(storage, VARDESC, 0), *last = AR_AT(storage, VARDESC, 2);

    struct Slot { const char *what; const void *v; int page; int element; } slots[] = {
        {"a variable", x, PT_SLOT_VAR, 0},
        {"an array variable", a, PT_SLOT_VAR, 0},
        {"a constant", k, PT_SLOT_CONST, 0},
        {"a block constant", bc, PT_SLOT_CONST, 0},
        {"a result slot", r, PT_SLOT_RESULT, 0},
        {"a clipboard copy", &copy, PT_SLOT_NONE, 0},
        {"the first element", first, PT_SLOT_NONE, 1},
        {"the last element in use", last, PT_SLOT_NONE, 1},
        {"past the elements in use", last + 1, PT_SLOT_NONE, 0},
        {"inside an element", (const char *)first + 1, PT_SLOT_NONE, 0},
        {"no slot", nullptr, PT_SLOT_NONE, 0},
    };
    for (const Slot &c : slots) {
        EXPECT_EQ(pt_slot_page(c.v), c.page) << c.what;
        EXPECT_EQ(pt_op_is_live_element(elem, c.v), c.element) << c.what;
    }
    EXPECT_EQ(pt_op_is_live_element(s, first), 0) << "a call that is no indexing";
    EXPECT_EQ(pt_op_is_live_element(nullptr, first), 0) << "no call";

    // An array emptied, without storage or deleted leaves its words stale.
    a->flags |= VF_EMPTY;
    EXPECT_EQ(pt_op_is_live_element(elem, first), 0) << "emptied";
    a->flags &= ~VF_EMPTY;
    a->value.p = nullptr;
    EXPECT_EQ(pt_op_is_live_element(elem, first), 0) << "no storage";
    a->value.p = storage;
    TYPEDESC *type = a->type;
    a->type = nullptr;
    EXPECT_EQ(pt_op_is_live_element(elem, first), 0) << "deleted";
    a->type = type;
    a->value.p = nullptr;
    a->flags = declared;
    ar_free(storage);

    // No page holds anything while it is not set up.
    ARRAY *vars = var_page;
    var_page = nullptr;
    EXPECT_EQ(pt_slot_page(x), PT_SLOT_NONE);
    var_page = vars;
}

} // namespace
