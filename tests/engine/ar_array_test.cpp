// Fixed-capacity vectors: creation, counting and description of existing
// storage.
#include <gtest/gtest.h>

#include "ar_array.h"

namespace {

TEST(Vectors, CapacityIsFixedAtCreation)
{
    ARRAY *a = ar_crea(16, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->limit, a->begin); // holds nothing
    EXPECT_EQ(ar_count(a), 0u);
    for (int i = 0; i < 16; ++i) // the spare element beyond limit is zeroed
        EXPECT_EQ(a->begin[i], 0);
    ar_free(a);

    a = ar_crea(sizeof(VARDESC), 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mark, a->begin);
    EXPECT_EQ((size_t)(a->limit - a->begin), 3 * sizeof(VARDESC));
    a->top += 2 * a->elemSize;
    EXPECT_EQ(ar_count(a), 2u);
    ar_free(a);

    int storage[5] = {};
    ARRAY d;
    ar_init(&d, storage, sizeof(int), 5);
    EXPECT_EQ(ar_count(&d), 5u);
    EXPECT_EQ(d.top, d.limit);
}

} // namespace
