/*
 * qv_wavedeck.c - the extension library "qv_wavedeck": lets Qv programs set
 * the signal generator controlled by the generator segment.
 *
 * Four operations, none returning a value (the names are the language's
 * own, "Frequncy" included):
 *   simpleGenSetFrequncy  float   the frequency
 *   simpleGenSetAmplitude float   the amplitude
 *   simpleGenSetPhase     float   the phase
 *   simpleGenSetForm      int     the wave form (an int, unlike the others)
 * The float values reach the segment widened to a double.
 *
 * At table build (the host's start-up, GUI thread) _qv_dynseginit asks the
 * host's lookup for the segment "_qvsimplewavedeck" and copies the entries
 * of the GENERATORCALLBACKS it publishes.  The handlers run later on the
 * interpreter's thread and call those entries there; the segment turns
 * each call into a Qt signal.
 *
 * Without a generator (no lookup given, the lookup finds nothing, or an
 * entry of the table is unset) the operation concerned does nothing and
 * succeeds.
 *
 * The state below is written only by _qv_dynseginit and _qv_specseginit,
 * before any program runs, and read by the handlers: no lock.
 */
#include "ext_common.h"
#include "qv_types.h"

#include <string.h>

static GENERATORCALLBACKS generator; /* the segment's entries; all 0 when none */
static ARRAY *kept_types;            /* the engine's type table */
static int *engine_error;            /* the engine's error number (no handler fails) */

QV_EXT_EXPORT TYPEDESC *typentry(const char *name);

/* ---- handlers -------------------------------------------------------------- */

static int op_set_frequency(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    if (generator.frequency)
        generator.frequency((double)vw_f(params[0]));
    return 1;
}

static int op_set_amplitude(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    if (generator.amplitude)
        generator.amplitude((double)vw_f(params[0]));
    return 1;
}

static int op_set_phase(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    if (generator.phase)
        generator.phase((double)vw_f(params[0]));
    return 1;
}

static int op_set_form(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    if (generator.form)
        generator.form(vw_i(params[0]));
    return 1;
}

/* ---- the group ------------------------------------------------------------- */

static PARDESC float_param[] = { { (void *)"float", 0, 0, 0, 0 } };
static PARDESC int_param[] = { { (void *)"int", 0, 0, 0, 0 } };

/* Static data that spells types by name; the engine links copies.  None
 * returns a value; alias and help come from the operation-names file.
 *    name                     handler           returns min max params       flags alias help */
static OPERDESC generator_ops[] = {
    { "simpleGenSetFrequncy",  op_set_frequency, 0,      1,  0,  float_param, 0,    0,    0 },
    { "simpleGenSetAmplitude", op_set_amplitude, 0,      1,  0,  float_param, 0,    0,    0 },
    { "simpleGenSetPhase",     op_set_phase,     0,      1,  0,  float_param, 0,    0,    0 },
    { "simpleGenSetForm",      op_set_form,      0,      1,  0,  int_param,   0,    0,    0 },
};

/* ---- entry points ---------------------------------------------------------- */

/* Takes the table's entries; 0 leaves them as they are. */
QV_EXT_EXPORT void _qv_specseginit(void *callbacks)
{
    if (callbacks)
        memcpy(&generator, callbacks, sizeof generator);
}

/* Every build starts from no generator: a table found by an earlier build
 * may belong to a segment that is gone. */
QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *typeTable, SEGLOOKUP lookup, int *errorAddress)
{
    memset(&generator, 0, sizeof generator);
    if (lookup)
        _qv_specseginit(lookup("_qvsimplewavedeck"));
    kept_types = typeTable;
    engine_error = errorAddress;
    OPERGROUP g = { generator_ops, sizeof generator_ops / sizeof generator_ops[0] };
    return g;
}

TYPEDESC *typentry(const char *name)
{
    return ext_type_named(kept_types, name);
}
