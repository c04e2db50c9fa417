/*
 * lx_scan.cpp - the scanner: cuts source text into tokens.
 *
 * The scanner works straight on the source buffer through a position
 * pointer that it advances.  Source text ends with the end mark 0x1A; no
 * routine here steps over the end mark, so the end mark is the only bound
 * the scanner needs (a zero byte is just a blank).  Every error leaves
 * through cc_error, which never returns; error_origin then points at the
 * token, comment or block where the error arose.
 */
#include "cc.h"
#include "env.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"

int lx_paren_closed;
int lx_statement_end;
int lx_block_end;
uint8_t lx_string_token;

/* The token buffer: 256 characters and the zero after them. */
static char lx_token_buf[257];
STRDESC lx_token = { ST_BOUND, lx_token_buf, lx_token_buf, lx_token_buf + 256, lx_token_buf };

/* ---- character classes ---------------------------------------------------- */

/* Bytes outside this list are blanks: 0x00-0x20 and ','. */
static const char nonblank_chars[] = { '\x21', '\x2B', '\x2D', '\xFF', 0 };

/* Bytes that continue a word or number ('[' among them: it ends a word
 * after being appended). */
static const char token_chars[] = {
    '!', '!', '#', '\'', '*', '+', '-', '.', '0', ':', '<', '\\',
    '^', '_', 'a', 'z', '|', '|', '~', '\xFF', 0
};

/* Bytes the block skipper passes over inside a string literal. */
static const char literal_chars[] = {
    '\x01', '\x21', '\x23', '\x27', '\x2A', '\x2E', '\x30', '\x3A',
    '\x3C', '\x7A', '|', '|', '\x7E', '\xFF', 0
};

/* Skipping the parameters of a call recurses once per nested '(' or index;
 * this bounds the recursion so that a hostile text cannot exhaust the
 * stack.  No real program nests calls this deep. */
#define LX_MAX_ITEM_DEPTH 4096u

/* The two classes above for every byte, in one table: the lists stay the
 * definition, the table answers without walking them. */
enum { LX_BLANK = 1, LX_TOKEN = 2 };
static uint8_t lx_class[256];
static int lx_classes_ready;

static void lx_build_classes(void)
{
    for (int b = 0; b < 256; ++b)
        lx_class[b] = (uint8_t)((lx_delimit((char)b, nonblank_chars) ? LX_BLANK : 0) |
                                (lx_delimit((char)b, token_chars) ? 0 : LX_TOKEN));
    lx_classes_ready = 1;
}

static inline int is_blank(char c) { return lx_class[(uint8_t)c] & LX_BLANK; }
static inline int is_token_char(char c) { return lx_class[(uint8_t)c] & LX_TOKEN; }
static inline int is_digit(char c) { return c >= '0' && c <= '9'; }

int lx_word_byte(char c)
{
    if (!lx_classes_ready)
        lx_build_classes();
    return (is_token_char(c) || c == '/') && c != '[';
}

static inline void set_origin(const char *p) { error_origin = (uintptr_t)p; }

/* Appends c to the token; code is the error raised when it is full. */
static inline void token_put(STRDESC *token, char c, int code)
{
    if (token->cursor >= token->limit)
        cc_error(code);
    *token->cursor++ = c;
}

/* ---- blanks and comments --------------------------------------------------- */

void lx_skip_blanks(char **pos)
{
    if (!lx_classes_ready)
        lx_build_classes();
    char *p = *pos;
    while (*p != LX_END_MARK && is_blank(*p))
        ++p;
    *pos = p;
}

void lx_skip_comment(char **pos)
{
    char *p = *pos;
    set_origin(p);
    if (p[1] == '`') {
        /* Line comment: through the next line feed; the end mark stays. */
        p += 2;
        while (*p != LX_END_MARK && *p != '\n')
            ++p;
        if (*p == '\n')
            ++p;
    } else {
        /* Block comment: through the next backquote. */
        ++p;
        while (*p != '`') {
            if (*p == LX_END_MARK)
                cc_error(E_COMMENT);
            ++p;
        }
        ++p;
    }
    *pos = p;
}

/* ---- tokens ------------------------------------------------------------------ */

/* Decodes one escape; p is on the byte after the backslash.  Returns the
 * character and leaves *pp after the escape. */
static char read_escape(char **pp)
{
    static const char letters[] = "bfnrtv";
    static const char values[] = "\b\f\n\r\t\v";
    char *p = *pp;
    char c = *p;

    if (c == 0) {
        /* A zero byte after the backslash is dropped with it; the byte
         * after it stands for itself. */
        c = *++p;
        if (c == LX_END_MARK || c == 0)
            cc_error(E_STRCONST);
        *pp = p + 1;
        return c;
    }
    if (c == LX_END_MARK)
        cc_error(E_STRCONST); /* never step over the end of the text */
    if (is_digit(c)) {
        unsigned v = 0;
        while (is_digit(*p))
            v = (v * 10 + (unsigned)(*p++ - '0')) & 0xFFu;
        *pp = p;
        return v ? (char)v : '0';
    }
    *pp = p + 1;
    for (int i = 0; letters[i]; ++i)
        if (letters[i] == c)
            return values[i];
    return c;
}

/* Reads a string literal whose opening quote p is on, with its '/'
 * continuations, into token.  Returns the position after it. */
static char *read_literal(char *p, STRDESC *token)
{
    for (;;) {
        ++p; /* the opening quote */
        for (;;) {
            char c = *p;
            if (c == '"')
                break;
            if (token->cursor >= token->limit)
                cc_error(E_STRCONST);
            switch (c) {
            case ';': case '(': case ')': case '{': case '}': case '/': case '`':
            case 0: case LX_END_MARK:
                cc_error(E_STRCONST);
            case '\\':
                ++p;
                *token->cursor++ = read_escape(&p);
                break;
            default:
                *token->cursor++ = c;
                ++p;
            }
        }
        ++p; /* the closing quote */
        lx_skip_blanks(&p);
        if (*p != '/')
            return p;
        ++p;
        lx_skip_blanks(&p);
        if (*p != '"')
            cc_error(E_STRCONT);
    }
}

int lx_next_token(char **pos, STRDESC *token)
{
    char *p;
    int kind;

    lx_string_token = 0;
    lx_skip_blanks(pos);
    token->cursor = token->begin;
    while (**pos == '`') {
        lx_skip_comment(pos);
        lx_skip_blanks(pos);
    }
    p = *pos;
    if (*p == LX_END_MARK) {
        /* The position stays on the end mark: every later read is 3 too. */
        token->end = token->cursor;
        *token->end = 0;
        lx_statement_end = lx_block_end = 1;
        return TK_END;
    }

    set_origin(p);
    lx_paren_closed = lx_statement_end = lx_block_end = 0;
    switch (*p) {
    case ';':
        kind = TK_SEMI;
        lx_statement_end = 1;
        ++p;
        break;
    case '(':
        kind = TK_LPAREN;
        ++p;
        break;
    case ')':
        kind = TK_RPAREN;
        lx_paren_closed = 1;
        ++p;
        break;
    case '{':
        kind = TK_LBRACE;
        ++p;
        break;
    case '}':
        kind = TK_RBRACE;
        lx_statement_end = lx_block_end = 1;
        ++p;
        break;
    case '[':
        kind = TK_LBRACKET;
        ++p;
        break;
    case ']':
        kind = TK_RBRACKET;
        ++p;
        break;
    case '"':
        kind = TK_CONST;
        p = read_literal(p, token);
        lx_string_token = 1;
        break;
    default:
        kind = (is_digit(*p) || ((*p == '+' || *p == '-') && is_digit(p[1]))) ? TK_CONST
                                                                            : TK_WORD;
        /* A word or number: token characters and '/'; a '[' is taken and
         * ends it.  A word longer than the token string is an error. */
        while (is_token_char(*p) || *p == '/') {
            char c = *p++;
            token_put(token, c, E_BADNAME);
            if (c == '[')
                break;
        }
        break;
    }
    token->end = token->cursor;
    *token->end = 0;
    lx_skip_blanks(&p);
    *pos = p;
    return kind;
}

void lx_token_reset(void)
{
    lx_token.cursor = lx_token.end = lx_token.begin;
    lx_token.begin[0] = 0;
    *lx_token.limit = 0;
}

int lx_read_token(char **pos)
{
    lx_token_reset();
    return lx_next_token(pos, &lx_token);
}

/* ---- skipping ------------------------------------------------------------------ */

void lx_skip_block(char **pos)
{
    char *start = *pos;
    char *p = start;
    int depth = 0;

    set_origin(start);
    for (;;) {
        switch (*p) {
        case LX_END_MARK:
            set_origin(start);
            cc_error(E_NOEND);
        case '`':
            lx_skip_comment(&p);
            set_origin(start); /* errors past the comment belong to the block */
            continue;
        case '{':
            ++depth;
            break;
        case '}':
            if (depth == 0) {
                ++p;
                lx_skip_blanks(&p);
                *pos = p;
                return;
            }
            --depth;
            break;
        case '"':
            /* Pass a literal up to its first byte that cannot stand in one
             * (normally the closing quote, which is consumed); an escape
             * is passed with its backslash. */
            ++p;
            for (;;) {
                if (*p == LX_END_MARK)
                    cc_error(E_NOEND);
                if (*p == '\\') {
                    if (p[1] == LX_END_MARK)
                        cc_error(E_NOEND);
                    p += 2;
                    continue;
                }
                if (lx_delimit(*p, literal_chars))
                    break;
                ++p;
            }
            if (*p == '"')
                ++p;
            continue;
        default:
            break;
        }
        ++p;
    }
}

static void skip_item(char **pos, unsigned depth);

static int ends_in_bracket(void)
{
    return lx_token.end > lx_token.begin && lx_token.end[-1] == '[';
}

/* Skips the index after a word ending in '[' and its closing ']'. */
static void skip_index(char **pos, unsigned depth)
{
    skip_item(pos, depth + 1);
    if (lx_read_token(pos) != TK_RBRACKET)
        cc_error(E_NOINDEXEND);
}

static void skip_item(char **pos, unsigned depth)
{
    if (depth > LX_MAX_ITEM_DEPTH)
        cc_error(E_NESTING);
    switch (lx_read_token(pos)) {
    case TK_CONST:
        return;
    case TK_WORD:
        if (ends_in_bracket())
            skip_index(pos, depth);
        return;
    case TK_LPAREN:
        for (;;) {
            switch (lx_read_token(pos)) {
            case TK_RPAREN:
                return;
            case TK_WORD:
                if (ends_in_bracket())
                    skip_index(pos, depth);
                break;
            case TK_LBRACE:
                lx_skip_block(pos);
                break;
            case TK_CONST:
                break;
            case TK_END:
                /* The end mark does not set error_origin; re-reading it
                 * would only give the same error. */
                cc_error(E_UNEXPEND);
            default:
                /* Read the token again as an item: a '(' nests, the
                 * others raise their errors. */
                *pos = (char *)error_origin;
                skip_item(pos, depth + 1);
                break;
            }
        }
    case TK_SEMI:
    case TK_END:
        cc_error(E_UNEXPEND);
    case TK_RPAREN:
        cc_error(E_MISPLACEDRP);
    case TK_LBRACE:
        cc_error(E_NOBLOCK);
    case TK_RBRACE:
        cc_error(E_NOBEGIN);
    case TK_RBRACKET:
        cc_error(E_MISPLACEDRB);
    case TK_LBRACKET:
        cc_error(E_MISPLACEDLB);
    }
    cc_error(E_NOMEM); /* no other kind is produced */
}

void lx_skip_item(char **pos)
{
    skip_item(pos, 0);
}
