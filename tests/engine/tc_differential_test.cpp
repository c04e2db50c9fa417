// The tree compiler against the text compiler: each program of the table
// is built as a tree and paired with its source text.  The tree-compiled
// program prints what the text-compiled one prints (plain and traced
// loop), and the records match block by block: handler, parameter count,
// and what each word names (variables by name and type, constants by type
// and value, result slots by type, element links by the word they fill).
// Origins, the extra half of ordinary records, result-slot numbering, the
// exit record's presence and the order of its variables may differ.
#include "tree_builder.h"
#include "test_util.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace qvtest;

namespace {

// One record as compared: everything but its origin.
struct RecordView {
    std::string handler;
    unsigned count = 0;
    std::string extra; // only where it must agree (init records: temporaries)
    std::string result;
    std::vector<std::string> words;
    // The whole record as one line, such as "h #2 -> 0 (w1, w2)", so that a single string
    // comparison covers every field and a mismatch prints both records in full.
    std::string text() const
    {
        std::string s = handler + " #" + std::to_string(count) + extra + " -> " + result + " (";
        for (size_t i = 0; i < words.size(); ++i)
            s += (i ? ", " : "") + words[i];
        return s + ")";
    }
};

// One block with its exit record split off from the others. Keeping it apart lets the two sides be
// compared record by record even when just one of them has an exit record.
struct BlockView {
    std::vector<RecordView> records; // the exit record not included
    bool hasExit = false;
    unsigned exitTemps = 0;
    std::vector<std::string> exitVars; // sorted
};

// Blocks in the order they lie in the code page. Both compilers must therefore write their blocks
// in the same order, or every comparison after the first difference is between unrelated blocks.
typedef std::vector<BlockView> CodeView;

std::string hex(uintptr_t w)
{
    std::ostringstream o;
    o << std::hex << w;
    return o.str();
}

// Tests against the page's limit, not its mark, so an address in the unused part of the page
// counts as well; the limit itself is outside.
bool in_page(const ARRAY *page, uintptr_t w)
{
    return w >= (uintptr_t)page->begin && w < (uintptr_t)page->limit;
}

// Names the handler, not the operation the program wrote: where several table entries share a
// handler, the first one with a name stands for all of them, in both views alike.
std::string handler_name(uintptr_t h)
{
    if (h == (uintptr_t)int_index)
        return "int_index";
    if (h == (uintptr_t)int_convert)
        return "int_convert";
    if (h == (uintptr_t)int_init_temps)
        return "int_init_temps";
    if (h == (uintptr_t)int_delete_vars)
        return "int_delete_vars";
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if ((uintptr_t)op->handler == h && op->name)
            return op->name;
    // An unlisted handler still compares correctly, since its address is the same for both
    // compilers within one process.
    return "?" + hex(h);
}

// The compiled program in the code page as views.  Code addresses are
// named by block, record and word; block heads by block.
CodeView view_code()
{
    // Two passes are needed: the first finds the records and names every code address, the second
    // turns words into text. An element link points forward into a later record, and a block
    // constant may hold the head of any block, so no word can be named before the whole page is
    // walked.
    struct Raw {
        CODEWORD *head;
        std::vector<CODEWORD *> recs;
    };
    std::vector<Raw> raw;
    std::map<uintptr_t, std::string> where;
    CODEWORD *w = (CODEWORD *)code_page->begin, *end = (CODEWORD *)code_page->mark;
    while (w < end) {
        Raw b;
        // The head word's content stays out of the view. Only its address gets a name, because
        // that is what a block constant holds.
        b.head = w++;
        where[(uintptr_t)b.head] = "block" + std::to_string(raw.size());
        // The end word is looked for only where a record would begin. A parameter word may be all
        // ones too, as in a declaration with an array, but the step of 4 + n words passes over it.
        while (w < end && *w != QV_ALLONES) {
            size_t r = b.recs.size();
            unsigned n = info_count(w[2]);
            // Words 0 to 3 are origin, handler, info and result, and parameters start at word 4. A
            // link that fills the second parameter of record 3 in the main block is thus named
            // "@b0r3w5". The record number counts exit records too, so the names agree between
            // compilers only while an exit record comes after the records that get named.
            for (unsigned k = 0; k < 4 + n; ++k)
                where[(uintptr_t)(w + k)] =
                    "@b" + std::to_string(raw.size()) + "r" + std::to_string(r) + "w" +
                    std::to_string(k);
            b.recs.push_back(w);
            w += 4 + n;
        }
        ++w; // the end word
        raw.push_back(b);
    }
    // Saved here and put back after the last name is made, so that building a view leaves the
    // setting as it was for the runs that follow.
    int known = vd_names_known;
    vd_names_known = 1;
    // The order of the tests matters: 0 and all ones are plain values, and a word is read as a
    // VARDESC only once it is known to lie in the variable, constant or result page.
    auto name = [&](uintptr_t x) -> std::string {
        if (x == 0)
            return "0";
        if (x == QV_ALLONES)
            return "-1";
        VARDESC *v = (VARDESC *)x;
        if (in_page(var_page, x))
            return std::string("var ") + vd_name(v) + ":" + (v->type ? v->type->name : "?") +
                   ((v->flags & VF_ARRAY) ? "[]" : "");
        if (in_page(const_page, x)) {
            // A block constant is named by the block it leads to, for instance "block const
            // block2", since the raw code address would say nothing about which block is meant. An
            // address that is no known head gives "?".
            if (v->type == TY(TY_BLOCK)) {
                auto it = where.find(v->value.w);
                return "block const " + (it != where.end() ? it->second : std::string("?"));
            }
            // Type and text identify a constant, so it does not matter whether a compiler shares
            // one constant between two uses or makes two.
            const char *t = vd_to_text(v);
            return std::string("const ") + v->type->name + " " + (t ? t : "?");
        }
        // Two slots of the same type get the same name, whatever their position in the page.
        if (in_page(res_page, x))
            return std::string("result ") + (v->type ? v->type->name : "untyped");
        auto it = where.find(x);
        if (it != where.end())
            return it->second;
        // What is left lies outside these pages and the named code words, such as the first word
        // of an int_convert record, which holds what converted() gives for the two types. The bare
        // address compares equal only because both programs are compiled in one process.
        return "fn " + hex(x);
    };
    CodeView view;
    for (const Raw &b : raw) {
        BlockView bv;
        for (CODEWORD *r : b.recs) {
            unsigned n = info_count(r[2]);
            // Taken out of the record list here, with its variables sorted by their names so that
            // their order in the record does not count.
            if (r[1] == (uintptr_t)int_delete_vars) {
                bv.hasExit = true;
                bv.exitTemps = info_extra(r[2]);
                for (unsigned k = 0; k < n; ++k)
                    bv.exitVars.push_back(name(r[4 + k]));
                std::sort(bv.exitVars.begin(), bv.exitVars.end());
                continue;
            }
            RecordView rv;
            rv.handler = handler_name(r[1]);
            rv.count = n;
            if (r[1] == (uintptr_t)int_init_temps)
                rv.extra = " temps " + std::to_string(info_extra(r[2]));
            // The result word of an init record tells where the block's slots begin and is set
            // even when there are no temporaries, so the type of the slot found there means
            // nothing and a fixed text replaces it.
            rv.result = r[1] == (uintptr_t)int_init_temps ? "first temp" : name(r[3]);
            for (unsigned k = 0; k < n; ++k)
                rv.words.push_back(name(r[4 + k]));
            bv.records.push_back(rv);
        }
        view.push_back(bv);
    }
    vd_names_known = known;
    return view;
}

// The arguments are not interchangeable: the second view must have an exit record in every block,
// the first need not. A different number of blocks ends this function only, and the caller goes on
// to compare the output.
void expect_same_code(const CodeView &text, const CodeView &tree)
{
    ASSERT_EQ(text.size(), tree.size()) << "blocks";
    for (size_t b = 0; b < text.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        const BlockView &x = text[b], &y = tree[b];
        EXPECT_TRUE(y.hasExit);
        if (x.hasExit) {
            EXPECT_EQ(x.exitTemps, y.exitTemps);
            EXPECT_EQ(x.exitVars, y.exitVars);
        } else {
            // Where the first view has no exit record, the second one's must have nothing to do:
            // no temporaries and no variables.
            EXPECT_EQ(y.exitTemps, 0u);
            EXPECT_TRUE(y.exitVars.empty());
        }
        // Runs to the longer list, so a surplus record shows up against "(none)". A record
        // inserted in the middle shifts all later ones, which makes the first mismatch the one to
        // look at.
        size_t n = std::max(x.records.size(), y.records.size());
        for (size_t r = 0; r < n; ++r) {
            std::string a = r < x.records.size() ? x.records[r].text() : "(none)";
            std::string c = r < y.records.size() ? y.records[r].text() : "(none)";
            EXPECT_EQ(a, c) << "record " << r;
        }
    }
}

// src and build must describe the same program, statement by statement and in the same order,
// because records are compared by position. The program must also print something, as the test
// rejects empty output.
struct Program {
    const char *name;
    const char *src;
    std::function<void(TreeBuilder &)> build;
};

const std::vector<Program> &programs()
{
    static const std::vector<Program> table = {
        { "infix and prefix calls, nested",
          "int x 5; int y; y = (x + 2); puts y; y = (+ x 3); puts y;"
          " y = ((x * 2) - (y / 2)); puts y; y = (- x 3 1); puts y;",
          [](TreeBuilder &b) {
              b.op("int", { D("x"), L("5") });
              b.op("int", { D("y") });
              b.op("=", { V("y"), C("+", { V("x"), L("2") }) });
              b.op("puts", { V("y") });
              // The source has the prefix form here and the infix form above, yet both are built
              // the same way; the forms may differ only in the extra half, which is not compared.
              b.op("=", { V("y"), C("+", { V("x"), L("3") }) });
              b.op("puts", { V("y") });
              // Both operands are calls whose results must be ready before the subtraction: with x
              // 5 and y 8 this is 10 - 4 = 6.
              b.op("=", { V("y"), C("-", { C("*", { V("x"), L("2") }),
                                           C("/", { V("y"), L("2") }) }) });
              b.op("puts", { V("y") });
              b.op("=", { V("y"), C("-", { V("x"), L("3"), L("1") }) });
              b.op("puts", { V("y") });
          } },
        { "declarations with initial values and named constants",
          "int a 1 b 2; float c 2.5; str s \"hi\"; bool t TRUE; uint u RED;"
          " puts a b c s t (hex u);",
          [](TreeBuilder &b) {
              b.op("int", { D("a"), L("1"), D("b"), L("2") });
              b.op("float", { D("c"), L("2.5") });
              b.op("str", { D("s"), S("hi") });
              b.op("bool", { D("t"), N("TRUE") });
              b.op("uint", { D("u"), N("RED") });
              b.op("puts", { V("a"), V("b"), V("c"), V("s"), V("t"), C("hex", { V("u") }) });
          } },
        { "conversions",
          "float f 1.5; int i; i = (floor f); f = (f * 2); puts f i; f = i; puts f;"
          " int j; j = (int f); puts (str j);",
          [](TreeBuilder &b) {
              b.op("float", { D("f"), L("1.5") });
              b.op("int", { D("i") });
              // From 1.5, i becomes 1 and f becomes 3; f = i then brings f down to 1, so
              // conversions run in both directions between int and float.
              b.op("=", { V("i"), C("floor", { V("f") }) });
              b.op("=", { V("f"), C("*", { V("f"), L("2") }) });
              b.op("puts", { V("f"), V("i") });
              b.op("=", { V("f"), V("i") });
              b.op("puts", { V("f") });
              b.op("int", { D("j") });
              b.op("=", { V("j"), C("int", { V("f") }) });
              b.op("puts", { C("str", { V("j") }) });
          } },
        { "arrays: literal, variable and element sizes, uint index arrays",
          "int a[3]; uint n 2; float b[n]; uint ix[2]; ix[1] = 2; int c[ix[1]];"
          " data a 4 5 6; b[1] = a[2]; c[1] = a[ix[1]]; int k 1;"
          " puts a[0] b[1] c[1] (sizeof b) (sizeof c) a[k];",
          [](TreeBuilder &b) {
              b.op("int", { A("a", L("3")) });
              b.op("uint", { D("n"), L("2") });
              b.op("float", { A("b", V("n")) });
              b.op("uint", { A("ix", L("2")) });
              // Has to come before the declaration of c, whose size is read from this element when
              // the program runs: c gets 2 elements. The same element later serves as an index, so
              // c[1] takes a[2], which is 6.
              b.op("=", { E("ix", L("1")), L("2") });
              b.op("int", { A("c", E("ix", L("1"))) });
              b.op("data", { V("a"), L("4"), L("5"), L("6") });
              b.op("=", { E("b", L("1")), E("a", L("2")) });
              b.op("=", { E("c", L("1")), E("a", E("ix", L("1"))) });
              b.op("int", { D("k"), L("1") });
              b.op("puts", { E("a", L("0")), E("b", L("1")), E("c", L("1")),
                             C("sizeof", { V("b") }), C("sizeof", { V("c") }), E("a", V("k")) });
          } },
        { "bit operations & | ~",
          "uint m 12; uint k; k = (m & 10); puts k; k = (m | 3); puts k;"
          " k = (~ m); puts (hex k); k = (m ~); puts (hex k);",
          [](TreeBuilder &b) {
              b.op("uint", { D("m"), L("12") });
              b.op("uint", { D("k") });
              b.op("=", { V("k"), C("&", { V("m"), L("10") }) });
              b.op("puts", { V("k") });
              b.op("=", { V("k"), C("|", { V("m"), L("3") }) });
              b.op("puts", { V("k") });
              b.op("=", { V("k"), C("~", { V("m") }) });
              b.op("puts", { C("hex", { V("k") }) });
              // Written (m ~) in the source and (~ m) the time before; one tree call stands for
              // both, so the text compiler must produce matching records for either spelling.
              b.op("=", { V("k"), C("~", { V("m") }) });
              b.op("puts", { C("hex", { V("k") }) });
          } },
        { "blocks in statements and in nested calls",
          "int r; r = (call { return 5; }); puts r;"
          " if (r > 3) { puts \"big\"; } { puts \"small\"; };"
          " exec { int q 7; q = (call { int w 2; return w; }); puts q; };"
          " exec { puts \"second\"; };",
          [](TreeBuilder &b) {
              b.op("int", { D("r") });
              b.op("=", { V("r"), C("call", { B([&] { b.op("return", { L("5") }); }) }) });
              b.op("puts", { V("r") });
              // With r at 5 the first block runs. The second never does, but its records are
              // compared all the same.
              b.op("if", { C(">", { V("r"), L("3") }),
                           B([&] { b.op("puts", { S("big") }); }),
                           B([&] { b.op("puts", { S("small") }); }) });
              b.op("exec", { B([&] {
                  // The initial 7 differs from the 2 that the inner call returns, so the output
                  // shows whether the assignment took place.
                  b.op("int", { D("q"), L("7") });
                  b.op("=", { V("q"), C("call", { B([&] {
                      b.op("int", { D("w"), L("2") });
                      b.op("return", { V("w") });
                  }) }) });
                  b.op("puts", { V("q") });
              }) });
              b.op("exec", { B([&] { b.op("puts", { S("second") }); }) });
          } },
        { "par# and return in called blocks",
          "block f { return ((int (par# 0)) * 2); }; int v; v = (call f 21); puts v;"
          " block g { puts (par# 0); }; call g \"p\"; call g 12;",
          [](TreeBuilder &b) {
              b.op("block", { D("f"), B([&] {
                  // par# has no type known at compile time, so int is put around it before the
                  // multiplication; used directly as an operand of + it fails with E_CANTDEFINE.
                  // For the argument 21 the block returns 42.
                  b.op("return", { C("*", { C("int", { C("par#", { L("0") }) }), L("2") }) });
              }) });
              b.op("int", { D("v") });
              b.op("=", { V("v"), C("call", { V("f"), L("21") }) });
              b.op("puts", { V("v") });
              b.op("block", { D("g"), B([&] { b.op("puts", { C("par#", { L("0") }) }); }) });
              // The same compiled block is called with a string and then with a number, so its one
              // puts record has to cope with either type at run time.
              b.op("call", { V("g"), S("p") });
              b.op("call", { V("g"), L("12") });
          } },
        { "loops and compound assignment",
          "int i; int s 0; for i 1 4 1 { s += i; }; puts s;"
          " int k; loop { k ++; breakif (k >= 3); }; puts k;",
          [](TreeBuilder &b) {
              b.op("int", { D("i") });
              b.op("int", { D("s"), L("0") });
              b.op("for", { V("i"), L("1"), L("4"), L("1"),
                            B([&] { b.op("+=", { V("s"), V("i") }); }) });
              b.op("puts", { V("s") });
              b.op("int", { D("k") });
              b.op("loop", { B([&] {
                  // k starts at 0 and is raised before the check, so the loop ends in its third
                  // round with k at 3.
                  b.op("++", { V("k") });
                  b.op("breakif", { C(">=", { V("k"), L("3") }) });
              }) });
              b.op("puts", { V("k") });
          } },
        { "strings and a choice",
          "str s \"ab\"; s = (concat s \"cd\" \"e\"); puts s (length s) (substr s 1 2);"
          " int m; m = (? TRUE 1 2); puts m;",
          [](TreeBuilder &b) {
              b.op("str", { D("s"), S("ab") });
              // s is both an operand and the target: "ab" becomes "abcde", whose length is 5.
              b.op("=", { V("s"), C("concat", { V("s"), S("cd"), S("e") }) });
              b.op("puts", { V("s"), C("length", { V("s") }),
                             C("substr", { V("s"), L("1"), L("2") }) });
              b.op("int", { D("m") });
              b.op("=", { V("m"), C("?", { N("TRUE"), L("1"), L("2") }) });
              b.op("puts", { V("m") });
          } },
        { "switch with case",
          "switch (case 2 1 2) { puts 0; } { puts 1; } { puts 9; };",
          [](TreeBuilder &b) {
              b.op("switch", { C("case", { L("2"), L("1"), L("2") }),
                               B([&] { b.op("puts", { S("0") }); }),
                               B([&] { b.op("puts", { S("1") }); }),
                               B([&] { b.op("puts", { S("9") }); }) });
          } },
    };
    return table;
}

// Derived from EngineTest and not TreeTest, so the test makes and deletes a tree for each program
// itself, after the text has been compiled and run.
class Differential : public EngineTest {};

TEST_F(Differential, TreeCompiledProgramsMatchTheTextCompiler)
{
    for (const Program &p : programs()) {
        SCOPED_TRACE(p.name);
        // Set once per program, ahead of both runs, so that floats print in one style on either
        // side.
        flt_set_style(0, 0);
        Outcome text = compile_only(p.src);
        ASSERT_EQ(text.compile, 0) << "at " << text.where;
        // Must be taken before the tree is made, because the pages are then set up afresh. The
        // view holds only strings, so it stays valid afterwards.
        CodeView textCode = view_code();
        captured().clear();
        int textRun = run_program(0);
        std::string textOut = captured();
        EXPECT_EQ(textRun, 0);
        EXPECT_NE(textOut, "");

        // The text program's values are cleared before the new tree takes over the pages, the same
        // order as in fresh_tree of tc_compile_test.cpp.
        env_clear_values();
        QvTree *tree = new QvTree(nullptr, nullptr);
        ASSERT_NE(tree->root, nullptr);
        {
            TreeBuilder b(tree);
            p.build(b);
        }
        ASSERT_TRUE(tree->compile()) << if_c_error;
        // Confirms that build left no parameter position empty; otherwise the records could not be
        // held against the text's.
        EXPECT_EQ(tree->unbound, 0);
        CodeView treeCode = view_code();
        expect_same_code(textCode, treeCode);
        captured().clear();
        EXPECT_EQ(run_program(0), textRun);
        EXPECT_EQ(captured(), textOut);

        // Compiled again: the same records; run by the IDE's loop.
        ASSERT_TRUE(tree->compile()) << if_c_error;
        // This compile follows a run, so it also checks that values left by the first compile and
        // by running do not change the records.
        CodeView again = view_code();
        expect_same_code(treeCode, again);
        captured().clear();
        EXPECT_EQ(run_program(1), textRun);
        EXPECT_EQ(captured(), textOut);
        delete tree;
    }
}

} // namespace
