/*
 * cf_internal.h - what the code-file writer (cf_write.cpp), reader
 * (cf_read.cpp), verifier (cf_verify.cpp) and side files (cf_side.cpp)
 * share; private to them.
 *
 * File layout (all numbers little-endian u32):
 *
 *   page    := marker[16] name[12] count checksum-covered-items sum
 *   marker  := "ZaVODOZEDORIR" and three zero bytes (not checked on read)
 *   name    := "_CODE_PAGE_", "_DATA_PAGE_" or "_RETT_PAGE_", zero-ended
 *   count   := code page: code size (words x 4); others: number of slots
 *
 * The three pages follow one another in the order code, constants
 * ("data"), results.  Items: a name is its bytes complemented and a zero
 * byte; a value is a u32; a blob is a u32 length and that many bytes; a
 * reference is a kind byte and its data (see RK_* below).
 *
 * Code page, per block in page order: the head word as a reference; per
 * record: origin (kind 10), handler (kind 0 or 1), the info word as a
 * 4-byte blob, the result and the parameter words as references; the byte
 * 255 in place of the block's end word.
 *
 * Checksum: a wrapping u32 sum, restarted after each count field; a u32
 * adds its value, a single byte (kind bytes, 255, name bytes as they stand
 * in the file) its unsigned value, a blob its length and then each byte as
 * a signed value.
 *
 * The format carries no variable types: a variable slot takes the type of
 * the declaration record that names it, which the reader finds before it
 * checks any record (cf_verify).
 */
#ifndef QV_CF_INTERNAL_H
#define QV_CF_INTERNAL_H

#include "env.h"
#include <stddef.h>
#include <stdint.h>

/* Reference kinds. */
enum {
    RK_INTERNAL = 0, /* u32 position in int_table */
    RK_OPNAME = 1,   /* name of an operation */
    RK_TYPE = 2,     /* u32 index in the type table */
    RK_VAR = 3,      /* u32 index in the variables page */
    RK_RES = 4,      /* u32 index in the results page */
    RK_CONST = 5,    /* u32 index in the constants page */
    RK_CODE = 6,     /* u32 byte offset (words x 4) in the code page */
    RK_ALLONES = 8,  /* u32 0xFFFFFFFF */
    RK_NULL = 9,     /* u32 0 */
    RK_ORIGIN = 10,  /* u32 source offset, 0xFFFFFFFF none */
    RK_CONV = 11     /* names of the source and destination types */
};

enum { PG_CODE = 0, PG_DATA = 1, PG_RES = 2 };

#define CF_BLOCK_END 0xFFu
#define CF_TYPENAME_MAX 32u
#define CF_OPNAME_MAX 279u
#define CF_FILE_MAX (256u << 20) /* far above any file the pages can produce */
/* Parameter words a loaded record may have: the count is the info word's
 * low byte. */
#define CF_PARAMS_MAX 255u

extern const char cf_marker[16];
extern const char cf_page_names[3][12];

/* Roles of loaded code words. */
enum { WR_NONE = 0, WR_HEAD, WR_ORIGIN, WR_HANDLER, WR_INFO, WR_RESULT, WR_PARAM, WR_END };
#define WK_TARGET 0x80 /* kind flag: a parameter word an indexing record delivers into */

/* The reader's state.  role and kind have one entry per loaded code word;
 * kind holds the reference kind a head, result or parameter word was
 * written with (RK_*, with WK_TARGET added to a delivery target). */
typedef struct CFIN {
    const uint8_t *p, *end;
    uint32_t sum;
    int err;
    const char *src; /* source text, or 0 */
    size_t srcLen;   /* up to its end mark */
    uint32_t nwords; /* loaded code words */
    uint8_t *role;
    uint8_t *kind;
    uint32_t nconst, nres;
    uint32_t nvars; /* variable slots the program names: highest index + 1 */
    unsigned long unbound;
} CFIN;

/* Records the first error of a read; returns 0. */
int cf_fail(CFIN *in, int err);

/* The operation of that exact name (aliases are not looked at), or 0. */
OPERDESC *cf_op_by_name(const char *name);

/* Checks the loaded code page against the operations' rules, once every
 * slot reference holds its slot's address: gives every variable slot the
 * type its declaration record names (a slot declared twice, or named but
 * never declared, is refused), then holds every record to the parameter
 * and result rules the compilers apply.  1, or 0 with error 65 recorded. */
int cf_verify(CFIN *in, CODEWORD *code);

#endif
