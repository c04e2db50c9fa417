/*
 * run.h - the interpreter: run entry and error exit, the two walking
 * loops, the internal operations the compilers emit, run globals and hooks,
 * and the trace printer.
 *
 * Errors end a run through run_error, which longjmps back to run_program.
 * Handlers and anything they call therefore keep no object with a
 * destructor in their frames.
 */
#ifndef QV_RUN_H
#define QV_RUN_H

#include <atomic>
#include "qv_types.h"
#include "env.h"
#include "con_print.h"

typedef void (*DEBUG_HOOK)(OPERHEADER *record); /* record addressed at its origin word */
typedef void (*ONERROR_HOOK)(int number);
typedef void (*VOID_HOOK)(void);
/* Runs the block whose address is in the given value word. */
typedef void (*BLOCK_RUNNER)(const uintptr_t *blockWord);
/* kind: internal phase number, or negative for an ordinary operation. */
typedef void (*TRACE_HOOK)(int kind, int before, const char *sourceText, OPERHEADER *record,
                           uintptr_t ignored, VARDESC *result, VARDESC **params, uintptr_t info);

/* The IDE sets it from its own thread; the debugger loop loads it once a
 * record. */
extern std::atomic<DEBUG_HOOK> debug_hook;
extern std::atomic<int> stop_request; /* written by other threads */
extern ONERROR_HOOK onerror_hook;
extern VOID_HOOK onstop_hook;
extern BLOCK_RUNNER block_runner;
extern TRACE_HOOK trace_hook;
extern VOID_HOOK pause_hook;
extern int break_count;     /* n > 0 leave n loops; -1 leave up to the call */
extern int continue_count;  /* n > 0 continue the n-th enclosing loop */
extern uint32_t call_count; /* records with a handler executed */
extern uint16_t call_depth;
extern int trace_on, trace_arrays, trace_pause, trace_verbose;

/* Deepest nesting of running blocks (error 53 beyond it). */
#define RUN_MAX_NESTING 65535u
/* Stack size for threads that run programs: room for the deepest nesting
 * with sanitizers on. */
#define RUN_STACK_BYTES ((size_t)1 << 30)

/* Phase numbers of the trace printer for internal work. */
enum { PH_INDEX = 0, PH_CONVERT = 1, PH_DELETE = 2, PH_CREATE = 3, PH_RESULTS = 4 };

/* 0 when the program ran to its end, else the error that ended it (38:
 * stopped on request). */
int run_program(int traced);
void run_block(const uintptr_t *blockWord);
void run_block_debug(const uintptr_t *blockWord);
#ifdef QV_RUNNER_ENGINE
/* The runner's build: the traced loop that reports every record to the
 * trace printer (the debugger's loop serves the IDE's build). */
void run_block_trace(const uintptr_t *blockWord);
#endif
[[noreturn]] void run_error(int number);
void run_delete_all(void);
void trace_print(int kind, int before, const char *sourceText, OPERHEADER *record,
                 uintptr_t ignored, VARDESC *result, VARDESC **params, uintptr_t info);
int con_read_key(void);

/* The internal operations, in the order of the internal table (code files
 * store the position). */
int int_convert(VARDESC *result, VARDESC **params, uintptr_t info);
int int_delete_vars(VARDESC *result, VARDESC **params, uintptr_t info);
int int_index(VARDESC *result, VARDESC **params, uintptr_t info);
int int_init_temps(VARDESC *result, VARDESC **params, uintptr_t info);
#define INT_OP_COUNT 4
extern const OP_HANDLER int_table[INT_OP_COUNT];
/* Position of an internal handler in int_table, or -1. */
int int_position(OP_HANDLER h);

/* The block-parameter stack (the data page).  top points at the last word
 * pushed; a frame is: parameters after the block, the caller's result slot
 * (0 when unused), the parameter count of the call (the block included).
 * The bottom word is never written, so outside any call the count is 0. */
static inline uintptr_t *dp_top(void) { return (uintptr_t *)data_page->top; }
static inline uintptr_t dp_count(void) { return *dp_top(); }

/* The empty block: an exit-record word of 0 and the end word. */
extern const uintptr_t run_empty_block[2];

#endif
