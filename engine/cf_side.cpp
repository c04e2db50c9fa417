/*
 * cf_side.cpp - the side files of a code file: ".vn" variable names, ".st"
 * string constants, ".fn" operation names; and their names.
 *
 * All three are byte files of lines, read through the file layer's line
 * reader (a trailing CR and LF stripped, every line cut at a length of its
 * own, the rest of a longer line dropped, never read as a line of its
 * own):
 *
 *   ".vn"  one variable name a line, from the first name slot; cut at
 *          VARNAME_MAX characters.
 *   ".st"  one str constant a line, in constants-page order, escaped so
 *          that no line holds a line end; a 256-character text escapes to
 *          at most ST_LINE_MAX characters, so such a line is read whole.
 *   ".fn"  per operation: its name, its alias ('`' or empty: none), two
 *          lines per parameter descriptor (name, description; an empty
 *          line ends them early), help lines starting with '#', and one
 *          separator line; lines cut at FN_LINE_MAX characters.
 *
 * Writers write LF line ends.
 */
#include "cf_file.h"
#include "cf_internal.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STR_MAX 256u          /* characters of a str value */
#define ST_LINE_MAX (3 * STR_MAX) /* every byte escapes to at most three characters */
#define FN_LINE_MAX 256u      /* characters of an operation-names line */

/* ---- names ----------------------------------------------------------------------------- */

int cf_side_name(const char *codeName, const char *ext, char *out, size_t size)
{
    size_t n = strlen(codeName);
    if (strlen(ext) != 3 || n + 1 > size)
        return 0;
    const char *base = strrchr(codeName, '/');
    base = base ? base + 1 : codeName;
    const char *at = strstr(base, ".qp");
    if (!at)
        return 0;
    memcpy(out, codeName, n + 1);
    memcpy(out + (at - codeName), ext, 3);
    return 1;
}

/* ---- ".vn" and ".st" ------------------------------------------------------------------------ */

int cf_write_varnames(const char *fileName)
{
    FILE *f = fl_open(fileName, "w");
    if (!f)
        return 0;
    size_t n = (size_t)(name_page->mark - name_page->begin) / sizeof(VARNAME);
    for (size_t i = 0; i < n; ++i) {
        const char *text = AR_AT(name_page, VARNAME, i)->text;
        fwrite(text, 1, strnlen(text, VARNAME_MAX), f);
        fputc('\n', f);
    }
    return fl_close_written(f);
}

int cf_write_strings(const char *fileName)
{
    FILE *f = fl_open(fileName, "w");
    if (!f)
        return 0;
    /* A text longer than a str value (possible only from a code file) is
     * written as far as a line the reader takes whole goes. */
    char line[ST_LINE_MAX + 1];
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); v < AR_TOP(const_page, VARDESC); ++v) {
        if ((v->flags & VF_EMPTY) || v->type != TY(TY_STR))
            continue;
        STRDESC *s = (STRDESC *)v->value.p;
        STRDESC out;
        out.kind = ST_BOUND;
        st_bind(line, &out, sizeof line);
        if (s)
            st_dup_extend(&out, s);
        fwrite(out.begin, 1, (size_t)(out.end - out.begin), f);
        fputc('\n', f);
    }
    return fl_close_written(f);
}

int cf_read_varnames(const char *fileName)
{
    FILE *f = fl_open(fileName, "r");
    vd_names_known = 0;
    if (!f)
        return 0;
    size_t slots = (size_t)(name_page->limit - name_page->begin) / sizeof(VARNAME);
    for (size_t i = 0; i < slots; ++i) {
        char line[VARNAME_MAX + 1];
        long len = fl_read_line(f, line, VARNAME_MAX);
        if (len < 0)
            break;
        env_grow(name_page, (char *)AR_AT(name_page, VARNAME, i + 1));
        memcpy(AR_AT(name_page, VARNAME, i)->text, line, (size_t)len + 1);
    }
    fclose(f);
    vd_names_known = 1;
    return 1;
}

int cf_read_strings(const char *fileName)
{
    FILE *f = fl_open(fileName, "r");
    if (!f)
        return 0;
    char line[ST_LINE_MAX + 1];
    int ok = 1;
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); v < AR_TOP(const_page, VARDESC); ++v) {
        if ((v->flags & VF_EMPTY) || v->type != TY(TY_STR) || !v->value.p)
            continue;
        if (fl_read_line(f, line, ST_LINE_MAX) < 0)
            break;
        /* Decoding never lengthens a text. */
        char *text = (char *)malloc(strlen(line) + 1);
        if (!text) {
            if_c_error = E_NOMEM;
            ok = 0;
            break;
        }
        unsigned len = (unsigned)_st_dup_compress(line, text) - 1;
        if (len > STR_MAX)
            len = STR_MAX;
        text[len] = 0;
        STRDESC *s = (STRDESC *)v->value.p;
        free(s->begin); /* owned or loaded: either way the string's own buffer */
        st_bind_keep(text, s, len + 1);
    }
    fclose(f);
    return ok;
}

/* ---- ".fn" ------------------------------------------------------------------------------------ */

static void fn_set_text(char **slot, const char *text)
{
    char *copy = strdup(text);
    if (!copy)
        return; /* the text stays unset */
    free(*slot);
    *slot = copy;
}

/* The next line into line (FN_LINE_MAX + 1 bytes); 0 at the end of the
 * file or on a read error. */
static int fn_line(FILE *f, char *line) { return fl_read_line(f, line, FN_LINE_MAX) >= 0; }

static int fn_comment(const char *line) { return line[0] == 0 || line[0] == '`'; }

/* The descriptors' names and descriptions of one entry; 0 when the file
 * ended. */
static int fn_descriptors(FILE *f, OPERDESC *op, char *line)
{
    unsigned nd = op->params ? op_ndesc(op) : 0;
    for (unsigned k = 0; k < nd; ++k) {
        PARDESC *pd = &op->params[k];
        for (int part = 0; part < 2; ++part) {
            if (!fn_line(f, line))
                return 0;
            if (line[0] == 0)
                return 1; /* an empty line ends them early */
            if (line[0] != '`')
                fn_set_text(part ? &pd->descr : &pd->name, line);
        }
    }
    return 1;
}

/* Help lines, each with its line end, the last one dropped; the first
 * other line is the entry's separator.  0 when the file ended. */
static int fn_help(FILE *f, OPERDESC *op, char *line)
{
    char *help = 0;
    size_t len = 0, cap = 0;
    int more;
    while ((more = fn_line(f, line)) && line[0] == '#') {
        size_t n = strlen(line + 1);
        if (len + n + 2 > cap) {
            size_t want = (len + n + 2) * 2;
            char *grown = (char *)realloc(help, want);
            if (!grown)
                break;
            help = grown;
            cap = want;
        }
        memcpy(help + len, line + 1, n);
        len += n;
        help[len++] = '\n';
        help[len] = 0;
    }
    if (len) {
        help[len - 1] = 0;
        fn_set_text(&op->help, help);
    }
    free(help);
    return more;
}

int cf_read_names(const char *fileName)
{
    FILE *f = fl_open(fileName, "r");
    if (!f)
        return 1;
    char line[FN_LINE_MAX + 1];
    while (fn_line(f, line)) {
        OPERDESC *op = cf_op_by_name(line);
        if (!op)
            continue;
        if (!fn_line(f, line))
            break;
        if (!fn_comment(line)) {
            fn_set_text(&op->alias, line);
            op_alias_changed(); /* op_find answers aliases too */
        }
        if (!fn_descriptors(f, op, line) || !fn_help(f, op, line))
            break;
    }
    fclose(f);
    return 0;
}
