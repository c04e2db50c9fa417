/*
 * main_plugin.cpp - the plug-in object, the segment record and the
 * engine's output hook of the IDE (main_plugin.h).
 */
#include "main_plugin.h"

#include <QApplication>

#include "con_print.h"
#include "ext_loader.h"
#include "mainwindow.h"
#include "outputqueue.h"
#include "qv_metatypes.h"
#include "runtime_rows.h"

/* The runtime module's seven rows; the IDE relays on the GUI thread. */
SEGINTERFACE ideInterfaces[QV_RUNTIME_ROW_COUNT] = {
    QV_RUNTIME_ROWS(ideInterfaces, Qt::AutoConnection)};

SEGINTERFACES ideSegment = {
    "QV_WUN",
    "QV_WUN_plugin",
    nullptr, // no palette item
    nullptr, // no callback table
    ideInterfaces,
    sizeof ideInterfaces / sizeof ideInterfaces[0],
    0,       // instance
    1,       // maxInstances
    nullptr, // object: the window, set by initSegment
    nullptr, // item
    nullptr, // no run slot
    "1slExit()",
    nullptr, // placedMethod
    nullptr, // removedMethod
    nullptr, // settings: the host gives the runtime module none
};

SEGINTERFACES *main_plugin::initSegment(QApplication *app, SEGLOOKUP lookup)
{
    // One window per process: a second call hands back the same record.
    if (theMainWindow)
        return &ideSegment;
    // The row types by the names the signatures spell, for queued calls.
    qvRegisterMetaTypes();

    // First: the window's first program initialises the engine, which
    // loads the extension libraries and gives them the lookup: the host's,
    // but for the console's and the generator's tables, whose calls on the
    // debugger's thread join the run's output queue (outputqueue.h).
    theHostLookup = qvoutput::wrapLookup(lookup);
    auto *window = new MainWindow(app, this);
    theMainWindow = window;
    ideSegment.object = window;
    message_hook = consoleMessageCallback;
    window->showMinimized();
    return &ideSegment;
}

void consoleMessageCallback(const char *text)
{
    // Engine bytes go through the codec of single-byte texts, never tr().
    if (theMainWindow)
        theMainWindow->showEngineText(text);
}
