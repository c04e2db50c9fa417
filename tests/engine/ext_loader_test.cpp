// The extension loader (test libraries in a directory of their own, see
// tests/testplugins/extensions) and the dorvane extension library, in process.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtGlobal>

#include <dlfcn.h>
#include <string>
#include <vector>

#include "cc.h"
#include "test_util.h"

namespace {

using namespace qvtest;

// Frees whatever tables an earlier test left and builds them from dir.
void rebuild(const char *dir)
{
    env_release(1);
    ext_free_tables();
    ext_set_dir(dir);
    ASSERT_EQ(env_init_default(), 1);
    main_block_init();
}

unsigned type_count() { return ar_count(type_table); }

std::vector<std::string> type_names()
{
    std::vector<std::string> v;
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t)
        v.push_back(t->name ? t->name : "?");
    return v;
}

// Every operation with its linked types spelt by name.
std::vector<std::string> op_snapshot()
{
    std::vector<std::string> v;
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op) {
        std::string s = std::string(op->name ? op->name : "?") + ":" +
                        (op->retType ? op->retType->name : "-");
        if (op->params)
            for (unsigned k = 0; k < op_ndesc(op); ++k) {
                const PARDESC *pd = &op->params[k];
                unsigned na = pd_nalts(pd);
                if (!na) {
                    s += std::string(" ") + (pd->type ? ((TYPEDESC *)pd->type)->name : "any");
                    continue;
                }
                for (unsigned a = 0; a < na; ++a)
                    s += std::string(a ? "|" : " ") + ((TYPEDESC **)pd->type)[a]->name;
            }
        v.push_back(s);
    }
    return v;
}

// Whether the file is mapped in the process now.
bool mapped(const char *file)
{
    std::string path = std::string(QV_TEST_EXT_DIR) + "/" + file;
    void *h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

// A test hook a loaded test library exports.
template <typename F> F hook(const char *file, const char *name)
{
    EXPECT_TRUE(mapped(file)) << file;
    QLibrary lib(QString(QV_TEST_EXT_DIR) + "/" + file);
    return reinterpret_cast<F>(lib.resolve(name));
}

int qt_messages;
void count_qt_message(QtMsgType, const QMessageLogContext &, const QString &) { ++qt_messages; }

std::vector<std::string> lookups;
void *record_lookup(const char *name)
{
    lookups.push_back(name ? name : "(null)");
    return nullptr;
}

class ExtLoaderTest : public EngineTest {
protected:
    void SetUp() override
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_TEST_EXT_DIR);
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        ext_set_dir(nullptr);
        theHostLookup = nullptr;
    }
};

TEST_F(ExtLoaderTest, TypesFollowBuiltinsInNameOrder)
{
    ASSERT_EQ(type_names(), (std::vector<std::string>{ "str", "block", "bool", "int", "uint",
                                                       "float", "exttype", "failtype" }));
    for (const char *name : { "exttype", "failtype" }) {
        TYPEDESC *t = ty_find(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ctorOp, nullptr) << name; // the library's word is not kept
        VARDESC *v = vd_create_const(t);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(t->create(0, &v, 1), 1);
        v->type = t;
        ASSERT_EQ(vd_set_from_text("x42", v), 1) << name;
        EXPECT_EQ(text(v), "x42") << name;
    }
}

TEST_F(ExtLoaderTest, TypeWithoutConstructorNamesNoVariable)
{
    // "exttype" is a type but no operation: declaring a variable of that
    // name is the type-name error, not the operation-name one.
    EXPECT_EQ(compile_only("int exttype;").compile, E_SAMETYPE);
    EXPECT_EQ(compile_only("int float;").compile, E_SAMEOP);
}

TEST_F(ExtLoaderTest, GroupsLinkInNameOrderAfterTypes)
{
    // b_group (5 records), then C_dup: case is ignored in the order; e_fail
    // is refused as a whole, f_none and the non-libraries add nothing.
    std::vector<std::string> ops = op_snapshot();
    ASSERT_GE(ops.size(), 6u);
    std::vector<std::string> tail(ops.end() - 6, ops.end());
    EXPECT_EQ(tail, (std::vector<std::string>{ "extgrp:exttype int", "extdup:int", "abs:int int",
                                               "extalt:int exttype|int", "extfail:-",
                                               "extdup:int" }));
    EXPECT_EQ(op_find("failop"), nullptr);
    EXPECT_EQ(op_find("failok"), nullptr);
    EXPECT_EQ(ty_find("exttype"), op_find("extgrp")->retType); // types were loaded first

    // First match wins: b_group's extdup, the built-in abs.
    VARDESC *r = make_value(TY_INT);
    EXPECT_EQ(call_op("extdup", r, {}), 1);
    EXPECT_EQ(vw_i(r), 1);
    VARDESC *x = make_value(TY_INT, "-5");
    EXPECT_EQ(call_op("abs", r, { x }), 1);
    EXPECT_EQ(vw_i(r), 5);
}

TEST_F(ExtLoaderTest, InitGetsEngineTableLookupAndErrorAddress)
{
    theHostLookup = record_lookup;
    rebuild(QV_TEST_EXT_DIR);
    ARRAY *table = nullptr;
    SEGLOOKUP lookup = nullptr;
    int *error = nullptr;
    auto args = hook<void (*)(ARRAY **, SEGLOOKUP *, int **)>("b_group.so", "ext_test_args");
    ASSERT_NE(args, nullptr);
    args(&table, &lookup, &error);
    EXPECT_EQ(table, type_table);
    EXPECT_EQ(lookup, (SEGLOOKUP)record_lookup);
    EXPECT_EQ(error, &if_c_error);
    EXPECT_EQ(ar_count(table), 8u); // extension types already in it

    EXPECT_EQ(call_op("extfail", nullptr, {}), 0);
    EXPECT_EQ(if_c_error, 52);
    Outcome o = compile_run("extfail;");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.run, 52);
}

TEST_F(ExtLoaderTest, RebuildGivesIdenticalTablesAndLeavesLibraryRecordsAlone)
{
    auto inits = hook<int (*)()>("b_group.so", "ext_test_inits");
    auto fail_inits = hook<int (*)()>("e_fail.so", "ext_test_fail_inits");
    ASSERT_TRUE(inits && fail_inits);
    const std::vector<std::string> types = type_names(), ops = op_snapshot();
    const int before = inits(), fail_before = fail_inits();

    for (int round = 1; round <= 2; ++round) {
        rebuild(QV_TEST_EXT_DIR);
        EXPECT_EQ(type_names(), types) << round;
        EXPECT_EQ(op_snapshot(), ops) << round;
        EXPECT_EQ(inits(), before + round); // each scan initialises again
        EXPECT_EQ(fail_inits(), fail_before + round);
    }

    // The libraries' own records still spell their types by name, even
    // e_fail's first record, which linked before its second was refused.
    auto records = hook<const OPERDESC *(*)()>("b_group.so", "ext_test_records");
    auto fail_records = hook<const OPERDESC *(*)()>("e_fail.so", "ext_test_fail_records");
    ASSERT_TRUE(records && fail_records);
    const OPERDESC *g = records(), *f = fail_records();
    EXPECT_STREQ((const char *)g[0].retType, "exttype");
    EXPECT_STREQ((const char *)g[0].params[0].type, "int");
    EXPECT_STREQ(((const char **)g[3].params[0].type)[0], "exttype");
    EXPECT_STREQ((const char *)f[0].retType, "failtype");
    EXPECT_STREQ((const char *)f[1].params[0].type, "nosuchtype");
}

TEST_F(ExtLoaderTest, TablesRebuiltWithoutRescanLinkToTheNewTypeTable)
{
    auto inits = hook<int (*)()>("b_group.so", "ext_test_inits");
    ASSERT_NE(inits, nullptr);
    const std::vector<std::string> ops = op_snapshot();
    const int before = inits();
    TYPEDESC *old_types = AR_BEGIN(type_table, TYPEDESC);

    env_release(1); // the loader's arrays stay
    ASSERT_EQ(env_init_default(), 1);
    main_block_init();
    EXPECT_EQ(inits(), before); // no second scan
    EXPECT_NE(AR_BEGIN(type_table, TYPEDESC), old_types);
    EXPECT_EQ(op_find("extgrp")->retType, ty_find("exttype"));
    EXPECT_EQ(op_snapshot(), ops);
    VARDESC *r = vd_create_const(ty_find("exttype"));
    ASSERT_EQ(r->type->create(0, &r, 1), 1);
    r->type = ty_find("exttype");
    EXPECT_EQ(call_op("extgrp", r, { make_value(TY_INT, "4") }), 1);
    EXPECT_EQ(text(r), "x40");
}

TEST_F(ExtLoaderTest, BadEntriesAndMissingDirectoryAreSilent)
{
    struct Case { const char *dir; unsigned types; };
    const std::vector<Case> cases = {
        { QV_TEST_EXT_DIR, 8 },
        { "/nonexistent/qvext", TY_BUILTIN_COUNT },
        { QV_FIXTURES, TY_BUILTIN_COUNT }, // a directory without libraries
    };
    for (const Case &c : cases) {
        qt_messages = 0;
        QtMessageHandler old = qInstallMessageHandler(count_qt_message);
        rebuild(c.dir);
        qInstallMessageHandler(old);
        EXPECT_EQ(qt_messages, 0) << c.dir;
        EXPECT_EQ(captured(), "") << c.dir;
        EXPECT_EQ(type_count(), c.types) << c.dir;
    }
    EXPECT_EQ(op_find("extgrp"), nullptr); // the last build had no extensions
}

// A library that supplied a type stays loaded even when its group is
// refused or it has no group; one that supplied nothing is released.
TEST_F(ExtLoaderTest, OnlyLibrariesThatSupplyNothingAreUnloaded)
{
    for (int round = 0; round < 2; ++round) {
        for (const char *file : { "b_group.so", "C_dup.so", "d_type.so", "e_fail.so" })
            EXPECT_TRUE(mapped(file)) << file << " " << round;
        EXPECT_FALSE(mapped("f_none.so")) << round;
        rebuild(QV_TEST_EXT_DIR);
    }
}

// The visit stops at the 1024th directory entry ("." and ".." count).
TEST_F(ExtLoaderTest, VisitsAtMost1024Entries)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(QFile::copy(QString(QV_TEST_EXT_DIR) + "/d_type.so", tmp.path() + "/zz.so"));
    // ".", "..", 1021 fillers, zz.so: zz.so is the 1024th entry.
    for (int i = 0; i < 1021; ++i) {
        QFile f(tmp.path() + QString::asprintf("/a%04d.txt", i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QByteArray dir = QFile::encodeName(tmp.path());
    rebuild(dir.constData());
    EXPECT_EQ(type_count(), TY_BUILTIN_COUNT + 1);
    EXPECT_NE(ty_find("exttype"), nullptr);

    QFile f(tmp.path() + "/a9999.txt"); // now zz.so is the 1025th
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    rebuild(dir.constData());
    EXPECT_EQ(type_count(), TY_BUILTIN_COUNT);
    EXPECT_EQ(ty_find("exttype"), nullptr);
}

// ---- dorvane -------------------------------------------------------------------

class DorvaneTest : public ExtLoaderTest {
protected:
    void SetUp() override
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_DORVANE_TEST_DIR);
        EngineTest::SetUp();
        dt = ty_find("dorvane");
        ASSERT_NE(dt, nullptr);
    }
    VARDESC *dv(int value)
    {
        VARDESC *v = vd_create_const(dt);
        EXPECT_EQ(dt->create(0, &v, 1), 1);
        v->type = dt;
        vw_set_i(v, value);
        return v;
    }
    TYPEDESC *dt = nullptr;
};

TEST_F(DorvaneTest, TypeAndOperationAreInstalled)
{
    EXPECT_EQ(type_count(), TY_BUILTIN_COUNT + 1);
    OPERDESC *op = op_find("dorvane");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(dt->ctorOp, op);
    EXPECT_EQ(op->retType, dt);
    EXPECT_EQ(op->flags, 0x8bu);
    EXPECT_EQ(op->minParams, 1u);
    EXPECT_EQ(op->maxParams, 0u);
    EXPECT_EQ(op->params[0].type, TY(TY_INT));
    EXPECT_EQ(op->params[0].flags, (uint32_t)PF_CTOR);
    EXPECT_EQ(dt->scalar, 1u);
    EXPECT_EQ(AR_TOP(&op_table, OPERDESC) - 1, op); // after every built-in

    lookups.clear();
    theHostLookup = record_lookup;
    rebuild(QV_DORVANE_TEST_DIR);
    EXPECT_EQ(lookups, std::vector<std::string>{ "_dorvanedemo" });
}

TEST_F(DorvaneTest, TextsConversionsAndComparison)
{
    struct TextCase { const char *in; int ok; int value; };
    const std::vector<TextCase> texts = {
        { "1", 1, 1 }, { "0", 1, 0 }, { "-1", 1, -1 },
        { "2", 0, 0 }, { "1 ", 0, 0 }, { "", 0, 0 }, { "+1", 0, 0 }, { "-0", 0, 0 },
    };
    for (const TextCase &c : texts) {
        VARDESC *v = dv(0);
        if_c_error = 0;
        EXPECT_EQ(vd_set_from_text(c.in, v), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(vw_i(v), c.value) << c.in;
            EXPECT_EQ(text(v), c.in);
        } else {
            EXPECT_EQ(if_c_error, E_BADVALUE) << c.in; // reaches the engine
        }
    }
    EXPECT_EQ(text(dv(5)), ""); // not a dorvane value: no text

    TY_CONVFN from_int = converted(TY(TY_INT), dt);
    ASSERT_NE(from_int, nullptr);
    for (auto [in, out] : std::vector<std::pair<const char *, int>>{
             { "-7", -1 }, { "0", 0 }, { "42", 1 }, { "-2147483648", -1 }, { "2147483647", 1 } }) {
        VARDESC *d = dv(0);
        d->value.w = QV_ALLONES; // the upper half must be cleared
        EXPECT_EQ(from_int(make_value(TY_INT, in), d), 1);
        EXPECT_EQ(d->value.w, (uintptr_t)(uint32_t)out) << in;
    }

    // Into str: the destination's old text is replaced.
    TY_CONVFN to_str = converted(dt, TY(TY_STR));
    ASSERT_NE(to_str, nullptr);
    VARDESC *s = make_value(TY_STR, "previous text");
    for (int v : { -1, 0, 1 }) {
        EXPECT_EQ(to_str(dv(v), s), 1);
        EXPECT_EQ(text(s), std::to_string(v));
    }
    EXPECT_EQ(converted(dt, TY(TY_FLOAT)), nullptr);

    EXPECT_EQ(dt->compare(dv(-1), dv(1), 0), -1);
    EXPECT_EQ(dt->compare(dv(1), dv(0), 0), 1);
    EXPECT_EQ(dt->compare(dv(0), dv(0), 0), 0);

    // Destroying an empty slot: 72, at the engine.
    VARDESC *d = dv(1);
    EXPECT_EQ(dt->destroy(0, &d, 1), 1);
    if_c_error = 0;
    EXPECT_EQ(dt->destroy(0, &d, 1), 0);
    EXPECT_EQ(if_c_error, E_DELEMPTY);
}

TEST_F(DorvaneTest, ProgramsDeclareConvertAndCompare)
{
    struct Case { const char *src; int compile; int run; const char *out; };
    const std::vector<Case> cases = {
        { "dorvane a 1 b -1 c 0 d;\nstdout a \" \" b \" \" c \" \" d;", 0, 0, "1 -1 0 0" },
        { "int m -7 z 0 p 42;\ndorvane a (dorvane m) b (dorvane z) c (dorvane p);\nstdout a b c;",
          0, 0, "-101" },
        { "int m -3;\ndorvane a 1;\na = (dorvane m);\nstdout a;", 0, 0, "-1" },
        { "dorvane a -1 b 1;\nif (a < b) { stdout \"lt\"; };\nif (a == -1) { stdout \"eq\"; };"
          "\nif (b > 0) { stdout \"gt\"; };\nif (a != b) { stdout \"ne\"; };",
          0, 0, "lteqgtne" },
        // The same conversion record run again writes the new text only.
        { "int i;\nfor i -3 3 1 { stdout (dorvane i) \",\"; };", 0, 0, "-1,-1,-1,0,1,1,1," },
        { "str s \"old\";\ndorvane a 1;\ns = a;\nstdout s;", 0, 0, "1" },
        { "int n 9;\ndorvane a[3];\na[1] = (dorvane n);\nstdout a[0] a[1] a[2];", 0, 0, "010" },
        { "dorvane a 2;", E_BADVALUE, 0, "" },
        { "dorvane a 1;\nif (a == 2) { stdout \"x\"; };", E_BADVALUE, 0, "" },
        { "int n 0;\ndorvane a[n];", 0, E_BADVALUE, "" }, // its own mvarinit's error
    };
    for (const Case &c : cases) {
        Outcome o = compile_run(c.src);
        EXPECT_EQ(o.compile, c.compile) << c.src;
        EXPECT_EQ(o.run, c.run) << c.src;
        EXPECT_EQ(o.out, c.out) << c.src;
    }
}

TEST_F(DorvaneTest, HandlerReportsOnlyItsOwnFailures)
{
    QLibrary lib(QString(QV_DORVANE_TEST_DIR) + "/dorvane.so");
    int *own = reinterpret_cast<int *>(lib.resolve("if_c_error"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &if_c_error); // the library's own number
    OPERDESC *op = op_find("dorvane");

    // A stale number of the library's does not reach the engine, and a
    // successful call leaves the engine's number alone.
    *own = E_DELEMPTY;
    if_c_error = 44;
    VARDESC *r = dv(0);
    VARDESC *params[2] = { make_value(TY_INT, "-9"), nullptr };
    EXPECT_EQ(op->handler(r, params, 1), 1);
    EXPECT_EQ(vw_i(r), -1);
    EXPECT_EQ(if_c_error, 44);

    // A failure: the routine's number, not 0.
    VARDESC *size = make_value(TY_UINT, "0");
    VARDESC *var = vd_create_var(nullptr, dt, 1);
    VARDESC *decl[4] = { (VARDESC *)QV_ALLONES, size, var, nullptr };
    if_c_error = 0;
    EXPECT_EQ(op->handler(nullptr, decl, 3), 0);
    EXPECT_EQ(if_c_error, E_BADVALUE);
}

TEST_F(DorvaneTest, OperationListWithAndWithoutDorvane)
{
    auto list = []() {
        captured().clear();
        cc_list_operations();
        return captured();
    };
    auto entries = [](const std::string &s) {
        size_t n = 0;
        for (size_t at = s.find(" returns "); at != std::string::npos;
             at = s.find(" returns ", at + 1))
            ++n;
        return n;
    };
    const std::string with = list();
    const size_t count = ar_count(&op_table);
    EXPECT_EQ(entries(with), count - 1); // the first record is not listed
    EXPECT_NE(with.find(". dorvane returns dorvane, infix form not available, returned value "
                        "can be ignored, params number from 1 to 32\n"),
              std::string::npos)
        << with;

    rebuild("/nonexistent/qvext");
    const std::string without = list();
    EXPECT_EQ(ar_count(&op_table), count - 1);
    EXPECT_EQ(entries(without), count - 2);
    EXPECT_EQ(without.find("dorvane"), std::string::npos);
}

// The library as the build lays it out in the application directory.
TEST_F(DorvaneTest, LoadsFromTheApplicationDirectory)
{
    rebuild(QV_APP_EXT_DIR);
    TYPEDESC *t = ty_find("dorvane");
    ASSERT_NE(t, nullptr);
    Outcome o = compile_run("dorvane a -1;\nstdout a;");
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "-1");
}

} // namespace
