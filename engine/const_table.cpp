/*
 * const_table.cpp - the named constants.
 *
 * "littable.set" holds five lines a record (comment lines begin with a
 * backquote; empty lines are skipped): '+' and a parse type or any other
 * text, the type name, the value text, the name, and the second name or a
 * line beginning with '-'.
 */
#include "const_table.h"
#include "env.h"
#include "st_string.h"
#include "vd_values.h"
#include "qv_errors.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static void free_records(CONSTDESC *recs, unsigned n);

int const_is_builtin(void)
{
    return const_table && const_table->begin == (char *)const_builtin;
}

void const_install(void)
{
    ar_init(&const_desc, const_builtin, sizeof(CONSTDESC), CONST_BUILTIN_COUNT);
    const_table = &const_desc;
    for (unsigned i = 0; i < CONST_BUILTIN_COUNT; ++i)
        const_builtin[i].type = ty_find(const_builtin[i].typeName);
}

void const_free(void)
{
    if (const_table && !const_is_builtin())
        free_records(AR_BEGIN(const_table, CONSTDESC), ar_count(const_table));
    memset(&const_desc, 0, sizeof const_desc);
    const_table = 0;
}

/* ---- the constants file ---------------------------------------------------- */

#define LINE_MAX_CHARS 256

/* Reads one line (at most 256 characters) with its line end stripped. */
static int read_line(FILE *f, char *buf)
{
    if (!fgets(buf, LINE_MAX_CHARS + 1, f))
        return 0;
    size_t n = strlen(buf);
    if (n == LINE_MAX_CHARS && buf[n - 1] != '\n') {
        int c; /* drop the rest of an over-long line */
        while ((c = fgetc(f)) != EOF && c != '\n') {}
    }
    line_end_strip(buf);
    return 1;
}

static int is_field(const char *line) { return line[0] && line[0] != '`'; }

/* The next field line, skipping comments and empty lines. */
static int next_field(FILE *f, char *buf)
{
    while (read_line(f, buf))
        if (is_field(buf))
            return 1;
    return 0;
}

/* Skips n lines as they come (dropping a record). */
static int skip_lines(FILE *f, char *buf, int n)
{
    while (n-- > 0)
        if (!read_line(f, buf))
            return 0;
    return 1;
}

static char *dup_text(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = (char *)malloc(n);
    if (p)
        memcpy(p, s, n);
    return p;
}

/* Releases what a constant owns: its names and, for a str, its string. */
static void free_record(CONSTDESC *c)
{
    free((void *)c->name);
    free((void *)c->alias);
    if (c->type && !(c->type->scalar & 1) && c->value) {
        VARDESC slot;
        memset(&slot, 0, sizeof slot);
        slot.value.w = c->value;
        slot.type = c->type;
        vd_delete(&slot);
    }
    memset(c, 0, sizeof *c);
}

static void free_records(CONSTDESC *recs, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        free_record(&recs[i]);
    free(recs);
}

/* Parses a value text with the parse type's fromText into a slot of the
 * record's type.  A str constant's value is a string the constant owns. */
static int parse_value(TYPEDESC *parse, TYPEDESC *type, const char *text, uintptr_t *value)
{
    VARDESC slot;
    memset(&slot, 0, sizeof slot);
    slot.flags = VF_EMPTY;
    VARDESC *ps = &slot;
    if (!type->create || !type->create(0, &ps, 0))
        return 0;
    slot.type = type;
    STRDESC in;
    st_ctoif(text, &in);
    if (!parse->fromText || !parse->fromText(&in, &slot)) {
        vd_delete(&slot);
        return 0;
    }
    *value = slot.value.w;
    return 1;
}

void const_load(void)
{
    FILE *f = fopen(CONST_FILE, "r");
    const_install();
    if (!f)
        return;
    char line[LINE_MAX_CHARS + 2];
    unsigned fields = 0;
    while (read_line(f, line))
        if (is_field(line))
            ++fields;
    unsigned want = fields / 5, allocated = want;
    rewind(f);
    CONSTDESC *recs = (CONSTDESC *)calloc(want ? want : 1, sizeof(CONSTDESC));
    if (!recs) {
        fclose(f);
        return;
    }
    unsigned got = 0, run = 0;
    while (got < want) {
        CONSTDESC *r = &recs[got];
        TYPEDESC *parse = 0, *type;
        if (!next_field(f, line))
            goto truncated;
        if (line[0] == '+') {
            parse = ty_find(line + 1);
            if (!parse) {
                --want;
                if (!skip_lines(f, line, 4))
                    goto truncated;
                continue;
            }
            ++run;
        } else {
            run = 0;
        }
        if (!next_field(f, line))
            goto truncated;
        type = ty_find(line);
        /* A parse type and a record type that differ in scalar-ness would
         * read a string's pointer as a number or the other way round. */
        if (!type || (parse && run && ((parse->scalar ^ type->scalar) & 1))) {
            --want;
            if (!skip_lines(f, line, 3))
                goto truncated;
            continue;
        }
        if (!next_field(f, line))
            goto truncated;
        if (!parse_value(run ? parse : type, type, line, &r->value)) {
            --want;
            if (!skip_lines(f, line, 2))
                goto truncated;
            continue;
        }
        r->type = type; /* from here the record owns its value */
        r->typeName = type->name;
        if (!next_field(f, line))
            goto truncated;
        r->name = dup_text(line);
        if (!next_field(f, line))
            goto truncated;
        r->alias = line[0] == '-' ? 0 : dup_text(line);
        if (run) {
            type->namedCount = run;
            if (run == 1)
                type->namedFirst = got;
        }
        ++got;
    }
    ar_init(&const_desc, recs, sizeof(CONSTDESC), got);
    const_table = &const_desc;
    fclose(f);
    return;
truncated:
    free_records(recs, allocated); /* zeroed records beyond got are harmless */
    fclose(f);
}
