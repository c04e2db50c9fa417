/* nm_names.h - variable names: checking a new name and finding one in a
 * names page. */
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

#endif
