/*
 * env.h - the engine's single environment: the type, operation and
 * constant tables and the six work pages into which programs are compiled
 * and in which they run.
 *
 * Code page words are pointer-sized in memory, but everything observable
 * about the code page counts a word as QV_CODE_UNIT (4) bytes: its size
 * given to env_init, offsets in code files and the compile statistics.  A
 * program therefore overflows the page at the same size on every build.
 */
#ifndef QV_ENV_H
#define QV_ENV_H

#include "qv_types.h"
#include "ar_array.h"
#include "qv_assert.h"
#include "const_table.h"
#include "nm_names.h"
#include "op_table.h"
#include "ty_table.h"

/* Sizes every front door passes to env_init. */
#define ENV_VAR_SLOTS 32768u
#define ENV_CONST_SLOTS 32768u
#define ENV_RESULT_SLOTS 32768u
#define ENV_DATA_WORDS 32768u
#define ENV_CODE_BYTES 0x80000u /* counted in 4-byte words */
#define QV_CODE_UNIT 4u         /* bytes a code word counts as */

typedef uintptr_t CODEWORD;

typedef OPERGROUP (*OPGROUP_ACCESSOR)(void);

/* Work pages */
extern ARRAY *var_page;   /* VARDESC: named variables */
extern ARRAY *name_page;  /* VARNAME, parallel to var_page */
extern ARRAY *const_page; /* VARDESC: literals and block constants; mark = main block */
extern ARRAY *res_page;   /* VARDESC: call results and temporaries */
extern ARRAY *code_page;  /* CODEWORD: compiled blocks; mark = write position */
extern ARRAY *data_page;  /* CODEWORD: block-parameter stack; top = last word pushed */

/* The built-in operation groups in table order, ended by a null entry. */
extern const OPGROUP_ACCESSOR env_group_accessors[];
extern const unsigned env_group_count;

int env_init(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
             unsigned codeBytes);
/* env_init with the sizes every front door uses. */
int env_init_default(void);
void env_reset_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                     unsigned codeBytes);
int env_initialised(void);
int env_clear_page(ARRAY *page);
int env_clear_values(void);
void env_free_op_texts(void);
void env_release(int withTables);
/* The pages alone (env.cpp): allocated blank and reset by env_alloc_pages
 * (0: no memory, nothing allocated), freed by env_free_pages. */
int env_alloc_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                    unsigned codeBytes);
void env_free_pages(void);

/* Lazy marking of the work pages.  A page's slots are marked empty only
 * when it grows over them: every slot below its high water is marked or
 * written, every slot at or above it is blank (no value, no type, no refs,
 * flags 0 or VF_EMPTY), and in the names and code pages every byte at or
 * above it is zero.  Every site that moves a page's top or mark up, or
 * writes beyond them, first calls env_grow with the new end (it marks the
 * slots between the high water and upto empty; growing the variables page
 * grows the names page alike); a loop over a page's slots or bytes stops at
 * env_high, not at its limit. */
void env_grow(ARRAY *page, const char *upto);
char *env_high(const ARRAY *page);
/* Zeroes the code page as far as it was ever written (its high water or
 * its write position, whichever is higher). */
void env_clear_code(void);
int env_build_types(void);
int env_build_ops(void);
void env_free_tables(void);
int env_link_group(OPERGROUP *group, int tolerant);

/* Copies the records of a group so that they can be linked: every record,
 * its parameter descriptors (with one zeroed untyped descriptor after the
 * described ones) and its alternatives arrays land in one block, which the
 * caller frees with free().  The source stays as it is.  0: no memory. */
OPERDESC *env_copy_group(const OPERGROUP *src);
/* The pieces of env_copy_group, for a table made of several groups: the
 * descriptors and alternatives a run of records needs (added to *npar and
 * *nalt), one zeroed block for nrec records with its arenas at *par and
 * *alt, and the copy of a run of records into it (the arenas advance). */
void env_copy_size(const OPERDESC *ops, unsigned n, size_t *npar, size_t *nalt);
OPERDESC *env_alloc_copy(unsigned nrec, size_t npar, size_t nalt, PARDESC **par, void ***alt);
void env_copy_records(const OPERDESC *ops, unsigned n, OPERDESC *dst, PARDESC **par,
                      void ***alt);

/* Offset of a code-page address with words counted as 4 bytes, and back. */
static inline uint32_t code_offset(const void *p)
{
    QV_ASSERT((const char *)p >= code_page->begin && (const char *)p <= code_page->limit);
    return (uint32_t)(((const CODEWORD *)p - (const CODEWORD *)code_page->begin) * QV_CODE_UNIT);
}
static inline CODEWORD *code_at(uint32_t offset)
{
    /* Offsets from files are checked before they get here. */
    QV_ASSERT(offset % QV_CODE_UNIT == 0 &&
              (size_t)offset / QV_CODE_UNIT <= (size_t)(code_page->limit - code_page->begin) / sizeof(CODEWORD));
    return (CODEWORD *)code_page->begin + offset / QV_CODE_UNIT;
}

#endif
