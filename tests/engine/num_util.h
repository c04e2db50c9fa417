// Numbers for the operation tests: value slots set from C number texts,
// the expected text of a result, and a call's description.
#ifndef QV_TEST_NUM_UTIL_H
#define QV_TEST_NUM_UTIL_H

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "test_util.h"

namespace qvtest {

// Sets a scalar slot from a C number text ("0x...", "-2147483648", "nan",
// "-0.0", "1e30"), independently of the types' own text parsers.
inline void set_num(VARDESC *v, int ty, const char *t)
{
    if (ty == TY_INT)
        vw_set_i(v, (int32_t)strtoll(t, nullptr, 0));
    else if (ty == TY_UINT)
        vw_set_u(v, (uint32_t)strtoull(t, nullptr, 0));
    else if (ty == TY_FLOAT)
        vw_set_f(v, strtof(t, nullptr));
    else
        vw_set_u(v, (uint32_t)strtoul(t, nullptr, 0));
}

inline VARDESC *num(int ty, const char *t)
{
    VARDESC *v = make_value(ty);
    set_num(v, ty, t);
    return v;
}

inline VARDESC *var(int ty, const char *t)
{
    VARDESC *v = make_var(ty);
    set_num(v, ty, t);
    return v;
}

// The expected text of a value; "nan" matches any not-a-number float, "inf"
// positive infinity.
inline void expect_value(VARDESC *v, const std::string &want, const std::string &what)
{
    if (want == "nan") {
        EXPECT_TRUE(v->type == TY(TY_FLOAT) && isnan(vw_f(v))) << what << " gave " << text(v);
        return;
    }
    if (want == "inf") { // checked on the value: the text form prints no infinity
        EXPECT_TRUE(v->type == TY(TY_FLOAT) && isinf(vw_f(v)) && vw_f(v) > 0) << what;
        return;
    }
    EXPECT_EQ(text(v), want) << what;
}

inline std::string describe(const char *op, const std::vector<const char *> &params)
{
    std::string s = op;
    s += " (";
    for (size_t i = 0; i < params.size(); ++i)
        s += (i ? ", " : "") + std::string(params[i]);
    return s + ")";
}

const uint32_t SENTINEL = 0x5A5A5A5Au;

} // namespace qvtest

#endif
