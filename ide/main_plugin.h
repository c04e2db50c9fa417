/*
 * main_plugin.h - main_plugin, qvstudio's entry: the plug-in object the
 * host loads as its runtime module, and the segment record it hands back.
 *
 * The host finds "qvstudio.so" in its application directory, takes the
 * plug-in object (Qt's instance entry: one main_plugin, kept in a guarded
 * pointer) and calls initSegment once on its GUI thread.  initSegment
 * builds the IDE window and returns ideSegment, whose rows are the seven
 * every runtime module publishes (runtime_rows.h), naming the window's
 * signals and slots; its relay row is an automatic connection, since the
 * window relays on the GUI thread.  Every caption is "" (never null).  The
 * record's stop slot is the window's "1slExit()".
 *
 * The module exports Qt's plug-in entries only (plugins/segment_plugin.map):
 * its copy of the engine, the window class and these globals stay inside
 * it, since the host has a MainWindow of its own.
 */
#ifndef QV_IDE_MAIN_PLUGIN_H
#define QV_IDE_MAIN_PLUGIN_H

#include <QObject>

#include "runtime_rows.h"

QT_BEGIN_NAMESPACE
class QApplication;
QT_END_NAMESPACE

class main_plugin : public QObject, public QV_WUN_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "tarvo.QV_WUN.QV_WUN_interface/1.5")
    Q_INTERFACES(QV_WUN_interface)

public:
    /* Builds the IDE window (shown minimised), makes its message dock the
     * engine's output and returns &ideSegment; never null.  lookup reaches
     * the extension libraries through the engine's theHostLookup. */
    SEGINTERFACES *initSegment(QApplication *app, SEGLOOKUP lookup) override;
};

/* The IDE's segment record and its seven rows (table above). */
extern SEGINTERFACES ideSegment;
extern SEGINTERFACE ideInterfaces[QV_RUNTIME_ROW_COUNT];

/* The engine's output hook outside program runs (compiling, loading,
 * saving, editing errors): appends the text to the window's message dock.
 * Never relays. */
void consoleMessageCallback(const char *text);

#endif
