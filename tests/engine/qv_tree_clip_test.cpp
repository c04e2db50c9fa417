// The program object's clipboard and statement selection: what a copy
// holds (detached calls, private values, shared references), what a paste
// builds, binds and the numbers it reports, that neither walks the tree
// once a reference, selecting statements up and down, and that clearing
// the clipboard and destroying the object free all the copy made without
// touching the program (the suite runs under LSan).
#include "tree_builder.h"
#include "tree_test_util.h"

#include <string>
#include <vector>

using namespace qvtest;

namespace {

bool in_page(const ARRAY *page, const void *v)
{
    return (const char *)v >= page->begin && (const char *)v < page->limit;
}

std::string block_text(OperationBlock *b);

// A value as the tests compare it: a program variable by name, a
// clipboard reference as &name, a constant as type:text, unbound as "...".
std::string value_text(VARDESC *v)
{
    if (!v)
        return "...";
    if (in_page(var_page, v))
        return vd_name(v);
    if (v->flags & VF_CONST) {
        const char *t = vd_to_text(v);
        return std::string(v->type->name) + ":" + (t ? t : "?");
    }
    return std::string("&") + (const char *)v->value.p;
}

std::string call_text(OperationCall *c)
{
    std::string s = c->kind == PT_INDEX ? "[]" : c->desc->name;
    for (CallParameter *p = c->first; p->next; p = p->next) {
        s += " ";
        if (p->call)
            s += "(" + call_text(p->call) + ")";
        else if (p->block)
            s += block_text(p->block);
        else
            s += value_text(p->value);
    }
    return s;
}

std::string block_text(OperationBlock *b)
{
    std::string s = "{";
    for (OperationCall *c = b->first; c->next; c = c->next)
        s += " " + call_text(c) + ";";
    return s + " }";
}

bool par_empty(CallParameter *p) { return !p->value && !p->call && !p->block; }

// The names of n variables: prefix0, prefix1, ...
std::vector<std::string> names(const std::string &prefix, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

// Every call of a clipboard tree is detached and holds only private
// values (no slot of a page).
void expect_clipboard_tree(OperationCall *c)
{
    EXPECT_TRUE(c->detached) << call_text(c);
    for (CallParameter *p = c->first; p->next; p = p->next) {
        if (p->call)
            expect_clipboard_tree(p->call);
        if (p->block) {
            EXPECT_EQ(p->value, nullptr); // the block constant stays in the program
            for (OperationCall *s = p->block->first; s->next; s = s->next)
                expect_clipboard_tree(s);
        }
        if (p->value) {
            EXPECT_FALSE(in_page(var_page, p->value));
            EXPECT_FALSE(in_page(const_page, p->value));
        }
    }
}

class Clipboard : public TreeTest {
public:
    using TreeTest::par;
    using TreeTest::tree;
    OperationCall *stmt(unsigned i)
    {
        OperationCall *c = tree->root->first;
        while (i-- && c->next)
            c = c->next;
        return c;
    }
    unsigned statements()
    {
        unsigned n = 0;
        for (OperationCall *c = tree->root->first; c->next; c = c->next)
            ++n;
        return n;
    }
    void at_par(CallParameter *p) { set_cursor(0, 0, p); }
    void at_op(OperationCall *c) { set_cursor(0, c, 0); }
    void at_block(OperationBlock *b) { set_cursor(b, 0, 0); }
    void at_end() { at_op(&tree->root->end); }
    void set_cursor(OperationBlock *b, OperationCall *c, CallParameter *p)
    {
        tree->curBlock = b;
        tree->curOp = c;
        tree->curPar = p;
    }
    bool clipboard_empty() { return !tree->clipBlock && !tree->clipOp && !tree->clipPar; }
    // A new empty program (the destructor frees the clipboard).
    void renew()
    {
        delete tree;
        tree = new QvTree(nullptr, nullptr);
    }
};

// ---- copy ---------------------------------------------------------------------

// The cursor on the array of an indexing copies the whole indexing call and
// moves the cursor onto it.
TEST_F(Clipboard, CopyOnIndexingArrayCopiesTheIndexing)
{
    TreeBuilder b(tree);
    b.op("int", { A("a", L("10")) });
    OperationCall *s = b.op("=", { E("a", L("2")), L("5") });
    OperationCall *ix = par(s, 0)->call;
    ASSERT_NE(ix, nullptr);
    at_par(par(ix, 0));
    tree->copy();
    EXPECT_EQ(if_c_error, 0);
    EXPECT_EQ(tree->curOp, ix);
    EXPECT_EQ(tree->curPar, nullptr);
    ASSERT_NE(tree->clipOp, nullptr);
    EXPECT_EQ(tree->clipPar, nullptr);
    OperationCall *c = tree->clipOp;
    EXPECT_EQ(c->kind, (uint32_t)PT_INDEX);
    EXPECT_EQ(c->owner, nullptr);
    EXPECT_EQ(c->block, nullptr);
    EXPECT_EQ(call_text(c), "[] &a uint:2");
    EXPECT_TRUE(par(c, 0)->value->flags & VF_ARRAY);
    expect_clipboard_tree(c);
    // The index position (not the array) copies the position alone.
    at_par(par(ix, 1));
    tree->copy();
    ASSERT_NE(tree->clipPar, nullptr);
    EXPECT_EQ(tree->clipOp, nullptr);
    EXPECT_EQ(tree->clipPar->owner, nullptr);
    EXPECT_EQ(tree->clipPar->next, nullptr);
    EXPECT_EQ(value_text(tree->clipPar->value), "uint:2");
}

// What each cursor copies.  A call's end position copies the call and a
// block's end sentinel the block: neither can be pasted by itself.
TEST_F(Clipboard, CopyTargets)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationCall *s =
        b.op("if", { C(">", { V("a"), L("0") }), B([&] { b.op("puts", { S("x") }); }) });
    OperationBlock *inner = par(s, 1)->block;
    struct Case {
        const char *name;
        OperationBlock *block;
        OperationCall *op;
        CallParameter *position;
        const char *expected; // B: block, O: call, P: position, then its text
    };
    const Case cases[] = {
        { "position", 0, 0, par(par(s, 0)->call, 1), "P int:0" },
        { "nested call", 0, par(s, 0)->call, 0, "O > &a int:0" },
        { "statement", 0, s, 0, "O if (> &a int:0) { puts str:x; }" },
        { "block", inner, 0, 0, "B { puts str:x; }" },
        { "call end position", 0, s, &s->endPar, "O if (> &a int:0) { puts str:x; }" },
        { "block end", inner, &inner->end, &inner->end.endPar, "B { puts str:x; }" },
        { "nothing", 0, 0, 0, "" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        set_cursor(k.block, k.op, k.position);
        tree->copy();
        std::string got;
        if (tree->clipBlock)
            got = "B " + block_text(tree->clipBlock);
        if (tree->clipOp)
            got += "O " + call_text(tree->clipOp);
        if (tree->clipPar)
            got += "P " + value_text(tree->clipPar->value);
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(if_c_error, 0);
    }
}

// Inside one copy the references to a variable share one private VARDESC
// (refs counts the extra positions), also from inside a nested block;
// constants are private copies and the program's refs do not change.
TEST_F(Clipboard, CopySharesReferencesAndCopiesConstants)
{
    TreeBuilder b(tree);
    b.op("int", { D("a"), L("5") });
    OperationCall *w = b.op("if", { C(">", { V("a"), L("0") }), B([&] {
                                        b.op("=", { V("a"), C("+", { V("a"), L("5") }) });
                                    }) });
    VARDESC *five = par(stmt(0), 1)->value;
    uint32_t refs = five->refs;
    at_op(w);
    tree->copy();
    ASSERT_NE(tree->clipOp, nullptr);
    OperationCall *c = tree->clipOp;
    expect_clipboard_tree(c);
    EXPECT_EQ(call_text(c), "if (> &a int:0) { = &a (+ &a int:5); }");
    VARDESC *ref = par(par(c, 0)->call, 0)->value;
    OperationCall *inner = par(c, 1)->block->first;
    EXPECT_EQ(par(inner, 0)->value, ref);
    EXPECT_EQ(par(par(inner, 1)->call, 0)->value, ref);
    EXPECT_EQ(ref->refs, 2u);
    EXPECT_EQ(par(c, 1)->block->depth, 1u); // the depth of the block it copies
    EXPECT_EQ(five->refs, refs);
    EXPECT_NE(par(par(inner, 1)->call, 1)->value, five);
}

// A reference shares the first one to its name that it sees: made before
// it in its own block or a block around it, never one inside a block
// copied already.
//   int a b ;
//   exec { a = 1 ; b = a ; } ;   a = b ;   exec { exec { a = 2 ; } ; a = 3 ; } ;
TEST_F(Clipboard, CopySharesTheReferencesItSees)
{
    TreeBuilder b(tree);
    OperationCall *declaration = b.op("int", { D("a"), D("b") });
    b.op("exec", { B([&] {
        b.op("=", { V("a"), L("1") });
        b.op("=", { V("b"), V("a") });
    }) });
    b.op("=", { V("a"), V("b") });
    b.op("exec", { B([&] {
        b.op("exec", { B([&] { b.op("=", { V("a"), L("2") }); }) });
        b.op("=", { V("a"), L("3") });
    }) });
    at_op(declaration); // the three statements after it
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(tree->select_down(), nullptr);
    tree->copy();
    ASSERT_NE(tree->clipBlock, nullptr);
    OperationCall *c0 = tree->clipBlock->first, *c1 = c0->next, *c2 = c1->next;
    EXPECT_EQ(block_text(tree->clipBlock), "{ exec { = &a int:1; = &b &a; }; = &a &b; "
                                           "exec { exec { = &a int:2; }; = &a int:3; }; }");
    OperationBlock *inFirst = par(c0, 0)->block, *inLast = par(c2, 0)->block;
    VARDESC *a1 = par(inFirst->first, 0)->value, *b1 = par(inFirst->first->next, 0)->value;
    VARDESC *a2 = par(c1, 0)->value, *b2 = par(c1, 1)->value;
    EXPECT_EQ(par(inFirst->first->next, 1)->value, a1); // in the same block
    EXPECT_NE(a2, a1);                                  // not from inside a block
    EXPECT_NE(b2, b1);
    EXPECT_EQ(par(par(inLast->first, 0)->block->first, 0)->value, a2); // from a block around
    EXPECT_EQ(par(inLast->first->next, 0)->value, a2);
    EXPECT_EQ(a1->refs, 1u);
    EXPECT_EQ(a2->refs, 2u);
    EXPECT_EQ(b1->refs + b2->refs, 0u);
}

// A copy looks its references up without walking what it copied so far:
// copying statements that each use another variable steps on no more
// than the positions it copies.
TEST_F(Clipboard, CopyLooksUpReferencesWithoutWalking)
{
    const int n = 30;
    TreeBuilder b(tree);
    std::vector<Arg> declared;
    for (const std::string &v : names("v", n))
        declared.push_back(D(v));
    b.op("int", declared);
    OperationCall *uses = b.op("exec", { B([&] {
        for (const std::string &v : names("v", n))
            b.op("=", { V(v), L("1") });
    }) });
    at_block(par(uses, 0)->block);
    const unsigned long before = pt_visits;
    tree->copy();
    EXPECT_LE(pt_visits - before, 2u * n);
    ASSERT_NE(tree->clipBlock, nullptr);
    EXPECT_EQ(call_text(tree->clipBlock->end.prev), "= &v29 int:1");
}

// A constant that cannot be duplicated fails the copy with the system's
// text; the clipboard ends empty (also of what it held before).
TEST_F(Clipboard, ConstantThatCannotBeCopiedFailsTheCopy)
{
    TreeBuilder b(tree);
    b.op("int", { D("n") });
    OperationCall *s = b.op("=", { V("n"), L("5") });
    at_op(s);
    tree->copy();
    ASSERT_NE(tree->clipOp, nullptr);
    VARDESC *k = par(s, 1)->value;
    TYPEDESC fake = *TY(TY_INT);
    fake.assign = 0;
    k->type = &fake;
    captured().clear();
    for (int cursorOnPosition = 0; cursorOnPosition < 2; ++cursorOnPosition) {
        if (cursorOnPosition)
            at_par(par(s, 1));
        else
            at_op(s);
        tree->copy();
        EXPECT_TRUE(clipboard_empty());
    }
    k->type = TY(TY_INT);
    EXPECT_EQ(captured(),
              "Internal error. Cannot dup constant\nInternal error. Cannot dup constant\n");
}

// ---- paste: the edge cases ------------------------------------------------------

// A copied int variable a pasted into an empty position of a float
// declaration declares a new float a when none is visible there and none
// follows; with a declaration of a following, 7 and nothing bound.
TEST_F(Clipboard, PastedReferenceDeclaresInDeclaration)
{
    for (int follows = 0; follows < 2; ++follows) {
        SCOPED_TRACE(follows ? "a declaration follows" : "none follows");
        renew();
        TreeBuilder b(tree);
        b.op("int", { D("a") });
        OperationCall *use = b.op("=", { V("a"), L("1") });
        at_par(par(use, 0));
        tree->copy();
        ASSERT_NE(tree->clipPar, nullptr);
        // The original goes (a cut): its declaration is undeclared.
        for (int i = 0; i < 2; ++i) {
            OperationCall *s = stmt(0);
            pt_op_destroy(s);
            pt_call_free(s);
        }
        OperationCall *decl = b.op("float", { U() });
        if (follows)
            b.op("int", { D("a") });
        at_par(par(decl, 0));
        EXPECT_TRUE(tree->paste());
        VARDESC *v = par(decl, 0)->value;
        if (follows) {
            EXPECT_EQ(if_c_error, E_SAMENAMETYPE);
            EXPECT_EQ(v, nullptr);
        } else {
            EXPECT_EQ(if_c_error, 0);
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(in_page(var_page, v));
            EXPECT_STREQ(vd_name(v), "a");
            EXPECT_EQ(v->type, TY(TY_FLOAT));
        }
    }
}

// An array pasted into a declaration (a copied position holding the
// indexing) is declared with the declaration's type, as a plain variable
// is: a float statement declares float arrays.
TEST_F(Clipboard, ArrayPastedIntoDeclarationTakesItsType)
{
    TreeBuilder b(tree);
    OperationCall *orig = b.op("int", { A("v", L("4")) });
    at_par(par(orig, 0));
    tree->copy();
    ASSERT_NE(tree->clipPar, nullptr);
    ASSERT_NE(tree->clipPar->call, nullptr);
    pt_op_destroy(orig); // cut: v is undeclared
    pt_call_free(orig);
    OperationCall *decl = b.op("float", { U() });
    at_par(par(decl, 0));
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, 0);
    OperationCall *ix = par(decl, 0)->call;
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->kind, (uint32_t)PT_INDEX);
    VARDESC *v = par(ix, 0)->value;
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(vd_name(v), "v");
    EXPECT_EQ(v->type, TY(TY_FLOAT));
    EXPECT_TRUE(v->flags & VF_ARRAY);
    EXPECT_EQ(call_text(decl), "float ([] v uint:4)");
    EXPECT_TRUE(tree->compile()) << if_c_error;
}

// A reference to a name declared nowhere before the target, outside a
// declaration, binds nothing and reports 16 (the paste itself goes on).
TEST_F(Clipboard, UndeclaredReferenceBindsNothing)
{
    TreeBuilder b(tree);
    OperationCall *target = b.op("puts", { U() });
    b.op("int", { D("a") });
    OperationCall *use = b.op("=", { V("a"), L("1") });
    at_par(par(use, 0));
    tree->copy();
    at_par(par(target, 0));
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, E_VARNOTFOUND);
    EXPECT_TRUE(par_empty(par(target, 0)));
}

// A name declared twice (a program read from a file may hold that) binds
// the declaration nearest the target, the one met first walking back.
//   int a ;   exec { int b ; <a = ... > } ;   <a = ...>      (b renamed a)
TEST_F(Clipboard, PastedReferenceBindsTheNearestDeclaration)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationBlock *inner = nullptr;
    OperationCall *innerTarget = nullptr;
    b.op("exec", { B([&] {
        b.op("int", { D("b") });
        innerTarget = b.op("=", { U(), L("1") });
        inner = b.block();
    }) });
    OperationCall *rootTarget = b.op("=", { U(), L("1") });
    OperationCall *use = b.op("=", { V("a"), L("1") });
    VARDESC *outer = b.var("a"), *near = b.var("b");
    vd_set_name(near, "a");
    struct Case {
        const char *name;
        OperationBlock *where;  // `= a 1` pasted as a statement at its end, or
        OperationCall *target;  // `a` pasted into its first position
        VARDESC *want;
    };
    const Case cases[] = {
        { "position, inner block", nullptr, innerTarget, near },
        { "statement, inner block", inner, nullptr, near },
        { "position, root", nullptr, rootTarget, outer },
        { "statement, root", tree->root, nullptr, outer },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.where)
            at_op(use);
        else
            at_par(par(use, 0));
        tree->copy();
        if (k.where)
            at_op(&k.where->end);
        else
            at_par(par(k.target, 0));
        EXPECT_TRUE(tree->paste());
        EXPECT_EQ(if_c_error, 0);
        OperationCall *pasted = k.where ? k.where->end.prev : k.target;
        EXPECT_EQ(par(pasted, 0)->value, k.want);
    }
}

// Declarations pasted in a block are seen by the pasted statements after
// them in that block, not by those after the block: there the name is
// declared nowhere (16) and the position stays unbound.
//   exec { int z ; z = 1 ; } ;   z = 2 ;      cut, and pasted again
TEST_F(Clipboard, PastedDeclarationIsSeenInItsBlockOnly)
{
    TreeBuilder b(tree);
    OperationCall *block = b.op("exec", { B([&] {
        b.op("int", { D("z") });
        b.op("=", { V("z"), L("1") });
    }) });
    b.op("=", { V("z"), L("2") });
    at_end(); // both statements, upwards
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(tree->select_up(), nullptr);
    ASSERT_TRUE(block->selected);
    tree->copy();
    pt_block_delete_selected(tree->root);
    tree->selection = 0;
    EXPECT_EQ(statements(), 0u);
    at_end();
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, E_VARNOTFOUND);
    ASSERT_EQ(statements(), 2u);
    OperationBlock *in = par(stmt(0), 0)->block;
    VARDESC *z = par(in->first, 0)->value;
    ASSERT_NE(z, nullptr);
    EXPECT_STREQ(vd_name(z), "z");
    EXPECT_EQ(par(in->first->next, 0)->value, z);
    EXPECT_TRUE(par_empty(par(stmt(1), 0)));
}

// A reference pasted where a name is declared (a declaration's position)
// whose name a variable elsewhere holds is refused with 7, wherever that
// variable stands: further on (the paste's own rule) or in an earlier
// block (the names page's).  A name the names page may not take at all
// is refused with 40, but a variable of it further on still makes it 7.
//   exec { int k0 ; } ;   int <target> ;   int k1 ;
TEST_F(Clipboard, PastedDeclarationOfATakenName)
{
    struct Case {
        const char *name;
        bool further; // the name is k1's, else k0's
        int number;
    };
    const Case cases[] = {
        { "k", true, E_SAMENAMETYPE },
        { "k", false, E_SAMENAMETYPE },
        { "k\tx", true, E_SAMENAMETYPE },
        { "k\tx", false, E_BADNAME },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.name) + (k.further ? " further on" : " in an earlier block"));
        renew();
        TreeBuilder b(tree);
        OperationCall *earlier = nullptr;
        b.op("exec", { B([&] { earlier = b.op("int", { D("k0") }); }) });
        OperationCall *target = b.op("int", { U() });
        OperationCall *further = b.op("int", { D("k1") });
        OperationCall *holder = k.further ? further : earlier;
        vd_set_name(par(holder, 0)->value, k.name);
        at_par(par(holder, 0));
        tree->copy();
        ASSERT_NE(tree->clipPar, nullptr);
        at_par(par(target, 0));
        EXPECT_TRUE(tree->paste());
        EXPECT_EQ(if_c_error, k.number);
        EXPECT_TRUE(par_empty(par(target, 0)));
        EXPECT_STREQ(vd_name(par(holder, 0)->value), k.name);
    }
}

// A paste looks its references up in one walk back from where it pastes,
// and before its first declaration looks once at the statements after
// it, instead of walking the program a reference: it steps on no more
// than one walk over the whole program takes.
TEST_F(Clipboard, PasteWalksTheProgramAtMostOnce)
{
    const int n = 20;
    struct Case {
        const char *name;
        // Builds the program, fills the clipboard and sets the cursor;
        // returns the statement the pasted ones stand before.
        OperationCall *(*setup)(Clipboard *t, TreeBuilder &b, int n);
        int error;
    };
    const Case cases[] = {
        // References deep inside to variables declared outside.
        { "uses of outer declarations",
          [](Clipboard *t, TreeBuilder &b, int n) {
              for (const std::string &v : names("o", n))
                  b.op("int", { D(v) });
              OperationBlock *inner = nullptr;
              OperationCall *start = nullptr;
              b.op("exec", { B([&] {
                  for (const std::string &v : names("m", n))
                      b.op("int", { D(v) });
                  b.op("exec", { B([&] {
                      start = b.op("int", { D("w") });
                      for (const std::string &v : names("o", n))
                          b.op("=", { V(v), L("1") });
                      inner = b.block();
                  }) });
              }) });
              t->at_op(start);
              for (int i = 0; i < n; ++i)
                  t->tree->select_down();
              t->tree->copy();
              t->tree->unselect();
              t->at_op(&inner->end);
              return &inner->end;
          },
          0 },
        // Declarations (cut, so that their names are free) pasted before
        // many statements.
        { "declarations before many statements",
          [](Clipboard *t, TreeBuilder &b, int n) {
              OperationCall *start = b.op("int", { D("u") });
              for (const std::string &v : names("c", n))
                  b.op("int", { D(v), L("5") });
              OperationCall *tail = nullptr;
              for (int i = 0; i < 3 * n; ++i) {
                  OperationCall *c = b.op("=", { V("u"), L("1") });
                  tail = tail ? tail : c;
              }
              t->at_op(start);
              for (int i = 0; i < n; ++i)
                  t->tree->select_down();
              t->tree->copy();
              pt_block_delete_selected(t->tree->root);
              t->tree->selection = 0;
              t->at_op(tail);
              return tail;
          },
          0 },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        renew();
        TreeBuilder b(tree);
        OperationCall *before = k.setup(this, b, n);
        ASSERT_NE(tree->clipBlock, nullptr);
        const unsigned long pass = one_pass(tree);
        const unsigned long start = pt_visits;
        EXPECT_TRUE(tree->paste());
        EXPECT_LE(pt_visits - start, pass);
        EXPECT_EQ(if_c_error, k.error);
        // n statements pasted, every position bound.
        OperationCall *s = before;
        for (int i = 0; i < n; ++i) {
            s = s->prev;
            ASSERT_NE(s, nullptr);
            for (CallParameter *p = s->first; p->next; p = p->next)
                EXPECT_TRUE(pt_par_is_bound(p)) << call_text(s);
        }
        EXPECT_TRUE(tree->compile()) << if_c_error;
    }
}

// A paste that goes on after a position was not bound reports the first
// such number, also when a later position declares a variable.
TEST_F(Clipboard, FirstNumberIsKept)
{
    TreeBuilder b(tree);
    OperationCall *decl = b.op("float", { D("p"), D("q") });
    at_op(decl);
    tree->copy();
    pt_par_clear(par(decl, 1)); // q undeclared: the paste may declare it
    at_end();
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, E_SAMENAMETYPE); // p exists
    OperationCall *pasted = stmt(1);
    EXPECT_EQ(pasted->desc, decl->desc);
    EXPECT_TRUE(par_empty(par(pasted, 0)));
    ASSERT_NE(par(pasted, 1)->value, nullptr);
    EXPECT_STREQ(vd_name(par(pasted, 1)->value), "q");
}

// ---- paste: the numbers -----------------------------------------------------------

struct PasteCase {
    const char *name;
    int number;
    bool result;
    // Builds a program, copies, and sets the paste cursor.
    void (*setup)(Clipboard *t, QvTree *tree, TreeBuilder &b);
};

class PasteNumbers : public Clipboard, public ::testing::WithParamInterface<PasteCase> {};

// The condition of `if` takes bool, which neither str nor block converts to.
OperationCall *if_stmt(TreeBuilder &b) { return b.op("if", { U(), B(nullptr) }); }

const PasteCase paste_cases[] = {
    { "nothing_copied", E_NOPASTE, false,
      [](Clipboard *t, QvTree *, TreeBuilder &) { t->at_end(); } },
    { "target_occupied", E_NOPASTE, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *s = b.op("puts", { S("x") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(s, 0));
      } },
    { "end_position", E_NOPASTE, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *s = b.op("puts", { C("upr", { S("x") }) });
          t->at_op(t->par(s, 0)->call);
          tree->copy();
          t->at_par(&t->par(s, 0)->call->endPar);
      } },
    { "variable_in_declaration", E_SAMENAMETYPE, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { D("a") });
          OperationCall *s = b.op("=", { V("a"), L("1") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(b.op("int", { U() }), 0));
      } },
    { "variable_of_another_type", E_SAMENAMETYPE, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { D("a") });
          OperationCall *s = b.op("=", { V("a"), L("1") });
          t->at_par(t->par(s, 0));
          tree->copy();
          // a is gone and declared again as float: the int reference
          // finds a float a.
          for (int i = 0; i < 2; ++i) {
              OperationCall *d = tree->root->first;
              pt_op_destroy(d);
              pt_call_free(d);
          }
          b.op("float", { D("a") });
          t->at_par(t->par(b.op("=", { U(), L("1") }), 0));
      } },
    { "constant_not_taken", 15, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *s = b.op("puts", { S("x") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
    { "name_not_visible", E_VARNOTFOUND, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *target = b.op("puts", { U() });
          b.op("str", { D("s") });
          OperationCall *s = b.op("puts", { V("s") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(target, 0));
      } },
    { "variable_type_not_taken", E_WRONGTYPE, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("str", { D("s") });
          OperationCall *s = b.op("puts", { V("s") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
    { "call_type_not_taken", E_NOCONV, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *s = b.op("puts", { C("upr", { S("x") }) });
          t->at_op(t->par(s, 0)->call);
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
    { "value_must_be_used", E_MUSTUSE, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { D("a") });
          OperationCall *s = b.op("=", { V("a"), C("+", { V("a"), L("1") }) });
          t->at_op(t->par(s, 1)->call);
          tree->copy();
          t->at_end();
      } },
    { "call_returns_nothing", E_NORETURN, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          t->at_op(b.op("puts", { S("x") }));
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
    { "indexing_as_statement", E_NOARRAY, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { A("a", L("3")) });
          OperationCall *s = b.op("=", { E("a", L("0")), L("1") });
          t->at_par(t->par(t->par(s, 0)->call, 0));
          tree->copy();
          t->at_end();
      } },
    { "whole_array_not_taken", E_NOARRAY, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { A("a", L("3")) });
          OperationCall *s = b.op("sort", { V("a") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
    { "whole_array_needed", E_WHOLEARRAY, true,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          b.op("int", { D("x") });
          OperationCall *s = b.op("=", { V("x"), L("1") });
          t->at_par(t->par(s, 0));
          tree->copy();
          t->at_par(t->par(b.op("sort", { U() }), 0));
      } },
    { "block_not_taken", E_NOBLOCK, false,
      [](Clipboard *t, QvTree *tree, TreeBuilder &b) {
          OperationCall *s = b.op("if", { N("TRUE"), B([&] { b.op("puts", { S("in") }); }) });
          t->at_block(t->par(s, 1)->block);
          tree->copy();
          t->at_par(t->par(if_stmt(b), 0));
      } },
};

TEST_P(PasteNumbers, Reported)
{
    const PasteCase &k = GetParam();
    TreeBuilder b(tree);
    k.setup(this, tree, b);
    if_c_error = 0;
    unsigned before = statements();
    CallParameter *target = tree->curPar;
    bool wasEmpty = target && par_empty(target);
    EXPECT_EQ(tree->paste(), k.result);
    EXPECT_EQ(if_c_error, k.number);
    EXPECT_EQ(statements(), before); // nothing was pasted
    if (target) {
        EXPECT_EQ(par_empty(target), wasEmpty);
    }
}

INSTANTIATE_TEST_SUITE_P(Clipboard, PasteNumbers, ::testing::ValuesIn(paste_cases),
                         [](const ::testing::TestParamInfo<PasteCase> &i) {
                             return std::string(i.param.name);
                         });

// ---- copy and paste ----------------------------------------------------------------

// A statement run selected downwards or upwards is copied as a block of its
// own and pasted before the cursor statement in order, binding the
// program's variables and sharing its constants.
TEST_F(Clipboard, SelectedStatementsCopyAndPaste)
{
    struct Case {
        const char *name;
        unsigned start;
        int moves; // + down, - up
    };
    const Case cases[] = { { "down", 0, 2 }, { "up", 3, -2 } };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        renew();
        TreeBuilder b(tree);
        b.op("int", { D("a") });
        b.op("=", { V("a"), L("1") });
        b.op("+=", { V("a"), L("2") });
        b.op("puts", { S("x") });
        VARDESC *one = par(stmt(1), 1)->value;
        at_op(stmt(k.start));
        for (int i = 0; i < (k.moves > 0 ? k.moves : -k.moves); ++i)
            EXPECT_NE(k.moves > 0 ? tree->select_down() : tree->select_up(), nullptr);
        EXPECT_EQ(tree->selection_length(), k.moves);
        tree->copy();
        ASSERT_NE(tree->clipBlock, nullptr);
        EXPECT_EQ(block_text(tree->clipBlock), "{ = &a int:1; += &a int:2; }");
        for (OperationCall *s = tree->clipBlock->first; s->next; s = s->next) {
            EXPECT_EQ(s->block, tree->clipBlock);
            expect_clipboard_tree(s);
        }
        tree->unselect();
        at_op(stmt(3));
        EXPECT_TRUE(tree->paste());
        EXPECT_EQ(if_c_error, 0);
        EXPECT_EQ(block_text(tree->root),
                  "{ int a; = a int:1; += a int:2; = a int:1; += a int:2; puts str:x; }");
        EXPECT_EQ(par(stmt(3), 1)->value, one); // shared constant
        EXPECT_EQ(par(stmt(3), 0)->value, b.var("a"));
        EXPECT_TRUE(tree->modified);
        EXPECT_TRUE(tree->compile()) << if_c_error;
    }
}

// A copied block pastes into an empty block position (a new block one
// deeper than the statement holding it) and as statements at the end of a
// block (cursor on its end sentinel).
TEST_F(Clipboard, BlockCopyAndPaste)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationCall *s = b.op("if", { N("TRUE"), B([&] {
                                        b.op("=", { V("a"), L("2") });
                                        b.op("puts", { S("in") });
                                    }) });
    OperationCall *target = b.op("if", { N("FALSE"), U() });
    at_block(par(s, 1)->block);
    tree->copy();
    ASSERT_NE(tree->clipBlock, nullptr);
    EXPECT_EQ(tree->clipBlock->depth, 1u);
    EXPECT_EQ(tree->clipBlock->owner, nullptr);
    at_par(par(target, 1));
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, 0);
    OperationBlock *nb = par(target, 1)->block;
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(nb->owner, par(target, 1));
    EXPECT_EQ(nb->depth, 1u);
    EXPECT_EQ(block_text(nb), block_text(par(s, 1)->block));
    EXPECT_EQ(par(nb->first, 0)->value, b.var("a"));
    // The same clipboard pastes again, as statements before the end.
    at_end();
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(statements(), 5u);
    EXPECT_EQ(call_text(stmt(3)), "= a int:2");
    EXPECT_EQ(call_text(stmt(4)), "puts str:in");
    EXPECT_TRUE(tree->compile()) << if_c_error;
}

// A nested call copied (cursor on the call) pastes into an empty position
// as a new nested call of the same operation with its positions.
TEST_F(Clipboard, NestedCallCopyAndPaste)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationCall *s = b.op("=", { V("a"), C("+", { V("a"), C("*", { V("a"), L("3") }) }) });
    OperationCall *target = b.op("=", { V("a"), U() });
    at_op(par(s, 1)->call);
    tree->copy();
    ASSERT_NE(tree->clipOp, nullptr);
    EXPECT_EQ(call_text(tree->clipOp), "+ &a (* &a int:3)");
    expect_clipboard_tree(tree->clipOp);
    EXPECT_EQ(par(tree->clipOp, 0)->value->refs, 1u);
    // Into the position (not before the statement: curOp is no statement).
    at_par(par(target, 1));
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(if_c_error, 0);
    OperationCall *nc = par(target, 1)->call;
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->owner, par(target, 1));
    EXPECT_FALSE(nc->detached);
    EXPECT_EQ(nc->infix, par(s, 1)->call->infix);
    EXPECT_EQ(call_text(target), "= a (+ a (* a int:3))");
    // The copied position of a nested call pastes the same way.
    at_par(par(s, 1));
    tree->copy();
    OperationCall *second = b.op("=", { V("a"), U() });
    at_par(par(second, 1));
    EXPECT_TRUE(tree->paste());
    EXPECT_EQ(call_text(second), call_text(s));
    EXPECT_TRUE(tree->compile()) << if_c_error;
}

// ---- selection ---------------------------------------------------------------------

// Moves from a start statement of five: d down, u up; after each, the
// marks, the selection length and the cursor statement.  A move that
// cannot be made returns null and changes nothing.
TEST_F(Clipboard, SelectionUpAndDown)
{
    struct Case {
        unsigned start;
        const char *moves;
        const char *marks; // after all moves, one character a statement
        int length;
        int cursor;        // statement index, -1: unchanged start
        bool lastMoved;
    };
    const Case cases[] = {
        { 1, "d", "..x..", 1, 2, true },
        { 1, "dd", "..xx.", 2, 3, true },
        { 1, "ddu", "..x..", 1, 2, true },  // shrinks from below
        { 1, "ddduu", "..x..", 1, 2, true },
        { 3, "u", "..x..", -1, 2, true },
        { 3, "uu", ".xx..", -2, 1, true },
        { 3, "uud", "..x..", -1, 2, true }, // shrinks from above
        { 4, "d", ".....", 0, -1, false },  // no statement below the last
        { 0, "u", ".....", 0, -1, false },  // none above the first
        { 2, "ddd", "...xx", 2, 4, false }, // stops at the last
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + k.moves);
        renew();
        TreeBuilder b(tree);
        for (int i = 0; i < 5; ++i)
            b.op("puts", { S(std::to_string(i)) });
        at_op(stmt(k.start));
        OperationCall *last = nullptr;
        for (const char *m = k.moves; *m; ++m)
            last = *m == 'd' ? tree->select_down() : tree->select_up();
        std::string marks;
        for (unsigned i = 0; i < 5; ++i)
            marks += stmt(i)->selected ? 'x' : '.';
        EXPECT_EQ(marks, k.marks);
        EXPECT_EQ(tree->selection_length(), k.length);
        OperationCall *cursor = stmt(k.cursor < 0 ? k.start : (unsigned)k.cursor);
        EXPECT_EQ(tree->cursor_statement(), cursor);
        EXPECT_EQ(last, k.lastMoved ? cursor : nullptr);
        tree->unselect();
        EXPECT_EQ(tree->selection_length(), 0);
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_FALSE(stmt(i)->selected) << i;
    }
}

// The cursor statement from each kind of cursor.
TEST_F(Clipboard, CursorStatement)
{
    TreeBuilder b(tree);
    b.op("int", { D("a") });
    OperationCall *s =
        b.op("if", { C(">", { V("a"), L("0") }), B([&] { b.op("puts", { S("x") }); }) });
    OperationBlock *inner = par(s, 1)->block;
    at_block(tree->root);
    EXPECT_EQ(tree->cursor_statement(), nullptr);
    set_cursor(0, 0, 0);
    EXPECT_EQ(tree->cursor_statement(), nullptr);
    at_block(inner);
    EXPECT_EQ(tree->cursor_statement(), s);
    at_par(par(par(s, 0)->call, 1));
    EXPECT_EQ(tree->cursor_statement(), s);
    at_op(par(s, 0)->call);
    EXPECT_EQ(tree->cursor_statement(), s);
    at_op(inner->first);
    EXPECT_EQ(tree->cursor_statement(), inner->first);
    at_end();
    EXPECT_EQ(tree->cursor_statement(), &tree->root->end);
}

// ---- clearing ------------------------------------------------------------------------

// Emptying the clipboard leaves the program as it was: variables declared
// and named, constants' refs, the flags; every copied kind is freed (LSan).
TEST_F(Clipboard, ClearingLeavesTheProgram)
{
    TreeBuilder b(tree);
    b.op("int", { D("a"), L("5"), A("v", L("4")) });
    b.op("str", { D("s") });
    b.op("=", { V("s"), S("hello") });
    b.op("if", { C(">", { V("a"), L("5") }), B([&] {
                    b.op("int", { D("in"), L("3") });
                    b.op("=", { V("a"), C("+", { V("a"), V("in") }) });
                }) });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    tree->modified = 0;
    const std::string program = block_text(tree->root);
    std::vector<std::pair<uint32_t, uint8_t>> consts;
    for (VARDESC *k = AR_BEGIN(const_page, VARDESC); k < AR_TOP(const_page, VARDESC); ++k)
        consts.push_back({ k->refs, k->flags });
    std::vector<void (*)(Clipboard *)> cursors = {
        [](Clipboard *t) { t->at_block(t->tree->root); },
        [](Clipboard *t) { t->at_op(t->stmt(3)); },
        [](Clipboard *t) { t->at_par(t->par(t->stmt(3), 1)); },
        [](Clipboard *t) { t->at_par(t->par(t->stmt(0), 1)); },
        [](Clipboard *t) { t->at_par(t->par(t->stmt(2), 0)); },
    };
    for (auto set : cursors) {
        set(this);
        tree->copy();
        EXPECT_FALSE(clipboard_empty());
        tree->copy(); // empties and copies again
        tree->clear_clipboard();
        EXPECT_TRUE(clipboard_empty());
    }
    EXPECT_EQ(block_text(tree->root), program);
    for (const char *name : { "a", "s", "v", "in" }) {
        VARDESC *v = b.var(name);
        EXPECT_STREQ(vd_name(v), name);
        EXPECT_NE(v->type, nullptr) << name;
    }
    size_t i = 0;
    for (VARDESC *k = AR_BEGIN(const_page, VARDESC); k < AR_TOP(const_page, VARDESC); ++k, ++i) {
        EXPECT_EQ(k->refs, consts[i].first) << i;
        EXPECT_EQ(k->flags, consts[i].second) << i; // block constants stay live
    }
    EXPECT_TRUE(tree->compiled);
    EXPECT_FALSE(tree->modified);
}

// Copy, paste, clear, copy again and destroy the object with the clipboard
// full: nothing the copies made outlives it (LSan).
TEST_F(Clipboard, CopyPasteClearDestroy)
{
    TreeBuilder b(tree);
    b.op("int", { D("a"), A("v", L("4")) });
    b.op("=", { E("v", L("1")), C("+", { V("a"), V("a") }) });
    b.op("puts", { C("concat", { S("a\\n"), S("b") }) });
    b.op("if", { N("TRUE"), B([&] { b.op("puts", { S("in") }); }) });
    at_block(tree->root);
    tree->copy();
    at_end();
    ASSERT_TRUE(tree->paste());
    EXPECT_EQ(statements(), 8u);
    at_op(stmt(2));
    tree->copy();
    tree->clear_clipboard();
    at_par(par(stmt(1), 1));
    tree->copy();
    ASSERT_NE(tree->clipPar, nullptr);
    delete tree;
    tree = nullptr;
}

} // namespace
