/*
 * qv_types.h - the plain records of the Qv engine.
 *
 * One definition shared by the engine and by every extension library in
 * "qvext": values (VARDESC), types (TYPEDESC), operations (OPERDESC,
 * PARDESC, OPERGROUP), named constants (CONSTDESC), fixed-capacity vectors
 * (ARRAY), bounded strings (STRDESC) and compiled calls (OPERHEADER).
 *
 * Words that can hold a pointer are pointer-sized (uintptr_t).  Scalar
 * values (bool, int, uint, float, one-word extension types) live in the low
 * 32 bits of a value word; every scalar write goes through the vw_set_*
 * helpers, which clear the upper half, so a value word always compares and
 * saves the same way.  Plain numbers keep their 32-bit width.
 */
#ifndef QV_TYPES_H
#define QV_TYPES_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The all-ones word: block end marker, array-declaration marker, "no
 * value".  Files still hold the 32-bit 0xFFFFFFFF. */
#define QV_ALLONES ((uintptr_t)~(uintptr_t)0)
#define QV_FILE_ALLONES 0xFFFFFFFFu

/* ---- bounded strings ---------------------------------------------------- */

/* kind, low two bits: 0 caller's buffer, 1 constant text, 2 owns a heap
 * buffer (and was itself allocated).  The upper six bits are left alone. */
enum { ST_BOUND = 0, ST_CONST = 1, ST_OWNED = 2, ST_KINDMASK = 3 };

typedef struct STRDESC {
    uint8_t kind;
    char *begin;   /* first byte of the text */
    char *end;     /* one past the last character; *end == 0 */
    char *limit;   /* last byte of the buffer, reserved for a zero */
    char *cursor;  /* between begin and end */
} STRDESC;

/* ---- vectors ------------------------------------------------------------- */

typedef struct ARRAY {
    char *begin;
    char *mark;
    char *top;
    char *limit;
    uint32_t elemSize;
    uint32_t isStatic;
} ARRAY;

/* ---- values -------------------------------------------------------------- */

struct TYPEDESC;

typedef union VALWORD {
    uintptr_t w;
    void *p;
    int32_t i;
    uint32_t u;
    float f;
} VALWORD;

/* VARDESC flag bits */
enum {
    VF_EMPTY   = 0x01, /* holds no live value */
    VF_BLOCK   = 0x02, /* holds a block value */
    VF_CONST   = 0x04, /* slot of the constants page */
    VF_RESULT  = 0x08, /* slot of the results page */
    VF_ARRAY   = 0x10, /* value is an ARRAY* of element slots */
    VF_ELEM    = 0x20, /* slot inside an array value */
    VF_FOLDED  = 0x40, /* block shown folded in the editor */
    VF_SPARE   = 0x80  /* no meaning; copied with the others */
};

typedef struct VARDESC {
    VALWORD value;
    struct TYPEDESC *type; /* 0: a variable slot whose declaration was removed */
    uint8_t flags;
    uint32_t refs;
} VARDESC;

/* Scalar writes clear the upper half of the word. */
static inline void vw_set_u(VARDESC *v, uint32_t x) { v->value.w = (uintptr_t)x; }
static inline void vw_set_i(VARDESC *v, int32_t x) { v->value.w = (uintptr_t)(uint32_t)x; }
static inline void vw_set_f(VARDESC *v, float x)
{
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    v->value.w = (uintptr_t)bits;
}
static inline float vw_f(const VARDESC *v)
{
    uint32_t bits = (uint32_t)v->value.w;
    float x;
    memcpy(&x, &bits, sizeof x);
    return x;
}
static inline int32_t vw_i(const VARDESC *v) { return (int32_t)(uint32_t)v->value.w; }
static inline uint32_t vw_u(const VARDESC *v) { return (uint32_t)v->value.w; }

/* ---- types --------------------------------------------------------------- */

/* create, reset, destroy: (ignored word, address of the slot pointer, mode) */
typedef int (*TY_LIFEFN)(uintptr_t ignored, VARDESC **slot, uintptr_t mode);
typedef int (*TY_ASSIGNFN)(VARDESC *dst, VARDESC *src, uintptr_t mode);
/* 0 equal, 1 first greater, -1 first less, 2 not ordered */
typedef int (*TY_COMPAREFN)(VARDESC *a, VARDESC *b, uintptr_t mode);
typedef int (*TY_TOTEXTFN)(STRDESC *out, VARDESC *v);
typedef int (*TY_FROMTEXTFN)(STRDESC *in, VARDESC *v);
/* save: out->value.p = bytes, out->type (as a number) = length,
 * out's VF_EMPTY set = the bytes were allocated for the occasion. */
typedef int (*TY_SAVEFN)(VARDESC *out, VARDESC *v);
typedef int (*TY_LOADFN)(VARDESC *in, VARDESC *v);
typedef int (*TY_CONVFN)(VARDESC *src, VARDESC *dst);

/* One conversion: the other type's name and the function; a list ends
 * with a pair whose function is 0. */
typedef struct CONVPAIR {
    const char *name;
    TY_CONVFN fn;
} CONVPAIR;

struct OPERDESC;

typedef struct TYPEDESC {
    const char *name;
    TY_LIFEFN create;
    TY_LIFEFN reset;
    TY_ASSIGNFN assign;
    TY_COMPAREFN compare;   /* 0: values cannot be compared */
    TY_LIFEFN destroy;
    TY_TOTEXTFN toText;     /* 0: no text form */
    TY_FROMTEXTFN fromText;
    TY_SAVEFN save;
    TY_LOADFN load;
    const CONVPAIR *convFrom; /* conversions out of this type */
    const CONVPAIR *convTo;   /* conversions into this type */
    uint32_t namedFirst;
    uint32_t namedCount;
    uint32_t scalar;          /* bit 0: held wholly in the value word */
    struct OPERDESC *ctorOp;  /* filled when the operation table is built */
} TYPEDESC;

/* ---- operations ---------------------------------------------------------- */

/* handler(result slot or 0, parameter words, record info).  The parameter
 * count is the low byte of info.  Returns 1, or 0 with the error set. */
typedef int (*OP_HANDLER)(VARDESC *result, VARDESC **params, uintptr_t info);

/* PARDESC flags */
enum {
    PF_VARIABLE  = 0x01, /* must be a variable */
    PF_CTOR      = 0x02, /* the descriptor of a type constructor */
    PF_ARRMASK   = 0x0C, /* array mode: 0 none, 1 variable or array, 2 array */
    PF_ARRANY    = 0x04, /* array mode 1: a variable or a whole array */
    PF_ARRONLY   = 0x08, /* array mode 2: a whole array only */
    PF_ARRSHIFT  = 2,
    PF_ALTSHIFT  = 5     /* bits 5-15: number of alternative types */
};
#define PF_ALTS(n) ((uint32_t)(n) << PF_ALTSHIFT)
#define pd_nalts(pd) (((pd)->flags >> PF_ALTSHIFT) & 0x7FFu)
#define pd_arrmode(pd) (((pd)->flags & PF_ARRMASK) >> PF_ARRSHIFT)

typedef struct PARDESC {
    /* TYPEDESC* (0 any type), or with alternatives a TYPEDESC*[n]; in
     * static tables a type name, or an array of names, until linked. */
    void *type;
    uint32_t flags;
    uint32_t spare;
    char *name;   /* from the operation-names file, else 0 */
    char *descr;
} PARDESC;

/* OPERDESC flags */
enum {
    OF_CTOR     = 0x01, /* type constructor */
    OF_VALUE    = 0x02, /* returns a value */
    OF_INFIX    = 0x04, /* may be written in infix form */
    OF_VARCOUNT = 0x08, /* variable parameter count */
    OF_SAMETYPE = 0x10, /* see op_form */
    OF_PARTYPE  = 0x40, /* result type is a parameter's, known at the call */
    OF_IGNORE   = 0x80  /* returned value may be ignored */
};

typedef struct OPERDESC {
    const char *name;
    OP_HANDLER handler;
    TYPEDESC *retType;   /* a type name in static tables until linked */
    uint32_t minParams;
    uint32_t maxParams;
    PARDESC *params;
    uint32_t flags;
    char *alias;         /* from the operation-names file, owned */
    char *help;
} OPERDESC;

/* Static tables spell types by name; linking resolves the names. */
#define TYNAME(s) ((TYPEDESC *)(s))
#define TYNAMES(a) ((void *)(a))

typedef struct OPERGROUP {
    OPERDESC *table;
    uint32_t count;
} OPERGROUP;

/* ---- constants ----------------------------------------------------------- */

typedef struct CONSTDESC {
    const char *name;
    const char *alias;    /* second name, 0 none */
    uintptr_t value;
    const char *typeName;
    TYPEDESC *type;
} CONSTDESC;

/* ---- compiled calls ------------------------------------------------------ */

/* A record in the code page: origin, handler, info, result, params[count].
 * origin == QV_ALLONES ends a block.  info: bits 0-7 parameter count,
 * bits 8-15 record flags, bits 16-31 the extra half. */
typedef struct OPERHEADER {
    uintptr_t origin;
    OP_HANDLER handler;
    uintptr_t info;
    VARDESC *result;
    VARDESC *params[1];
} OPERHEADER;

#define OH_WORDS 4u /* words before the parameters */
#define info_count(info) ((uint32_t)(info) & 0xFFu)
#define info_extra(info) (((uint32_t)(info) >> 16) & 0xFFFFu)

/* ---- extension libraries and the host's lookup --------------------------- */

/* From a segment name to that segment's callback table, or 0. */
typedef void *(*SEGLOOKUP)(const char *segmentName);

/* The callback table of the console segment ("_qvdynusrinterface"): the
 * entries may be called from any thread and only emit the segment's
 * signals, whose receivers live on the GUI thread. */
typedef struct CONSOLECALLBACKS {
    void (*color)(int rgb);          /* following text in 0xRRGGBB (top byte ignored) */
    void (*clear)(void);             /* the window's text is cleared */
    void (*text)(const char *text);  /* zero-terminated Qv string bytes, appended */
} CONSOLECALLBACKS;

/* The callback table of the generator segment ("_qvsimplewavedeck"): each
 * entry emits one signal with the value unchanged. */
typedef struct GENERATORCALLBACKS {
    void (*frequency)(double value);
    void (*amplitude)(double value);
    void (*phase)(double value);
    void (*form)(int form);          /* 0 to 4 */
} GENERATORCALLBACKS;

/* What the runtime module's compiler-information request fills in: the
 * engine's console entry and the addresses of its output hook and error
 * number, so that a client can run programs through the engine itself.
 * Three pointer-sized words; the requester owns the record.
 *   entry        the console front end: entry(argc, argv) compiles or
 *                loads and runs the files named by argv[1..argc-1] and
 *                returns 1 when the program ran to its end, else 0.
 *   messageHook  the address of the engine's output-hook variable, one
 *                lock-free atomic word holding a QV_MESSAGE_HOOK (0: the
 *                engine prints nothing); store it atomically.
 *   errorCode    the address of the engine's current error number; after
 *                a failed entry call it holds the number that ended the
 *                run (38: stopped on request), or 0 when there is none. */
typedef void (*QV_MESSAGE_HOOK)(const char *text);
typedef struct COMPILERINFO {
    int (*entry)(int argc, char **argv);
    void *messageHook;
    int *errorCode;
} COMPILERINFO;

/* The entry points an extension library in "qvext" may export, resolved
 * by these exact names:
 *   _qv_gettypdesc   QV_GETTYPDESC: the library's type, copied by value.
 *   _qv_dynseginit   QV_DYNSEGINIT: given the engine's type table (an ARRAY
 *                    of TYPEDESC, built-in types first), the host's lookup
 *                    (may be 0) and the address of the engine's error
 *                    number; returns the library's group of operations.
 *                    The group's records are static data of the library
 *                    that spell types by name; the engine links copies of
 *                    them and never writes the library's own records.
 *   typentry         QV_TYPENTRY: the type of that name in the kept type
 *                    table, or 0 (for the library's own handlers).
 *   _qv_specseginit  QV_SPECSEGINIT: a segment's callback table (0: keep).
 * An extension keeps the type table and the error address for the life of
 * the run; its handlers and type functions store their error numbers
 * through that address, never 0 for a failure. */
typedef TYPEDESC (*QV_GETTYPDESC)(void);
typedef OPERGROUP (*QV_DYNSEGINIT)(ARRAY *typeTable, SEGLOOKUP lookup, int *errorAddress);
typedef TYPEDESC *(*QV_TYPENTRY)(const char *name);
typedef void (*QV_SPECSEGINIT)(void *callbacks);

/* Marks a name an extension library exports (modules are built with
 * hidden visibility). */
#if defined(__GNUC__)
#define QV_EXT_EXPORT __attribute__((visibility("default")))
#else
#define QV_EXT_EXPORT
#endif

#ifdef __cplusplus
}
#endif

#endif
