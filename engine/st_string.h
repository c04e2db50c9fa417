/*
 * st_string.h - bounded strings and number-to-text conversion.
 *
 * A STRDESC (see qv_types.h) describes text inside a byte buffer:
 * begin <= cursor <= end <= limit, the byte at end is 0 and the byte at
 * limit is reserved for a terminating zero, so the capacity is
 * limit - begin characters.  Strings bound or created writable (st_bind,
 * st_clear, st_crea) keep every byte from end up to limit at 0; the
 * inserting routines rely on that.
 *
 * A range list is a sequence of byte pairs lo, hi (inclusive, compared as
 * unsigned bytes) ended by one 0 byte.
 *
 * Only st_mdcb, st_new and st_crea allocate.  Every routine that writes
 * stops silently at the destination's limit.  Texts are plain single-byte
 * text; only ASCII letters are case-mapped.
 *
 * The extension library exports every name below unchanged, so all of it
 * is plain C linkage.
 */
#ifndef QV_ST_STRING_H
#define QV_ST_STRING_H

#include "qv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- process-wide settings ---------------------------------------------- */

/* Non-zero: st_ins_char inserts; 0 (the default): it overwrites. */
extern int mode_insert;

/* Digits and ASCII letters: "09AZaz". */
extern const char no_limit[];

/* The list lx_delimit uses when given none; initially no_limit.  A caller
 * may point it elsewhere for one call and must restore it afterwards. */
extern const char *delimers;

/* ---- character classes --------------------------------------------------- */

/* 0 when c lies in one of the ranges (delimers when ranges is null), else 1
 * (c is a delimiter for that list). */
int lx_delimit(char c, const char *ranges);

/* ---- binding and lifetime ------------------------------------------------ */

/* Binds s to constant text: begin = cursor = text, end = limit = its zero. */
void st_ctoif(const char *text, STRDESC *s);
/* A new zeroed descriptor bound as st_ctoif does; null when out of memory
 * or for a null text. */
STRDESC *st_mdcb(const char *text);
/* A new descriptor owning a heap copy of text (capacity = its length);
 * null for a null text or when out of memory. */
STRDESC *st_new(const char *text);
/* A new empty string of capacity size (256 when size is 0) over a zeroed
 * buffer; null when out of memory. */
STRDESC *st_crea(unsigned size);
/* Frees an owned string and its descriptor; anything else is left alone. */
void st_kill(STRDESC *s);
/* Binds s to a caller's buffer of size (>= 1) bytes and zeroes it. */
void st_bind(char *buffer, STRDESC *s, unsigned size);
/* Binds s to existing text; size is the text length + 1. */
void st_bind_keep(char *buffer, STRDESC *s, unsigned size);
/* Zeroes the buffer from begin through limit; end = cursor = begin. */
void st_clear(STRDESC *s);
/* end = the first 0 byte from begin, or limit when there is none. */
void st_fndzer(STRDESC *s);

/* ---- editing at the cursor ----------------------------------------------- */

/* open != 0: opens a one-byte gap at the cursor (end + 1; nothing when the
 * string is full).  open == 0: removes the byte at the cursor. */
void st_shift(STRDESC *s, int open);
/* Inserts or overwrites c at the cursor per mode_insert; the cursor stays. */
void st_ins_char(STRDESC *s, char c);
/* Inserts src's text from its cursor to its end at dst's cursor, cut at
 * dst's limit; dst's cursor ends after the inserted text. */
void st_insert(STRDESC *dst, STRDESC *src);
/* The same for a zero-terminated text. */
void st_c_ins(const char *text, STRDESC *dst);
/* Copies src's text to dst (cut at its limit), with src's cursor offset. */
void st_dup(STRDESC *dst, STRDESC *src);
void st_upr(STRDESC *s);
void st_lowr(STRDESC *s);
/* Pads with blanks up to the limit; end = limit. */
void st_fend(STRDESC *s);
/* cursor = begin + offset, or end when that lies beyond it. */
void st_setloc(STRDESC *s, unsigned offset);

/* ---- comparing and words ------------------------------------------------- */

/* -1, 0 or 1; bytes compare as signed 8-bit values, a proper prefix first. */
int st_comp(STRDESC *a, STRDESC *b);
/* Copies the run of characters in ranges (delimers when null) at src's
 * cursor into dst; src is not changed. */
void st_getword(STRDESC *src, STRDESC *dst, const char *ranges);
/* Cursor to the start of the next word (words are runs inside delimers). */
void st_wdright(STRDESC *s);
/* Cursor to the first character of the word before it (or begin). */
void st_wdleft(STRDESC *s);

/* ---- escapes ------------------------------------------------------------- */

/* Decodes escapes from a zero-terminated text into dst (which needs as many
 * bytes as the source); returns the decoded length + 1. */
int _st_dup_compress(const char *src, char *dst);
/* Decodes src's text (from begin up to its zero) into dst, cut at dst's
 * limit; dst's end follows the text, its cursor is unchanged. */
void st_dup_compress(STRDESC *src, STRDESC *dst);
/* Encodes src's text into dst so that it can stand in a string literal;
 * dst's cursor = begin.  Decoding the result gives src's text back. */
void st_dup_extend(STRDESC *dst, STRDESC *src);

/* ---- numbers to text ----------------------------------------------------- */

/* All return buffer.  digits > 0 writes exactly that many digits (at most
 * 256: higher digits dropped, missing ones '0'); digits <= 0 writes as many
 * as needed.  Values are 32-bit; only radix 10 of a signed value writes a
 * '-'.  The buffer needs room for the sign, the digits and a zero (258
 * bytes covers every case). */
char *iitoa(int value, char *buffer, int radix, int digits);
char *iuitoa(unsigned value, char *buffer, int radix, int digits);
/* As iitoa / iuitoa on the low 32 bits of value. */
char *iltoa(long value, char *buffer, int radix, int digits);
char *iultoa(unsigned long value, char *buffer, int radix, int digits);

#ifdef __cplusplus
}
#endif

#endif
