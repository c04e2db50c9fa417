// The tree compiler: the layout of what it writes for the basic cases, its
// failures (each leaving empty pages and a tree without compile-time
// values), recompiling after an edit, and element indexes, element sizes
// and blocks inside nested calls that run as the text compiler's code.
#include "tree_builder.h"
#include "tree_test_util.h"

#include <string>

using namespace qvtest;

namespace {

class TreeCompiler : public TreeTest {
protected:
    // A new program object (the pages are made afresh), for tests that
    // compile text first.
    void fresh_tree()
    {
        delete tree;
        env_clear_values();
        tree = new QvTree(nullptr, nullptr);
        ASSERT_NE(tree->root, nullptr);
        if_c_error = 0;
    }

    static CODEWORD *code_begin() { return (CODEWORD *)code_page->begin; }
    static size_t words_written()
    {
        return (size_t)((CODEWORD *)code_page->mark - code_begin());
    }
    static VARDESC *main_const() { return AR_BEGIN(const_page, VARDESC); }

    // Runs the compiled program; its output.
    std::string run(int traced = 0, int expect = 0)
    {
        captured().clear();
        EXPECT_EQ(run_program(traced), expect);
        return captured();
    }

    static bool in_results(const VARDESC *v)
    {
        return v && (const char *)v >= res_page->begin && (const char *)v < res_page->limit;
    }

    // No compile-time value anywhere in the tree: no converted copy, no
    // element link, no result slot, no record; block constants hold no code
    // address (failed: the compile failed and the code page is empty).
    static void expect_clean_call(OperationCall *c, bool failed)
    {
        if (failed) {
            EXPECT_EQ(c->code, nullptr);
        }
        for (CallParameter *p = c->first; p->next; p = p->next) {
            EXPECT_EQ(p->fixed, nullptr);
            EXPECT_EQ(p->resultLink, nullptr);
            EXPECT_FALSE(in_results(p->value));
            if (p->call)
                expect_clean_call(p->call, failed);
            if (p->block) {
                if (failed) {
                    EXPECT_EQ(p->value->value.w, (uintptr_t)run_empty_block);
                }
                expect_clean_block(p->block, failed);
            }
        }
    }
    static void expect_clean_block(OperationBlock *b, bool failed)
    {
        for (OperationCall *s = b->first; s != &b->end; s = s->next)
            expect_clean_call(s, failed);
    }

    // After a failed compile: the number, empty pages, a clean tree, and a
    // main block that runs nothing.
    void expect_failed(int number)
    {
        EXPECT_FALSE(tree->compile());
        EXPECT_EQ(if_c_error, number);
        EXPECT_EQ(tree->compiled, 0);
        EXPECT_EQ(code_page->mark, code_page->begin);
        EXPECT_EQ(res_page->top, res_page->begin);
        EXPECT_EQ(res_page->mark, res_page->begin);
        expect_clean_block(tree->root, true);
        EXPECT_EQ(main_const()->value.w, 0u);
        EXPECT_EQ(run_program(0), 0);
    }

    // A program whose compile leaves every kind of compile-time value
    // before the statement that follows: a converted constant, an element
    // linked to its consumer, an element converted, a nested call's
    // result, and a block inside a nested call.
    void values_before(TreeBuilder &b)
    {
        b.op("int", { A("cv", L("3")), D("x") });
        b.op("float", { D("f") });
        b.op("=", { V("x"), L("2.5", TY_FLOAT) });
        b.op("=", { V("x"), E("cv", L("1")) });
        b.op("=", { V("f"), E("cv", L("2")) });
        b.op("=", { V("x"), C("+", { V("x"), L("1") }) });
        b.op("=", { V("x"), C("call", { B([&] { b.op("return", { L("5") }); }) }) });
    }
};

// Words of a record at its origin word.
struct Rec {
    CODEWORD *w;
    uintptr_t origin() const { return w[0]; }
    uintptr_t handler() const { return w[1]; }
    unsigned count() const { return info_count(w[2]); }
    unsigned flags() const { return ((uint32_t)w[2] >> 8) & 0xFFu; }
    unsigned extra() const { return info_extra(w[2]); }
    uintptr_t result() const { return w[3]; }
    uintptr_t par(unsigned i) const { return w[4 + i]; }
    Rec next() const { return Rec{ w + 4 + count() }; }
};

TEST_F(TreeCompiler, EmptyProgramLayout)
{
    ASSERT_TRUE(tree->compile());
    EXPECT_EQ(tree->compiled, 1);
    EXPECT_EQ(tree->unbound, 0);
    CODEWORD *head = code_begin();
    ASSERT_EQ(words_written(), 10u);
    Rec init{ head + 1 };
    EXPECT_EQ(init.origin(), 0u);
    EXPECT_EQ(init.handler(), (uintptr_t)int_init_temps);
    EXPECT_EQ(init.count(), 0u);
    EXPECT_EQ(init.extra(), 0u);
    EXPECT_EQ(init.result(), (uintptr_t)res_page->begin);
    Rec exit = init.next();
    EXPECT_EQ(exit.origin(), (uintptr_t)&tree->root->end);
    EXPECT_EQ(exit.handler(), (uintptr_t)int_delete_vars);
    EXPECT_EQ(exit.count(), 0u);
    EXPECT_EQ(exit.extra(), 0u);
    EXPECT_EQ(exit.result(), (uintptr_t)res_page->begin);
    EXPECT_EQ(head[0], (uintptr_t)&exit.w[1]); // the exit record's handler word
    EXPECT_EQ(head[9], QV_ALLONES);
    EXPECT_EQ(main_const()->value.p, (void *)head);
    EXPECT_FALSE(main_const()->flags & VF_RESULT);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(run(1), "");
}

TEST_F(TreeCompiler, ArrayElementAssignedToVariable)
{
    TreeBuilder b(tree);
    b.op("int", { A("a", L("3")), D("x") });
    b.op("data", { V("a"), L("4"), L("5"), L("6") });
    OperationCall *assign = b.op("=", { V("x"), E("a", L("1")) });
    b.op("puts", { V("x") });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    OperationCall *ix = par(assign, 1)->call;
    ASSERT_NE(ix, nullptr);
    ASSERT_NE(ix->code, nullptr);
    ASSERT_NE(assign->code, nullptr);
    Rec index{ (CODEWORD *)ix->code }, rec{ (CODEWORD *)assign->code };
    EXPECT_EQ(index.origin(), (uintptr_t)ix);
    EXPECT_EQ(index.handler(), (uintptr_t)int_index);
    EXPECT_EQ(index.count(), 2u);
    EXPECT_EQ(index.extra(), 1u);
    EXPECT_EQ(index.par(0), (uintptr_t)b.var("a"));
    // The indexing record comes right before the assignment's record.
    EXPECT_EQ(index.next().w, rec.w);
    EXPECT_EQ(rec.origin(), (uintptr_t)assign);
    EXPECT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.extra(), (unsigned)assign->infix);
    EXPECT_EQ(rec.result(), 0u);
    EXPECT_EQ(rec.par(0), (uintptr_t)b.var("x"));
    EXPECT_EQ(rec.par(1), 0u);
    EXPECT_EQ(index.result(), (uintptr_t)&rec.w[5]);
    EXPECT_EQ(tree->unbound, 0);
    EXPECT_EQ(run(), "5 \n");
}

TEST_F(TreeCompiler, IntDeclarationWithArrayOfSizeTenAndB)
{
    // The size as an uint constant is passed as it is; as an int constant
    // it is converted into an uint slot first.
    for (int sizeType : { TY_UINT, TY_INT }) {
        fresh_tree();
        TreeBuilder b(tree);
        OperationCall *decl = b.op("int", { A("a", L("10", sizeType)), D("b") });
        b.op("puts", { C("sizeof", { V("a") }), V("b") });
        ASSERT_TRUE(tree->compile()) << if_c_error;
        Rec rec{ (CODEWORD *)decl->code };
        ASSERT_EQ(decl->count, 2u);
        EXPECT_EQ(rec.count(), decl->count + 2);
        EXPECT_EQ(rec.par(0), QV_ALLONES);
        VARDESC *size = (VARDESC *)rec.par(1);
        VARDESC *bound = par(par(decl, 0)->call, 1)->value;
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->type, TY(TY_UINT));
        if (sizeType == TY_UINT) {
            EXPECT_EQ(size, bound);
        } else {
            EXPECT_TRUE(in_results(size));
            EXPECT_EQ(bound->type, TY(TY_INT)); // the tree keeps the int constant
            Rec conv{ code_begin() + 5 };       // after the head and the init record
            EXPECT_EQ(conv.handler(), (uintptr_t)int_convert);
            EXPECT_EQ(conv.result(), (uintptr_t)size);
            EXPECT_EQ(conv.par(1), (uintptr_t)bound);
            EXPECT_EQ(conv.next().w, rec.w);
        }
        EXPECT_EQ(rec.par(2), (uintptr_t)b.var("a"));
        EXPECT_EQ(rec.par(3), (uintptr_t)b.var("b"));
        EXPECT_EQ(run(), "10 0 \n");
    }
}

TEST_F(TreeCompiler, FloatConstantWhereIntIsRequired)
{
    TreeBuilder b(tree);
    b.op("int", { D("x") });
    OperationCall *assign = b.op("=", { V("x"), L("2.5", TY_FLOAT) });
    b.op("puts", { V("x") });
    VARDESC *f = par(assign, 1)->value;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(tree->compile()) << if_c_error;
    Rec rec{ (CODEWORD *)assign->code };
    VARDESC *slot = (VARDESC *)rec.par(1);
    ASSERT_TRUE(in_results(slot));
    EXPECT_EQ(slot->type, TY(TY_INT));
    // The conversion record right before the call's.
    Rec conv{ rec.w - 6 };
    EXPECT_EQ(conv.origin(), 0u);
    EXPECT_EQ(conv.handler(), (uintptr_t)int_convert);
    EXPECT_EQ(conv.count(), 2u);
    EXPECT_EQ(conv.flags(), 0u);
    EXPECT_EQ(conv.extra(), 1u);
    EXPECT_EQ(conv.result(), (uintptr_t)slot);
    EXPECT_EQ(conv.par(0), (uintptr_t)converted(TY(TY_FLOAT), TY(TY_INT)));
    EXPECT_EQ(conv.par(1), (uintptr_t)f);
    // The tree still shows the float constant.
    EXPECT_EQ(par(assign, 1)->value, f);
    EXPECT_EQ(pt_par_value(par(assign, 1))->type, TY(TY_FLOAT));
    EXPECT_EQ(run(), "2 \n");
}

TEST_F(TreeCompiler, UnboundPosition)
{
    TreeBuilder b(tree);
    b.op("int", { D("x") });
    OperationCall *assign = b.op("=", { V("x"), U() });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    EXPECT_EQ(tree->compiled, 1);
    EXPECT_EQ(tree->unbound, 1);
    Rec rec{ (CODEWORD *)assign->code };
    EXPECT_EQ(rec.par(0), (uintptr_t)b.var("x"));
    EXPECT_EQ(rec.par(1), 0u);
    // Bound, the next compile clears the flag.
    pt_par_set_literal(par(assign, 1), "4", TY(TY_INT));
    ASSERT_TRUE(tree->compile());
    EXPECT_EQ(tree->unbound, 0);
}

TEST_F(TreeCompiler, BreakpointAndInfixReachTheInfoWord)
{
    TreeBuilder b(tree);
    b.op("int", { D("x") });
    OperationCall *assign = b.op("=", { V("x"), L("1") });
    OperationCall *puts = b.op("puts", { V("x") });
    assign->breakpoint = 1;
    ASSERT_TRUE(tree->compile());
    Rec a{ (CODEWORD *)assign->code }, p{ (CODEWORD *)puts->code };
    EXPECT_EQ(a.flags(), 1u);
    EXPECT_EQ(a.extra(), 1u);
    EXPECT_EQ(p.flags(), 0u);
    EXPECT_EQ(p.extra(), 0u);
}

// ---- failures -------------------------------------------------------------------

TEST_F(TreeCompiler, NoConversionFails17AtThePosition)
{
    TreeBuilder b(tree);
    values_before(b);
    b.op("block", { D("k") });
    OperationCall *bad = b.op("=", { V("x"), V("k") });
    expect_failed(E_WRONGTYPE);
    EXPECT_EQ(tree->curPar, par(bad, 1));
    EXPECT_EQ(tree->curOp, bad);
    EXPECT_EQ(tree->curBlock, tree->root);
    // Mended, the program compiles and runs.
    pt_par_clear(par(bad, 1));
    pt_par_set_literal(par(bad, 1), "9", TY(TY_INT));
    b.op("puts", { V("x") });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    EXPECT_EQ(run(), "9 \n");
}

TEST_F(TreeCompiler, FailuresAsTheTextCompiler)
{
    struct Row {
        const char *src;
        std::function<void(TreeBuilder &)> build;
        int error;
    };
    std::vector<Row> rows = {
        // No conversion from block to int.
        { "block k; int z; z = k;",
          [](TreeBuilder &b) {
              b.op("block", { D("k") });
              b.op("int", { D("z") });
              b.op("=", { V("z"), V("k") });
          },
          E_WRONGTYPE },
        // A whole array is never converted.
        { "float fa[2]; int ia[2]; fa = ia;",
          [](TreeBuilder &b) {
              b.op("float", { A("fa", L("2")) });
              b.op("int", { A("ia", L("2")) });
              b.op("=", { V("fa"), V("ia") });
          },
          E_NOARRAY },
        // A parameter's value where no type is known.
        { "int z; z = ((par# 0) + 1);",
          [](TreeBuilder &b) {
              b.op("int", { D("z") });
              b.op("=", { V("z"), C("+", { C("par#", { L("0") }), L("1") }) });
          },
          E_CANTDEFINE },
    };
    // More words than a record's count byte holds (the text compiler
    // stops at fewer).
    std::string many = "puts";
    for (int i = 0; i < 256; ++i)
        many += " \"a\"";
    rows.push_back({ many.c_str(),
                     [](TreeBuilder &b) { b.op("puts", std::vector<Arg>(256, S("a"))); },
                     E_TOOMANYPARAMS });
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.src).substr(0, 60));
        EXPECT_EQ(compile_only(r.src).compile, r.error);
        fresh_tree();
        TreeBuilder b(tree);
        values_before(b);
        r.build(b);
        expect_failed(r.error);
    }
}

TEST_F(TreeCompiler, ResultsPageFullFails53)
{
    TreeBuilder b(tree);
    values_before(b);
    for (int i = 0; i < 4; ++i)
        b.op("=", { V("x"), C("+", { V("x"), L("1") }) });
    b.op("puts", { V("x") });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    size_t needed = (size_t)(res_page->top - res_page->begin) / sizeof(VARDESC);
    char *limit = res_page->limit;
    // One slot short of what the program takes.
    res_page->limit = res_page->begin + (needed - 1) * sizeof(VARDESC);
    expect_failed(E_NESTING);
    res_page->limit = res_page->begin + needed * sizeof(VARDESC);
    EXPECT_TRUE(tree->compile()) << if_c_error;
    res_page->limit = limit;
    ASSERT_TRUE(tree->compile());
    EXPECT_EQ(run(), "9 \n");
}

TEST_F(TreeCompiler, CodePageFullFails47AtTheTextCompilersSize)
{
    // head 1, init 4, "int x" 5, n assignments of 6, m puts of 5, exit 5,
    // end 1: with n and m chosen to fill the page exactly.
    size_t capacity = (size_t)(code_page->limit - code_page->begin) / sizeof(CODEWORD);
    ASSERT_EQ(capacity * QV_CODE_UNIT, (size_t)ENV_CODE_BYTES);
    size_t rest = capacity - 16;
    size_t m = 0;
    while ((rest - 5 * m) % 6)
        ++m;
    size_t n = (rest - 5 * m) / 6;
    auto text = [&](size_t puts) {
        std::string s = "int x;";
        for (size_t i = 0; i < n; ++i)
            s += " x = 1;";
        for (size_t i = 0; i < puts; ++i)
            s += " puts \"a\";";
        return s;
    };
    EXPECT_EQ(compile_only(text(m)).compile, 0);
    EXPECT_EQ(compile_only(text(m + 1)).compile, E_CODEFULL);

    fresh_tree();
    TreeBuilder b(tree);
    values_before(b);
    // The program of the text, after the statements values_before made.
    OperationCall *decl = b.op("int", { D("y") });
    for (size_t i = 0; i < n; ++i)
        b.op("=", { V("y"), L("1") });
    OperationCall *last = nullptr;
    for (size_t i = 0; i < m + 1; ++i)
        last = b.op("puts", { S("a") });
    expect_failed(E_CODEFULL);
    // Without values_before's statements and the last puts, the text's
    // program: it fills the page exactly.
    while (tree->root->first != decl) {
        OperationCall *s = tree->root->first;
        pt_op_destroy(s);
        pt_call_free(s);
    }
    pt_op_destroy(last);
    pt_call_free(last);
    ASSERT_TRUE(tree->compile()) << if_c_error;
    EXPECT_EQ(code_page->mark, code_page->limit);
    std::string out;
    for (size_t i = 0; i < m; ++i)
        out += "a \n";
    EXPECT_EQ(run(), out);
}

TEST_F(TreeCompiler, MoreThan255VariablesInABlockFail59)
{
    // 255 variables: compiled; 256: error 59, as in the text compiler.
    auto text = [](unsigned vars) {
        std::string s;
        for (unsigned i = 0; i < vars; i += 30) {
            s += "int";
            for (unsigned k = i; k < vars && k < i + 30; ++k)
                s += " v" + std::to_string(k);
            s += ";";
        }
        return s;
    };
    EXPECT_EQ(compile_only(text(255)).compile, 0);
    EXPECT_EQ(compile_only(text(256)).compile, E_VARSFULL);

    fresh_tree();
    TreeBuilder b(tree);
    values_before(b); // declares cv and x and f
    std::vector<Arg> names;
    unsigned declared = 3;
    OperationCall *last = nullptr;
    while (declared < 256) {
        std::vector<Arg> decl;
        for (unsigned k = 0; k < 30 && declared < 256; ++k, ++declared)
            decl.push_back(D("v" + std::to_string(declared)));
        last = b.op("int", decl);
    }
    expect_failed(E_VARSFULL);
    EXPECT_EQ(tree->curOp, last);
    // One fewer: compiled, the exit record lists all 255.
    pt_checks_suspend();
    CallParameter *v255 = par(last, last->count - 1);
    pt_par_remove(v255);
    pt_par_free(v255);
    pt_checks_resume();
    ASSERT_TRUE(tree->compile()) << if_c_error;
    CODEWORD *handler = (CODEWORD *)code_begin()[0];
    EXPECT_EQ(info_count(handler[1]), 255u);
}

TEST_F(TreeCompiler, NestedBlocksFailAtTheNestingLimitWithoutCrashing)
{
    TreeBuilder b(tree);
    std::function<void(int)> nest = [&](int depth) {
        if (depth)
            b.op("exec", { B([&] { nest(depth - 1); }) });
    };
    nest(1100);
    expect_failed(E_NESTING);
}

// ---- recompiling ---------------------------------------------------------------

TEST_F(TreeCompiler, RecompileAfterAnEditPassesTheNewValue)
{
    TreeBuilder b(tree);
    b.op("int", { D("x") });
    OperationCall *assign = b.op("=", { V("x"), L("2.5", TY_FLOAT) });
    b.op("puts", { V("x") });
    ASSERT_TRUE(tree->compile());
    EXPECT_NE(par(assign, 1)->fixed, nullptr);
    // The float constant becomes an int constant: no conversion any more.
    pt_par_clear(par(assign, 1));
    VARDESC *seven = pt_par_set_literal(par(assign, 1), "7", TY(TY_INT));
    ASSERT_NE(seven, nullptr);
    ASSERT_TRUE(tree->compile()) << if_c_error;
    Rec rec{ (CODEWORD *)assign->code };
    EXPECT_EQ(rec.par(1), (uintptr_t)seven);
    EXPECT_EQ(res_page->top, res_page->begin + sizeof(VARDESC)); // puts' conversion only
    EXPECT_EQ(run(), "7 \n");
    // Compiling again changes nothing, and both loops run it alike.
    std::vector<CODEWORD> words(code_begin(), (CODEWORD *)code_page->mark);
    ASSERT_TRUE(tree->compile());
    EXPECT_EQ(std::vector<CODEWORD>(code_begin(), (CODEWORD *)code_page->mark), words);
    EXPECT_EQ(run(1), "7 \n");
}

TEST_F(TreeCompiler, RecompileAfterARunThatFailedDeletesLiveTemporaries)
{
    // A run error inside a nested block leaves the outer block's str
    // temporaries live; the next compile deletes them (LeakSanitizer).
    TreeBuilder b(tree);
    b.op("int", { A("a", L("2")) });
    b.op("puts", { C("concat", { S("x"), S("y") }) });
    b.op("exec", { B([&] { b.op("puts", { E("a", L("5")) }); }) });
    ASSERT_TRUE(tree->compile()) << if_c_error;
    EXPECT_EQ(run(0, E_SUBSCRIPT), "xy \n");
    ASSERT_TRUE(tree->compile());
    for (VARDESC *v = AR_BEGIN(res_page, VARDESC); v < (VARDESC *)env_high(res_page); ++v)
        EXPECT_TRUE(v->flags & VF_EMPTY);
}

// ---- elements and blocks the compiler links -------------------------------------------

TEST_F(TreeCompiler, ElementIndexesAndSizesAndCallBlocksRun)
{
    struct Row {
        const char *src;
        std::function<void(TreeBuilder &)> build;
        const char *out;
    };
    const std::vector<Row> rows = {
        { "int a[3]; uint b[2]; uint i 1; b[i] = 2; a[b[i]] = 7; puts a[2] a[b[i]];",
          [](TreeBuilder &b) {
              b.op("int", { A("a", L("3")) });
              b.op("uint", { A("b", L("2")) });
              b.op("uint", { D("i"), L("1") });
              b.op("=", { E("b", V("i")), L("2") });
              b.op("=", { E("a", E("b", V("i"))), L("7") });
              b.op("puts", { E("a", L("2")), E("a", E("b", V("i"))) });
          },
          "7 7 \n" },
        { "uint b[2]; b[1] = 3; int n[b[1]]; puts (sizeof n);",
          [](TreeBuilder &b) {
              b.op("uint", { A("b", L("2")) });
              b.op("=", { E("b", L("1")), L("3") });
              b.op("int", { A("n", E("b", L("1"))) });
              b.op("puts", { C("sizeof", { V("n") }) });
          },
          "3 \n" },
        { "int r; r = (call { return 5; }); puts r;",
          [](TreeBuilder &b) {
              b.op("int", { D("r") });
              b.op("=", { V("r"), C("call", { B([&] { b.op("return", { L("5") }); }) }) });
              b.op("puts", { V("r") });
          },
          "5 \n" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.src);
        Outcome text = compile_run(r.src);
        ASSERT_EQ(text.compile, 0);
        EXPECT_EQ(text.out, r.out);
        fresh_tree();
        TreeBuilder b(tree);
        r.build(b);
        ASSERT_TRUE(tree->compile()) << if_c_error;
        EXPECT_EQ(tree->unbound, 0);
        EXPECT_EQ(run(), r.out);
        EXPECT_EQ(run(1), r.out);
    }
}

} // namespace
