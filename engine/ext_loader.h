/*
 * ext_loader.h - extension libraries in "qvext" beside the program.
 *
 * Every shared library in that directory may add one type
 * (_qv_gettypdesc) and one group of operations (_qv_dynseginit); see the
 * entry points in qv_types.h.  The directory is scanned once per table
 * build: ext_load_types from env_build_types, then ext_load_ops from
 * env_build_ops, each only while its array is not loaded.  A library that
 * supplied a type or a linked group stays loaded for the life of the
 * process; ext_free_tables never unloads anything.
 *
 * The operation groups are linked in copies owned by the loader (the
 * libraries' records are never written); env_build_ops copies the records
 * as they are, so their descriptors live here until ext_free_tables.
 * Free the environment's tables first (env_release(1) / env_free_tables),
 * then call ext_free_tables.
 */
#ifndef QV_EXT_LOADER_H
#define QV_EXT_LOADER_H

#include "qv_types.h"

/* The lookup the host gave the runtime module, handed to every library's
 * _qv_dynseginit; 0 when none was given. */
extern SEGLOOKUP theHostLookup;

/* Most directory entries one scan visits. */
#define EXT_MAX_ENTRIES 1024

/* The types the libraries supply, in scan order; 0 when out of memory.
 * A second call while the array is loaded returns it again. */
TYPEDESC *ext_load_types(unsigned *count);
/* The linked operation groups, in scan order; 0 when out of memory.  A
 * second call while the array is loaded links fresh copies of the same
 * groups against the current type table (it does not scan again). */
OPERGROUP *ext_load_ops(unsigned *count);
int ext_types_loaded(void);
int ext_ops_loaded(void);
/* Frees both arrays and the loader's copies; the libraries stay loaded and
 * the next build scans the directory again. */
void ext_free_tables(void);

/* The directory scanned: by default the application directory's "qvext"
 * (QCoreApplication::applicationDirPath; without an application object,
 * the directory of the running executable, /proc/self/exe).  For tests
 * and embedding, ext_set_dir(path) scans that directory instead and
 * ext_set_dir(0) returns to the default.  Takes effect at the next scan. */
void ext_set_dir(const char *dir);

#endif
