/*
 * cc.h - the scanner and the text compiler.
 *
 * Source text is single-byte text ending with the end mark 0x1A; a zero
 * byte counts as a blank.  The compiler is single-pass: it reads tokens and
 * writes records straight into the work pages.  Every error leaves through
 * cc_error, which longjmps back to cc_compile; no frame between them holds
 * an object with a destructor.
 */
#ifndef QV_CC_H
#define QV_CC_H

#include <setjmp.h>
#include "qv_types.h"

#define LX_END_MARK '\x1A'

/* Token kinds */
enum {
    TK_WORD = 1, TK_SEMI = 2, TK_END = 3, TK_LPAREN = 4, TK_RPAREN = 5,
    TK_LBRACE = 6, TK_RBRACE = 7, TK_CONST = 9, TK_RBRACKET = 11, TK_LBRACKET = 12
};

/* Scanner state, read by the compiler after each token. */
extern int lx_paren_closed;
extern int lx_statement_end;
extern int lx_block_end;
extern uint8_t lx_string_token;
/* The last token read by lx_read_token, in a 257-byte buffer of the
 * scanner's own. */
extern STRDESC lx_token;

void lx_token_reset(void);

int lx_next_token(char **pos, STRDESC *token);
int lx_read_token(char **pos);
void lx_skip_blanks(char **pos);
void lx_skip_comment(char **pos);
void lx_skip_block(char **pos);
void lx_skip_item(char **pos);
/* Whether the byte continues a word the scanner reads whole (a '[' ends
 * one, so it does not). */
int lx_word_byte(char c);

/* Compiler state */
extern jmp_buf cc_env;
extern int cc_depth;
extern unsigned long cc_ops_compiled;
/* Parameter positions left unbound ("...") by the last compilation; a
 * program with any cannot run. */
extern unsigned long cc_unbound;

/* The compile-error exit: cleans the pages and returns code from
 * cc_compile.  Never returns. */
[[noreturn]] void cc_error(int code);

/* Compiles a whole program; 0 on success or the error number. */
int cc_compile(char *source);
void cc_list_operations(void);

#endif
