/*
 * const_file.cpp - the user's named constants from "littable.set", and
 * the constants page above its mark.
 *
 * "littable.set" holds five lines a record (comment lines begin with a
 * backquote; empty lines are skipped): '+' and a parse type or any other
 * text, the type name, the value text, the name, and the second name or a
 * line beginning with '-'.
 */
#include "const_table.h"
#include "ar_array.h"
#include "env.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "st_string.h"
#include "ty_table.h"
#include "vd_values.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void free_records(CONSTDESC *recs, unsigned n);

void const_free(void)
{
    if (const_table && !const_is_builtin())
        free_records(AR_BEGIN(const_table, CONSTDESC), ar_count(const_table));
    const_drop();
}

/* ---- the constants file ---------------------------------------------------- */

#define LINE_MAX_CHARS 256

/* Reads one line (at most 256 characters kept) without its line end; 0 at
 * the end of the file or on a read error. */
static int read_line(FILE *f, char *buf) { return fl_read_line(f, buf, LINE_MAX_CHARS) >= 0; }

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
    /* Anything but a readable regular file keeps the built-in table. */
    FILE *f = fl_open(CONST_FILE, "r");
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
    const_use(recs, got);
    fclose(f);
    return;
truncated:
    free_records(recs, allocated); /* zeroed records beyond got are harmless */
    fclose(f);
}

void const_discard_above_mark(void)
{
    for (VARDESC *v = AR_TOP(const_page, VARDESC); v-- > AR_MARK(const_page, VARDESC);)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
    const_page->top = const_page->mark;
}
