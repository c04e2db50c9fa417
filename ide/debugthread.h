/*
 * debugthread.h - DebugThread: the worker thread that runs the IDE's
 * program for the debugger (debugger.h), which owns it, keeps the run
 * state and carries out the pause hand-shake; and the engine hooks
 * installed for a run.
 *
 * The thread's own part is small: a large stack (the interpreter recurses
 * once per nested block), run() handing over to Debugger::runProgram, and
 * the signal by which a pause reaches the window.  The window connects
 * (MainWindow's constructor) sigPauseExecution blocking queued, finished()
 * queued, the window's sigSendNextSlot to slReceiveNextStop direct.
 * Program output does not pass here: it goes through the debugger's
 * output queue.
 *
 * The engine calls plain functions, so the hooks find the debugger through
 * the one global theDebugThread: debugHook, the engine's debug_hook from
 * the thread's construction to its end, asks Debugger::beforeOperation
 * before every operation record; debugMessageCallback, the engine's
 * message_hook while a run is in progress, hands program output to
 * Debugger::print.
 */
#ifndef QV_IDE_DEBUGTHREAD_H
#define QV_IDE_DEBUGTHREAD_H

#include <QString>
#include <QThread>

#include "ide_metatypes.h"

class Debugger;

class DebugThread : public QThread
{
    Q_OBJECT

public:
    Debugger *debugger;

    explicit DebugThread(Debugger *debugger);
    ~DebugThread() override;

    /* Worker side: a pause at header for the window. */
    void sendPause(OPERHEADER *header);

signals:
    void sigPauseExecution(OPERHEADER *header);

public slots:
    /* The next stop target (the debugger's stopTarget). */
    void slReceiveNextStop(OperationCall *call);

protected:
    void run() override;
};

/* The single DebugThread, set by its constructor: how the engine's hooks
 * find the debugger. */
extern DebugThread *theDebugThread;

/* The engine's debug_hook and message_hook while a program runs. */
void debugHook(OPERHEADER *header);
void debugMessageCallback(const char *text);

#endif
