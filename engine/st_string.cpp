/*
 * st_string.cpp - bounded strings and number-to-text conversion.
 *
 * Plain C-style code over byte buffers: no classes, no containers, malloc
 * and free only in st_mdcb, st_new and st_crea.  See st_string.h for the
 * STRDESC invariants every routine keeps.
 */
#include "st_string.h"

#include <stdlib.h>
#include <string.h>

extern "C" {

int mode_insert = 0;
const char no_limit[] = "09AZaz";
const char *delimers = no_limit;

/* ---- helpers ------------------------------------------------------------- */

/* Sets the kind's low two bits, leaving the upper six as they were. */
static void set_kind(STRDESC *s, unsigned kind)
{
    s->kind = (uint8_t)((s->kind & ~ST_KINDMASK) | kind);
}

static size_t text_len(const STRDESC *s) { return (size_t)(s->end - s->begin); }

/* Room left for characters before the limit. */
static size_t room_left(const STRDESC *s)
{
    return s->end < s->limit ? (size_t)(s->limit - s->end) : 0;
}

static int is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

/* ---- character classes --------------------------------------------------- */

int lx_delimit(char c, const char *ranges)
{
    const unsigned char *r = (const unsigned char *)(ranges ? ranges : delimers);
    unsigned char uc = (unsigned char)c;

    /* A 0 in the lo place ends the list; a lone lo before the end (a
     * malformed list) ends it too rather than reading past the zero. */
    for (; r[0] && r[1]; r += 2)
        if (uc >= r[0] && uc <= r[1])
            return 0;
    return 1;
}

/* ---- binding and lifetime ------------------------------------------------ */

void st_ctoif(const char *text, STRDESC *s)
{
    /* Kind 1 marks the text as not writable; the pointer fields are plain
     * char* only because writable strings share the record. */
    char *t = (char *)text;
    s->begin = s->cursor = t;
    s->end = s->limit = t + strlen(text);
    set_kind(s, ST_CONST);
}

STRDESC *st_mdcb(const char *text)
{
    if (!text)
        return 0;
    STRDESC *s = (STRDESC *)calloc(1, sizeof(STRDESC));
    if (s)
        st_ctoif(text, s);
    return s;
}

STRDESC *st_new(const char *text)
{
    if (!text)
        return 0;
    size_t n = strlen(text);
    STRDESC *s = (STRDESC *)calloc(1, sizeof(STRDESC));
    char *buf = (char *)malloc(n + 1);
    if (!s || !buf) {
        free(s);
        free(buf);
        return 0;
    }
    memcpy(buf, text, n + 1);
    s->begin = buf;
    s->end = s->limit = s->cursor = buf + n;
    s->kind = ST_OWNED;
    return s;
}

STRDESC *st_crea(unsigned size)
{
    size_t cap = size ? size : 256;
    STRDESC *s = (STRDESC *)calloc(1, sizeof(STRDESC));
    char *buf = (char *)calloc(cap + 1, 1); /* + 1: the zero at limit */
    if (!s || !buf) {
        free(s);
        free(buf);
        return 0;
    }
    s->begin = s->end = s->cursor = buf;
    s->limit = buf + cap;
    s->kind = ST_OWNED;
    return s;
}

void st_kill(STRDESC *s)
{
    if (!s || (s->kind & ST_KINDMASK) != ST_OWNED)
        return;
    free(s->begin);
    free(s);
}

void st_bind(char *buffer, STRDESC *s, unsigned size)
{
    s->begin = buffer;
    s->limit = buffer + size - 1;
    st_clear(s);
}

void st_bind_keep(char *buffer, STRDESC *s, unsigned size)
{
    s->begin = s->cursor = buffer;
    s->end = s->limit = buffer + size - 1;
}

void st_clear(STRDESC *s)
{
    memset(s->begin, 0, (size_t)(s->limit - s->begin) + 1);
    s->end = s->cursor = s->begin;
}

void st_fndzer(STRDESC *s)
{
    char *z = (char *)memchr(s->begin, 0, (size_t)(s->limit - s->begin));
    s->end = z ? z : s->limit;
}

/* ---- editing at the cursor ----------------------------------------------- */

void st_shift(STRDESC *s, int open)
{
    if (open) {
        /* A full string has no room for a gap: moving end past the limit
         * would break the record. */
        if (s->end >= s->limit)
            return;
        memmove(s->cursor + 1, s->cursor, (size_t)(s->end - s->cursor));
        *++s->end = 0;
    } else {
        /* Nothing sits at the cursor when it is at the end. */
        if (s->cursor >= s->end)
            return;
        memmove(s->cursor, s->cursor + 1, (size_t)(s->end - s->cursor) - 1);
        *--s->end = 0;
    }
}

void st_ins_char(STRDESC *s, char c)
{
    if (mode_insert) {
        if (s->end >= s->limit)
            return;
        st_shift(s, 1);
        *s->cursor = c;
        return;
    }
    if (s->cursor >= s->limit)
        return;
    *s->cursor = c;
    if (s->cursor == s->end)
        *++s->end = 0; /* overwriting at the end appends */
}

/* Inserts n bytes at dst's cursor, cut at dst's limit; the cursor moves
 * past them. */
static void insert_bytes(STRDESC *dst, const char *p, size_t n)
{
    size_t room = room_left(dst);
    if (n > room)
        n = room;
    if (!n)
        return;
    memmove(dst->cursor + n, dst->cursor, (size_t)(dst->end - dst->cursor));
    memcpy(dst->cursor, p, n);
    dst->cursor += n;
    dst->end += n;
    *dst->end = 0;
}

void st_insert(STRDESC *dst, STRDESC *src)
{
    if (src->cursor < src->end)
        insert_bytes(dst, src->cursor, (size_t)(src->end - src->cursor));
}

void st_c_ins(const char *text, STRDESC *dst)
{
    if (text)
        insert_bytes(dst, text, strlen(text));
}

void st_dup(STRDESC *dst, STRDESC *src)
{
    size_t cap = (size_t)(dst->limit - dst->begin);
    size_t n = text_len(src);
    size_t at = (size_t)(src->cursor - src->begin);
    if (n > cap)
        n = cap;
    if (at > n)
        at = n;
    memmove(dst->begin, src->begin, n); /* memmove: src may share the buffer */
    dst->end = dst->begin + n;
    dst->cursor = dst->begin + at;
    *dst->end = 0;
    *dst->limit = 0;
}

void st_upr(STRDESC *s)
{
    for (char *p = s->begin; p < s->end; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

void st_lowr(STRDESC *s)
{
    for (char *p = s->begin; p < s->end; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
}

void st_fend(STRDESC *s)
{
    size_t room = room_left(s);
    if (!room)
        return;
    memset(s->end, ' ', room);
    s->end = s->limit;
    *s->end = 0;
}

void st_setloc(STRDESC *s, unsigned offset)
{
    s->cursor = offset > text_len(s) ? s->end : s->begin + offset;
}

/* ---- comparing and words ------------------------------------------------- */

int st_comp(STRDESC *a, STRDESC *b)
{
    size_t na = text_len(a), nb = text_len(b);
    size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; i++) {
        /* Signed bytes: 0x80 and above sort before ASCII. */
        signed char ca = (signed char)a->begin[i], cb = (signed char)b->begin[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (na == nb)
        return 0;
    return na < nb ? -1 : 1;
}

void st_getword(STRDESC *src, STRDESC *dst, const char *ranges)
{
    const char *p = src->cursor;
    char *q = dst->begin;
    while (p < src->end && q < dst->limit && !lx_delimit(*p, ranges))
        *q++ = *p++;
    dst->end = q;
    *q = 0;
    dst->cursor = dst->begin;
}

void st_wdright(STRDESC *s)
{
    while (s->cursor < s->end && !lx_delimit(*s->cursor, 0))
        s->cursor++;
    while (s->cursor < s->end && lx_delimit(*s->cursor, 0))
        s->cursor++;
}

void st_wdleft(STRDESC *s)
{
    /* Looks at the byte before the cursor: from inside a word this lands
     * on that word's start, from a word's start on the previous word's. */
    while (s->cursor > s->begin && lx_delimit(s->cursor[-1], 0))
        s->cursor--;
    while (s->cursor > s->begin && !lx_delimit(s->cursor[-1], 0))
        s->cursor--;
}

/* ---- escapes ------------------------------------------------------------- */

/*
 * The escape format:  \b \f \n \r \t \v  for 8 12 10 13 9 11;  \ and a
 * decimal number for a byte by value (low byte of the number; a low byte
 * of 0 reads as the digit '0');  \ and any other byte for that byte.
 *
 * A decimal escape reads every digit that follows it, so the encoder
 * writes a digit that follows a decimal escape as a decimal escape of its
 * own (byte 1 then '5' becomes \1\53).  With that, decoding an encoded text
 * gives it back.  A zero byte cannot occur inside a text (texts end at
 * their zero); were one passed it would encode as \0 and read back as '0'.
 */

static const char esc_letters[] = "bfnrtv";
static const char esc_values[] = "\b\f\n\r\t\v";

/* Decodes src into dst, stopping before dlim when dlim is not null; writes
 * the terminating zero and returns where it is. */
static char *decode(const char *src, char *dst, const char *dlim)
{
    const unsigned char *s = (const unsigned char *)src;
    char *d = dst;

    while (*s && (!dlim || d < dlim)) {
        unsigned char c = *s++;
        if (c != '\\') {
            *d++ = (char)c;
            continue;
        }
        c = *s;
        if (!c)
            break; /* a lone backslash at the end is dropped */
        if (is_digit(c)) {
            unsigned v = 0;
            while (is_digit(*s))
                v = (v * 10 + (unsigned)(*s++ - '0')) & 0xFFu; /* low byte */
            *d++ = v ? (char)v : '0'; /* never a zero byte inside a text */
            continue;
        }
        s++;
        const char *e = strchr(esc_letters, c);
        *d++ = e ? esc_values[e - esc_letters] : (char)c;
    }
    *d = 0;
    return d;
}

int _st_dup_compress(const char *src, char *dst)
{
    return (int)(decode(src, dst, 0) - dst) + 1;
}

void st_dup_compress(STRDESC *src, STRDESC *dst)
{
    dst->end = decode(src->begin, dst->begin, dst->limit);
}

/* The escaped form of one byte into out (at most 4 bytes); returns its
 * length.  *decimal tells whether it was a decimal escape, which makes a
 * following digit need escaping too. */
static int encode_byte(unsigned char b, int after_decimal, char *out, int *decimal)
{
    static const char ctl_letters[] = "btnvfr"; /* bytes 8..13 */
    static const char specials[] = "()/;\\`{}"; /* cannot stand in a literal */
    int n = 0;

    *decimal = 0;
    if (b >= 8 && b <= 13) {
        out[n++] = '\\';
        out[n++] = ctl_letters[b - 8];
    } else if (b < 32 || (after_decimal && is_digit(b))) {
        out[n++] = '\\'; /* b < 58 here: at most two digits */
        if (b >= 10)
            out[n++] = (char)('0' + b / 10);
        out[n++] = (char)('0' + b % 10);
        *decimal = 1;
    } else if (strchr(specials, b)) { /* b != 0 here */
        out[n++] = '\\';
        out[n++] = (char)b;
    } else {
        out[n++] = (char)b;
    }
    return n;
}

void st_dup_extend(STRDESC *dst, STRDESC *src)
{
    char *d = dst->begin;
    int after_decimal = 0;

    for (const char *p = src->begin; p < src->end; p++) {
        char piece[4];
        int decimal;
        int n = encode_byte((unsigned char)*p, after_decimal, piece, &decimal);
        /* A byte is written whole or not at all; the copy stops there. */
        if ((size_t)n > (size_t)(dst->limit - d))
            break;
        memcpy(d, piece, (size_t)n);
        d += n;
        after_decimal = decimal;
    }
    dst->end = d;
    *d = 0;
    *dst->limit = 0;
    dst->cursor = dst->begin;
}

/* ---- numbers to text ----------------------------------------------------- */

/* The decimal digits of value, as many as needed, and a zero at p: what
 * the general loop below writes for radix 10, dividing by a constant. */
static void decimal_text(uint32_t value, char *p)
{
    char tmp[10];
    char *t = tmp + sizeof tmp;
    do {
        *--t = (char)('0' + value % 10u);
        value /= 10u;
    } while (value);
    size_t n = (size_t)(tmp + sizeof tmp - t);
    memcpy(p, t, n);
    p[n] = 0;
}

/* Writes '-' when negative and then the digits of value (negated in
 * unsigned arithmetic, so the most negative value is safe).  digits > 0:
 * exactly that many (at most 256); else as many as needed.  Nothing else
 * uses radix, but one outside 2..36 would divide by zero or never end, so
 * it is taken as 10. */
static char *itoa_radix(uint32_t value, char *buffer, int radix, int negative, int digits)
{
    char *p = buffer;
    if (negative) {
        *p++ = '-';
        value = 0u - value;
    }
    uint32_t r = (radix >= 2 && radix <= 36) ? (uint32_t)radix : 10u;
    if (digits > 256)
        digits = 256;
    if (r == 10 && digits <= 0) {
        decimal_text(value, p);
        return buffer;
    }

    char *first = p;
    int count = 0;
    do {
        uint32_t d = value % r;
        *p++ = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= r;
        count++;
    } while (digits > 0 ? count < digits : value != 0);
    *p = 0;

    for (char *q = p - 1; first < q; first++, q--) {
        char t = *first;
        *first = *q;
        *q = t;
    }
    return buffer;
}

/* Only radix 10 shows a sign; other radixes print the 32-bit pattern. */
static char *signed_to_text(uint32_t bits, char *buffer, int radix, int digits)
{
    int negative = radix == 10 && (bits & 0x80000000u);
    return itoa_radix(bits, buffer, radix, negative, digits);
}

char *iitoa(int value, char *buffer, int radix, int digits)
{
    return signed_to_text((uint32_t)value, buffer, radix, digits);
}

char *iuitoa(unsigned value, char *buffer, int radix, int digits)
{
    return itoa_radix((uint32_t)value, buffer, radix, 0, digits);
}

/* long was 32 bits where these texts were defined: only the low 32 bits
 * count, wherever long is wider. */
char *iltoa(long value, char *buffer, int radix, int digits)
{
    return signed_to_text((uint32_t)(unsigned long)value, buffer, radix, digits);
}

char *iultoa(unsigned long value, char *buffer, int radix, int digits)
{
    return itoa_radix((uint32_t)value, buffer, radix, 0, digits);
}

} /* extern "C" */
