/* ar_array.h - fixed-capacity vectors of fixed-size elements.
 * Nothing ever grows a vector: every routine that adds an element checks
 * top against limit and fails when the vector is full. */
#ifndef QV_AR_ARRAY_H
#define QV_AR_ARRAY_H

#include "qv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Allocates the header and count + 1 zeroed elements (the spare one lies
 * beyond limit).  Out of memory: if_c_error = 1, returns 0. */
ARRAY *ar_crea(unsigned elemSize, unsigned count);
unsigned ar_count(const ARRAY *a);
/* Describes count existing elements at storage (begin..limit all in use). */
void ar_init(ARRAY *a, void *storage, unsigned elemSize, unsigned count);
/* Frees an ar_crea vector: its storage, then its header. */
void ar_free(ARRAY *a);

#ifdef __cplusplus
}
#endif

/* Most elements an array value of the language may have. */
#define AR_MAX_ELEMS 0x100000u

/* Typed element access. */
#define AR_AT(a, T, i) ((T *)((a)->begin) + (i))
#define AR_BEGIN(a, T) ((T *)((a)->begin))
#define AR_TOP(a, T) ((T *)((a)->top))
#define AR_MARK(a, T) ((T *)((a)->mark))
#define AR_LIMIT(a, T) ((T *)((a)->limit))

#endif
