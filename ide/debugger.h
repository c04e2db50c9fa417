/*
 * debugger.h - Debugger: the IDE's debugger.  The main window makes one
 * and forwards every run command to it (run, trace, the steps, run to
 * here, stop) and the worker's pause and end of a run.  It holds the whole
 * run state, owns the worker that runs the program (DebugThread, its
 * child) and the pause hand-shake between the two threads, and shows
 * pauses and the end of a run in the window.  Folding, breakpoints,
 * watches and value edits stay with the window, which asks the debugger
 * whether a run is in progress and where it is paused.
 *
 * States: idle (running false); running freely (running, pausedCall 0);
 * paused (pausedCall set, the worker asleep in pause); each running state
 * with trace mode (traceDelay 100) on or off.  running is set when the
 * worker started and cleared only by runEnded, so while it is set the end
 * of the run is still to come: nothing that the end reads (the program,
 * the watches) is released before.
 *
 * The running lock: runInProgress() is the one predicate every command
 * and edit asks (through MainWindow::runInProgress) before it changes,
 * replaces or saves the program; valuesReadable() says when the GUI may
 * read and write the program's values (idle or paused).
 *
 * Pause rule: the engine's debug loop calls debugHook before every
 * operation record (internal conversions, temporaries and deletions
 * excepted), which hands it to beforeOperation.  That pauses when the
 * operation has a breakpoint, is the stop target, or when stepping is on
 * (with a target pending: only at statements, and with a block to leave
 * only at statements outside it).  A pause hands the record to the window
 * through a blocking-queued signal (the window's slDebugPause, forwarded
 * to showPause, runs on the GUI thread while the worker waits for it) and
 * then sleeps on theDebugWait until resume wakes it.
 *
 * Hand-shake: one mutex and a wake-up flag tested under it: the worker
 * clears the flag, emits the pause without holding the mutex (the GUI may
 * resume from inside showPause, in trace mode), then waits while the flag
 * is clear; wake sets it and wakes under the same mutex, so a wake-up that
 * comes before the worker waits is not lost.
 *
 * Threads: stepping, stopTarget, leaveBlock and closing are written by the
 * GUI thread and read by the worker between operations, hence atomics;
 * currentHeader is written by the worker and read by the GUI only while
 * the worker is paused or after the run ended; running, pausedCall and
 * traceDelay belong to the GUI thread.  Program output during a run goes
 * through debugMessageCallback (print) into the run's output queue
 * (outputqueue.h), which the GUI thread empties in batches into the
 * window's slMessage; the console calls of the program's extensions join
 * the same queue, and a generator call waits until the queue has
 * delivered what came before it and then signals the device from the
 * worker, so texts, colours, clears and generator values keep their
 * order.  A printer
 * that runs ahead of the window by more than the queue's limit waits for
 * it.  Text printed on the GUI thread itself goes to slMessage at once.
 * A pause and the end of a run first empty the queue: what was printed
 * before them shows with them.
 *
 * Rules kept throughout:
 *   - the GUI thread compiles before the start and decides from the
 *     compile's own result; it never reads the run's error number while
 *     the worker runs, and never prints through the worker's output hook;
 *   - every start begins from a clean state (stepping, the last record,
 *     the error origin, stop_request); a stop target that was never
 *     reached is kept, as the user set it;
 *   - a stop releases the output queue, so a printer waiting for the
 *     window goes on to the stop at once;
 *   - ending (stopAndWait, when the window goes) sets closing, asks the run
 *     to stop and wakes a pause; under closing the hook and the output
 *     never block, a pause already on its way to the window is dropped,
 *     and the worker's other blocking-queued calls to this thread (a
 *     device handling a generator value) are served, so the wait cannot
 *     deadlock on the GUI thread; what the run printed is delivered once
 *     it has ended;
 *   - closing the window during a run (stopAndFinish) stops it as "Стоп"
 *     does and returns once its end has been handled, serving the
 *     worker's signals meanwhile and resuming a pause reached on the way:
 *     a hidden window never keeps a run going that nothing could stop.
 */
#ifndef QV_IDE_DEBUGGER_H
#define QV_IDE_DEBUGGER_H

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

#include "con_print.h"
#include "ide_metatypes.h"

class DebugThread;
class MainWindow;
class OutputQueue;

class Debugger : public QObject
{
    Q_OBJECT

public:
    MainWindow *window;
    /* The worker that runs the program, a child of this object. */
    DebugThread *thread;
    /* A run is in progress, running freely or paused. */
    bool running;
    /* The operation before which the worker is paused; 0 when not paused. */
    OperationCall *pausedCall;
    /* Trace mode's pause before every operation in milliseconds; 0 when
     * trace mode is off. */
    int traceDelay;

    /* The worker pauses before the next operation that qualifies. */
    std::atomic<bool> stepping;
    /* The operation before which the run pauses; cleared by every pause. */
    std::atomic<OperationCall *> stopTarget;
    /* With stepping and a target pending: a step out of this block pauses
     * only at statements outside it.  Cleared by every pause and at the
     * end of a run (together with the target it came with). */
    std::atomic<OperationBlock *> leaveBlock;
    /* The window is going: nothing blocks any more. */
    std::atomic<bool> closing;
    /* The record most recently passed to the hook. */
    OPERHEADER *currentHeader;
    /* The engine's output hook outside runs, put back when a run ends. */
    MESSAGE_HOOK outsideHook;
    /* The run's output on its way to the window, a child of this object;
     * the console's calls of worker threads are routed into it. */
    OutputQueue *output;

    explicit Debugger(MainWindow *window);
    ~Debugger() override;

    /* The running lock: the worker uses the program, so nothing changes
     * its tree, replaces it or saves it until the run has ended. */
    bool runInProgress() const { return running; }
    /* Idle or paused: a free-running worker writes the values. */
    bool valuesReadable() const { return !running || pausedCall; }
    /* Paused at an operation inside block b or a block nested in it. */
    bool pausedInside(OperationBlock *b) const;

    /* GUI thread: the run commands.  startProgram continues a paused run
     * or starts one after a compile; resume wakes a paused worker (false
     * when it was not paused), stepping or not. */
    void startProgram();
    bool resume(bool step);
    /* "Выполнение": leaves trace mode; pauses a free-running program,
     * continues a paused one, starts an idle one. */
    void execute();
    /* "Трассировка": trace mode on; a start pauses at the first statement. */
    void trace();
    /* A paused program steps; a free-running one pauses before its next
     * operation (the trace timer and the other step commands). */
    void step();
    void stepInto();
    void stepOver();
    void stepOut();
    /* Run to here: pauses before c (leaves trace mode even without c). */
    void runTo(OperationCall *c);
    void stop();
    /* GUI thread, while the worker waits: shows a pause at record. */
    void showPause(OPERHEADER *record);
    /* GUI thread, after the worker's finished(): the end of a run. */
    void runEnded();
    /* GUI thread, when the window goes: ends a run in progress and waits
     * for the worker without waiting on the GUI thread. */
    void stopAndWait();
    /* GUI thread, when the window is closed: stops a run in progress as
     * stop() does and returns when runEnded has handled its end (the
     * program stays loaded). */
    void stopAndFinish();

    /* Worker side: the run (DebugThread::run), the pause rule (debugHook),
     * the pause itself, and program output (debugMessageCallback). */
    void runProgram();
    void beforeOperation(OPERHEADER *header);
    void pause(OPERHEADER *header);
    void print(const char *text);

private:
    /* GUI side of the hand-shake: wakes a paused worker. */
    void wake();
    /* A new stop target, through the window's signal to the worker. */
    void setStopTarget(OperationCall *c);

    QMutex pauseMutex;
    /* Set by wake, cleared by pause; under pauseMutex. */
    bool woken;
    /* The worker sleeps on it during a pause. */
    QWaitCondition theDebugWait;
};

#endif
