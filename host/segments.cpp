/*
 * Holds the host's list of segment records and searches it by segname, to number or refuse a
 * newcomer and to find a callback table.
 */
#include "segments.h"

#include <cstring>

SEGINTERFACES coreSegment = {"\xDF\xE4\xF0\xEE", // "Ядро", Windows-1251
                             "quorlcore", nullptr, nullptr, nullptr, 0, 0, 1,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

QList<SEGINTERFACES *> *theSegments = nullptr;

bool sameRecordText(const char *a, const char *b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool countInstance(SEGINTERFACES *record)
{
    if (!theSegments)
        return true;
    for (const SEGINTERFACES *s : *theSegments) {
        if (!sameRecordText(s->segname, record->segname))
            continue;
        // With maxInstances 2 and instances 0 and 1 listed, a newcomer at 0 is raised to 1, then
        // refused with that number kept.
        if (s->instance == record->maxInstances - 1)
            return false;
        ++record->instance;
    }
    return true;
}

/* The extension libraries' way to a segment: its plain C callback table. */
extern "C" void *hostLookup(const char *segname)
{
    if (!segname || !theSegments)
        return nullptr;
    // The earliest listed match wins, even when its callbacks are null.
    for (const SEGINTERFACES *s : *theSegments)
        if (sameRecordText(s->segname, segname))
            return s->callbacks;
    return nullptr;
}
