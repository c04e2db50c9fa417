/*
 * cf_file.cpp - compiled-code files and their side files.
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
 * The reader keeps, for every code word it loads, the word's role in its
 * record and the reference kind it was written with.  With them it checks
 * each block after its end byte (the head names a handler word of the
 * block; each indexing record delivers into a parameter word of a later
 * record of the block), then the constants and results pages, and last
 * the slot references, whose ranges are known only once those pages are
 * loaded.
 */
#include "cf_file.h"
#include "cc.h"
#include "env.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int save_names = 0;
int save_strings = 0;
int cf_accept_unbound = 0;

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
#define CF_FN_LINE_MAX 256u      /* characters of an operation-names line */
#define CF_STR_MAX 256u          /* characters of a str value */

static const char cf_marker[16] = "ZaVODOZEDORIR";
static const char cf_page_names[3][12] = { "_CODE_PAGE_", "_DATA_PAGE_", "_RETT_PAGE_" };

/* ---- side-file names and line files ------------------------------------------ */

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

/* The next line without its line end (cut at its first CR and first LF),
 * whatever its length; 0 at the end of the file. */
static char *cf_line(FILE *f, char **buf, size_t *cap)
{
    if (getline(buf, cap, f) < 0)
        return 0;
    fl_strip_line_end(*buf);
    return *buf;
}

/* A side file opened for reading; anything but a regular file counts as
 * missing. */
static FILE *cf_open_text(const char *fileName)
{
    struct stat st;
    if (stat(fileName, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return fopen(fileName, "r");
}

static int cf_close_written(FILE *f)
{
    int bad = ferror(f);
    if (fclose(f) != 0)
        bad = 1;
    return !bad;
}

int cf_write_varnames(const char *fileName)
{
    FILE *f = fopen(fileName, "w");
    if (!f)
        return 0;
    size_t n = (size_t)(name_page->mark - name_page->begin) / sizeof(VARNAME);
    for (size_t i = 0; i < n; ++i) {
        const char *text = AR_AT(name_page, VARNAME, i)->text;
        fwrite(text, 1, strnlen(text, VARNAME_MAX), f);
        fputc('\n', f);
    }
    return cf_close_written(f);
}

int cf_write_strings(const char *fileName)
{
    FILE *f = fopen(fileName, "w");
    if (!f)
        return 0;
    char *buf = 0;
    size_t cap = 0;
    int ok = 1;
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); ok && v < AR_TOP(const_page, VARDESC); ++v) {
        if ((v->flags & VF_EMPTY) || v->type != TY(TY_STR))
            continue;
        STRDESC *s = (STRDESC *)v->value.p;
        size_t len = s ? (size_t)(s->end - s->begin) : 0;
        /* Every byte escapes to at most three characters. */
        size_t need = 3 * len + 1;
        if (need > cap) {
            char *grown = (char *)realloc(buf, need);
            if (!grown) {
                ok = 0;
                break;
            }
            buf = grown;
            cap = need;
        }
        STRDESC out;
        out.kind = ST_BOUND;
        st_bind(buf, &out, (unsigned)need);
        if (s)
            st_dup_extend(&out, s);
        fwrite(out.begin, 1, (size_t)(out.end - out.begin), f);
        fputc('\n', f);
    }
    free(buf);
    return cf_close_written(f) && ok;
}

int cf_read_varnames(const char *fileName)
{
    FILE *f = cf_open_text(fileName);
    vd_names_known = 0;
    if (!f)
        return 0;
    size_t slots = (size_t)(name_page->limit - name_page->begin) / sizeof(VARNAME);
    char *line, *buf = 0;
    size_t cap = 0;
    for (size_t i = 0; i < slots && (line = cf_line(f, &buf, &cap)); ++i) {
        VARNAME *n = AR_AT(name_page, VARNAME, i);
        size_t len = strnlen(line, VARNAME_MAX);
        memcpy(n->text, line, len);
        n->text[len] = 0;
    }
    free(buf);
    fclose(f);
    vd_names_known = 1;
    return 1;
}

int cf_read_strings(const char *fileName)
{
    FILE *f = cf_open_text(fileName);
    if (!f)
        return 0;
    char *line = 0, *buf = 0;
    size_t cap = 0;
    int ok = 1;
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); v < AR_TOP(const_page, VARDESC); ++v) {
        if ((v->flags & VF_EMPTY) || v->type != TY(TY_STR) || !v->value.p)
            continue;
        if (!(line = cf_line(f, &buf, &cap)))
            break;
        /* Decoding never lengthens a text. */
        char *text = (char *)malloc(strlen(line) + 1);
        if (!text) {
            if_c_error = E_NOMEM;
            ok = 0;
            break;
        }
        unsigned len = (unsigned)_st_dup_compress(line, text) - 1;
        if (len > CF_STR_MAX)
            len = CF_STR_MAX;
        text[len] = 0;
        STRDESC *s = (STRDESC *)v->value.p;
        free(s->begin); /* owned or loaded: either way the string's own buffer */
        st_bind_keep(text, s, len + 1);
    }
    free(buf);
    fclose(f);
    return ok;
}

/* ---- operation-names file ------------------------------------------------------------ */

static void cf_set_text(char **slot, const char *text)
{
    char *copy = strdup(text);
    if (!copy)
        return; /* the text stays unset */
    free(*slot);
    *slot = copy;
}

/* The operation of that exact name (aliases are not looked at). */
static OPERDESC *cf_op_by_name(const char *name)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if (op->name && strcmp(op->name, name) == 0)
            return op;
    return 0;
}

/* The next line of an operation-names file: cut at 256 characters (the rest
 * of a longer line is dropped, never read as a line of its own). */
static char *fn_line(FILE *f, char **buf, size_t *cap)
{
    char *line = cf_line(f, buf, cap);
    if (line && strlen(line) > CF_FN_LINE_MAX)
        line[CF_FN_LINE_MAX] = 0;
    return line;
}

static int fn_comment(const char *line) { return line[0] == 0 || line[0] == '`'; }

int cf_read_names(const char *fileName)
{
    FILE *f = cf_open_text(fileName);
    if (!f)
        return 1;
    char *buf = 0, *help = 0, *line;
    size_t cap = 0, helpCap = 0;
    while ((line = fn_line(f, &buf, &cap))) {
        OPERDESC *op = cf_op_by_name(line);
        if (!op)
            continue;
        if (!(line = fn_line(f, &buf, &cap)))
            break;
        if (!fn_comment(line))
            cf_set_text(&op->alias, line);
        /* Two lines per descriptor; an empty line ends them early. */
        unsigned nd = op->params ? op_ndesc(op) : 0;
        int ended = 0;
        for (unsigned k = 0; k < nd && !ended; ++k) {
            PARDESC *pd = &op->params[k];
            for (int part = 0; part < 2; ++part) {
                if (!(line = fn_line(f, &buf, &cap)))
                    goto done;
                if (line[0] == 0) {
                    ended = 1;
                    break;
                }
                if (line[0] != '`')
                    cf_set_text(part ? &pd->descr : &pd->name, line);
            }
        }
        /* Help lines, each with its line end; the last line end dropped.
         * The first other line is the entry's separator. */
        size_t helpLen = 0;
        int haveHelp = 0;
        while ((line = fn_line(f, &buf, &cap)) && line[0] == '#') {
            size_t n = strlen(line + 1);
            if (helpLen + n + 2 > helpCap) {
                size_t want = (helpLen + n + 2) * 2;
                char *grown = (char *)realloc(help, want);
                if (!grown)
                    break;
                help = grown;
                helpCap = want;
            }
            memcpy(help + helpLen, line + 1, n);
            helpLen += n;
            help[helpLen++] = '\n';
            help[helpLen] = 0;
            haveHelp = 1;
        }
        if (haveHelp) {
            help[helpLen - 1] = 0;
            cf_set_text(&op->help, help);
        }
        if (!line)
            break;
    }
done:
    free(buf);
    free(help);
    fclose(f);
    return 0;
}

/* ---- writer ---------------------------------------------------------------------------- */

typedef struct CFOUT {
    FILE *f;
    uint32_t sum;
    int bad;         /* a write failed */
    int refused;     /* the pages hold something the format cannot carry */
    const char *src; /* source text, or 0 */
    const char *srcEnd;
} CFOUT;

static void w_raw(CFOUT *o, const void *p, size_t n)
{
    if (!o->bad && n && fwrite(p, 1, n, o->f) != n)
        o->bad = 1;
}

static void w_raw_u32(CFOUT *o, uint32_t v)
{
    uint8_t b[4] = { (uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24) };
    w_raw(o, b, 4);
}

static void w_u32(CFOUT *o, uint32_t v)
{
    w_raw_u32(o, v);
    o->sum += v;
}

static void w_byte(CFOUT *o, uint8_t b)
{
    w_raw(o, &b, 1);
    o->sum += b;
}

/* A name the reader can read back: at most max characters and no byte
 * 0xFF (whose complement, 0, would end it early). */
static void w_name(CFOUT *o, const char *name, size_t max)
{
    size_t n = strlen(name);
    if (n > max || memchr(name, 0xFF, n)) {
        o->refused = 1;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        w_byte(o, (uint8_t)~(uint8_t)name[i]);
    w_byte(o, 0);
}

static void w_blob(CFOUT *o, const void *bytes, uint32_t n)
{
    w_u32(o, n);
    w_raw(o, bytes, n);
    const int8_t *b = (const int8_t *)bytes;
    for (uint32_t i = 0; i < n; ++i)
        o->sum += (uint32_t)(int32_t)b[i];
}

static void w_header(CFOUT *o, int page, uint32_t count)
{
    w_raw(o, cf_marker, sizeof cf_marker);
    w_raw(o, cf_page_names[page], sizeof cf_page_names[page]);
    w_raw_u32(o, count);
    o->sum = 0;
}

static void w_sum(CFOUT *o) { w_raw_u32(o, o->sum); }

/* Index of w as an element of [begin, end) of elem bytes, or -1. */
static long elem_index(uintptr_t w, const char *begin, const char *end, size_t elem)
{
    uintptr_t b = (uintptr_t)begin, e = (uintptr_t)end;
    if (w < b || w >= e || (w - b) % elem)
        return -1;
    return (long)((w - b) / elem);
}

/* The type names of a conversion function, from the first type whose
 * lists hold it (its conversions out, then its conversions in). */
static int conv_names(uintptr_t w, const char **from, const char **to)
{
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t) {
        for (const CONVPAIR *c = t->convFrom; c && c->fn; ++c)
            if ((uintptr_t)c->fn == w && c->name) {
                *from = t->name;
                *to = c->name;
                return 1;
            }
        for (const CONVPAIR *c = t->convTo; c && c->fn; ++c)
            if ((uintptr_t)c->fn == w && c->name) {
                *from = c->name;
                *to = t->name;
                return 1;
            }
    }
    return 0;
}

static void w_ref(CFOUT *o, uintptr_t w)
{
    long i;
    const char *from, *to;
    if (w == QV_ALLONES) {
        w_byte(o, RK_ALLONES);
        w_u32(o, QV_FILE_ALLONES);
    } else if ((i = elem_index(w, var_page->begin, var_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_VAR);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, const_page->begin, const_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_CONST);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, res_page->begin, res_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_RES);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, code_page->begin, code_page->mark, sizeof(CODEWORD))) >= 0) {
        w_byte(o, RK_CODE);
        w_u32(o, (uint32_t)i * QV_CODE_UNIT);
    } else if ((i = elem_index(w, type_table->begin, type_table->top, sizeof(TYPEDESC))) >= 0) {
        w_byte(o, RK_TYPE);
        w_u32(o, (uint32_t)i);
    } else if (conv_names(w, &from, &to)) {
        w_byte(o, RK_CONV);
        w_name(o, from, CF_TYPENAME_MAX);
        w_name(o, to, CF_TYPENAME_MAX);
    } else {
        w_byte(o, RK_NULL);
        w_u32(o, 0);
    }
}

static void w_handler(CFOUT *o, uintptr_t h)
{
    if (h) {
        for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
            if ((uintptr_t)op->handler == h && op->name) {
                w_byte(o, RK_OPNAME);
                w_name(o, op->name, CF_OPNAME_MAX);
                return;
            }
        int pos = int_position((OP_HANDLER)h);
        if (pos >= 0) {
            w_byte(o, RK_INTERNAL);
            w_u32(o, (uint32_t)pos);
            return;
        }
    }
    o->refused = 1; /* a record no reader could rebuild */
}

static void w_origin(CFOUT *o, uintptr_t origin)
{
    uint32_t off = QV_FILE_ALLONES;
    if (origin && o->src && origin >= (uintptr_t)o->src && origin <= (uintptr_t)o->srcEnd &&
        origin - (uintptr_t)o->src < QV_FILE_ALLONES)
        off = (uint32_t)(origin - (uintptr_t)o->src);
    w_byte(o, RK_ORIGIN);
    w_u32(o, off);
}

/* The parameter words that indexing records deliver into (one flag a code
 * word).  What such a word holds is transient - 0 after compiling, the
 * record's parameter address after loading, an element after a run - so it
 * is always written as a null word, and a program gives the same file in
 * every state. */
static uint8_t *w_targets(CODEWORD *begin, CODEWORD *end)
{
    uint8_t *target = (uint8_t *)calloc((size_t)(end - begin) + 1, 1);
    if (!target)
        return 0;
    CODEWORD *w = begin;
    while (w < end) {
        ++w; /* the head word */
        while (w < end && *w != QV_ALLONES) {
            if (end - w < (ptrdiff_t)OH_WORDS || end - w < (ptrdiff_t)(OH_WORDS + info_count(w[2])))
                return target; /* the writer refuses the page */
            long t;
            if ((OP_HANDLER)w[1] == int_index &&
                (t = elem_index(w[3], (const char *)begin, (const char *)end, sizeof(CODEWORD))) >= 0)
                target[t] = 1;
            w += OH_WORDS + info_count(w[2]);
        }
        ++w; /* the end word */
    }
    return target;
}

static void w_code_page(CFOUT *o)
{
    CODEWORD *w = AR_BEGIN(code_page, CODEWORD), *end = AR_MARK(code_page, CODEWORD);
    CODEWORD *begin = w;
    w_header(o, PG_CODE, code_offset(end));
    uint8_t *target = w_targets(begin, end);
    if (!target) {
        if_c_error = E_NOMEM;
        o->refused = 1;
    }
    while (w < end && !o->refused) {
        w_ref(o, *w++); /* the head word */
        for (;;) {
            if (w >= end) {
                o->refused = 1; /* a block without its end word */
                break;
            }
            if (*w == QV_ALLONES) {
                w_byte(o, CF_BLOCK_END);
                ++w;
                break;
            }
            uint32_t count = end - w >= OH_WORDS ? info_count(w[2]) : 0;
            if (end - w < (ptrdiff_t)(OH_WORDS + count)) {
                o->refused = 1;
                break;
            }
            uint8_t info[4];
            uint32_t v = (uint32_t)w[2];
            info[0] = (uint8_t)v;
            info[1] = (uint8_t)(v >> 8);
            info[2] = (uint8_t)(v >> 16);
            info[3] = (uint8_t)(v >> 24);
            w_origin(o, w[0]);
            w_handler(o, w[1]);
            w_blob(o, info, 4);
            for (uint32_t k = 0; k <= count; ++k)
                w_ref(o, target[w + 3 + k - begin] ? 0 : w[3 + k]);
            w += OH_WORDS + count;
        }
    }
    free(target);
    w_sum(o);
}

/* A block value the block type can save: the empty block or an address in
 * the written code. */
static int block_value_ok(const VARDESC *v)
{
    uintptr_t w = v->value.w;
    return !w || w == (uintptr_t)run_empty_block ||
           elem_index(w, code_page->begin, code_page->mark, sizeof(CODEWORD)) >= 0;
}

static int w_data_page(CFOUT *o)
{
    uint32_t n = (uint32_t)(AR_TOP(const_page, VARDESC) - AR_BEGIN(const_page, VARDESC));
    w_header(o, PG_DATA, n);
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); v < AR_TOP(const_page, VARDESC); ++v) {
        if (v->flags & VF_EMPTY) {
            w_u32(o, QV_FILE_ALLONES);
            continue;
        }
        if (!v->type || !v->type->save || (v->type == TY(TY_BLOCK) && !block_value_ok(v))) {
            o->refused = 1;
            return 0;
        }
        VARDESC out;
        memset(&out, 0, sizeof out);
        if (!v->type->save(&out, v))
            return 0;
        w_u32(o, 0);
        w_name(o, v->type->name, CF_TYPENAME_MAX);
        w_blob(o, out.value.p, (uint32_t)(uintptr_t)out.type);
        if (out.flags & VF_EMPTY)
            free(out.value.p);
    }
    w_sum(o);
    return 1;
}

static void w_res_page(CFOUT *o)
{
    uint32_t n = (uint32_t)(AR_TOP(res_page, VARDESC) - AR_BEGIN(res_page, VARDESC));
    w_header(o, PG_RES, n);
    /* A slot whose type was never settled (a call with unbound operands)
     * is written with an empty name and loads without a type. */
    for (VARDESC *v = AR_BEGIN(res_page, VARDESC); v < AR_TOP(res_page, VARDESC); ++v)
        w_name(o, v->type && v->type->name ? v->type->name : "", CF_TYPENAME_MAX);
    w_sum(o);
}

int cf_write(const char *fileName, const char *sourceBase)
{
    CFOUT o;
    memset(&o, 0, sizeof o);
    if_c_error = 0;
    o.f = fopen(fileName, "wb");
    if (!o.f)
        return 0;
    if (sourceBase) {
        o.src = o.srcEnd = sourceBase;
        while (*o.srcEnd != LX_END_MARK)
            ++o.srcEnd;
    }
    w_code_page(&o);
    int saved = !o.refused && w_data_page(&o);
    if (saved && !o.refused)
        w_res_page(&o);
    int ok = saved && !o.refused && !o.bad;
    if (!cf_close_written(o.f))
        ok = 0;
    if (!ok) {
        int err = o.refused ? EINVAL : errno;
        remove(fileName);
        errno = err;
        return 0;
    }
    char side[4096];
    if (save_names && cf_side_name(fileName, ".vn", side, sizeof side) && !cf_write_varnames(side))
        return 0;
    if (save_strings && cf_side_name(fileName, ".st", side, sizeof side) && !cf_write_strings(side))
        return 0;
    return 1;
}

/* ---- reader ---------------------------------------------------------------------------- */

/* Roles of loaded code words. */
enum { WR_NONE = 0, WR_HEAD, WR_ORIGIN, WR_HANDLER, WR_INFO, WR_RESULT, WR_PARAM, WR_END };
#define WK_TARGET 0x80 /* a parameter word an indexing record delivers into */

typedef struct CFIN {
    const uint8_t *p, *end;
    uint32_t sum;
    int err;
    const char *src; /* source text, or 0 */
    size_t srcLen;   /* up to its end mark */
    uint32_t nwords; /* loaded code words */
    uint8_t *role;   /* per loaded code word */
    uint8_t *kind;   /* reference kind of head, result and parameter words */
    uint32_t nconst, nres;
    unsigned long unbound;
} CFIN;

static int fail(CFIN *in, int err)
{
    if (!in->err)
        in->err = err;
    return 0;
}

static int r_raw_u32(CFIN *in, uint32_t *v)
{
    if (in->end - in->p < 4)
        return 0;
    *v = (uint32_t)in->p[0] | (uint32_t)in->p[1] << 8 | (uint32_t)in->p[2] << 16 |
         (uint32_t)in->p[3] << 24;
    in->p += 4;
    return 1;
}

static int r_u32(CFIN *in, uint32_t *v)
{
    if (!r_raw_u32(in, v))
        return 0;
    in->sum += *v;
    return 1;
}

static int r_byte(CFIN *in, uint8_t *b)
{
    if (in->p >= in->end)
        return 0;
    *b = *in->p++;
    in->sum += *b;
    return 1;
}

/* A name into buf (max characters and a zero).  0: the file ends first
 * (*tooLong clear) or the name is longer (*tooLong set). */
static int r_name(CFIN *in, char *buf, size_t max, int *tooLong)
{
    size_t n = 0;
    uint8_t b;
    *tooLong = 0;
    for (;;) {
        if (!r_byte(in, &b))
            return 0;
        if (!b)
            break;
        if (n == max) {
            *tooLong = 1;
            return 0;
        }
        buf[n++] = (char)(uint8_t)~b;
    }
    buf[n] = 0;
    return 1;
}

static int r_blob(CFIN *in, uint32_t *len, const uint8_t **bytes)
{
    if (!r_u32(in, len) || (size_t)(in->end - in->p) < *len)
        return 0;
    *bytes = in->p;
    for (uint32_t i = 0; i < *len; ++i)
        in->sum += (uint32_t)(int32_t)(int8_t)in->p[i];
    in->p += *len;
    return 1;
}

/* Marker, page name and count; the checksum starts after the count. */
static int r_header(CFIN *in, int page, uint32_t *count, int err)
{
    if (in->end - in->p < (ptrdiff_t)(sizeof cf_marker + sizeof cf_page_names[page]))
        return fail(in, E_LABEL);
    in->p += sizeof cf_marker;
    if (memcmp(in->p, cf_page_names[page], sizeof cf_page_names[page]) != 0)
        return fail(in, E_LABEL);
    in->p += sizeof cf_page_names[page];
    if (!r_raw_u32(in, count))
        return fail(in, err);
    in->sum = 0;
    return 1;
}

static int r_sum(CFIN *in, int err)
{
    uint32_t sum = in->sum, stored;
    if (!r_raw_u32(in, &stored) || stored != sum)
        return fail(in, err);
    return 1;
}

/* One reference of a head, result or parameter word.  Slot kinds keep
 * their index in *value until the pages they refer to are loaded. */
static int r_ref(CFIN *in, uint8_t *kind, uintptr_t *value)
{
    uint32_t v;
    if (!r_byte(in, kind))
        return fail(in, E_BADRECORD);
    switch (*kind) {
    case RK_VAR:
    case RK_RES:
    case RK_CONST:
    case RK_CODE:
    case RK_ALLONES:
    case RK_NULL:
        if (!r_u32(in, &v))
            return fail(in, E_BADRECORD);
        break;
    case RK_CONV: {
        char from[CF_TYPENAME_MAX + 1], to[CF_TYPENAME_MAX + 1];
        int tooLong;
        if (!r_name(in, from, CF_TYPENAME_MAX, &tooLong) ||
            !r_name(in, to, CF_TYPENAME_MAX, &tooLong))
            return fail(in, E_BADRECORD);
        TY_CONVFN fn = converted(ty_find(from), ty_find(to));
        if (!fn)
            return fail(in, E_BADRECORD);
        *value = (uintptr_t)fn;
        return 1;
    }
    default:
        /* Handlers, origins and type addresses never stand in these words:
         * no compiler writes one there, and a handler would take it for a
         * value slot. */
        return fail(in, E_BADRECORD);
    }
    switch (*kind) {
    case RK_CODE:
        if (v % QV_CODE_UNIT || v / QV_CODE_UNIT >= in->nwords)
            return fail(in, E_BADRECORD);
        *value = v / QV_CODE_UNIT;
        break;
    case RK_ALLONES:
        if (v != QV_FILE_ALLONES)
            return fail(in, E_BADRECORD);
        *value = QV_ALLONES;
        break;
    case RK_NULL:
        if (v != 0)
            return fail(in, E_BADRECORD);
        *value = 0;
        break;
    case RK_VAR:
        if (v >= (uint32_t)((var_page->limit - var_page->begin) / sizeof(VARDESC)))
            return fail(in, E_BADRECORD);
        *value = v;
        break;
    default:
        *value = v;
        break;
    }
    return 1;
}

/* Whether op may stand in a record with count parameter words. */
static int op_count_ok(const OPERDESC *op, uint32_t count, int statement)
{
    uint32_t lo = op->minParams, hi;
    switch (op_form(op)) {
    case 0:
    case 1:
        hi = lo;
        break;
    case 2:
        if (statement) {
            lo = lo < 1 ? lo : 1;
            hi = 255;
        } else {
            hi = lo;
        }
        break;
    case 3:
        hi = 255;
        break;
    default:
        hi = op->maxParams;
        break;
    }
    return count >= lo && count <= hi;
}

/* An ordinary record is sound for some operation with its handler: the
 * parameter count fits, a value that must be used has a result slot, and
 * an array-declaration marker stands only in a declaration statement. */
static int op_record_ok(OP_HANDLER h, uint32_t count, int statement, int hasMarker)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op) {
        if (op->handler != h || !op_count_ok(op, count, statement))
            continue;
        if (statement && (op->flags & OF_VALUE) && !(op->flags & OF_IGNORE))
            continue;
        if (hasMarker && !(statement && (op->flags & OF_CTOR)))
            continue;
        return 1;
    }
    return 0;
}

static int is_slot_kind(uint8_t k) { return k == RK_VAR || k == RK_RES || k == RK_CONST; }

/* Array declarations in a declaration's parameter words: each marker is
 * followed by the size and the array variable, neither of them a marker. */
static int marker_layout_ok(const uint8_t *pk, uint32_t count)
{
    for (uint32_t i = 0; i < count;) {
        if (pk[i] != RK_ALLONES) {
            ++i;
            continue;
        }
        if (i + 2 >= count || pk[i + 1] == RK_ALLONES || pk[i + 2] == RK_ALLONES)
            return 0;
        i += 3;
    }
    return 1;
}

/* One record at word index at (its origin word); the kind byte 10 has been
 * read.  Stores the words and their roles. */
static int r_record(CFIN *in, CODEWORD *code, uint32_t at)
{
    static const char no_name[] = "";
    uint32_t off, pos, info, len;
    uint8_t hk;
    const uint8_t *bytes;
    OP_HANDLER h;
    const char *name;

    if (!r_u32(in, &off) || !r_byte(in, &hk))
        return fail(in, E_BADRECORD);
    if (hk == RK_INTERNAL) {
        if (!r_u32(in, &pos) || pos >= INT_OP_COUNT)
            return fail(in, E_BADRECORD);
        h = int_table[pos];
        name = no_name;
    } else if (hk == RK_OPNAME) {
        char opname[CF_OPNAME_MAX + 1];
        int tooLong;
        if (!r_name(in, opname, CF_OPNAME_MAX, &tooLong))
            return fail(in, E_BADRECORD);
        OPERDESC *op = cf_op_by_name(opname);
        if (!op || !op->handler)
            return fail(in, E_BADRECORD);
        h = op->handler;
        name = op->name;
    } else {
        return fail(in, E_BADRECORD);
    }
    if (!r_blob(in, &len, &bytes) || len != 4)
        return fail(in, E_BADRECORD);
    info = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
    if (h == int_convert)
        info &= 0xFFFFu;
    else if (h == int_index)
        info = (info & 0xFFFFu) | (1u << 16);
    uint32_t count = info_count(info);
    if ((uint64_t)at + OH_WORDS + count > in->nwords)
        return fail(in, E_BADRECORD);

    if (off == QV_FILE_ALLONES || !in->src)
        code[at] = (uintptr_t)name;
    else if (off <= in->srcLen)
        code[at] = (uintptr_t)(in->src + off);
    else
        return fail(in, E_BADRECORD); /* not a place in the given source */
    code[at + 1] = (uintptr_t)h;
    code[at + 2] = (uintptr_t)info;
    in->role[at] = WR_ORIGIN;
    in->role[at + 1] = WR_HANDLER;
    in->role[at + 2] = WR_INFO;

    int hasMarker = 0;
    for (uint32_t k = 0; k <= count; ++k) {
        uint32_t w = at + 3 + k;
        uint8_t kind;
        uintptr_t value;
        if (!r_ref(in, &kind, &value))
            return 0;
        code[w] = value;
        in->role[w] = k ? WR_PARAM : WR_RESULT;
        in->kind[w] = kind;
        if (kind == RK_ALLONES)
            hasMarker = 1;
    }

    /* The shape each kind of record needs. */
    uint8_t rk = in->kind[at + 3];
    const uint8_t *pk = in->kind + at + 4;
    uint32_t temps = info_extra(info);
    if (h == int_convert) {
        if (count != 2 || pk[0] != RK_CONV || !is_slot_kind(rk) ||
            !(is_slot_kind(pk[1]) || pk[1] == RK_NULL || pk[1] == RK_CODE))
            return fail(in, E_BADRECORD);
    } else if (h == int_index) {
        if (count != 2 || rk != RK_CODE)
            return fail(in, E_BADRECORD);
        for (uint32_t k = 0; k < 2; ++k)
            if (!(is_slot_kind(pk[k]) || pk[k] == RK_NULL || pk[k] == RK_CODE))
                return fail(in, E_BADRECORD);
    } else if (h == int_init_temps || h == int_delete_vars) {
        if (!(rk == RK_RES || (rk == RK_NULL && temps == 0)))
            return fail(in, E_BADRECORD);
        if (h == int_init_temps && count != 0)
            return fail(in, E_BADRECORD);
        for (uint32_t k = 0; k < count; ++k)
            if (pk[k] != RK_VAR)
                return fail(in, E_BADRECORD);
    } else {
        if (!(is_slot_kind(rk) || rk == RK_NULL))
            return fail(in, E_BADRECORD);
        for (uint32_t k = 0; k < count; ++k)
            if (!(is_slot_kind(pk[k]) || pk[k] == RK_NULL || pk[k] == RK_CODE ||
                  pk[k] == RK_ALLONES))
                return fail(in, E_BADRECORD);
        if (!op_record_ok(h, count, rk == RK_NULL, hasMarker) ||
            (hasMarker && !marker_layout_ok(pk, count)))
            return fail(in, E_BADRECORD);
    }
    return 1;
}

/* Checks a block that ends at word end: its head names a handler word of
 * the block; each indexing record delivers into a parameter word of a
 * later record of the block, which was written empty (or as the address a
 * loaded program held there before its indexing ran) and now receives the
 * address of the record's first parameter word.  Other code addresses in
 * parameter words are refused; other empty parameter words are unbound. */
static int check_block(CFIN *in, CODEWORD *code, uint32_t start, uint32_t end)
{
    if (in->kind[start] == RK_CODE) {
        uint32_t x = (uint32_t)code[start];
        if (x <= start || x >= end || in->role[x] != WR_HANDLER)
            return fail(in, E_BADRECORD);
        code[start] = (uintptr_t)(code + x);
    }
    for (uint32_t r = start + 1; in->role[r] == WR_ORIGIN; r += OH_WORDS + info_count(code[r + 2])) {
        if ((OP_HANDLER)code[r + 1] != int_index)
            continue;
        uint32_t t = (uint32_t)code[r + 3];
        if (t < r + OH_WORDS + 2 || t >= end || in->role[t] != WR_PARAM ||
            !(in->kind[t] == RK_NULL || in->kind[t] == RK_CODE))
            return fail(in, E_BADRECORD);
        in->kind[t] |= WK_TARGET;
        code[t] = (uintptr_t)(code + r + OH_WORDS);
        code[r + 3] = (uintptr_t)(code + t);
    }
    for (uint32_t w = start + 1; w < end; ++w) {
        if (in->role[w] != WR_PARAM)
            continue;
        if (in->kind[w] == RK_CODE)
            return fail(in, E_BADRECORD);
        if (in->kind[w] == RK_NULL)
            ++in->unbound;
    }
    return 1;
}

static int r_code_page(CFIN *in)
{
    uint32_t size;
    if (!r_header(in, PG_CODE, &size, E_BADRECORD))
        return 0;
    if (size % QV_CODE_UNIT)
        return fail(in, E_BADRECORD);
    size_t capacity = (size_t)(code_page->limit - code_page->begin) / sizeof(CODEWORD);
    if (size / QV_CODE_UNIT > capacity)
        return fail(in, E_CODELARGE);
    in->nwords = size / QV_CODE_UNIT;
    in->role = (uint8_t *)calloc((size_t)in->nwords + 1, 1);
    in->kind = (uint8_t *)calloc((size_t)in->nwords + 1, 1);
    if (!in->role || !in->kind)
        return fail(in, E_NOMEM);

    CODEWORD *code = AR_BEGIN(code_page, CODEWORD);
    uint32_t at = 0;
    while (at < in->nwords) {
        uint32_t start = at;
        uint8_t kind, b;
        uintptr_t value;
        if (!r_ref(in, &kind, &value))
            return 0;
        if (kind != RK_CODE && kind != RK_NULL)
            return fail(in, E_BADRECORD);
        code[at] = value;
        in->role[at] = WR_HEAD;
        in->kind[at] = kind;
        ++at;
        for (;;) {
            if (at >= in->nwords || !r_byte(in, &b))
                return fail(in, E_BADRECORD);
            if (b == CF_BLOCK_END) {
                code[at] = QV_ALLONES;
                in->role[at++] = WR_END;
                break;
            }
            if (b != RK_ORIGIN || !r_record(in, code, at))
                return fail(in, E_BADRECORD);
            at += OH_WORDS + info_count(code[at + 2]);
        }
        if (!check_block(in, code, start, at))
            return 0;
    }
    return r_sum(in, E_CODESUM);
}

/* Bytes of a block value: the empty block, or the offset of a block head of
 * the loaded code. */
static int block_bytes_ok(CFIN *in, const uint8_t *b, uint32_t len)
{
    uint32_t w[3];
    if (len != 12)
        return 0;
    for (int i = 0; i < 3; ++i)
        w[i] = (uint32_t)b[4 * i] | (uint32_t)b[4 * i + 1] << 8 | (uint32_t)b[4 * i + 2] << 16 |
               (uint32_t)b[4 * i + 3] << 24;
    if (w[0] == 0 && w[1] == QV_FILE_ALLONES)
        return 1;
    return w[0] % QV_CODE_UNIT == 0 && w[0] / QV_CODE_UNIT < in->nwords &&
           in->role[w[0] / QV_CODE_UNIT] == WR_HEAD;
}

static int r_data_slot(CFIN *in, VARDESC *v)
{
    uint32_t tag, len;
    const uint8_t *bytes;
    char name[CF_TYPENAME_MAX + 1];
    int tooLong;

    v->type = 0;
    v->refs = 0;
    v->value.w = 0;
    v->flags = VF_EMPTY | VF_CONST;
    if (!r_u32(in, &tag))
        return fail(in, E_DATASUM);
    if (tag == QV_FILE_ALLONES)
        return 1; /* a free slot */
    if (tag != 0)
        return fail(in, E_DATASUM);
    if (!r_name(in, name, CF_TYPENAME_MAX, &tooLong))
        return fail(in, tooLong ? E_NOTYPEREF : E_DATASUM);
    TYPEDESC *t = ty_find(name);
    if (!t)
        return fail(in, E_NOTYPEREF);
    if (!r_blob(in, &len, &bytes))
        return fail(in, E_DATASUM);
    if ((t == TY(TY_BLOCK) && !block_bytes_ok(in, bytes, len)) || (t == TY(TY_STR) && len < 1) ||
        (!t->load && !(t->scalar & 1)))
        return fail(in, E_DATASUM);

    v->type = t;
    VARDESC src;
    memset(&src, 0, sizeof src);
    src.type = (TYPEDESC *)(uintptr_t)len;
    if_c_error = 0;
    if (t->scalar & 1) {
        uint8_t word[4] = { 0, 0, 0, 0 };
        memcpy(word, bytes, len < 4 ? len : 4);
        vw_set_u(v, (uint32_t)word[0] | (uint32_t)word[1] << 8 | (uint32_t)word[2] << 16 |
                        (uint32_t)word[3] << 24);
        src.value.p = &v->value;
        if (t->load && !t->load(&src, v))
            return fail(in, if_c_error ? if_c_error : E_DATASUM);
    } else {
        uint8_t *buf = (uint8_t *)malloc(len ? len : 1);
        if (!buf)
            return fail(in, E_NOMEM);
        memcpy(buf, bytes, len);
        src.value.p = buf;
        if (!t->load(&src, v)) {
            free(buf);
            return fail(in, if_c_error ? if_c_error : E_DATASUM);
        }
        if (src.flags & VF_EMPTY)
            free(buf);
    }
    if_c_error = 0;
    v->flags |= VF_CONST;
    v->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int r_data_page(CFIN *in)
{
    uint32_t n;
    if (!r_header(in, PG_DATA, &n, E_DATASUM))
        return 0;
    if (n > (uint32_t)((const_page->limit - const_page->begin) / sizeof(VARDESC)))
        return fail(in, E_DATAMANY);
    const_page->mark = const_page->top = const_page->begin;
    for (uint32_t i = 0; i < n; ++i) {
        VARDESC *v = AR_TOP(const_page, VARDESC);
        const_page->top += sizeof(VARDESC); /* loaded, so destroyed on failure */
        if (!r_data_slot(in, v))
            return 0;
    }
    in->nconst = n;
    if (!r_sum(in, E_DATASUM))
        return 0;
    /* The interpreter runs the first slot as the main block. */
    VARDESC *main_block = AR_BEGIN(const_page, VARDESC);
    if (!n || main_block->type != TY(TY_BLOCK) || (main_block->flags & VF_EMPTY))
        return fail(in, E_DATASUM);
    return 1;
}

static int r_res_page(CFIN *in)
{
    uint32_t n;
    char name[CF_TYPENAME_MAX + 1];
    int tooLong;
    if (!r_header(in, PG_RES, &n, E_DATASUM))
        return 0;
    if (n > (uint32_t)((res_page->limit - res_page->begin) / sizeof(VARDESC)))
        return fail(in, E_DATAMANY);
    res_page->mark = res_page->top = res_page->begin;
    for (uint32_t i = 0; i < n; ++i) {
        if (!r_name(in, name, CF_TYPENAME_MAX, &tooLong))
            return fail(in, tooLong ? E_NOTYPEREF : E_DATASUM);
        TYPEDESC *t = name[0] ? ty_find(name) : 0;
        if (name[0] && !t)
            return fail(in, E_NOTYPEREF);
        VARDESC *v = AR_TOP(res_page, VARDESC);
        res_page->top += sizeof(VARDESC);
        v->type = t;
        v->refs = 0;
        v->value.w = 0;
        v->flags = VF_EMPTY | VF_RESULT; /* created by the block's entry record */
    }
    in->nres = n;
    return r_sum(in, E_DATASUM);
}

/* Turns the slot indexes of the code page into slot addresses, now that
 * the pages they refer to are loaded.  A constant must be a used slot; a
 * result slot without a type stands for a value the program cannot compute
 * yet and counts as unbound. */
static int resolve_slots(CFIN *in, CODEWORD *code)
{
    for (uint32_t r = 0; r < in->nwords; ++r) {
        if (in->role[r] != WR_ORIGIN)
            continue;
        OP_HANDLER h = (OP_HANDLER)code[r + 1];
        uint32_t count = info_count(code[r + 2]);
        int block_range = h == int_init_temps || h == int_delete_vars;
        for (uint32_t w = r + 3; w <= r + 3 + count; ++w) {
            uint8_t kind = in->kind[w];
            uintptr_t i = code[w];
            if (kind == RK_VAR) {
                code[w] = (uintptr_t)AR_AT(var_page, VARDESC, i);
            } else if (kind == RK_CONST) {
                if (i >= in->nconst || (AR_AT(const_page, VARDESC, i)->flags & VF_EMPTY))
                    return fail(in, E_BADRECORD);
                code[w] = (uintptr_t)AR_AT(const_page, VARDESC, i);
            } else if (kind == RK_RES) {
                if (w == r + 3 && block_range) {
                    /* the block's temporaries: [i, i + count) */
                    if (i + info_extra(code[r + 2]) > in->nres)
                        return fail(in, E_BADRECORD);
                } else {
                    if (i >= in->nres)
                        return fail(in, E_BADRECORD);
                    if (!AR_AT(res_page, VARDESC, i)->type)
                        ++in->unbound;
                }
                code[w] = (uintptr_t)AR_AT(res_page, VARDESC, i);
            }
        }
    }
    return 1;
}

/* Leaves the pages empty after a refused file. */
static void cf_unload(void)
{
    for (VARDESC *v = AR_TOP(const_page, VARDESC); v-- > AR_BEGIN(const_page, VARDESC);)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
    const_page->mark = const_page->top = const_page->begin;
    res_page->mark = res_page->top = res_page->begin;
    memset(code_page->begin, 0, (size_t)(code_page->limit - code_page->begin));
    code_page->mark = code_page->begin;
    code_page->top = code_page->limit;
}

/* The whole file in memory, or 0 with errno set (the error number is left
 * alone) or with *err set (no memory). */
static uint8_t *cf_slurp(const char *fileName, size_t *size, int *err)
{
    struct stat st;
    if (stat(fileName, &st) != 0)
        return 0;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    FILE *f = fopen(fileName, "rb");
    if (!f)
        return 0;
    uint8_t *buf = 0;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        if ((uint64_t)st.st_size > CF_FILE_MAX) {
            *err = E_NOMEM;
        } else {
            *size = (size_t)st.st_size;
            buf = (uint8_t *)malloc(*size ? *size : 1);
            if (!buf)
                *err = E_NOMEM;
            else if (fread(buf, 1, *size, f) != *size) {
                free(buf);
                buf = 0;
                *err = E_FILEREAD;
            }
        }
    } else {
        errno = EINVAL;
    }
    fclose(f);
    return buf;
}

int cf_read(const char *fileName, const char *sourceBase)
{
    size_t size = 0;
    int err = 0;
    uint8_t *file = cf_slurp(fileName, &size, &err);
    if (!file) {
        if (err)
            if_c_error = err;
        return 0;
    }
    if_c_error = 0;
    /* The program in the pages is replaced: its values go first. */
    env_clear_page(const_page);
    env_clear_page(res_page);
    cf_unload();

    CFIN in;
    memset(&in, 0, sizeof in);
    in.p = file;
    in.end = file + size;
    if (sourceBase) {
        const char *e = sourceBase;
        while (*e != LX_END_MARK)
            ++e;
        in.src = sourceBase;
        in.srcLen = (size_t)(e - sourceBase);
    }
    CODEWORD *code = AR_BEGIN(code_page, CODEWORD);
    int ok = r_code_page(&in);
    if (ok) {
        /* The block type loads only offsets inside the written code. */
        code_page->mark = (char *)(code + in.nwords);
        ok = r_data_page(&in) && r_res_page(&in) && resolve_slots(&in, code);
    }
    if (ok && in.unbound && !cf_accept_unbound)
        ok = fail(&in, E_BADPARAM);
    free(in.role);
    free(in.kind);
    free(file);
    if (!ok) {
        cf_unload();
        cc_unbound = 0;
        if_c_error = in.err ? in.err : E_BADRECORD;
        return 0;
    }
    code_page->mark = (char *)(code + in.nwords);
    code_page->top = code_page->limit;
    cc_unbound = in.unbound;

    char side[4096];
    if (cf_side_name(fileName, ".fn", side, sizeof side))
        cf_read_names(side);
    if (cf_side_name(fileName, ".vn", side, sizeof side))
        cf_read_varnames(side);
    else
        vd_names_known = 0;
    if (cf_side_name(fileName, ".st", side, sizeof side) && !cf_read_strings(side) && if_c_error)
        return 0;
    return 1;
}
