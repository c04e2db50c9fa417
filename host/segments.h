/*
 * segments.h - the host's list of loaded segments.
 *
 * theSegments holds the core segment first, then every segment plug-in that
 * loaded, in load order, then the runtime module when it loaded.  Entries
 * are never removed or reordered; the list is fixed once start-up is over.
 * It is made by the main window's constructor and deleted by its
 * destructor, and touched on the GUI thread only.
 */
#ifndef QV_HOST_SEGMENTS_H
#define QV_HOST_SEGMENTS_H

#include <QList>

#include "segment.h"

/* The host's own record: "Ядро" / "quorlcore", no icon, no rows. */
extern SEGINTERFACES coreSegment;

/* The loaded segments, or null outside a host's life. */
extern QList<SEGINTERFACES *> *theSegments;

/* Instance counting for a plug-in about to join theSegments: each segment
 * already there with record's segname either refuses record (when its
 * instance is record's maxInstances - 1) or raises record's instance by
 * one.  True when record may load; its instance is then its number among
 * the segments of its segname. */
bool countInstance(SEGINTERFACES *record);

/* Two texts of a record (segment names, keys) are equal: both non-null and
 * the same text. */
bool sameRecordText(const char *a, const char *b);

#endif
