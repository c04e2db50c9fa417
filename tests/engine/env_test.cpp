// The environment: the error table, initialisation, table building and
// linking, and name lookups.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "cc.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "ty_builtin.h"
#include "cf_test_util.h"

using namespace qvtest;

namespace {

TEST(ErrorTable, TextsAreExact)
{
    struct Row { int no; const char *text; };
    const std::vector<Row> rows = {
        { 0, "" }, { 1, "Not enougth memory or error unknown" }, { 15, "" },
        { 31, "Shold be ) in operation call" }, { 38, "Program terminated" },
        { 45, "Array subscript out off range" }, { 66, "Code check sume failure" },
        { 73, "\"for\" cycle index out of range" },
        { 74, "there was no call to \"initfft <size>\"" }, { 80, "Error when close file" },
    };
    for (const Row &r : rows)
        EXPECT_STREQ(errmess[r.no], r.text) << r.no;
    EXPECT_STREQ(qv_errtext(81), "");
    EXPECT_STREQ(qv_errtext(-1), "");
    for (int i = 1; i <= QV_ERR_LAST; ++i) {
        if (i != 15) {
            EXPECT_GT(strlen(errmess[i]), 0u) << i;
        }
    }
}

// A small group that spells types by name, as static tables do.
const char *alts_ib[] = { "int", "bool" };
PARDESC pars_a[] = {
    { (void *)"str", 0, 0, 0, 0 },
    { TYNAMES(alts_ib), PF_ALTS(2), 0, 0, 0 },
};
PARDESC pars_bad[] = { { (void *)"nosuchtype", 0, 0, 0, 0 } };
OPERDESC ops_test[] = {
    { "opa", 0, TYNAME("int"), 2, 0, pars_a, OF_VALUE, 0, 0 },
    { "opb", 0, 0, 1, 0, pars_bad, 0, 0, 0 },
};

class Env : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(env_init_default(), 1); }
    void TearDown() override
    {
        env_release(1);
        ext_free_tables();
    }
};

TEST_F(Env, SecondInitOnlyResetsPages)
{
    ARRAY *vars = var_page;
    char *ops = op_table.begin;
    var_page->top += var_page->elemSize;
    code_page->mark += sizeof(CODEWORD);
    *(CODEWORD *)code_page->begin = 7;
    ASSERT_EQ(env_init_default(), 1);
    EXPECT_EQ(var_page, vars);
    EXPECT_EQ(op_table.begin, ops);
    EXPECT_EQ(var_page->top, var_page->begin);
    EXPECT_EQ(code_page->mark, code_page->begin);
    EXPECT_EQ(code_page->top, code_page->limit);
    EXPECT_EQ(*(CODEWORD *)code_page->begin, 0u);
}

TEST_F(Env, PagesHaveTheirSizesAndStartEmpty)
{
    EXPECT_EQ((size_t)(var_page->limit - var_page->begin), ENV_VAR_SLOTS * sizeof(VARDESC));
    EXPECT_EQ((size_t)(name_page->limit - name_page->begin), ENV_VAR_SLOTS * sizeof(VARNAME));
    EXPECT_EQ((size_t)(data_page->limit - data_page->begin), ENV_DATA_WORDS * sizeof(CODEWORD));
    // The code page counts its words as 4 bytes each.
    EXPECT_EQ(code_offset(code_page->limit), ENV_CODE_BYTES);
    EXPECT_EQ(code_at(8), (CODEWORD *)code_page->begin + 2);
    // Pages start blank and are marked as they grow: every slot a page has
    // grown over is empty, every slot beyond holds nothing at all.
    for (ARRAY *p : { var_page, const_page, res_page }) {
        VARDESC *high = (VARDESC *)env_high(p);
        for (VARDESC *v = AR_BEGIN(p, VARDESC); v < AR_LIMIT(p, VARDESC); ++v) {
            ASSERT_EQ(v->type, nullptr);
            ASSERT_EQ(v->value.w, 0u);
            if (v < high) {
                ASSERT_TRUE(v->flags & VF_EMPTY);
            } else {
                ASSERT_EQ(v->flags & ~VF_EMPTY, 0);
            }
        }
        env_grow(p, p->begin + 3 * sizeof(VARDESC));
        for (VARDESC *v = AR_BEGIN(p, VARDESC); v < AR_BEGIN(p, VARDESC) + 3; ++v)
            ASSERT_TRUE(v->flags & VF_EMPTY);
    }
    EXPECT_EQ(lx_token.begin[0], 0);
    EXPECT_EQ(lx_token.limit, lx_token.begin + 256);
}

TEST_F(Env, TypesInTableOrder)
{
    ASSERT_EQ(ar_count(type_table), TY_BUILTIN_COUNT);
    const char *names[] = { "str", "block", "bool", "int", "uint", "float" };
    for (unsigned i = 0; i < TY_BUILTIN_COUNT; ++i) {
        EXPECT_STREQ(AR_AT(type_table, TYPEDESC, i)->name, names[i]);
        EXPECT_EQ(ty_find(names[i]), AR_AT(type_table, TYPEDESC, i));
    }
    EXPECT_EQ(ty_find("Int"), nullptr);
    EXPECT_EQ(ty_find(""), nullptr);
}

TEST_F(Env, OperationLookupFirstMatchWinsAndAliases)
{
    // Two records under one name: the first is found; an alias finds its
    // own record.
    OPERDESC two[2] = { ops_test[0], ops_test[0] };
    two[1].alias = (char *)"opalias";
    ARRAY keep = op_table;
    ar_init(&op_table, two, sizeof(OPERDESC), 2);
    EXPECT_EQ(op_find("opa"), &two[0]);
    EXPECT_EQ(op_find("opalias"), &two[1]);
    EXPECT_EQ(op_find("nope"), nullptr);
    two[1].alias = 0;
    op_table = keep;
}

TEST_F(Env, NameLookupOnNamesPage)
{
    EXPECT_EQ(nm_find("x", name_page), NM_NONE);
    VARNAME *n = AR_BEGIN(name_page, VARNAME);
    strcpy(n[0].text, "x");
    strcpy(n[1].text, "y");
    strcpy(n[2].text, "x");
    name_page->top = (char *)(n + 3);
    EXPECT_EQ(nm_find("x", name_page), 0u);
    EXPECT_EQ(nm_find("y", name_page), 1u);
    EXPECT_EQ(nm_find("z", name_page), NM_NONE);
}

TEST_F(Env, TokenReset)
{
    strcpy(lx_token.begin, "abc");
    lx_token.end = lx_token.cursor = lx_token.begin + 3;
    lx_token_reset();
    EXPECT_EQ(lx_token.end, lx_token.begin);
    EXPECT_EQ(lx_token.cursor, lx_token.begin);
    EXPECT_EQ(lx_token.begin[0], 0);
    EXPECT_EQ(*lx_token.limit, 0);
}

TEST_F(Env, LinkingResolvesCopiesAndLeavesTheGroupAsItWas)
{
    OPERGROUP src = { ops_test, 1 };
    for (int round = 0; round < 3; ++round) {
        OPERDESC *copy = env_copy_group(&src);
        ASSERT_NE(copy, nullptr);
        OPERGROUP g = { copy, 1 };
        ASSERT_EQ(env_link_group(&g, 0), 1);
        EXPECT_EQ(copy[0].retType, ty_find("int"));
        EXPECT_EQ(copy[0].params[0].type, ty_find("str"));
        TYPEDESC **alts = (TYPEDESC **)copy[0].params[1].type;
        EXPECT_EQ(alts[0], ty_find("int"));
        EXPECT_EQ(alts[1], ty_find("bool"));
        // A trailing untyped descriptor follows the described ones.
        EXPECT_EQ(copy[0].params[2].type, nullptr);
        EXPECT_EQ(copy[0].params[2].flags, 0u);
        // The static records still spell their types by name.
        EXPECT_STREQ((const char *)ops_test[0].retType, "int");
        EXPECT_STREQ((const char *)pars_a[0].type, "str");
        EXPECT_STREQ(alts_ib[0], "int");
        free(copy);
    }
}

TEST_F(Env, LinkingUnknownNames)
{
    OPERGROUP src = { ops_test, 2 };
    OPERDESC *copy = env_copy_group(&src);
    ASSERT_NE(copy, nullptr);
    OPERGROUP g = { copy, 2 };
    EXPECT_EQ(env_link_group(&g, 0), 0);
    free(copy);

    copy = env_copy_group(&src);
    g.table = copy;
    EXPECT_EQ(env_link_group(&g, 1), 1); // tolerant: left unresolved
    EXPECT_STREQ((const char *)copy[1].params[0].type, "nosuchtype");
    free(copy);

    OPERDESC badret = ops_test[0];
    badret.retType = TYNAME("nosuchtype");
    OPERGROUP r = { &badret, 1 };
    copy = env_copy_group(&r);
    g = { copy, 1 };
    EXPECT_EQ(env_link_group(&g, 1), 0); // an unknown return type always fails
    free(copy);

    OPERDESC ctor = { "nosuchtype", 0, 0, 1, 0, 0, OF_CTOR, 0, 0 };
    g = { &ctor, 1 };
    EXPECT_EQ(env_link_group(&g, 1), 0); // a constructor of no known type
}

TEST_F(Env, ClearValuesAndRelease)
{
    EXPECT_EQ(env_clear_values(), 1);
    env_release(0);
    EXPECT_EQ(env_initialised(), 0);
    EXPECT_EQ(env_clear_values(), 0); // not initialised: touches nothing
    ASSERT_EQ(env_init_default(), 1);
}

// Snapshot of the tables as text, to compare one build with the next.
std::string tables_text()
{
    std::string s;
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t)
        s += std::string("T ") + t->name + (t->ctorOp ? " ctor " + std::string(t->ctorOp->name) : "") + "\n";
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op) {
        s += std::string("O ") + op->name + " " + std::to_string(op->flags) + " ";
        s += op->retType ? op->retType->name : "-";
        for (unsigned k = 0; op->params && k < op_ndesc(op); ++k) {
            const PARDESC *pd = &op->params[k];
            if (pd_nalts(pd))
                for (unsigned a = 0; a < pd_nalts(pd); ++a)
                    s += std::string(" |") + ((TYPEDESC **)pd->type)[a]->name;
            else
                s += std::string(" ") + (pd->type ? ((TYPEDESC *)pd->type)->name : "*");
        }
        s += "\n";
    }
    for (CONSTDESC *c = AR_BEGIN(const_table, CONSTDESC); c < AR_TOP(const_table, CONSTDESC); ++c)
        s += std::string("C ") + c->name + " " + std::to_string(c->value) + " " + c->type->name + "\n";
    return s;
}

TEST(EnvLifecycle, BuildReleaseBuildGivesTheSameTables)
{
    ASSERT_EQ(env_init_default(), 1);
    const std::string first = tables_text();
    // No extension folder beside the tests: exactly the built-in items.
    EXPECT_EQ(ar_count(type_table), 6u);
    EXPECT_EQ(ar_count(&op_table), 134u);
    EXPECT_EQ(ar_count(const_table), 34u);
    for (int i = 0; i < 3; ++i) {
        env_release(1);
        ext_free_tables();
        EXPECT_EQ(type_table->begin, nullptr);
        EXPECT_EQ(op_table.begin, nullptr);
        ASSERT_EQ(env_init_default(), 1);
        EXPECT_EQ(tables_text(), first);
    }
    env_release(1);
    ext_free_tables();
}


// ---- lazy marking ---------------------------------------------------------------

// Pages are marked as they grow.  Whatever a process ran before, a
// program must see what it sees in pages fresh from allocation: the same
// output, run result and statistics.

// A program that uses many slots of every page: variables (in blocks of
// 200, within the limit of a block), temporaries of nested calls,
// constants, strings, arrays, blocks.
std::string big_program(int vars)
{
    std::string t = "int sum 0; str s \"\"; float f[40]; ";
    for (int g = 0; g * 200 < vars; ++g) {
        t += "block g" + std::to_string(g) + " { ";
        for (int i = g * 200; i < vars && i < (g + 1) * 200; ++i)
            t += "int v" + std::to_string(i) + " " + std::to_string(i) + "; ";
        for (int i = g * 200; i < vars && i < (g + 1) * 200; ++i)
            t += "sum += ((v" + std::to_string(i) + " * 3) - (v" + std::to_string(i) + " + 1)); ";
        t += "}; exec g" + std::to_string(g) + "; ";
    }
    t += "block b { str x; int k; for k 0 39 1 { f[k] = ((float k) * 0.5); x = (concat x (str k)); };"
         " s = (concat s (substr x 0 12)); }; exec b; exec b;";
    t += " puts sum s f[39] (length s);";
    return t;
}

// What a compile and a run show, statistics included.
struct Shown {
    Outcome o;
    unsigned long ops = 0;
    size_t code = 0, vars = 0, results = 0, consts = 0;
    bool operator==(const Shown &b) const
    {
        return o.compile == b.o.compile && o.run == b.o.run && o.out == b.o.out && ops == b.ops &&
               code == b.code && vars == b.vars && results == b.results && consts == b.consts;
    }
};

std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    return os << "{compile " << s.o.compile << " run " << s.o.run << " ops " << s.ops << " code "
              << s.code << " free " << s.vars << "/" << s.results << "/" << s.consts << " out \""
              << s.o.out << "\"}";
}

Shown show(const std::string &text)
{
    Shown s;
    s.o = compile_only(text);
    s.ops = cc_ops_compiled;
    s.code = (size_t)(code_page->mark - code_page->begin);
    s.vars = (size_t)(var_page->limit - var_page->mark);
    s.results = (size_t)(res_page->limit - res_page->top);
    s.consts = (size_t)(const_page->limit - const_page->top);
    if (!s.o.compile) {
        captured().clear();
        s.o.run = run_program(0);
        s.o.out = captured();
    }
    return s;
}

// The pages' invariant: nothing at or above a high water but blank slots
// and zero bytes; the code page zero past its write position and high
// water.
::testing::AssertionResult pages_blank_above_high_water()
{
    for (ARRAY *p : { var_page, const_page, res_page }) {
        for (VARDESC *v = (VARDESC *)env_high(p); v < AR_LIMIT(p, VARDESC); ++v)
            if (v->type || v->value.w || v->refs || (v->flags & ~VF_EMPTY))
                return ::testing::AssertionFailure()
                       << "slot " << (v - AR_BEGIN(p, VARDESC)) << " of a page is not blank";
    }
    for (char *c = env_high(name_page); c < name_page->limit; ++c)
        if (*c)
            return ::testing::AssertionFailure() << "a name byte above the high water";
    char *code_end = std::max(env_high(code_page), code_page->mark);
    for (char *c = code_end; c < code_page->limit; ++c)
        if (*c)
            return ::testing::AssertionFailure() << "a code byte past the written code";
    if (env_high(name_page) < name_page->begin + (size_t)(env_high(var_page) - var_page->begin) /
                                                     sizeof(VARDESC) * sizeof(VARNAME))
        return ::testing::AssertionFailure() << "the names page lags the variables page";
    return ::testing::AssertionSuccess();
}

class LazyMarking : public EngineTest {
protected:
    // What text shows in pages fresh from allocation.
    Shown fresh(const std::string &text)
    {
        env_release(0);
        EXPECT_EQ(env_init_default(), 1);
        return show(text);
    }
};

TEST_F(LazyMarking, GrowingMarksOnlyWhatThePageGrowsOver)
{
    char *high = env_high(res_page);
    EXPECT_EQ(high, res_page->begin);
    env_grow(res_page, res_page->begin + 5 * sizeof(VARDESC));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(AR_AT(res_page, VARDESC, i)->flags, VF_EMPTY);
    EXPECT_EQ(AR_AT(res_page, VARDESC, 5)->flags, 0);
    // Never down, never past the limit.
    env_grow(res_page, res_page->begin + sizeof(VARDESC));
    EXPECT_EQ(env_high(res_page), res_page->begin + 5 * sizeof(VARDESC));
    env_grow(res_page, res_page->limit + 100 * sizeof(VARDESC));
    EXPECT_EQ(env_high(res_page), res_page->limit);
    // The names page follows the variables page.
    env_grow(var_page, var_page->begin + 7 * sizeof(VARDESC));
    EXPECT_EQ(env_high(name_page), name_page->begin + 7 * sizeof(VARNAME));
    EXPECT_TRUE(pages_blank_above_high_water());
}

TEST_F(LazyMarking, ALargerProgramAfterASmallerOne)
{
    const std::string small = "int a 1; str s \"x\"; puts a s;", large = big_program(300);
    Shown want = fresh(large), small_fresh = fresh(small);
    ASSERT_EQ(want.o.compile, 0);
    EXPECT_EQ(want.o.run, 0);
    EXPECT_EQ(want.o.out, "89400 012345678910012345678910 19.50 24 \n");
    // In one process: small, large, small, large.
    EXPECT_EQ(show(small), small_fresh);
    EXPECT_TRUE(pages_blank_above_high_water());
    EXPECT_EQ(show(large), want);
    EXPECT_TRUE(pages_blank_above_high_water());
    EXPECT_EQ(show(small), small_fresh);
    EXPECT_EQ(show(large), want);
    EXPECT_TRUE(pages_blank_above_high_water());
}

TEST_F(LazyMarking, SlotsReusedAfterAnErrorExit)
{
    // The error exit deletes every value alive; the next program, larger,
    // runs as in fresh pages.
    const std::string failing = "str s \"abc\"; int n[10]; int z 0; block b { str t \"u\";"
                                " int w[5]; n[1] = (10 / z); }; exec b;";
    const std::string large = big_program(120);
    Shown want = fresh(large), fail_fresh = fresh(failing);
    EXPECT_EQ(fail_fresh.o.run, E_DIVZERO);
    EXPECT_EQ(show(failing), fail_fresh);
    EXPECT_TRUE(pages_blank_above_high_water());
    EXPECT_EQ(show(large), want);
    EXPECT_EQ(show(failing), fail_fresh);
    EXPECT_EQ(show(large), want);
    EXPECT_TRUE(pages_blank_above_high_water());
}

TEST_F(LazyMarking, CompileErrorsLeaveThePagesAsFreshOnes)
{
    const std::string large = big_program(200);
    Shown want = fresh(large);
    std::string broken = big_program(250);
    broken += " int sum;"; // a second sum: compile error
    Shown bad = show(broken);
    EXPECT_EQ(bad.o.compile, E_SAMEVAR);
    EXPECT_TRUE(pages_blank_above_high_water());
    EXPECT_EQ(show(large), want);
}

TEST_F(LazyMarking, LoadingACodeFileAfterCompiling)
{
    TempDir dir;
    const std::string large = big_program(260), small = "int a 5; puts (a + 1);";
    Shown large_run = fresh(large);
    Shown small_run = fresh(small);
    compile_save(large, dir.file("large.qp"));
    compile_save(small, dir.file("small.qp"));
    // A large compile, then the small file; a small compile, then the
    // large file: each file runs as it ran when compiled.
    show(large);
    Loaded l = load_run(dir.file("small.qp"));
    ASSERT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, small_run.o.out);
    EXPECT_TRUE(pages_blank_above_high_water());
    // Nothing of the large program stays in the variables page.
    for (VARDESC *v = AR_BEGIN(var_page, VARDESC) + 1; v < (VARDESC *)env_high(var_page); ++v)
        ASSERT_EQ(v->type, nullptr);
    show(small);
    l = load_run(dir.file("large.qp"));
    ASSERT_EQ(l.ok, 1);
    EXPECT_EQ(l.run, 0);
    EXPECT_EQ(l.out, large_run.o.out);
    EXPECT_TRUE(pages_blank_above_high_water());
    // And a refused file leaves nothing loaded.
    Bytes b = read_bytes(dir.file("large.qp"));
    b[b.size() / 2] ^= 0x55;
    write_bytes(dir.file("damaged.qp"), b);
    l = load_run(dir.file("damaged.qp"));
    EXPECT_EQ(l.ok, 0);
    EXPECT_TRUE(nothing_loaded());
    EXPECT_TRUE(pages_blank_above_high_water());
    EXPECT_EQ(show(small), small_run);
}

} // namespace
