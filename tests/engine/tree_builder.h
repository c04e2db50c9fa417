// A compact builder of program trees for tests: statements are appended
// to the current block with the tree primitives, their positions filled
// in order from a list of arguments, so that a test program reads almost
// like its source text:
//
//   TreeBuilder b(tree);
//   b.op("int", { D("x"), L("5"), A("a", L("10")) });   // int x 5 a[10];
//   b.op("=", { E("a", V("x")), C("+", { V("x"), L("1") }) });
//   b.op("if", { C(">", { V("x"), L("0") }),
//                B([&] { b.op("puts", { S("yes") }); }) });
//
// Positions are added as the arguments need them, with edit checks
// suspended (as the IDE's editor does).  A literal takes the position's
// required type when it has one, else the text compiler's choice for a
// bare literal (float); S() is a str literal.  Variables are found by
// name among those the builder declared (the latest declaration wins).
#ifndef QV_TREE_BUILDER_H
#define QV_TREE_BUILDER_H

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "const_table.h"
#include "op_table.h"
#include "qv_errors.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_tree.h"
#include "ty_builtin.h"

namespace qvtest {

struct Arg {
    enum Kind { UNBOUND, VAR, LIT, NAMED, ELEM, CALL, BLOCK, DECL, DECLARR, VALUE } kind = UNBOUND;
    std::string text;              // name, literal text, operation name
    int ty = -1;                   // literal type (TY_*), -1: required or float
    VARDESC *value = nullptr;      // VALUE
    std::vector<Arg> args;         // CALL: its positions; ELEM, DECLARR: the index
    std::function<void()> body;    // BLOCK: appends the block's statements
};

// Unbound position (`...` in source).
inline Arg U() { return Arg(); }
// A variable (or a whole array) by name.
inline Arg V(const std::string &name) { Arg a; a.kind = Arg::VAR; a.text = name; return a; }
// A literal; ty -1: the position's required type, or float without one.
inline Arg L(const std::string &text, int ty = -1)
{
    Arg a; a.kind = Arg::LIT; a.text = text; a.ty = ty; return a;
}
// A str literal (text as between the quotes, escapes undecoded).
inline Arg S(const std::string &text) { return L(text, TY_STR); }
// A named constant (TRUE, PI, RED, ...).
inline Arg N(const std::string &name) { Arg a; a.kind = Arg::NAMED; a.text = name; return a; }
// An array element array[index].
inline Arg E(const std::string &array, Arg index)
{
    Arg a; a.kind = Arg::ELEM; a.text = array; a.args.push_back(std::move(index)); return a;
}
// A nested call ( op args... ).
inline Arg C(const std::string &op, std::vector<Arg> args)
{
    Arg a; a.kind = Arg::CALL; a.text = op; a.args = std::move(args); return a;
}
// A block { ... } whose statements the function appends.
inline Arg B(std::function<void()> body)
{
    Arg a; a.kind = Arg::BLOCK; a.body = std::move(body); return a;
}
// In a declaration: a new variable, or a new array with its size.
inline Arg D(const std::string &name) { Arg a; a.kind = Arg::DECL; a.text = name; return a; }
inline Arg A(const std::string &name, Arg size)
{
    Arg a; a.kind = Arg::DECLARR; a.text = name; a.args.push_back(std::move(size)); return a;
}
// A value slot bound as it is (no checks: for type faults).
inline Arg P(VARDESC *v) { Arg a; a.kind = Arg::VALUE; a.value = v; return a; }

class TreeBuilder {
public:
    explicit TreeBuilder(QvTree *tree) : blocks_{ tree->root } {}

    // Appends a statement to the current block.
    OperationCall *op(const std::string &name, std::vector<Arg> args)
    {
        OPERDESC *d = op_find(name.c_str());
        EXPECT_NE(d, nullptr) << name;
        if (!d)
            return nullptr;
        pt_checks_suspend();
        OperationCall *c = pt_op_insert(&blocks_.back()->end, d, 1);
        pt_checks_resume();
        EXPECT_NE(c, nullptr) << name;
        if (c)
            fill_call(c, args);
        return c;
    }

    // The variable the builder declared under that name (0: none).
    VARDESC *var(const std::string &name) const
    {
        auto it = vars_.find(name);
        return it == vars_.end() ? nullptr : it->second;
    }

    OperationBlock *block() const { return blocks_.back(); }

    // Fills one position from an argument.
    void fill(CallParameter *p, const Arg &a)
    {
        switch (a.kind) {
        case Arg::UNBOUND:
            break;
        case Arg::VAR: {
            VARDESC *v = var(a.text);
            EXPECT_NE(v, nullptr) << "no variable " << a.text;
            if (v)
                pt_par_set_value(p, v);
            break;
        }
        case Arg::LIT: {
            TYPEDESC *t = a.ty >= 0 ? TY(a.ty) : pt_par_required_type(p);
            if (!t)
                t = TY(TY_FLOAT);
            EXPECT_NE(pt_par_set_literal(p, a.text.c_str(), t), nullptr)
                << a.text << " as " << t->name << " error " << if_c_error;
            break;
        }
        case Arg::NAMED: {
            CONSTDESC *k = const_find(a.text.c_str());
            EXPECT_NE(k, nullptr) << a.text;
            if (k) {
                EXPECT_NE(pt_par_set_named_const(p, k), nullptr) << a.text;
            }
            break;
        }
        case Arg::ELEM: {
            VARDESC *v = var(a.text);
            EXPECT_NE(v, nullptr) << "no array " << a.text;
            if (!v)
                break;
            pt_par_set_value(p, v);
            OperationCall *ix = pt_par_index_array(p);
            EXPECT_NE(ix, nullptr) << a.text << " is no array";
            if (ix)
                fill(nth(ix, 1), a.args[0]);
            break;
        }
        case Arg::CALL: {
            OPERDESC *d = op_find(a.text.c_str());
            EXPECT_NE(d, nullptr) << a.text;
            if (!d)
                break;
            OperationCall *c = pt_par_set_op(p, d);
            EXPECT_NE(c, nullptr) << a.text;
            if (c)
                fill_call(c, a.args);
            break;
        }
        case Arg::BLOCK: {
            EXPECT_TRUE(pt_par_add_block(p)) << "no block here";
            if (!p->block)
                break;
            blocks_.push_back(p->block);
            if (a.body)
                a.body();
            blocks_.pop_back();
            break;
        }
        case Arg::DECL:
        case Arg::DECLARR: {
            VARDESC *v = pt_par_declare_var(p, a.text.c_str(), a.kind == Arg::DECLARR);
            EXPECT_NE(v, nullptr) << a.text << " error " << if_c_error;
            if (!v)
                break;
            vars_[a.text] = v;
            if (a.kind == Arg::DECLARR) {
                EXPECT_NE(p->call, nullptr) << a.text;
                if (p->call)
                    fill(nth(p->call, 1), a.args[0]);
            }
            break;
        }
        case Arg::VALUE:
            pt_par_set_value(p, a.value);
            break;
        }
    }

    // Position i of a call (its end sentinel for i == count).
    static CallParameter *nth(OperationCall *c, unsigned i)
    {
        CallParameter *p = c->first;
        while (i-- && p->next)
            p = p->next;
        return p;
    }

private:
    std::vector<OperationBlock *> blocks_;
    std::map<std::string, VARDESC *> vars_;

    // Positions up to the arguments' number, then each filled in order
    // (a position's required type can depend on the ones before it).
    void fill_call(OperationCall *c, const std::vector<Arg> &args)
    {
        pt_checks_suspend();
        while (c->count < args.size())
            if (!pt_par_insert(&c->endPar))
                break;
        pt_checks_resume();
        EXPECT_GE(c->count, args.size());
        for (unsigned i = 0; i < args.size() && i < c->count; ++i)
            fill(nth(c, i), args[i]);
    }
};

} // namespace qvtest

#endif
