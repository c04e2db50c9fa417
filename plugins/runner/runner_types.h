/*
 * runner_types.h - the pointer types of the runner's signals, known to
 * Qt's meta-type system by the names the interface rows spell
 * ("ARRAY*", "COMPILERINFO*").  Included by the runner and by whoever
 * receives its answers with spies or queued connections.
 */
#ifndef QV_RUNNER_TYPES_H
#define QV_RUNNER_TYPES_H

#include <QMetaType>

#include "qv_types.h"

Q_DECLARE_OPAQUE_POINTER(ARRAY *)
Q_DECLARE_OPAQUE_POINTER(COMPILERINFO *)
Q_DECLARE_METATYPE(ARRAY *)
Q_DECLARE_METATYPE(COMPILERINFO *)

/* Registers both names; safe to call any number of times, from any thread. */
inline void registerRunnerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<ARRAY *>("ARRAY*");
        qRegisterMetaType<COMPILERINFO *>("COMPILERINFO*");
        return true;
    }();
    (void)done;
}

#endif
