// The text compiler: programs compiled and run in-process, compile errors
// with their numbers and places, and the layout of compiled blocks.
#include "test_util.h"

#include <fstream>
#include <sstream>

using namespace qvtest;

namespace {

using Compile = EngineTest;

// Each row is compiled and run on its own and must end with error 0 in both steps. The output is
// compared byte for byte, so the space that puts writes after each value counts, while stdout adds
// nothing between or after its values.
TEST_F(Compile, ProgramsRunWithTheirOutput)
{
    struct Row { const char *src; const char *out; };
    // Several rows pin down conversions: (7 / 2) is 3.50 in a float but 3 in an int, and a bare 12
    // passed to a block prints as 12.00. In the switch row, case looks for 2 among 1 and 2 and
    // finds it second, so the second block runs and prints 1.
    const std::vector<Row> rows = {
        { "", "" },
        { ";;", "" },
        { "puts \"hello\";", "hello \n" },
        { "stdout \"a\" \"b\"/ \"c\"", "abc" },
        { "int x 5; puts x;", "5 \n" },
        { "int x; x = (2 + 3); puts x", "5 \n" },
        { "int x; x = ((2 + 3) * 4); puts x;", "20 \n" },
        { "float f 1.5; puts f;", "1.50 \n" },
        { "float f; f = (7 / 2); puts f;", "3.50 \n" },
        { "int i; i = (7 / 2); puts i;", "3 \n" },
        { "uint u RED; puts (hex u);", "ff0000 \n" },
        { "bool b TRUE; puts b; b = (1 > 2); puts b;", "TRUE \nFALSE \n" },
        { "str s \"ab\"; s = (concat s \"cd\"); puts s (length s);", "abcd 4 \n" },
        { "int i; for i 1 3 1 { puts i; };", "1 \n2 \n3 \n" },
        { "int i; for i 1 3 1 { int j; j = i; j *= 10; stdout (str j) \" \"; }", "10 20 30 " },
        { "int a[3]; data a 4 5 6; puts a[0] a[2] (sizeof a);", "4 6 3 \n" },
        { "int a[3]; int i 1; a[i] = 9; puts a[1];", "9 \n" },
        { "int a[3]; uint idx[2]; idx[1] = 2; a[idx[1]] = 7; puts a[2];", "7 \n" },
        { "float a[2]; a[1] = 2; int n; n = a[1]; puts n;", "2 \n" },
        { "if (1 < 2) { puts \"yes\"; } { puts \"no\"; }", "yes \n" },
        { "int x 3; x ++; ++ x; puts x;", "5 \n" },
        { "block f { puts (par# 0); }; call f \"p\"; call f 12;", "p \n12.00 \n" },
        { "block sq { setret ((int (par# 0)) * (int (par# 0))); }; int r; r = (call sq 7); puts r;", "49 \n" },
        { "int k; loop { k ++; breakif (k >= 3); }; puts k;", "3 \n" },
        { "switch (case 2 1 2) { puts 0; } { puts 1; } { puts 9; };", "1 \n" },
        { "`comment` puts 1; `` line comment\nputs 2;", "1 \n2 \n" },
        { "block inc { par@ 0 ((int (par# 0)) + 1); }; int v 1; call inc v; call inc v; puts v;",
          "3 \n" },
        { "block two { puts (npars) (ispar 1) (isparvar 0) (isparvar 1); }; int v; call two v 5;",
          "2 TRUE TRUE FALSE \n" },
        { "puts \"semi\\;colon\";", "semi;colon \n" },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the source text
    // in each message tells which row it was.
    for (const Row &r : rows) {
        Outcome o = compile_run(r.src);
        EXPECT_EQ(o.compile, 0) << r.src << " at " << o.where;
        EXPECT_EQ(o.run, 0) << r.src;
        EXPECT_EQ(o.out, r.out) << r.src;
    }
}

TEST_F(Compile, SiblingBlocksKeepTheirOwnNames)
{
    // Both blocks hang on one exec and both declare v. Each must print its own value, which shows
    // that a name ends with its block.
    Outcome o = compile_run("exec { int v 1; puts v; } { int v 2; puts v; };");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "1 \n2 \n");
    // An enclosing block's variable cannot be declared again inside.
    o = compile_only("int v; exec { int v; };");
    EXPECT_EQ(o.compile, E_SAMEVAR);
    // A nested block sees the enclosing block's variables, even those
    // declared after it in the text; a scalar not yet declared reads 0.
    o = compile_run("int a 1; exec { puts a b; }; int b 2;");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "1 0 \n");
}

// Line and column (both from 1) of an offset in a text, as a user counts
// them.
std::pair<int, int> line_column(const std::string &text, long at)
{
    // Starts as if the whole text were one line, where offset 0 is column 1. This stays the answer
    // when no line end comes before the offset.
    std::pair<int, int> lc(1, (int)at + 1);
    // The second bound ends the scan at the end of the text, even if the offset lies beyond it.
    for (long p = 0; p < at && p < (long)text.size(); ++p)
        if (text[p] == '\n') {
            ++lc.first;
            lc.second = (int)(at - p);
        }
    return lc;
}

// Compiles each row without running it, since only the error number and the place are of interest.
// A new row needs a place only where the position is part of what must not change.
TEST_F(Compile, CompileErrorsAndWhereTheyArise)
{
    // line 0: the place is not checked.
    struct Row { const char *src; int error; int line, column; };
    // When several calls are open at the end of the text, the innermost '(' is the one reported,
    // and a '(' inside a comment does not count. The rows with error 0 mark limits from the
    // allowed side: a float result may go into a str, and a name of 33 letters is accepted where
    // one of 34 is E_BADNAME.
    const std::vector<Row> rows = {
        { "}", E_NOBEGIN, 1, 1 },
        { "int x; x;", E_OPNAME, 1, 9 },
        { "int x; x foo 1;", E_UNKNOWNOP, 1, 10 },
        { "int x; x stdout 1;", E_PREFIX, 1, 10 },
        { "int x; > x 1;", E_MUSTUSE, 1, 8 },
        { "int x; x = (stdout 1);", E_NORETURN, 0, 0 },
        { "int x; x = y;", E_VARNOTFOUND, 1, 12 },
        { "int x; int x;", E_SAMEVAR, 1, 12 },
        { "int int;", E_SAMEOP, 1, 5 },
        { "int PI;", E_SAMECONST, 1, 5 },
        { "bool b 1;", E_BADVALUE, 1, 8 },
        { "int x; x[1] = 2;", E_NOTARRAY, 0, 0 },
        { "int a[3]; stdout a;", E_NOARRAY, 1, 18 },
        { "int a[3]; a[1 = 2;", E_NOINDEXEND, 0, 0 },
        { "if TRUE {} {} {};", E_EXTRAPARAM, 0, 0 },
        { "stop 1;", E_TOOMANYPARAMS, 1, 6 },
        { "int x; x = ;", E_PARCOUNT, 0, 0 },
        { "int x; x = 1);", E_MISPLACEDRP, 0, 0 },
        // A call opened with '(' and never closed: at the token that ends
        // it, or at its '(' when the end of the text does.
        { "int x; x = (1 + 2;", E_NOCLOSE, 1, 18 },
        { "int x; x = (;", E_NOCLOSE, 1, 13 },
        { "exec { int x; x = (};", E_NOCLOSE, 1, 20 },
        { "exec {\n  puts (concat \"a\"\n};", E_NOCLOSE, 3, 1 },
        { "puts (", E_NOCLOSE, 1, 6 },
        { "int x; x = (", E_NOCLOSE, 1, 12 },
        { "int x; x = (1 + 2", E_NOCLOSE, 1, 12 },
        { "puts (concat \"a\" (str 1", E_NOCLOSE, 1, 18 },
        { "puts (str `(` (", E_NOCLOSE, 1, 15 },
        { "str s; s = (concat \"a\"\n  (str\n", E_NOCLOSE, 2, 3 },
        { "puts ((", E_UNEXPEND, 1, 7 },
        // A block never closed is refused before its calls are read, and
        // a block cannot begin a statement.
        { "exec { puts (", E_NOEND, 0, 0 },
        { "{ puts (", E_NOBLOCK, 1, 1 },
        { "[", E_MISPLACEDLB, 1, 1 },
        { "int x; x = (+ (par# 0) 1);", E_CANTDEFINE, 0, 0 },
        { "int x; x = \"abc;", E_STRCONST, 0, 0 },
        { "`never closed", E_COMMENT, 1, 1 },
        { "int x; x = 1.5.5;", E_BADTEXT, 0, 0 },
        { "str s; if s {};", E_WRONGTYPE, 0, 0 },
        { "puts { };", E_BADPARAM, 0, 0 },
        { "int 5;", E_MUSTVAR, 0, 0 },
        { "++ 5;", E_MUSTVAR, 0, 0 },
        { "block b; b = 1;", E_WRONGTYPE, 0, 0 },
        { "str s; s = (sin 1.0);", 0, 0, 0 },
        { "exec { puts 1;", E_NOEND, 0, 0 },
        { "puts \"a\" / x;", E_STRCONT, 0, 0 },
        { "block b; b = (sin 1.0);", E_NOCONV, 0, 0 },
        { "int a[2]; sort a[0];", E_WHOLEARRAY, 0, 0 },
        { "puts [;", E_MISPLACEDLB, 1, 6 },
        { "puts ];", E_MISPLACEDRB, 1, 6 },
        { "float f; float g; g = (frexp 1.0 f);", E_CANTCONVERT, 0, 0 },
        { "{ };", E_NOBLOCK, 1, 1 },
        { "int abcdefghijabcdefghijabcdefghijabcd;", E_BADNAME, 0, 0 },
        { "int abcdefghijabcdefghijabcdefghijabc;", 0, 0, 0 },
    };
    for (const Row &r : rows) {
        Outcome o = compile_only(r.src);
        EXPECT_EQ(o.compile, r.error) << r.src;
        // A row that compiles against expectation has no error place, so it fails on the error
        // number alone.
        if (r.line && o.compile) {
            EXPECT_EQ(line_column(r.src, o.where), std::make_pair(r.line, r.column)) << r.src;
        }
    }
}

TEST_F(Compile, ErrorExitLeavesEmptyPages)
{
    // The unknown y comes last, after a string constant, two declarations and a call, so the
    // failed compile has earlier statements to clear away.
    Outcome o = compile_only("str s \"x\"; puts s; int x; x = y;");
    ASSERT_EQ(o.compile, E_VARNOTFOUND);
    // All three pages must be back at their empty state: no code kept, no result slots in use, and
    // no constants above the mark.
    EXPECT_EQ(code_page->mark, code_page->begin);
    EXPECT_EQ(res_page->top, res_page->begin);
    EXPECT_EQ(const_page->top, const_page->mark);
    // The next compilation starts afresh: its main block is not placed by
    // a position left over from the failed one.
    o = compile_run("puts 1;");
    EXPECT_EQ(o.out, "1 \n");
}

TEST_F(Compile, EmptyProgramLayout)
{
    Outcome o = compile_only("` only a comment `  ");
    ASSERT_EQ(o.compile, 0);
    // After a successful compile the mark of the constant page is at the descriptor of the main
    // block, and its value points to the block's code.
    VARDESC *main_block = AR_MARK(const_page, VARDESC);
    // Word 0 stands before the first record, which begins at word 1. That puts its function in
    // word 2 and its parameter count in word 3. With a count of 0 the record is four words long,
    // so the end mark is in word 5.
    CODEWORD *head = (CODEWORD *)main_block->value.p;
    EXPECT_EQ(head, (CODEWORD *)code_page->begin);
    EXPECT_EQ(head[0], 0u); // no exit record
    EXPECT_EQ(head[2], (uintptr_t)int_init_temps);
    EXPECT_EQ(head[3], 0u); // no temporaries
    EXPECT_EQ(head[5], QV_ALLONES);
    EXPECT_EQ(main_block->flags, VF_BLOCK | VF_CONST);
    EXPECT_EQ(cc_ops_compiled, 0u);
}

TEST_F(Compile, ConversionsTakeTwoResultSlots)
{
    // (sin 1.0) is float; int wanted: the call writes a float slot and an
    // int_convert record follows into the int slot.
    Outcome o = compile_only("int x; x = (sin 0.0);");
    ASSERT_EQ(o.compile, 0);
    EXPECT_EQ(ar_count(res_page), 2u);
    EXPECT_EQ(AR_AT(res_page, VARDESC, 0)->type, TY(TY_INT));
    EXPECT_EQ(AR_AT(res_page, VARDESC, 1)->type, TY(TY_FLOAT));
    // The added 1 steps over the word in front of the first record, the one that
    // EmptyProgramLayout checks as head[0].
    CODEWORD *w = (CODEWORD *)AR_MARK(const_page, VARDESC)->value.p + 1;
    int converts = 0;
    // A record is OH_WORDS long plus its parameters, so the count in w[2] leads to the next one.
    // The walk relies on this length: a wrong step would read the middle of a record as its start
    // and could miss the end mark.
    for (; *w != QV_ALLONES; w += info_count(w[2]) + OH_WORDS)
        if (w[1] == (uintptr_t)int_convert)
            ++converts;
    EXPECT_EQ(converts, 1);
}

TEST_F(Compile, EqualLiteralsShareOneConstant)
{
    Outcome o = compile_only("puts 5 5 \"a\" \"a\"; int x 5;");
    ASSERT_EQ(o.compile, 0);
    unsigned strs = 0, ints = 0;
    // Counts the constants by type over the whole used part of the page. Sharing works only within
    // one type, so the 5 for puts and the 5 for x stay two constants.
    for (VARDESC *c = AR_BEGIN(const_page, VARDESC); c < AR_TOP(const_page, VARDESC); ++c) {
        strs += c->type == TY(TY_STR);
        ints += c->type == TY(TY_INT);
    }
    EXPECT_EQ(strs, 2u); // "5" read as str and "a"
    EXPECT_EQ(ints, 1u);
}

TEST_F(Compile, NamedConstantsConvertAndBoolTakesOnlyNames)
{
    // INT is a named constant here, not the int operation, and its value 1 becomes 1.00 in a
    // float. The refusal of a plain number for a bool is a row of CompileErrorsAndWhereTheyArise.
    Outcome o = compile_run("float f; f = INT; puts f; bool b; b = TRUE; puts b;");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "1.00 \nTRUE \n");
}

TEST_F(Compile, UnboundPositionsAreCounted)
{
    Outcome o = compile_only("int x; x = ...; puts ... 1;");
    EXPECT_EQ(o.compile, 0);
    // One position comes from the assignment and one from puts. They are counted but are no error,
    // and the next compile must start again from 0.
    EXPECT_EQ(cc_unbound, 2u);
    o = compile_only("puts 1;");
    EXPECT_EQ(cc_unbound, 0u);
}

TEST_F(Compile, ParameterLimits)
{
    // The call is left open so that the same 32 parameters can be closed as they are, which is
    // accepted, or given a 33rd, which is refused.
    std::string many = "str s; s = (concat";
    for (int i = 0; i < 32; ++i)
        many += " \"a\"";
    EXPECT_EQ(compile_only(many + ");").compile, 0);
    EXPECT_EQ(compile_only(many + " \"b\");").compile, E_TOOMANYPARAMS);
    // An array declaration needs three words: near the end it is refused
    // instead of writing past the parameters.
    std::string decl = "int";
    // Thirty names use 30 of the 32 words. The array's three would make 33, while the plain
    // variable w makes only 31 and still compiles.
    for (int i = 0; i < 30; ++i)
        decl += " v" + std::to_string(i);
    EXPECT_EQ(compile_only(decl + " a[2];").compile, E_TOOMANYPARAMS);
    EXPECT_EQ(compile_only(decl + " w;").compile, 0);
}

// Compiles with smaller pages than the front ends use.
int compile_with_pages(const std::string &text, unsigned consts, unsigned results)
{
    compile_only("");
    // Only the constant and result pages shrink; the others keep their usual sizes, so an error
    // can be traced to the page under test.
    env_reset_pages(ENV_VAR_SLOTS, consts, results, ENV_DATA_WORDS, ENV_CODE_BYTES);
    std::string &src = program_source();
    // The compiler gets a writable buffer that must end with the 0x1A character, so the text is
    // copied into the program source and not passed directly.
    src = text + '\x1A';
    return cc_compile(&src[0]);
}

TEST_F(Compile, PageLimits)
{
    // The main block's descriptor takes a slot of the constant page too. Three literals and the
    // block fill the four slots, and a fourth literal no longer fits.
    EXPECT_EQ(compile_with_pages("puts 1 2 3;", 4, 16), 0);
    EXPECT_EQ(compile_with_pages("puts 1 2 3 4;", 4, 16), E_CONSTFULL);
    // Two nested calls fit into three result slots and three do not. The 1100 levels below reach
    // the same error with pages of the usual size.
    EXPECT_EQ(compile_with_pages("int x; x = ((1 + 2) + 3);", 16, 3), 0);
    EXPECT_EQ(compile_with_pages("int x; x = (((1 + 2) + 3) + 4);", 16, 3), E_NESTING);
    std::string deep = "int x; x = ";
    for (int i = 0; i < 1100; ++i)
        deep += "(1 + ";
    deep += "1" + std::string(1100, ')') + ";";
    EXPECT_EQ(compile_only(deep).compile, E_NESTING);
}

TEST_F(Compile, TooManyVariablesInOneBlock)
{
    std::string src;
    for (int i = 0; i < 256; ++i)
        src += "int v" + std::to_string(i) + ";";
    EXPECT_EQ(compile_only(src).compile, E_VARSFULL);
    src = "";
    for (int i = 0; i < 255; ++i)
        src += "int v" + std::to_string(i) + ";";
    // With 255 variables the last is v254. Storing to it and printing it shows that the highest
    // position works at run time as well as in the compiler.
    Outcome o = compile_run(src + "v254 = 3; puts v254;");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "3 \n");
}

TEST_F(Compile, CodePageOverflowAtTheSameProgramSize)
{
    // Each "x ++;" record is 5 words (20 bytes in code-page units); the
    // page holds 0x80000 bytes.
    int x_fits = (0x80000 / 4 - 6 - 9) / 5;
    std::string src = "int x;";
    for (int i = 0; i < x_fits; ++i)
        src += "x ++;";
    Outcome o = compile_only(src);
    EXPECT_EQ(o.compile, 0);
    EXPECT_LE(code_offset(code_page->mark), 0x80000u);
    for (int i = 0; i < 2; ++i)
        src += "x ++;";
    o = compile_only(src);
    EXPECT_EQ(o.compile, E_CODEFULL);
    EXPECT_EQ(code_page->mark, code_page->begin);
}

TEST_F(Compile, RunTimeErrorsInCompiledPrograms)
{
    struct Row { const char *src; int run; const char *out; };
    // Output written before the error must be kept, as the stop row shows. An onerror block runs
    // and can print the code, yet the run still ends with the original error.
    const std::vector<Row> rows = {
        { "int x; x = (1 / 0);", E_DIVZERO, "" },
        { "onerror { puts (errorcode); }; int x; x = (1 / 0);", E_DIVZERO, "35 \n" },
        { "int a[2]; a[2] = 1;", E_SUBSCRIPT, "" },
        { "puts 1; stop; puts 2;", E_STOPPED, "1 \n" },
        // A nested block naming a variable declared later runs before the
        // declaration: error 60, no crash.
        { "exec { puts s; }; str s \"late\";", E_NOTINIT, "" },
        { "exec { a[0] = 1; }; int a[2];", E_NOTINIT, "" },
    };
    for (const Row &r : rows) {
        Outcome o = compile_run(r.src);
        // A row that does not compile ends the test here, because its run result and output would
        // say nothing about run-time errors.
        ASSERT_EQ(o.compile, 0) << r.src;
        EXPECT_EQ(o.run, r.run) << r.src;
        EXPECT_EQ(o.out, r.out) << r.src;
    }
}

TEST_F(Compile, RecursionOverSharedTemporariesFailsCleanly)
{
    // The recursive call's exit destroys the temporaries the caller still
    // uses; using them afterwards is error 60, never a freed string.
    Outcome o = compile_run(
        "block f { if ((int (par# 0)) > 0) { call f ((int (par# 0)) - 1); }; puts (concat \"n\" (str (par# 0))); };"
        "call f 2;");
    EXPECT_EQ(o.compile, 0);
    // Either result is accepted, and the output is not compared.
    EXPECT_TRUE(o.run == 0 || o.run == E_NOTINIT) << o.run;
}

TEST_F(Compile, FixturePrograms)
{
    struct Row { const char *file; const char *out; };
    const std::vector<Row> rows = {
        { "primes.qv", "2 3 5 7 11 13 17 19 23 29  \n" },
        { "calls.qv", "fact 5 = 120\nfib 10 = 55\n" },
    };
    for (const Row &r : rows) {
        std::ifstream in(std::string(QV_FIXTURES) + "/" + r.file, std::ios::binary);
        // Without this check a missing file would read as an empty program, which compiles and
        // runs without error, and would show up only as wrong output.
        ASSERT_TRUE(in) << r.file;
        std::stringstream ss;
        ss << in.rdbuf();
        Outcome o = compile_run(ss.str());
        EXPECT_EQ(o.compile, 0) << r.file << " at " << o.where;
        EXPECT_EQ(o.run, 0) << r.file;
        EXPECT_EQ(o.out, r.out) << r.file;
    }
}

} // namespace
