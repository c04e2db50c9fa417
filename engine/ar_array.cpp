/* ar_array.cpp - fixed-capacity vectors. */
#include "ar_array.h"
#include "qv_errors.h"
#include <stdlib.h>

extern "C" {

ARRAY *ar_crea(unsigned elemSize, unsigned count)
{
    ARRAY *a = (ARRAY *)malloc(sizeof(ARRAY));
    if (!a) {
        if_c_error = E_NOMEM;
        return 0;
    }
    // The spare element keeps the request above zero bytes even for count 0, so null can only mean
    // failure.
    char *p = (char *)calloc((size_t)count + 1, elemSize ? elemSize : 1);
    if (!p) {
        free(a);
        if_c_error = E_NOMEM;
        return 0;
    }
    a->begin = a->mark = a->top = p;
    a->limit = p + (size_t)count * elemSize;
    a->elemSize = elemSize;
    a->isStatic = 0;
    return a;
}

unsigned ar_count(const ARRAY *a)
{
    // 24 bytes in use at elemSize 8 give 3; the test avoids dividing by zero.
    return a->elemSize ? (unsigned)((size_t)(a->top - a->begin) / a->elemSize) : 0;
}

void ar_init(ARRAY *a, void *storage, unsigned elemSize, unsigned count)
{
    a->begin = a->mark = (char *)storage;
    // Unlike after ar_crea, the vector starts full, so ar_count returns count at once.
    a->top = a->limit = (char *)storage + (size_t)count * elemSize;
    a->elemSize = elemSize;
    a->isStatic = 0;
}

// Both begin and the header must be heap blocks.
void ar_free(ARRAY *a)
{
    if (a) {
        free(a->begin);
        free(a);
    }
}

}
