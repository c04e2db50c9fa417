/*
 * qv_console.c - the extension library "qv_console": lets Qv programs write
 * to the console window of the console segment.
 *
 * Three operations, none returning a value:
 *   color    int           following text in 0xRRGGBB
 *   outwin   str, str...   each text and a blank, then a line end
 *   clearwin               empties the window
 *
 * At table build (the host's start-up, GUI thread) _qv_dynseginit asks the
 * host's lookup for the segment "_qvdynusrinterface" and copies the
 * entries of the CONSOLECALLBACKS it publishes.  The handlers run later on
 * the interpreter's thread and call those entries there; the segment turns
 * each call into a Qt signal for its window on the GUI thread.
 *
 * Without a console (no lookup given, the lookup finds nothing, or an
 * entry of the table is unset) the operation concerned does nothing and
 * succeeds: the same program runs in the host, in qvtsti and in a scheme
 * without a console.  outwin checks its texts either way (error 60 for a
 * parameter without a live string), so a faulty call fails everywhere.
 *
 * The state below is written only by _qv_dynseginit and _qv_specseginit,
 * before any program runs, and read by the handlers: no lock.
 */
#include "ext_common.h"
#include "qv_types.h"

#include <string.h>

/* "Variable or array not initialized": a text parameter without a live
 * string. */
#define QC_E_NOTINIT 60

static CONSOLECALLBACKS console;  /* the segment's entries; all 0 when none */
static ARRAY *kept_types;         /* the engine's type table */
static int *engine_error;         /* the engine's error number */

QV_EXT_EXPORT TYPEDESC *typentry(const char *name);

/* ---- handlers -------------------------------------------------------------- */

static int op_color(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    if (console.color)
        console.color(vw_i(params[0]));
    return 1;
}

/* The string of a text parameter, or 0 when the slot holds none. */
static const char *param_text(const VARDESC *v)
{
    if (!v || (v->flags & (VF_EMPTY | VF_ARRAY)) || !v->value.p)
        return 0;
    return ((const STRDESC *)v->value.p)->begin;
}

/* Every parameter is checked before anything is sent, so a failing call
 * shows nothing in the window; the check does not depend on a console
 * being there, so the program fails the same way with and without one. */
static int op_outwin(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    uint32_t n = info_count(info);
    for (uint32_t k = 0; k < n; ++k)
        if (!param_text(params[k])) {
            if (engine_error)
                *engine_error = QC_E_NOTINIT;
            return 0;
        }
    if (!console.text)
        return 1;
    for (uint32_t k = 0; k < n; ++k) {
        console.text(param_text(params[k]));
        console.text(" ");
    }
    console.text("\n");
    return 1;
}

static int op_clearwin(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)params;
    (void)info;
    if (console.clear)
        console.clear();
    return 1;
}

/* ---- the group ------------------------------------------------------------- */

/* outwin's descriptors; only the first is used, form 3 repeating it. */
QV_EXT_EXPORT PARDESC _l_out_win[2] = {
    { (void *)"str", 0, 0, 0, 0 },
    { (void *)"str", 0, 0, 0, 0 },
};

static PARDESC color_params[] = { { (void *)"int", 0, 0, 0, 0 } };

/* Static data that spells types by name; the engine links copies.  None
 * returns a value; alias and help come from the operation-names file.
 *    name        handler      returns min max params        flags                      alias help */
static OPERDESC console_ops[] = {
    { "color",    op_color,    0,      1,  0,  color_params, 0,                         0,    0 },
    { "outwin",   op_outwin,   0,      1,  0,  _l_out_win,   OF_VARCOUNT | OF_SAMETYPE, 0,    0 },
    { "clearwin", op_clearwin, 0,      0,  0,  0,            0,                         0,    0 },
};

/* ---- entry points ---------------------------------------------------------- */

/* Takes the table's entries; 0 leaves them as they are. */
QV_EXT_EXPORT void _qv_specseginit(void *callbacks)
{
    if (callbacks)
        memcpy(&console, callbacks, sizeof console);
}

/* Every build starts from no console: a table found by an earlier build
 * may belong to a segment that is gone. */
QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *typeTable, SEGLOOKUP lookup, int *errorAddress)
{
    memset(&console, 0, sizeof console);
    if (lookup)
        _qv_specseginit(lookup("_qvdynusrinterface"));
    kept_types = typeTable;
    engine_error = errorAddress;
    OPERGROUP g = { console_ops, sizeof console_ops / sizeof console_ops[0] };
    return g;
}

TYPEDESC *typentry(const char *name)
{
    return ext_type_named(kept_types, name);
}
