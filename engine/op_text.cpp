/*
 * op_text.cpp - the string operations, text output and the two file
 * operations.
 *
 * A str parameter's text is its bytes from begin to end (zero bytes
 * included).  Results are written into the result slot's own string and
 * cut at its limit without error.  Every str or array slot is checked to
 * hold a live value before it is read (error 60 otherwise).
 */
#include "op_groups.h"
#include "qv_errors.h"
#include "con_print.h"
#include "st_string.h"
#include "vd_values.h"
#include "ar_array.h"
#include "fl_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* ---- helpers ------------------------------------------------------------- */

static int fail(int number)
{
    if_c_error = number;
    return 0;
}

static size_t text_len(const STRDESC *s) { return (size_t)(s->end - s->begin); }

/* Appends n bytes at p after d's text, cut at d's limit. */
static void str_append(STRDESC *d, const char *p, size_t n)
{
    size_t room = d->end < d->limit ? (size_t)(d->limit - d->end) : 0;
    if (n > room)
        n = room;
    memmove(d->end, p, n);
    d->end += n;
    *d->end = 0;
}

/* The strings of params[first..count-1], all checked live before any is
 * used; 0 (error 60) when one is not. */
static int all_live(VARDESC **params, uint32_t first, uint32_t count)
{
    for (uint32_t k = first; k < count; ++k)
        if (!vd_str(params[k]))
            return 0;
    return 1;
}

/* ---- strings ------------------------------------------------------------- */

/* A copy of the parameter with its letters mapped by map. */
static int map_case(VARDESC *result, VARDESC **params, void (*map)(STRDESC *))
{
    STRDESC *s = vd_str(params[0]);
    if (!s)
        return 0;
    if (!result)
        return 1;
    STRDESC *d = vd_str(result);
    if (!d)
        return 0;
    st_dup(d, s);
    map(d);
    return 1;
}

static int op_upr(VARDESC *result, VARDESC **params, uintptr_t)
{
    return map_case(result, params, st_upr);
}

static int op_lowr(VARDESC *result, VARDESC **params, uintptr_t)
{
    return map_case(result, params, st_lowr);
}

/* Each later string is appended whole, wherever its cursor stands. */
static int op_concat(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    if (!all_live(params, 0, n))
        return 0;
    if (!result)
        return 1;
    STRDESC *d = vd_str(result);
    if (!d)
        return 0;
    st_dup(d, (STRDESC *)params[0]->value.p);
    d->cursor = d->end;
    for (uint32_t k = 1; k < n; ++k) {
        STRDESC *s = (STRDESC *)params[k]->value.p;
        str_append(d, s->begin, text_len(s));
    }
    d->cursor = d->end;
    return 1;
}

static int op_length(VARDESC *result, VARDESC **params, uintptr_t)
{
    STRDESC *s = vd_str(params[0]);
    if (!s)
        return 0;
    if (result)
        vw_set_u(result, (uint32_t)text_len(s));
    return 1;
}

static int op_substr(VARDESC *result, VARDESC **params, uintptr_t info)
{
    STRDESC *s = vd_str(params[0]);
    if (!s)
        return 0;
    if (!result)
        return 1;
    STRDESC *d = vd_str(result);
    if (!d)
        return 0;
    size_t len = text_len(s);
    size_t start = vw_u(params[1]);
    size_t n = info_count(info) > 2 ? vw_u(params[2]) : 1u;
    if (start >= len)
        n = 0;
    else if (n > len - start)
        n = len - start;
    vd_str_set(d, start < len ? s->begin + start : s->begin, n);
    return 1;
}

/* The byte at position i as a signed 8-bit value, widened. */
static int op_char(VARDESC *result, VARDESC **params, uintptr_t)
{
    STRDESC *s = vd_str(params[0]);
    if (!s)
        return 0;
    uint32_t i = vw_u(params[1]);
    uint32_t c = i < text_len(s) ? (uint32_t)(int32_t)(signed char)s->begin[i] : 0u;
    if (result)
        vw_set_u(result, c);
    return 1;
}

/* Characters 0x21 to 0xFF make a word. */
static const char word_chars[] = { 0x21, (char)0xFF, 0 };

static int op_word(VARDESC *result, VARDESC **params, uintptr_t)
{
    STRDESC *s = vd_str(params[0]);
    if (!s)
        return 0;
    st_setloc(s, vw_u(params[1]));
    if (!result)
        return 1;
    STRDESC *d = vd_str(result);
    if (!d)
        return 0;
    vd_str_set(d, "", 0);
    st_getword(s, d, word_chars);
    return 1;
}

static int op_insubs(VARDESC *, VARDESC **params, uintptr_t)
{
    STRDESC *s = vd_str(params[0]);
    STRDESC *sub = vd_str(params[1]);
    if (!s || !sub)
        return 0;
    size_t len = text_len(s);
    size_t pos = vw_u(params[2]);
    size_t n = text_len(sub);
    if (pos >= len || !n)
        return 1;
    if (n > len - pos)
        n = len - pos;
    memmove(s->begin + pos, sub->begin, n); /* sub may be s itself */
    return 1;
}

/* A zero byte is stored like any other character. */
static int op_ascii(VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (!result)
        return 1;
    STRDESC *d = vd_str(result);
    if (!d)
        return 0;
    uint32_t n = info_count(info);
    size_t cap = (size_t)(d->limit - d->begin);
    size_t m = n < cap ? n : cap;
    char *oldEnd = d->end;
    for (size_t k = 0; k < m; ++k)
        d->begin[k] = (char)(vw_u(params[k]) & 0xFFu);
    d->end = d->begin + m;
    if (oldEnd > d->end)
        memset(d->end, 0, (size_t)(oldEnd - d->end));
    *d->end = 0;
    d->cursor = d->begin;
    return 1;
}

/* ---- output -------------------------------------------------------------- */

static int op_stdout(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    if (!all_live(params, 0, n))
        return 0;
    for (uint32_t k = 0; k < n; ++k)
        con_print(((STRDESC *)params[k]->value.p)->begin);
    return 1;
}

static int op_puts(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    if (!all_live(params, 0, n))
        return 0;
    for (uint32_t k = 0; k < n; ++k) {
        con_print(((STRDESC *)params[k]->value.p)->begin);
        con_print(" ");
    }
    con_print("\n");
    return 1;
}

/* ---- files --------------------------------------------------------------- */

/* Longest line filereads keeps; the rest of a longer line is dropped, so
 * element k always receives (the start of) line k of the file. */
#define LINE_CHARS 255

/* Prints the C library's text for errno and a line end, then fails. */
static int file_fail(int number)
{
    int e = errno;
    con_print(strerror(e));
    con_print("\n");
    return fail(number);
}

/* Opens the file named by path's text as given.  A text with a zero byte
 * inside names no file (EINVAL); only a regular file is opened. */
static FILE *file_open(const STRDESC *path, const char *mode)
{
    size_t len = text_len(path);
    if (!len || memchr(path->begin, 0, len)) {
        errno = len ? EINVAL : ENOENT;
        return 0;
    }
    return fl_open(path->begin, mode);
}

/* Appends each text followed by a blank; no line end is written. */
static int op_fileputs(VARDESC *, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    if (!all_live(params, 0, n))
        return 0;
    FILE *f = file_open((STRDESC *)params[0]->value.p, "a");
    if (!f)
        return file_fail(E_FILEOPEN);
    for (uint32_t k = 1; k < n; ++k) {
        if (fprintf(f, "%s ", ((STRDESC *)params[k]->value.p)->begin) < 0) {
            int ok = file_fail(E_FILEWRITE);
            fclose(f);
            return ok;
        }
    }
    if (fclose(f) != 0)
        return file_fail(E_FILECLOSE);
    return 1;
}

/* With n elements, reads at most n - 1 lines into elements 0, 1, ...,
 * each inserted at the element's cursor. */
static int op_filereads(VARDESC *, VARDESC **params, uintptr_t)
{
    STRDESC *path = vd_str(params[0]);
    if (!path)
        return 0;
    ARRAY *a = vd_array(params[1]);
    if (!a)
        return 0;
    unsigned count = ar_count(a);
    unsigned maxLines = count ? count - 1 : 0;
    for (unsigned k = 0; k < maxLines; ++k)
        if (!vd_str(AR_AT(a, VARDESC, k)))
            return 0;

    FILE *f = file_open(path, "r");
    if (!f)
        return file_fail(E_FILEOPEN);
    char buf[LINE_CHARS + 1];
    for (unsigned k = 0; k < maxLines; ++k) {
        long n = fl_read_line(f, buf, LINE_CHARS);
        if (n == -1)
            break;
        if (n == -2) {
            int ok = file_fail(E_FILEREAD);
            fclose(f);
            return ok;
        }
        STRDESC line;
        line.kind = ST_CONST;
        line.begin = line.cursor = buf;
        line.end = line.limit = buf + n;
        st_insert((STRDESC *)AR_AT(a, VARDESC, k)->value.p, &line);
    }
    fclose(f);
    return 1;
}

/* ---- the table ----------------------------------------------------------- */

/* Written with OPER and PARAM (op_groups.h); the flags are the OF_* and
 * PF_* names of qv_types.h. */

static PARDESC pd_str[]       = { PARAM("str", 0) };
static PARDESC pd_str2[]      = { PARAM("str", 0), PARAM("str", 0) };
static PARDESC pd_str_uint[]  = { PARAM("str", 0), PARAM("uint", 0) };
static PARDESC pd_insubs[]    = { PARAM("str", PF_VARIABLE), PARAM("str", 0), PARAM("uint", 0) };
static PARDESC pd_uint[]      = { PARAM("uint", 0) };
static PARDESC pd_filereads[] = { PARAM("str", 0), PARAM("str", PF_VARIABLE | PF_ARRONLY) };

static OPERDESC text_ops[] = {
    /*   name         handler       result  min max params        flags */
    OPER("upr",       op_upr,       "str",  1,  0,  pd_str,       OF_VALUE),
    OPER("lowr",      op_lowr,      "str",  1,  0,  pd_str,       OF_VALUE),
    OPER("concat",    op_concat,    "str",  2,  0,  pd_str2,      OF_VALUE | OF_VARCOUNT | OF_SAMETYPE),
    OPER("length",    op_length,    "uint", 1,  0,  pd_str,       OF_VALUE),
    OPER("substr",    op_substr,    "str",  2,  3,  pd_str_uint,  OF_VALUE | OF_VARCOUNT | OF_SAMETYPE),
    OPER("char",      op_char,      "uint", 2,  0,  pd_str_uint,  OF_VALUE),
    OPER("word",      op_word,      "str",  2,  0,  pd_str_uint,  OF_VALUE),
    OPER("insubs",    op_insubs,    0,      3,  0,  pd_insubs,    0),
    OPER("ascii",     op_ascii,     "str",  1,  0,  pd_uint,      OF_VALUE | OF_VARCOUNT | OF_SAMETYPE),
    OPER("stdout",    op_stdout,    0,      1,  0,  pd_str,       OF_VARCOUNT | OF_SAMETYPE),
    OPER("puts",      op_puts,      0,      1,  0,  pd_str,       OF_VARCOUNT | OF_SAMETYPE),
    OPER("fileputs",  op_fileputs,  0,      2,  0,  pd_str2,      OF_VARCOUNT | OF_SAMETYPE),
    OPER("filereads", op_filereads, 0,      2,  0,  pd_filereads, 0),
};

OPERGROUP op_group_text(void)
{
    OPERGROUP g = { text_ops, (uint32_t)(sizeof text_ops / sizeof text_ops[0]) };
    return g;
}
