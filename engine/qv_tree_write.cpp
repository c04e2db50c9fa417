/*
 * qv_tree_write.cpp - the program object's source writer and its two
 * saves (see qv_tree.h): the tree as Qv source text through the five
 * writer slots, and the tree compiled and written as a code file.
 *
 * Text layout: a block's statements stand indent x (depth + 1) blanks
 * deep, one a line, each ended by ";\n"; a bound block opens on a line of
 * its own ("{" at indent x depth) and closes with "} " before whatever
 * follows it; a nested call is "( ... ) ", an element "a[ i ] ", every
 * other item its text and a blank.  Parameter labels from the operation
 * names file are written as comments around a position's value.
 *
 * What is written reads back as the same program: the text compiler,
 * given the text, builds the tree (through the code walker) that was
 * written, and the writer writes that tree as the same text again.  So:
 *   - operations are written by their names, never by aliases (a reader
 *     without the names file must know them);
 *   - floats have the writer's own format, the shortest that reads back
 *     to the same value, whatever display format is in force;
 *   - texts are written whole, with every byte the scanner cannot take
 *     inside a literal escaped, '"' included;
 *   - a constant is written in a form the text compiler types as the
 *     constant's own type (see write_constant);
 *   - an empty program is written as one line feed: an empty file is no
 *     source.
 *
 * Saves write new files and move them over the old ones only when all was
 * written, so a failed save leaves the previous file as it was.
 */
#include "qv_tree.h"
#include "cc.h"
#include "cf_file.h"
#include "con_print.h"
#include "const_table.h"
#include "fl_file.h"
#include "op_table.h"
#include "pd_rules.h"
#include "pt_rules.h"
#include "qv_errors.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- the sink ------------------------------------------------------------------ */

static void print_system_error(int err)
{
    con_print(strerror(err));
    con_print("\n");
}

void QvTree::put(const char *text)
{
    if (writeError || !out)
        return;
    size_t n = strlen(text);
    if (n && fwrite(text, 1, n, out) != n) {
        writeError = 1;
        print_system_error(errno ? errno : EIO);
    }
}

/* ---- pieces of text ------------------------------------------------------------ */

static void put_blanks(QvTree *t, unsigned n)
{
    char buf[65];
    while (n) {
        unsigned k = n < 64 ? n : 64;
        memset(buf, ' ', k);
        buf[k] = 0;
        t->put(buf);
        n -= k;
    }
}

/* Escaped so that it can stand between double quotes: the escape form the
 * scanner decodes (st_dup_extend) and '"' as \".  Every byte becomes at
 * most three characters.  A new string (free it), or 0. */
static char *quote_escaped(const char *escaped, size_t n)
{
    char *q = (char *)malloc(2 * n + 1);
    if (!q)
        return 0;
    char *d = q;
    for (size_t i = 0; i < n; ++i) {
        if (escaped[i] == '"')
            *d++ = '\\';
        *d++ = escaped[i];
    }
    *d = 0;
    return q;
}

/* Puts a text as a string literal: "..." and a blank.  str values come
 * escaped by their own to-text; raw is set for texts that are not. */
static void put_literal(QvTree *t, const char *text, size_t n, int raw)
{
    char *escaped = 0;
    if (raw) {
        /* Three characters a byte at most, and the zero. */
        size_t cap = 3 * n + 1;
        escaped = (char *)malloc(cap + 1);
        if (escaped) {
            STRDESC in, outText;
            st_bind_keep((char *)text, &in, (unsigned)n + 1);
            outText.kind = ST_BOUND;
            st_bind(escaped, &outText, (unsigned)cap + 1);
            st_dup_extend(&outText, &in);
            n = (size_t)(outText.end - outText.begin);
        }
    }
    char *quoted = raw && !escaped ? 0 : quote_escaped(raw ? escaped : text, n);
    free(escaped);
    if (!quoted) {
        if (!t->writeError)
            print_system_error(ENOMEM);
        t->writeError = 1;
        return;
    }
    t->put("\"");
    t->put(quoted);
    t->put("\" ");
    free(quoted);
}

/* The value's text by its type's to-text, whole (a str value escapes to
 * up to three times its length).  A new string (free it), or 0 when the
 * type has no text form or it failed. */
static char *value_text(VARDESC *v)
{
    TYPEDESC *t = v->type;
    if (!t || !t->toText)
        return 0;
    size_t cap = 257;
    if (t == TY(TY_STR)) {
        STRDESC *s = vd_str(v);
        if (!s)
            return 0;
        cap = 3 * (size_t)(s->end - s->begin) + 2;
    }
    char *buf = (char *)malloc(cap + 1);
    if (!buf)
        return 0;
    STRDESC outText;
    outText.kind = ST_BOUND;
    st_bind(buf, &outText, (unsigned)cap + 1);
    if (!t->toText(&outText, v)) {
        free(buf);
        return 0;
    }
    *outText.end = 0;
    return buf;
}

/* A float in the writer's own format: the fewest significant digits that
 * read back (as the float type's from-text reads: through a double) to
 * the same value; a whole number in fixed-point form. */
static void float_text(float x, char *buf, size_t size)
{
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(buf, size, "%.*g", digits, (double)x);
        float back = (float)strtod(buf, 0);
        if (memcmp(&back, &x, sizeof x) == 0)
            break;
    }
    if (strchr(buf, 'e') && x == floorf(x) && fabsf(x) < 1e16f)
        snprintf(buf, size, "%.0f", (double)x);
}

/* A named constant of v's type with v's value whose name leads back to
 * such a constant, or 0.  Scalar types only (their value is the word). */
static CONSTDESC *named_for(VARDESC *v)
{
    if (!const_table || !v->type || !(v->type->scalar & 1))
        return 0;
    for (CONSTDESC *c = AR_BEGIN(const_table, CONSTDESC); c < AR_TOP(const_table, CONSTDESC); ++c) {
        if (c->type != v->type || c->value != v->value.w || !c->name)
            continue;
        CONSTDESC *k = const_find(c->name);
        if (k && k->type == v->type && k->value == v->value.w)
            return c;
    }
    return 0;
}

/* Whether the text compiler reads a number token for this type. */
static int is_number_type(const TYPEDESC *t)
{
    return t == TY(TY_INT) || t == TY(TY_UINT) || t == TY(TY_FLOAT);
}

/* The literal's text in the constant's own type, as the text compiler
 * reads it where that type is expected: numbers bare (floats in the
 * writer's format), named values by name, everything else quoted. */
static void put_own_literal(QvTree *t, VARDESC *v)
{
    TYPEDESC *ty = v->type;
    if (ty == TY(TY_FLOAT)) {
        char buf[64];
        float_text(vw_f(v), buf, sizeof buf);
        t->put(buf);
        t->put(" ");
        return;
    }
    if (ty->namedCount) {
        CONSTDESC *c = named_for(v);
        if (c) {
            t->put(c->name);
            t->put(" ");
            return;
        }
    }
    char *text = value_text(v);
    if (is_number_type(ty) && text) {
        t->put(text);
        t->put(" ");
    } else if (ty == TY(TY_STR)) {
        put_literal(t, text ? text : "", text ? strlen(text) : 0, 0);
    } else {
        put_literal(t, text ? text : "", text ? strlen(text) : 0, 1);
    }
    free(text);
}

/* Whether a nested call of the type's constructor takes a quoted text and
 * converts it into the type: ( T "text" ) then reads back as the value. */
static OPERDESC *text_constructor(TYPEDESC *ty)
{
    OPERDESC *op = ty->ctorOp;
    if (!op || !(op->flags & OF_VALUE) || !op->name || !ty->fromText || !ty->toText ||
        !converted(TY(TY_STR), ty))
        return 0;
    const PARDESC *pd = op->params;
    if (pd && pd_nalts(pd)) {
        TYPEDESC **alts = (TYPEDESC **)pd->type;
        for (unsigned k = 0; k < pd_nalts(pd); ++k)
            if (alts[k] == TY(TY_STR))
                return op;
        return 0;
    }
    return !pd || !pd->type || pd->type == TY(TY_STR) ? op : 0;
}

/* A constant bound to position p.  The text compiler types a literal by
 * where it stands: the one type the position requires, or else float for
 * a number and str for a quoted text; a named constant always has its own
 * type.  So a constant of the type a literal there gets is written as a
 * literal; any other (an int where any type goes, a float where an int is
 * required) by the name of a named constant of its type and value, or as
 * its type's constructor converting its text, ( int "5" ).  Both come back
 * in the constant's type, converted to the position's as the tree
 * compiler converts it.  A str constant where another type is required
 * has no such form (str converts nothing into itself): its literal reads
 * back in the required type, as the run would convert it. */
static void write_constant(QvTree *t, CallParameter *p, VARDESC *v)
{
    TYPEDESC *ty = v->type;
    TYPEDESC *literal = pt_par_literal_type(p, ty == TY(TY_STR) ? TY(TY_STR) : TY(TY_FLOAT));
    if (ty == literal || !ty) {
        if (ty)
            put_own_literal(t, v);
        else
            t->put("\"\" ");
        return;
    }
    CONSTDESC *c = named_for(v);
    if (c) {
        t->put(c->name);
        t->put(" ");
        return;
    }
    OPERDESC *ctor = text_constructor(ty);
    if (!ctor) {
        put_own_literal(t, v);
        return;
    }
    t->put("( ");
    t->put(ctor->name);
    t->put(" ");
    if (ty == TY(TY_FLOAT)) {
        char buf[64];
        float_text(vw_f(v), buf, sizeof buf);
        put_literal(t, buf, strlen(buf), 1);
    } else {
        char *text = value_text(v);
        put_literal(t, text ? text : "", text ? strlen(text) : 0, 1);
        free(text);
    }
    t->put(") ");
}

/* ---- the writer slots ---------------------------------------------------------- */

void QvTree::write_program()
{
    writeError = 0;
    if (!root)
        return;
    write_block(root);
    /* An empty file is no source: an empty program is one line feed. */
    if (root->first == &root->end)
        put("\n");
}

/* A label that stands safely in a comment: not empty (two backquotes open
 * a line comment) and free of backquotes and of the end mark. */
static int comment_safe(const char *label)
{
    return label && *label && !strchr(label, '`') && !strchr(label, LX_END_MARK);
}

void QvTree::write_comment(CallParameter *p, int name)
{
    if (!p->next)
        return;
    const char *label = pt_par_label(p, name);
    if (!comment_safe(label))
        return;
    put("`");
    put(label);
    put("` ");
}

/* A bound block takes its braces even if its depth reads 0: only the root
 * goes without. */
void QvTree::write_block(OperationBlock *b)
{
    unsigned margin = b->indent * b->depth;
    int braces = b->depth != 0 || b->owner != 0;
    if (braces) {
        put("\n");
        put_blanks(this, margin);
        put("{\n");
    }
    ++b->depth;
    for (OperationCall *s = b->first; s && s->next; s = s->next)
        write_operation(s);
    --b->depth;
    if (braces) {
        put_blanks(this, margin);
        put("} ");
    }
}

/* Written in infix form only where the text compiler reads it so: an
 * operation that has the form, and a first operand it can step over (a
 * block cannot be). */
static int writes_infix(const OperationCall *c)
{
    if (c->kind == PT_INDEX)
        return 1;
    return c->infix && c->desc && (c->desc->flags & OF_INFIX) && c->first->next &&
           !c->first->block;
}

static void write_position(QvTree *t, CallParameter *p)
{
    t->write_comment(p, 1);
    t->write_parameter(p);
    t->write_comment(p, 0);
}

void QvTree::write_operation(OperationCall *c)
{
    if (pt_op_is_end(c))
        return;
    int nested = c->owner != 0 || c->detached;
    if (!nested && c->block)
        put_blanks(this, c->block->indent * c->block->depth);
    else if (c->kind != PT_INDEX)
        put("( ");
    CallParameter *p = c->first;
    if (writes_infix(c) && p->next) {
        write_position(this, p);
        p = p->next;
    }
    if (c->kind == PT_INDEX) {
        put("[");
    } else {
        put(c->desc && c->desc->name ? c->desc->name : "...");
    }
    put(" ");
    for (; p->next; p = p->next)
        write_position(this, p);
    write_parameter(&c->endPar);
    if (c->kind == PT_INDEX)
        put("] ");
}

void QvTree::write_parameter(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (!p->next) {
        if (c->kind != PT_INDEX)
            put(c->owner || c->detached || !c->block ? ") " : ";\n");
        return;
    }
    VARDESC *v = pt_par_value(p);
    /* A nested call first: after a compile the position's value holds the
     * call's result slot. */
    if (p->call) {
        write_operation(p->call);
        return;
    }
    if (!v || pt_in_page(res_page, v)) {
        put("... ");
        return;
    }
    if (!(v->flags & VF_CONST)) {
        put(pt_var_name(v));
        if (!(c->kind == PT_INDEX && p == c->first))
            put(" ");
        return;
    }
    if (v->flags & VF_BLOCK) {
        if (p->block) {
            write_block(p->block);
        } else {
            /* A block constant without its block: an empty block, braces
             * where its block would have them. */
            OperationCall *s = pt_par_statement(p);
            unsigned margin = s->block ? s->block->indent * s->block->depth : 4;
            put("\n");
            put_blanks(this, margin);
            put("{\n");
            put_blanks(this, margin);
            put("} ");
        }
        return;
    }
    write_constant(this, p, v);
}

/* ---- saving --------------------------------------------------------------------- */

void QvTree::save_source(const char *fileName)
{
    if_c_error = 0;
    char temp[4096];
    FILE *f = 0;
    if (fileName && fl_temp_beside(fileName, temp, sizeof temp)) {
        f = fl_open(temp, "w");
        if (!f) {
            int e = errno;
            remove(temp);
            errno = e;
        }
    } else if (!fileName) {
        errno = ENOENT;
    }
    if (!f) {
        print_system_error(errno);
        if_c_error = E_FILEOPEN;
        out = 0;
        return;
    }
    out = f;
    write_program();
    int written = !writeError;
    int closed = fl_close_written(f);
    out = 0;
    if (written && !closed)
        print_system_error(errno ? errno : EIO);
    if (!written || !closed) {
        remove(temp);
        if_c_error = E_FILEOPEN;
        return;
    }
    if (!fl_replace(temp, fileName)) {
        print_system_error(errno);
        if_c_error = E_FILEOPEN;
    }
}

bool QvTree::save_code(const char *fileName)
{
    if (!compile())
        return false;
    int savedNames = save_names;
    save_names = vd_names_known;
    int ok = cf_write(fileName, 0);
    save_names = savedNames;
    if (!ok) {
        /* The writer sets a number only when memory ran out. */
        if (!if_c_error)
            if_c_error = E_FILEOPEN;
        return false;
    }
    modified = 0;
    return true;
}
