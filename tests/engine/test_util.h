// Shared helpers of the engine tests: an initialised environment, value
// slots made from text, operation calls by name, captured output.
#ifndef QV_TEST_UTIL_H
#define QV_TEST_UTIL_H

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"

namespace qvtest {

inline std::string &captured()
{
    static std::string out;
    return out;
}

inline void capture_hook(const char *text) { captured() += text; }

// An initialised engine whose output is captured; released after the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(env_init_default(), 1);
        captured().clear();
        message_hook = capture_hook;
        if_c_error = 0;
    }
    void TearDown() override
    {
        message_hook = nullptr;
        env_release(1);
        ext_free_tables();
    }
};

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
