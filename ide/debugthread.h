/*
 * debugthread.h - the worker that runs the IDE's program, and the engine
 * hooks it installs.
 *
 * The engine's debug loop calls debugHook before every operation record
 * (internal conversions, temporaries and deletions excepted).  The hook
 * pauses when the operation has a breakpoint, is the stop target, or when
 * stepping is on (with a target pending: only at statements).  A pause
 * hands the record to the window through a blocking-queued signal
 * (slDebugPause runs on the GUI thread while the worker waits for it) and
 * then sleeps on theDebugWait until MainWindow::resume wakes it.
 *
 * The hand-shake uses one mutex and a wake-up flag tested under it: the
 * worker clears the flag, emits the pause signal without holding the
 * mutex (the GUI may resume from inside slDebugPause, in trace mode), then
 * waits while the flag is clear; resume sets it and wakes under the same
 * mutex, so a wake-up that comes before the worker waits is not lost.
 *
 * stepping and stopTarget are written by the GUI thread and read by the
 * worker between operations, hence atomics; currentHeader is written by
 * the worker and read by the GUI only after the run ended.
 *
 * Program output during a run goes through debugMessageCallback, the
 * engine's message_hook while run() runs: a blocking-queued emission to
 * the window's slMessage.  The GUI thread never prints through it.
 */
#ifndef QV_IDE_DEBUGTHREAD_H
#define QV_IDE_DEBUGTHREAD_H

#include <QString>
#include <QThread>

#include <atomic>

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

    explicit DebugThread(MainWindow *window);
    ~DebugThread() override;

    /* Worker side of a pause (debugHook): clears stopTarget, hands header
     * to the window and sleeps until woken. */
    void pause(OPERHEADER *header);
    /* GUI side: wakes a paused worker (MainWindow::resume). */
    void wake();
    void sendConsoleMessage(QString text);

signals:
    void sigConsoleMessage(QString text);
    void sigPauseExecution(OPERHEADER *header);

public slots:
    void slReceiveNextStop(OperationCall *call);

protected:
    void run() override;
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
