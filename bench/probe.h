/*
 * probe.h - what the benchmarks' probe plug-ins (bench/output/outprobe.cpp,
 * bench/large/largeprobe.cpp) share: the one automatic row through which a
 * probe reaches the runtime module's run request, and finding a top-level
 * window of the host.
 */
#ifndef QV_BENCH_PROBE_H
#define QV_BENCH_PROBE_H

#include <QApplication>
#include <QString>
#include <QWidget>

#include "segment.h"

namespace benchprobe {

/* "2requestRun( QString )", key "QvStartDebugOrExecuteProgramQString",
 * automatic: the IDE opens the program, the runner runs it. */
inline SEGINTERFACE requestRunRow = {"", "QvStartDebugOrExecuteProgramQString",
                                     "2requestRun( QString )", Qt::AutoConnection, nullptr, true};

/* The top-level widget with that window title or object name, or null. */
inline QWidget *topLevel(const QString &titleOrName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == titleOrName || w->objectName() == titleOrName)
            return w;
    return nullptr;
}

} // namespace benchprobe

#endif
