/*
 * ide_metatypes.h - the pointer types of the IDE's signals and slots: the
 * engine's records (qv_metatypes.h), the program tree's calls and the
 * program view's items.  Every IDE header that names them in a signal or
 * slot includes this first.
 */
#ifndef QV_IDE_METATYPES_H
#define QV_IDE_METATYPES_H

#include <QMetaType>

#include "pt_tree.h"
#include "qv_metatypes.h"

class Gitem;

Q_DECLARE_OPAQUE_POINTER(Gitem *)
Q_DECLARE_METATYPE(Gitem *)
Q_DECLARE_METATYPE(OperationCall *)

#endif
