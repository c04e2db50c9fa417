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
#include "nm_names.h"
#include "qv_errors.h"
#include "run.h"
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

/* ---- ".vn" names checked against the loaded program ---------------------------------------- */

/* Whether the names given to the variable slots can be written into the
 * program's source and read back as the same variables.  Every slot the
 * code names must have a valid name (nm_valid), and wherever a record of
 * a block names a variable no other variable of that name may be visible
 * there as the text compiler sees names: those of the block itself and of
 * the blocks compiled no later than its enclosing block.  Both compilers
 * write blocks in the order the text compiler compiles them (the root,
 * then each block followed by the blocks bound in its statements), so
 * page order is compile order.  A variable whose block is not known is
 * taken as visible everywhere, a block whose enclosing block is not known
 * as enclosed by the block before it. */
typedef struct VNCHECK {
    CODEWORD *code;
    uint32_t nwords;
    uint32_t nblocks;
    uint32_t *head;  /* per block: its head word's position */
    int32_t *parent; /* per block: the enclosing block, -1 for the root */
    int32_t *block;  /* per name slot: the block whose exit record names it, -1 none */
    uint32_t nslots;
    const VARNAME *names;
    uint32_t *order; /* slots named by the code, sorted by name */
    uint32_t *group; /* per slot: its first position in order, or NONE */
    uint32_t norder;
} VNCHECK;

#define VN_NONE 0xFFFFFFFFu

/* The variable slot a word names, or VN_NONE. */
static uint32_t vn_slot(const VNCHECK *x, CODEWORD w)
{
    const char *p = (const char *)w;
    if (p < var_page->begin || p >= var_page->limit ||
        (size_t)(p - var_page->begin) % sizeof(VARDESC))
        return VN_NONE;
    uint32_t i = (uint32_t)((size_t)(p - var_page->begin) / sizeof(VARDESC));
    return i < x->nslots ? i : VN_NONE;
}

/* The block whose head word stands at position h, or -1. */
static int32_t vn_block_at(const VNCHECK *x, uint32_t h)
{
    uint32_t lo = 0, hi = x->nblocks;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (x->head[mid] < h)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < x->nblocks && x->head[lo] == h ? (int32_t)lo : -1;
}

/* Calls visit (x, block, record) for every record of every block in page
 * order; stops at the first visit that returns 0.  The reader has checked
 * the page's shape, so the walk stays inside it. */
static int vn_walk(VNCHECK *x, int (*visit)(VNCHECK *, uint32_t, uint32_t))
{
    uint32_t b = 0;
    for (uint32_t at = 0; at < x->nwords; ++b) {
        if (visit == 0)
            x->head[b] = at;
        ++at;
        while (at + OH_WORDS <= x->nwords && x->code[at] != QV_ALLONES) {
            if (visit && !visit(x, b, at))
                return 0;
            at += OH_WORDS + info_count(x->code[at + 2]);
        }
        ++at;
    }
    x->nblocks = b;
    return 1;
}

/* The blocks bound in a record, and the variables an exit record names. */
static int vn_link(VNCHECK *x, uint32_t b, uint32_t r)
{
    OPERHEADER *rec = (OPERHEADER *)(x->code + r);
    uint32_t n = info_count(rec->info);
    int exit = rec->handler == (OP_HANDLER)int_delete_vars;
    for (uint32_t i = 0; i < n && r + OH_WORDS + i < x->nwords; ++i) {
        CODEWORD w = x->code[r + OH_WORDS + i];
        uint32_t v = vn_slot(x, w);
        if (exit && v != VN_NONE && x->block[v] < 0)
            x->block[v] = (int32_t)b;
        const char *p = (const char *)w;
        if (p >= const_page->begin && p < const_page->top &&
            (size_t)(p - const_page->begin) % sizeof(VARDESC) == 0) {
            const VARDESC *c = (const VARDESC *)p;
            const CODEWORD *h = (const CODEWORD *)c->value.p;
            if ((c->flags & VF_BLOCK) && h >= x->code && h < x->code + x->nwords) {
                int32_t child = vn_block_at(x, (uint32_t)(h - x->code));
                if (child > 0 && x->parent[child] == -2)
                    x->parent[child] = (int32_t)b;
            }
        }
    }
    return 1;
}

/* Whether the variables of block vb are visible in block b. */
static int vn_visible(const VNCHECK *x, int32_t b, int32_t vb)
{
    return vb < 0 || vb == b || (x->parent[b] >= 0 && vb <= x->parent[b]);
}

/* Every variable a record names is the only one of its name visible in
 * the record's block. */
static int vn_record_ok(VNCHECK *x, uint32_t b, uint32_t r)
{
    OPERHEADER *rec = (OPERHEADER *)(x->code + r);
    uint32_t n = info_count(rec->info);
    for (uint32_t i = 0; i <= n && r + 3 + i < x->nwords; ++i) {
        uint32_t v = vn_slot(x, x->code[r + 3 + i]); /* the result word, then the parameters */
        if (v == VN_NONE)
            continue;
        for (uint32_t k = x->group[v]; k < x->norder; ++k) {
            uint32_t w = x->order[k];
            if (strcmp(x->names[w].text, x->names[v].text) != 0)
                break;
            if (w != v && vn_visible(x, (int32_t)b, x->block[w]))
                return 0;
        }
    }
    return 1;
}

static const VNCHECK *vn_sorting;

static int vn_by_name(const void *a, const void *b)
{
    uint32_t i = *(const uint32_t *)a, j = *(const uint32_t *)b;
    int c = strcmp(vn_sorting->names[i].text, vn_sorting->names[j].text);
    return c ? c : (i > j) - (i < j);
}

/* Marks the slots a record names as named. */
static int vn_named(VNCHECK *x, uint32_t, uint32_t r)
{
    OPERHEADER *rec = (OPERHEADER *)(x->code + r);
    uint32_t n = info_count(rec->info);
    for (uint32_t i = 0; i <= n && r + 3 + i < x->nwords; ++i) {
        uint32_t v = vn_slot(x, x->code[r + 3 + i]);
        if (v != VN_NONE && x->group[v] == VN_NONE) {
            x->group[v] = 0;
            x->order[x->norder++] = v;
        }
    }
    return 1;
}

/* 1 when the names (nslots of them) suit the program in the pages, 0 when
 * they do not; -1 without memory for the check. */
static int vn_names_fit(const VARNAME *names, uint32_t nslots)
{
    VNCHECK x;
    memset(&x, 0, sizeof x);
    x.code = AR_BEGIN(code_page, CODEWORD);
    x.nwords = (uint32_t)((size_t)(code_page->mark - code_page->begin) / sizeof(CODEWORD));
    x.names = names;
    uint32_t vars = (uint32_t)((size_t)(var_page->limit - var_page->begin) / sizeof(VARDESC));
    x.nslots = vars;
    size_t blocks = x.nwords / 2 + 1;
    x.head = (uint32_t *)malloc(blocks * sizeof *x.head);
    x.parent = (int32_t *)malloc(blocks * sizeof *x.parent);
    x.block = (int32_t *)malloc((size_t)vars * sizeof *x.block);
    x.order = (uint32_t *)malloc((size_t)vars * sizeof *x.order);
    x.group = (uint32_t *)malloc((size_t)vars * sizeof *x.group);
    int ok = -1;
    if (x.head && x.parent && x.block && x.order && x.group) {
        for (uint32_t i = 0; i < vars; ++i) {
            x.block[i] = -1;
            x.group[i] = VN_NONE;
        }
        vn_walk(&x, 0);
        for (uint32_t b = 0; b < x.nblocks; ++b)
            x.parent[b] = b ? -2 : -1;
        vn_walk(&x, vn_link);
        for (uint32_t b = 1; b < x.nblocks; ++b)
            if (x.parent[b] == -2)
                x.parent[b] = (int32_t)b - 1;
        vn_walk(&x, vn_named);
        ok = 1;
        for (uint32_t k = 0; ok && k < x.norder; ++k)
            if (x.order[k] >= nslots || !nm_valid(names[x.order[k]].text))
                ok = 0;
        if (ok) {
            vn_sorting = &x;
            qsort(x.order, x.norder, sizeof *x.order, vn_by_name);
            for (uint32_t k = 0; k < x.norder; ++k)
                x.group[x.order[k]] = (k && strcmp(names[x.order[k]].text,
                                                   names[x.order[k - 1]].text) == 0)
                                          ? x.group[x.order[k - 1]]
                                          : k;
            ok = vn_walk(&x, vn_record_ok);
        }
    }
    free(x.head);
    free(x.parent);
    free(x.block);
    free(x.order);
    free(x.group);
    return ok;
}

int cf_read_varnames(const char *fileName)
{
    FILE *f = fl_open(fileName, "r");
    vd_names_known = 0;
    if (!f)
        return 0;
    size_t slots = (size_t)(name_page->limit - name_page->begin) / sizeof(VARNAME);
    VARNAME *names = (VARNAME *)calloc(slots ? slots : 1, sizeof(VARNAME));
    if (!names) {
        fclose(f);
        return 0;
    }
    size_t n = 0;
    while (n < slots && fl_read_line(f, names[n].text, VARNAME_MAX) >= 0)
        ++n;
    fclose(f);
    /* Names that could not be written into the source and read back
     * leave the generated ones. */
    int fit = vn_names_fit(names, (uint32_t)n);
    if (fit <= 0) {
        free(names);
        if (fit == 0) {
            con_print("Variable names in ");
            con_print(fileName);
            con_print(" are not valid distinct names: not used\n");
        }
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        env_grow(name_page, (char *)AR_AT(name_page, VARNAME, i + 1));
        memcpy(AR_AT(name_page, VARNAME, i), &names[i], sizeof(VARNAME));
    }
    free(names);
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
