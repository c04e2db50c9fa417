/*
 * debugthread.h - the worker that runs the IDE's program, and the engine
 * hooks it installs.
 *
 * The engine's debug loop calls debugHook before every operation record
 * (internal conversions, temporaries and deletions excepted).  The hook
 * pauses when the operation has a breakpoint, is the stop target, or when
 * stepping is on (with a target pending: only at statements, and with a
 * block to leave only at statements outside it).  A pause hands the record
 * to the window through a blocking-queued signal (slDebugPause runs on the
 * GUI thread while the worker waits for it) and then sleeps on
 * theDebugWait until MainWindow::resume wakes it.
 *
 * The hand-shake uses one mutex and a wake-up flag tested under it: the
 * worker clears the flag, emits the pause signal without holding the
 * mutex (the GUI may resume from inside slDebugPause, in trace mode), then
 * waits while the flag is clear; resume sets it and wakes under the same
 * mutex, so a wake-up that comes before the worker waits is not lost.
 *
 * stepping, stopTarget, leaveBlock and closing are written by the GUI
 * thread and read by the worker between operations, hence atomics;
 * currentHeader is written by the worker and read by the GUI only while
 * the worker is paused or after the run ended.
 *
 * Program output during a run goes through debugMessageCallback, the
 * engine's message_hook while run() runs: a blocking-queued emission to
 * the window's slMessage.  Called on the GUI thread itself it delivers
 * directly (a blocking-queued emission to its own thread would never
 * return).
 *
 * Ending: stopAndWait (the window's destructor) sets closing, asks the run
 * to stop and wakes a pause; under closing the hook and the message
 * callback never block, and an emission already on its way to the window
 * is dropped, so the wait cannot deadlock on the GUI thread.
 *
 * The window makes its connections to the thread (MainWindow's
 * constructor): sigConsoleMessage and sigPauseExecution blocking queued,
 * finished() queued, sigSendNextSlot direct.
 */
#ifndef QV_IDE_DEBUGTHREAD_H
#define QV_IDE_DEBUGTHREAD_H

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

#include "con_print.h"
#include "ide_metatypes.h"

class MainWindow;
class QWaitCondition;

class DebugThread : public QThread
{
    Q_OBJECT

public:
    std::atomic<bool> stepping;
    std::atomic<OperationCall *> stopTarget;
    OPERHEADER *currentHeader;
    MainWindow *window;
    /* With stepping and a target pending: a step out of this block pauses
     * only at statements outside it.  Cleared by every pause and at the
     * end of a run (together with the target it came with). */
    std::atomic<OperationBlock *> leaveBlock;
    /* The window is going: nothing blocks any more. */
    std::atomic<bool> closing;
    /* The engine's output hook outside runs, put back when a run ends. */
    MESSAGE_HOOK outsideHook;
    /* GUI thread: slExit calls that came during a run and are carried out
     * once slDebugFinished has handled its end. */
    int exitCalls;

    explicit DebugThread(MainWindow *window);
    ~DebugThread() override;

    /* Worker side of a pause (debugHook): clears stopTarget, hands header
     * to the window and sleeps until woken. */
    void pause(OPERHEADER *header);
    /* GUI side: wakes a paused worker (MainWindow::resume). */
    void wake();
    void sendConsoleMessage(QString text);
    /* GUI side, when the window goes: ends a run in progress and waits for
     * the worker without waiting on the GUI thread. */
    void stopAndWait();

signals:
    void sigConsoleMessage(QString text);
    void sigPauseExecution(OPERHEADER *header);

public slots:
    void slReceiveNextStop(OperationCall *call);

protected:
    void run() override;

private:
    QMutex pauseMutex;
    bool woken;
};

/* The single DebugThread, set by its constructor. */
extern DebugThread *theDebugThread;
/* The worker sleeps on it during a pause; made and released by the
 * DebugThread. */
extern QWaitCondition *theDebugWait;

/* The engine's debug_hook and message_hook while a program runs. */
void debugHook(OPERHEADER *header);
void debugMessageCallback(const char *text);

#endif
