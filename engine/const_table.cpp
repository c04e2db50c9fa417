/*
 * const_table.cpp - the named constants: the built-in table and the
 * lookup.  The user's "littable.set" is read by const_file.cpp.
 */
#include "const_table.h"
#include "ar_array.h"
#include "nm_names.h"
#include "ty_table.h"
#include <stdlib.h>
#include "qv_errors.h"
#include <string.h>

// Keeps one table of named constants in force and finds records by first or second name through a
// hash index. const_install and const_use point the shared const_desc at the built-in array or at
// the caller's records, and const_drop leaves no table. Each of them first discards the index,
// because it holds positions in the old table, and the next const_find rebuilds it. In the
// built-in rows a value is the raw word, so a float stands as its bit pattern, and the type
// pointer is 0 until const_install looks it up.
CONSTDESC const_builtin[CONST_BUILTIN_COUNT] = {
    { "FALSE", 0, 0, "bool", 0 },
    { "TRUE", 0, 1, "bool", 0 },
    { "PI", 0, 0x40490FDB, "float", 0 },
    { "PI/2", 0, 0x3FC90FDB, "float", 0 },
    { "_1/PI", 0, 0x3EA2F983, "float", 0 },
    { "SQRT2", 0, 0x3FB504F3, "float", 0 },
    { "_1/SQRT2", 0, 0x3F3504F3, "float", 0 },
    { "LOG2E", 0, 0x3FB8AA3B, "float", 0 },
    { "LOG10E", 0, 0x3EDE5BD9, "float", 0 },
    { "LOG2", 0, 0x3F317218, "float", 0 },
    { "LOG10", 0, 0x40135D8E, "float", 0 },
    { "E", 0, 0x402DF854, "float", 0 },
    { "BLACK", 0, 0x000000, "uint", 0 },
    { "RED", 0, 0xFF0000, "uint", 0 },
    { "GREEN", 0, 0x00FF00, "uint", 0 },
    { "BLUE", 0, 0x0000FF, "uint", 0 },
    { "YELLOW", 0, 0xFFFF00, "uint", 0 },
    { "MAGENTA", 0, 0xFF00FF, "uint", 0 },
    { "CYAN", 0, 0x00FFFF, "uint", 0 },
    { "WHITE", 0, 0xFFFFFF, "uint", 0 },
    { "DARKRED", 0, 0x7F0000, "uint", 0 },
    { "DARKGREEN", 0, 0x007F00, "uint", 0 },
    { "DARKBLUE", 0, 0x00007F, "uint", 0 },
    { "DEEPRED", 0, 0x7F0000, "uint", 0 },
    { "DEEPGREEN", 0, 0x007F00, "uint", 0 },
    { "DEEPBLUE", 0, 0x00007F, "uint", 0 },
    { "BROWN", 0, 0x7F7F00, "uint", 0 },
    { "VIOLET", 0, 0x7F007F, "uint", 0 },
    { "DARKCYAN", 0, 0x007F7F, "uint", 0 },
    { "GRAY", 0, 0x7F7F7F, "uint", 0 },
    { "STR", 0, 0, "uint", 0 },
    { "INT", 0, 1, "uint", 0 },
    { "UINT", 0, 2, "uint", 0 },
    { "FLOAT", 0, 3, "uint", 0 },
};

static ARRAY const_desc;
ARRAY *const_table = 0;

int const_is_builtin(void)
{
    // Compares storage, not contents; const_free relies on this to avoid freeing the static array.
    return const_table && const_table->begin == (char *)const_builtin;
}

static void const_index_reset(void);

void const_install(void)
{
    const_index_reset();
    ar_init(&const_desc, const_builtin, sizeof(CONSTDESC), CONST_BUILTIN_COUNT);
    const_table = &const_desc;
    for (unsigned i = 0; i < CONST_BUILTIN_COUNT; ++i)
        const_builtin[i].type = ty_find(const_builtin[i].typeName);
}

// The records are used in place, and const_free later releases them, so they must come from the
// heap.
void const_use(CONSTDESC *records, unsigned count)
{
    const_index_reset();
    ar_init(&const_desc, records, sizeof(CONSTDESC), count);
    const_table = &const_desc;
}

void const_drop(void)
{
    // Only forgets the records; const_free releases loaded ones before it calls this.
    const_index_reset();
    memset(&const_desc, 0, sizeof const_desc);
    const_table = 0;
}

/* const_find's index: for each name and second name, the first record
 * that has it (record position + 1, 0 empty), built on the first lookup
 * after the table in force changed. */
static uint32_t *const_index;
static uint32_t const_index_mask;

static void const_index_reset(void)
{
    free(const_index);
    const_index = 0;
}

static int const_names(const CONSTDESC *c, const char *name)
{
    // Either name may be 0, as the second name is in each built-in row.
    return (c->name && strcmp(c->name, name) == 0) || (c->alias && strcmp(c->alias, name) == 0);
}

static void const_index_put(const char *text, uint32_t pos)
{
    CONSTDESC *recs = AR_BEGIN(const_table, CONSTDESC);
    for (uint32_t h = nm_hash(text) & const_index_mask;; h = (h + 1) & const_index_mask) {
        if (!const_index[h]) {
            const_index[h] = pos + 1;
            return;
        }
        // An earlier record already answers to this text, so it wins over later duplicates. One
        // slot can also serve both names of a record.
        if (const_names(&recs[const_index[h] - 1], text))
            return;
    }
}

static int const_index_build(void)
{
    uint32_t n = ar_count(const_table), size = 64;
    // A record adds at most two entries, so the index is at most half full and every probe reaches
    // an empty slot. With 34 records, 4 * 34 = 136 gives a size of 256.
    while (size < 4 * n)
        size <<= 1;
    const_index = (uint32_t *)calloc(size, sizeof *const_index);
    if (!const_index)
        return 0;
    const_index_mask = size - 1;
    CONSTDESC *recs = AR_BEGIN(const_table, CONSTDESC);
    for (uint32_t i = 0; i < n; ++i) {
        if (recs[i].name)
            const_index_put(recs[i].name, i);
        if (recs[i].alias)
            const_index_put(recs[i].alias, i);
    }
    return 1;
}

CONSTDESC *const_find(const char *name)
{
    if (!const_table)
        return 0;
    CONSTDESC *recs = AR_BEGIN(const_table, CONSTDESC);
    // Without memory for the index, a scan in table order finds the same first match, and the next
    // lookup tries to build again.
    if (!const_index && !const_index_build()) {
        for (CONSTDESC *c = recs; c < AR_TOP(const_table, CONSTDESC); ++c)
            if (const_names(c, name))
                return c;
        return 0;
    }
    for (uint32_t h = nm_hash(name) & const_index_mask; const_index[h];
         h = (h + 1) & const_index_mask)
        if (const_names(&recs[const_index[h] - 1], name))
            return &recs[const_index[h] - 1];
    return 0;
}
