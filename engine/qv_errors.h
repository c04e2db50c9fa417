/*
 * qv_errors.h - the engine's error table and current error number.
 *
 * Every failing routine sets if_c_error and returns 0 (the compilers and
 * the interpreter end through their error exits instead).  0 means no
 * error, 38 a program stopped on request.  Numbers above QV_ERR_LAST have
 * no text in the table.
 */
#ifndef QV_ERRORS_H
#define QV_ERRORS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QV_ERR_COUNT 81
#define QV_ERR_LAST 80

extern const char *const errmess[QV_ERR_COUNT];
extern int if_c_error;
/* Where the current error arose: the source position of the compiler's
 * token, or the origin word of the record that failed (0 none). */
extern uintptr_t error_origin;

/* The table's text for a number, or "" for one without a text. */
const char *qv_errtext(int number);

#ifdef __cplusplus
}
#endif

/* Error numbers the engine's own code names. */
enum {
    E_NOMEM = 1, E_NOPARAMS = 2, E_STACKOVF = 3, E_NOPARAM = 4, E_BADTEXT = 5,
    E_BADNEWTYPE = 6, E_SAMENAMETYPE = 7, E_VARFULL = 8, E_STRLONG = 9,
    E_OPNAME = 10, E_NOTFOUND = 11, E_UNEXPEND = 12, E_PARCOUNT = 13,
    E_MUSTVAR = 14, E_CONSTNOTBOUND = 15 /* no text */, E_VARNOTFOUND = 16, E_WRONGTYPE = 17, E_STRCONST = 18,
    E_TYPEDEFINED = 19, E_EXTRAPARAM = 20, E_TOOMANYPARAMS = 21,
    E_MUSTTYPE = 22, E_NOBEGIN = 23, E_NOEND = 24, E_STRCONT = 25,
    E_NEEDOPNAME = 26, E_UNKNOWNOP = 27, E_NOCONV = 28, E_MUSTUSE = 29,
    E_NORETURN = 30, E_NOCLOSE = 31, E_BADTYPE = 32, E_CANTDEFINE = 33,
    E_EMPTYSTACK = 34, E_DIVZERO = 35, E_SIZES = 36, E_COMMENT = 37,
    E_STOPPED = 38, E_BADVALUE = 39, E_BADNAME = 40, E_NOARRAY = 41,
    E_WHOLEARRAY = 42, E_NOINDEXEND = 43, E_NOTYPEREF = 44, E_SUBSCRIPT = 45,
    E_NOCONST = 46, E_CODEFULL = 47, E_MISPLACEDLB = 48, E_MISPLACEDRB = 49,
    E_MISPLACEDSEMI = 50, E_MISPLACEDRP = 51, E_BADPARAM = 52,
    E_NESTING = 53, E_SAMEOP = 54, E_SAMETYPE = 55, E_SAMECONST = 56,
    E_SAMEVAR = 57, E_CONSTFULL = 58, E_VARSFULL = 59, E_NOTINIT = 60,
    E_CANTCONVERT = 61, E_PREFIX = 62, E_NOBLOCK = 63, E_LABEL = 64,
    E_BADRECORD = 65, E_CODESUM = 66, E_CODELARGE = 67, E_DATASUM = 68,
    E_DATAMANY = 69, E_NOTARRAY = 70, E_BADINIT = 71, E_DELEMPTY = 72,
    E_FORRANGE = 73, E_NOFFT = 74, E_FFTMISMATCH = 75, E_ZEROARRAY = 76,
    E_MUSTRETURN = 77, E_FILEOPEN = 78, E_FILEWRITE = 79, E_FILECLOSE = 80,
    E_FILEREAD = 81
};

/* The IDE's own numbers, with their texts in the IDE's message table:
 * nothing to paste or the target occupied, and memory running out while
 * the program tree is built or copied. */
enum { E_NOPASTE = 82, E_TREEMEM = 83 };

#endif
