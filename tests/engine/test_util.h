// Shared helpers of the engine tests: an initialised environment, value
// slots made from text, operation calls by name, captured output.
#ifndef QV_TEST_UTIL_H
#define QV_TEST_UTIL_H

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/qv_tempdir.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"

namespace qvtest {

// A private working directory for tests that use relative file names:
// ctest runs test cases in parallel processes that share one directory.
struct ScratchCwd {
    std::string dir, old;
    void enter()
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old = cwd;
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void leave()
    {
        if (old.empty())
            return;
        EXPECT_EQ(chdir(old.c_str()), 0);
        remove_tree(dir);
        old.clear();
    }
};

inline std::string &captured()
{
    static std::string out;
    return out;
}

inline void capture_hook(const char *text) { captured() += text; }

// An initialised engine whose output is captured; released after the test.
class EngineTest : public ::testing::Test {
protected:
    // Programs (floatstyle) and program objects change the float text
    // format; every test leaves it as it found it.
    int savedDigits = floatDigits;
    unsigned savedStyle = floatStyle;
    void SetUp() override
    {
        ASSERT_EQ(env_init_default(), 1);
        captured().clear();
        message_hook = capture_hook;
        if_c_error = 0;
        main_block_init(); // slot 0 of the constants page is the main block
    }
    void TearDown() override
    {
        message_hook = nullptr;
        env_release(1);
        ext_free_tables();
        floatDigits = savedDigits;
        floatStyle = savedStyle;
    }
};

#ifdef QV_DORVANE_TEST_DIR
// A test fixture whose tables are rebuilt with dorvane loaded from its own
// test directory; the default extension directory comes back afterwards.
template <class Base> class DorvaneTables : public Base {
protected:
    void SetUp() override
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_DORVANE_TEST_DIR);
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        ext_set_dir(nullptr);
    }
};
#endif

// A live constant-page slot of a built-in type (TY_STR ... TY_FLOAT),
// parsed from text with the type's own text form.
inline VARDESC *make_value(int ty, const char *text = nullptr)
{
    VARDESC *v = vd_create_const(TY(ty));
    EXPECT_NE(v, nullptr);
    if (v && text) {
        STRDESC in;
        st_ctoif(text, &in);
        EXPECT_EQ(TY(ty)->fromText(&in, v), 1) << text;
    }
    return v;
}

// Live constant slots holding C values, set through the value word (no
// text form needed: NaN, -0.0 and any bit pattern can be made).
inline VARDESC *int_value(int32_t x)
{
    VARDESC *v = make_value(TY_INT);
    vw_set_i(v, x);
    return v;
}
inline VARDESC *uint_value(uint32_t x)
{
    VARDESC *v = make_value(TY_UINT);
    vw_set_u(v, x);
    return v;
}
inline VARDESC *float_value(float x)
{
    VARDESC *v = make_value(TY_FLOAT);
    vw_set_f(v, x);
    return v;
}
inline VARDESC *bool_value(bool x)
{
    VARDESC *v = make_value(TY_BOOL);
    vw_set_u(v, x ? 1u : 0u);
    return v;
}

// A live, plain variable of a built-in type with an optional initial text.
inline VARDESC *make_var(int ty, const char *text = nullptr)
{
    VARDESC *v = vd_create_var(nullptr, TY(ty), 0);
    EXPECT_NE(v, nullptr);
    VARDESC *p[1] = { v };
    EXPECT_EQ(mvarinit(nullptr, p, 1, TY(ty)), 1);
    if (v && text) {
        STRDESC in;
        st_ctoif(text, &in);
        EXPECT_EQ(TY(ty)->fromText(&in, v), 1) << text;
    }
    return v;
}

// An array variable of n elements of a built-in type.
inline VARDESC *make_array(int ty, unsigned n)
{
    VARDESC *v = vd_create_var(nullptr, TY(ty), 1);
    VARDESC *size = make_value(TY_UINT);
    vw_set_u(size, n);
    VARDESC *p[3] = { (VARDESC *)QV_ALLONES, size, v };
    EXPECT_EQ(mvarinit(nullptr, p, 3, TY(ty)), 1);
    return v;
}

inline VARDESC *elem(VARDESC *array, unsigned i)
{
    return AR_AT((ARRAY *)array->value.p, VARDESC, i);
}

// The value's text form ("" when it has none).
inline std::string text(VARDESC *v)
{
    const char *t = vd_to_text(v);
    return t ? t : "";
}

// Calls an operation's handler by name; extra is the info word's upper half.
inline int call_op(const char *name, VARDESC *result, std::vector<VARDESC *> params,
                   uint32_t extra = 0)
{
    OPERDESC *op = op_find(name);
    EXPECT_NE(op, nullptr) << name;
    if (!op)
        return -1;
    if_c_error = 0;
    params.push_back(nullptr);
    return op->handler(result, params.data(), (uintptr_t)((params.size() - 1) | (extra << 16)));
}

} // namespace qvtest

#endif

#ifndef QV_TEST_CODE_BUILDER
#define QV_TEST_CODE_BUILDER
namespace qvtest {

// Writes blocks of records into the code page at its write position.
// Inner blocks are written first; a block's value is the address of its
// first word.
struct CodeBuilder {
    CODEWORD *block = nullptr;

    static CODEWORD *put(uintptr_t w)
    {
        CODEWORD *at = (CODEWORD *)code_page->mark;
        *at = w;
        code_page->mark += sizeof(CODEWORD);
        return at;
    }
    CODEWORD *begin()
    {
        block = put(0);
        return block;
    }
    // A record; returns the address of its first parameter word.
    CODEWORD *rec(OP_HANDLER h, VARDESC *result, std::vector<VARDESC *> params,
                  uint32_t extra = 0, uintptr_t origin = 1)
    {
        put(origin);
        put((uintptr_t)h);
        put((uintptr_t)(params.size() | (extra << 16)));
        put((uintptr_t)result);
        CODEWORD *first = (CODEWORD *)code_page->mark;
        for (VARDESC *p : params)
            put((uintptr_t)p);
        return first;
    }
    // The block's exit record: deletes temps from firstTemp, then named.
    void exit_rec(VARDESC *firstTemp, uint32_t temps, std::vector<VARDESC *> named,
                  OP_HANDLER h = int_delete_vars)
    {
        put(1);
        block[0] = (uintptr_t)code_page->mark;
        put((uintptr_t)h);
        put((uintptr_t)(named.size() | (temps << 16)));
        put((uintptr_t)firstTemp);
        for (VARDESC *p : named)
            put((uintptr_t)p);
    }
    CODEWORD *end()
    {
        put(QV_ALLONES);
        return block;
    }
};

// A block constant holding a block built elsewhere.
inline VARDESC *block_value(CODEWORD *blk)
{
    VARDESC *v = vd_create_const(TY(TY_BLOCK));
    v->value.p = blk;
    return v;
}

// Makes blk the main block and runs the program.
inline int run_main(CODEWORD *blk, int traced = 0)
{
    AR_MARK(const_page, VARDESC)->value.p = blk;
    return run_program(traced);
}

} // namespace qvtest
#endif

#ifndef QV_TEST_PROGRAM
#define QV_TEST_PROGRAM
#include "cc.h"
namespace qvtest {

// The outcome of compiling and running a source text.
struct Outcome {
    int compile = 0;   // compile error number, 0 on success
    long where = -1;   // offset of error_origin in the source on a compile error
    int run = 0;       // run result (0, an error number, or 38)
    std::string out;   // what the program printed
};

// Source texts live as long as the program compiled from them.
inline std::string &program_source()
{
    static std::string src;
    return src;
}

inline Outcome compile_only(const std::string &text)
{
    Outcome o;
    env_clear_values(); // values of the previous program
    env_init_default(); // a fresh program: pages reset
    std::string &src = program_source();
    src = text;
    src += '\x1A';
    if_c_error = 0;
    captured().clear();
    o.compile = cc_compile(&src[0]);
    if (o.compile)
        o.where = (long)((const char *)error_origin - src.data());
    return o;
}

inline Outcome compile_run(const std::string &text)
{
    Outcome o = compile_only(text);
    if (!o.compile) {
        captured().clear();
        o.run = run_program(0);
        o.out = captured();
    }
    return o;
}

} // namespace qvtest
#endif
