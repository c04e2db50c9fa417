/*
 * qv_metatypes.h - the engine's record pointers that travel in signals
 * (the runtime modules' interface rows and the IDE's docks), known to Qt's
 * meta-type system by the names the rows spell ("ARRAY*", "COMPILERINFO*",
 * "OPERHEADER*", "VARDESC*").  Included by the runtime modules and by
 * whoever receives their signals with spies or queued connections.
 */
#ifndef QV_METATYPES_H
#define QV_METATYPES_H

#include <QMetaType>

#include "qv_types.h"

Q_DECLARE_OPAQUE_POINTER(ARRAY *)
Q_DECLARE_OPAQUE_POINTER(COMPILERINFO *)
Q_DECLARE_OPAQUE_POINTER(OPERHEADER *)
Q_DECLARE_OPAQUE_POINTER(VARDESC *)
Q_DECLARE_METATYPE(ARRAY *)
Q_DECLARE_METATYPE(COMPILERINFO *)
Q_DECLARE_METATYPE(OPERHEADER *)
Q_DECLARE_METATYPE(VARDESC *)

/* Registers the names; safe to call any number of times, from any thread. */
inline void qvRegisterMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<ARRAY *>("ARRAY*");
        qRegisterMetaType<COMPILERINFO *>("COMPILERINFO*");
        qRegisterMetaType<OPERHEADER *>("OPERHEADER*");
        qRegisterMetaType<VARDESC *>("VARDESC*");
        return true;
    }();
    (void)done;
}

#endif
