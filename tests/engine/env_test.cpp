// The environment: the error table, initialisation, table building and
// linking, and name lookups.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cc.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "ty_builtin.h"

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
    for (ARRAY *p : { var_page, const_page, res_page })
        for (VARDESC *v = AR_BEGIN(p, VARDESC); v < AR_LIMIT(p, VARDESC); ++v)
            ASSERT_TRUE(v->flags & VF_EMPTY);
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

} // namespace
