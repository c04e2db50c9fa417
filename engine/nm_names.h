/* nm_names.h - variable names: checking a new name and finding one in a
 * names page; the indexes names are found by (chains of positions by hash,
 * tables of names in nested scopes). */
#ifndef QV_NM_NAMES_H
#define QV_NM_NAMES_H

#include "qv_types.h"

#define NM_NONE 0xFFFFu  /* nm_find: no such name */
#define VARNAME_MAX 33u  /* characters of a variable name */

typedef struct VARNAME {
    char text[VARNAME_MAX + 1];
} VARNAME;

/* The position of name in a page of VARNAME, or NM_NONE. */
unsigned nm_find(const char *name, ARRAY *names);
/* 1 when name can name a variable; else error 40 and 0. */
int nm_check(const char *name);
/* 1 when name, written in a source, reads back as that variable's name:
 * one word of 1 to VARNAME_MAX characters that nm_check accepts and that
 * names no operation, type or constant.  Sets no error number. */
int nm_valid(const char *name);
/* Empties the names page. */
void nm_reset(void);

/* The hash of a name for the engine's name indexes (FNV-1a). */
static inline uint32_t nm_hash(const char *s)
{
    uint32_t h = 2166136261u;
    while (*s)
        h = (h ^ (uint8_t)*s++) * 16777619u;
    return h;
}

/* ---- chains of positions by hash ------------------------------------------ */

/* An index of page positions by the hash of what stands there: each bucket
 * chains the positions put into it in the order they were put, which must
 * be ascending, so a walk meets the earlier position first.  The hash only
 * narrows: the caller confirms every position it meets.  A chain index that
 * cannot keep its order (a position put out of order, or no memory) turns
 * itself off, and its owner scans instead. */
#define NM_BUCKETS 512u    /* a power of two: one 4 KB page for heads and tails */
#define NM_CHAIN_END 0xFFFFFFFFu

typedef struct NMCHAINS {
    uint32_t head[NM_BUCKETS]; /* first position + 1 of each chain, 0 none */
    uint32_t tail[NM_BUCKETS]; /* last position + 1 of each chain */
    uint32_t *next;            /* per position: the next position + 1 in its chain */
    uint32_t capacity;         /* positions next can hold */
    uint32_t after;            /* one past the last position put */
    int on;                    /* 0: turned off, scan */
} NMCHAINS;

/* Empties the index for positions below capacity; 0 (off) without memory. */
int nm_chains_start(NMCHAINS *x, unsigned capacity);
/* Puts a position; off when it is not past every position put so far. */
void nm_chains_put(NMCHAINS *x, uint32_t hash, unsigned pos);
/* Frees the index's storage (it is off afterwards). */
void nm_chains_free(NMCHAINS *x);

/* Makes room for positions below capacity, keeping those put; 0 (off)
 * without memory. */
int nm_chains_reserve(NMCHAINS *x, unsigned capacity);

/* The first position of hash's chain, then the one after pos, or
 * NM_CHAIN_END. */
static inline uint32_t nm_chains_first(const NMCHAINS *x, uint32_t hash)
{
    return x->head[hash & (NM_BUCKETS - 1)] - 1;
}
static inline uint32_t nm_chains_next(const NMCHAINS *x, uint32_t pos)
{
    return x->next[pos] - 1;
}

/* ---- names in nested scopes ------------------------------------------------ */

/* A table of names for one walk through nested blocks (a copy, a paste):
 * each entry names a value by a text that stays where it is (a copy the
 * caller owns, a names-page slot) and belongs to the scope that was
 * innermost when it was put; a scope closes when the walk leaves its
 * block.  A lookup meets a name's entries in the order they were put,
 * over chains of entries by hash, and compares each entry's text as it
 * reads then, so an entry whose text changed since (a variable deleted)
 * no longer answers.  Without memory the table turns itself off, and its
 * owner finds names as it would without it. */
typedef struct NMENTRY {
    const char *text;
    void *value;
    uint32_t hash;
    uint32_t scope;
} NMENTRY;

typedef struct NMTABLE {
    NMCHAINS chains; /* entries by the hash of their text */
    NMENTRY *entry;
    unsigned count, room;
    uint8_t *open;   /* per scope: 1 while open */
    unsigned scopes, scopeRoom;
    unsigned scope;  /* the innermost open scope */
    int on;          /* 0: turned off */
} NMTABLE;

/* An empty table with one open scope; 0 (off) without memory. */
int nm_table_start(NMTABLE *t);
void nm_table_free(NMTABLE *t);
/* Puts text (kept by the caller) for value in the innermost scope, or in
 * the open scope given (0 the outermost). */
void nm_table_put(NMTABLE *t, const char *text, void *value);
void nm_table_put_in(NMTABLE *t, unsigned scope, const char *text, void *value);
/* The value of the first entry put, in an open scope, whose text reads
 * name; 0 when none (or when the table is off). */
void *nm_table_find(const NMTABLE *t, const char *name);
/* Opens a scope inside the innermost one and returns the one it is
 * inside, which nm_table_leave takes to close it again. */
unsigned nm_table_enter(NMTABLE *t);
void nm_table_leave(NMTABLE *t, unsigned outer);

#endif
