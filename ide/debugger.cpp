/*
 * debugger.cpp - the IDE's debugger (Debugger): starting a run, the run
 * commands, the pause rule and hand-shake, pauses and the end of a run as
 * the window shows them.  The states, the threads and the rules are in
 * debugger.h.  Its texts keep the window's translation context.
 */
#include "debugger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QMutexLocker>
#include <QTimer>

#include "center.h"
#include "debugthread.h"
#include "dock1.h"
#include "dock2.h"
#include "dock5.h"
#include "gitem.h"
#include "mainwindow.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "outputqueue.h"
#include "run.h"
#include "textcodec.h"

namespace {

/* Trace mode's pause before every operation, in milliseconds. */
const int TRACE_DELAY_MS = 100;
/* How often stopAndWait drops a pause on its way to the window while it
 * waits for the worker. */
const unsigned long STOP_POLL_MS = 20;

/* Whether statement s lies in block b or in a block nested in it. */
bool statementInside(OperationCall *s, OperationBlock *b)
{
    for (OperationBlock *x = s->block; x;) {
        if (x == b)
            return true;
        if (!x->owner)
            return false;
        x = pt_par_statement(x->owner)->block;
    }
    return false;
}

/* Unbound positions below a block or a call, in pt_find_unbound's order
 * (a bound block's statements before its position): the first one, and
 * all of them counted.  Unlike the view, this also looks into folded
 * blocks. */
CallParameter *unboundInBlock(OperationBlock *b, int &count);

CallParameter *unboundInCall(OperationCall *c, int &count)
{
    CallParameter *first = nullptr;
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        CallParameter *found = nullptr;
        if (p->call) {
            found = unboundInCall(p->call, count);
        } else {
            if (p->block)
                found = unboundInBlock(p->block, count);
            if (!p->value) {
                ++count;
                if (!found)
                    found = p;
            }
        }
        if (!first)
            first = found;
    }
    return first;
}

CallParameter *unboundInBlock(OperationBlock *b, int &count)
{
    CallParameter *first = nullptr;
    for (OperationCall *c = b->first; c && c->next; c = c->next) {
        CallParameter *found = unboundInCall(c, count);
        if (!first)
            first = found;
    }
    return first;
}

} // namespace

Debugger::Debugger(MainWindow *w)
    : QObject(w), window(w), thread(nullptr), running(false), pausedCall(nullptr), traceDelay(0),
      stepping(false), stopTarget(nullptr), leaveBlock(nullptr), closing(false),
      currentHeader(nullptr), outsideHook(nullptr), output(nullptr), woken(false)
{
    qvRegisterMetaTypes();
    qRegisterMetaType<OperationCall *>("OperationCall*");
    thread = new DebugThread(this);
    /* Engine text goes where the window sends it (the relay or the dock);
     * segment calls to the segments' own entries. */
    output = new OutputQueue(
        [this](const QList<OutputQueue::Item> &batch) {
            for (const OutputQueue::Item &item : batch)
                if (!qvoutput::deliverCall(item))
                    window->slMessage(item.text);
        },
        this);
    qvoutput::route(output);
}

Debugger::~Debugger()
{
    stopAndWait();
    if (qvoutput::routed() == output)
        qvoutput::route(nullptr);
    delete thread;
    thread = nullptr;
}

bool Debugger::pausedInside(OperationBlock *b) const
{
    return pausedCall && b && statementInside(pt_op_statement(pausedCall), b);
}

void Debugger::setStopTarget(OperationCall *c)
{
    emit window->sigSendNextSlot(c);
}

/* ---- starting, resuming, stopping ------------------------------------------------------- */

void Debugger::startProgram()
{
    if (resume(false))
        return;
    if (!cur_tree || !cur_tree->root || window->hasExited())
        return;
    /* Refused: the first unbound position is shown (folded blocks on its
     * way opened), with the count of all of them.  The view counts none
     * in folded blocks, so the compile's own finding refuses too. */
    auto refuseUnbound = [this] {
        int count = 0;
        if (CallParameter *p = unboundInBlock(cur_tree->root, count)) {
            window->unfoldBlocksAboveCell(p);
            if (Gitem *item = Gitem::of(p->item))
                window->setCursorAndShow(item);
        }
        window->dock5->printTimed(
            MainWindow::tr("Запуск невозможен. Есть не привязанные параметры, в количестве: %1")
                .arg(count ? count : window->unboundCount));
    };
    try {
        if (window->unboundCount > 0) {
            refuseUnbound();
            return;
        }
        if (!cur_tree->compile()) {
            window->dock5->printError();
            if_c_error = 0;
            window->gotoStopPosition();
            return;
        }
        if (cur_tree->unbound) {
            refuseUnbound();
            return;
        }
        window->setDebugUI(true);
        pausedCall = nullptr;
        stepping = false;
        leaveBlock = nullptr;
        currentHeader = nullptr;
        outsideHook = message_hook.load();
        error_origin = 0;
        stop_request = 0;
        output->reset();
        thread->start(QThread::InheritPriority);
        /* A worker that already ended still sends finished(). */
        running = thread->isRunning() || thread->isFinished();
        if (!running)
            window->setDebugUI(false);
    } catch (...) {
        window->dock5->printTimed(MainWindow::tr("Ошибка в сгенерированном коде: ") +
                                  qvcodec::toText(qv_errtext(if_c_error)));
        if (!running)
            window->setDebugUI(false);
        window->gotoStopPosition();
    }
}

bool Debugger::resume(bool step)
{
    if (!pausedCall)
        return false;
    window->center->removeArrow(true);
    window->center->arrowOp = nullptr; /* also when the arrow was hidden in a fold */
    pausedCall = nullptr;
    stepping = step;
    window->setStepActionsEnabled(false);
    wake();
    return true;
}

void Debugger::execute()
{
    traceDelay = 0;
    if (running && !pausedCall)
        step();
    else
        startProgram();
}

/* A start that is refused or fails leaves trace mode off and the stop
 * target as it was. */
void Debugger::trace()
{
    if (traceDelay != 0)
        return;
    traceDelay = TRACE_DELAY_MS;
    if (running) {
        step();
        return;
    }
    if (!cur_tree || !cur_tree->root)
        return;
    OperationCall *before = stopTarget;
    setStopTarget(cur_tree->root->first);
    startProgram();
    if (!running) {
        traceDelay = 0;
        setStopTarget(before);
    }
}

/* Only while a run is in progress: a late trace timer after the end must
 * not leave stepping set for the next run. */
void Debugger::step()
{
    if (!resume(true) && running)
        stepping = true;
}

void Debugger::stepInto()
{
    if (!pausedCall)
        return;
    traceDelay = 0;
    step();
}

void Debugger::stepOver()
{
    if (!pausedCall)
        return;
    OperationCall *s = pt_op_statement(pausedCall);
    OperationCall *n = s->next;
    if (!n)
        return;
    traceDelay = 0;
    if (pt_op_is_end(n)) {
        /* The last statement: the next statement reached, or the block's
         * first when it repeats. */
        setStopTarget(s->block->first);
        step();
        return;
    }
    setStopTarget(n);
    if (running)
        resume(false);
    else
        execute();
}

void Debugger::stepOut()
{
    if (!pausedCall)
        return;
    OperationCall *s = pt_op_statement(pausedCall);
    if (!s->next)
        return;
    traceDelay = 0;
    OperationBlock *b = s->block;
    CallParameter *p = b ? b->owner : nullptr;
    if (!p || !running) {
        execute();
        return;
    }
    OperationCall *holder = pt_par_statement(p);
    if (holder->next && !pt_op_is_end(holder->next)) {
        setStopTarget(holder->next);
        resume(false);
        return;
    }
    /* The holding statement is the last of its block: the next statement
     * reached outside the block (its own block's first when that
     * repeats), as a step over the last statement does. */
    leaveBlock = b;
    setStopTarget(holder->block->first);
    step();
}

void Debugger::runTo(OperationCall *c)
{
    traceDelay = 0;
    if (!c)
        return;
    setStopTarget(c);
    if (!running)
        execute();
    else
        resume(false);
}

/* A paused program ends before the operation it waits at, a free-running
 * one after the operation it is executing (error 38). */
void Debugger::stop()
{
    if (!running)
        return;
    if (thread->isRunning())
        stop_request = 1;
    /* A printer waiting for the window goes on to the stop at once. */
    output->release();
    resume(false);
}

void Debugger::stopAndWait()
{
    closing = true;
    output->release();
    if (thread && thread->isRunning()) {
        stop_request = 1;
        wake();
        /* A pause already on its way to the window would wait for this
         * thread's event loop forever: dropping the event releases the
         * worker.  Any other blocking-queued call the worker waits for (a
         * device on this thread handling a generator value) is served. */
        while (!thread->wait(STOP_POLL_MS)) {
            QCoreApplication::removePostedEvents(window, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
    stop_request = 0;
    /* What the run printed before it ended still goes out. */
    output->flush();
}

/* The thread's signals keep flowing (output, a pause, the end of the run,
 * a device's blocking-queued slot); a pause reached before the worker saw
 * the stop request is resumed at once.  User input waits until the run
 * has ended. */
void Debugger::stopAndFinish()
{
    if (!running)
        return;
    stop();
    while (running) {
        if (pausedCall)
            resume(false);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
    }
}

/* ---- pauses and the end of a run, on the GUI thread --------------------------------------- */

void Debugger::showPause(OPERHEADER *record)
{
    /* Everything printed before the pause shows with it. */
    output->flush();
    if (!record)
        return;
    auto *c = reinterpret_cast<OperationCall *>(record->origin);
    pausedCall = c;
    const bool traced = traceDelay != 0;
    bool hidden = false;
    /* The cursor moves to c; when it is there already the operation's
     * information is filled all the same, now from the paused record. */
    auto showAt = [this, c] {
        Gitem *item = Gitem::of(c->item);
        if (!item)
            return;
        Gitem *before = window->center->scene->cursorItem;
        window->setCursorAndShow(item);
        if (before == item)
            window->slSetHasCursorItem(item);
        window->center->showArrow(c);
    };
    if (traced) {
        hidden = window->isInFoldedBlock(c);
        if (!hidden)
            showAt();
    } else {
        window->unfoldBlocksAboveNode(c);
        showAt();
        window->setStepActionsEnabled(true);
    }
    window->dock1->updateValues();
    QCoreApplication::processEvents();
    if (!traced) {
        window->dock5->appendLine(MainWindow::tr("Остановка перед операцией ") +
                                  qvcodec::toText(pt_op_display_name(c)) + QStringLiteral("\n"));
    } else if (pausedCall == c && traceDelay != 0) {
        /* Operations in folded blocks are passed without delay. */
        QTimer::singleShot(hidden ? 0 : traceDelay, this, &Debugger::step);
    }
}

void Debugger::runEnded()
{
    /* The run's output before its end line. */
    output->flush();
    running = false;
    stop_request = 0;
    traceDelay = 0;
    pausedCall = nullptr;
    window->center->removeArrow(true);
    window->center->arrowOp = nullptr;
    window->setDebugUI(false);
    if (if_c_error != 0 && if_c_error != E_STOPPED) {
        window->gotoStopPosition();
        window->dock5->printError();
    }
    /* Printed once: later edits print only their own refusals. */
    if_c_error = 0;
    window->dock5->appendLine(
        MainWindow::tr("Программа завершена в ") +
        QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss dd/MM/yy")) +
        QStringLiteral("\n"));
    window->dock1->updateValues();
    /* The operation information comes from the tree again, as a cursor
     * move fills it: the paused record's rows (and their editable values)
     * belong to the run. */
    Gitem *item = window->center->scene->cursorItem;
    OperationCall *call = item ? item->operation : nullptr;
    CallParameter *at = call && call->owner ? call->owner : item ? item->parameter : nullptr;
    window->showOperationInfo(call, at);
}

/* ---- the worker's side ------------------------------------------------------------------- */

void Debugger::runProgram()
{
    message_hook = debugMessageCallback;
    cur_tree->run();
    /* A run-time error leaves the program's cursor at the failing
     * operation: the failing record's origin, or the last operation that
     * passed the hook (a conversion record has no origin). */
    const int number = if_c_error;
    if (number != 0 && number != E_STOPPED) {
        const uintptr_t origin = error_origin ? error_origin
                                 : currentHeader ? currentHeader->origin
                                                 : 0;
        if (origin && origin != QV_ALLONES) {
            cur_tree->curBlock = nullptr;
            cur_tree->curPar = nullptr;
            cur_tree->curOp = reinterpret_cast<OperationCall *>(origin);
        }
    }
    /* A step out that never left its block: its target goes with it. */
    if (leaveBlock.exchange(nullptr))
        stopTarget = nullptr;
    stepping = false;
    message_hook = outsideHook;
}

void Debugger::beforeOperation(OPERHEADER *header)
{
    if (closing)
        return;
    currentHeader = header;
    auto *c = reinterpret_cast<OperationCall *>(header->origin);
    if (!c || header->origin == QV_ALLONES)
        return;
    OperationCall *target = stopTarget;
    bool stop;
    if (c->breakpoint.load(std::memory_order_relaxed))
        stop = true;
    else if (c == target)
        stop = true;
    else if (!stepping)
        stop = false;
    else if (!target)
        stop = true; /* the very next operation, nested ones included */
    else if (!c->owner) {
        OperationBlock *leave = leaveBlock;
        stop = !leave || !statementInside(c, leave);
    } else
        stop = false; /* a nested value operation while a target is pending */
    if (stop)
        pause(header);
}

void Debugger::pause(OPERHEADER *header)
{
    stopTarget = nullptr;
    leaveBlock = nullptr;
    {
        QMutexLocker lock(&pauseMutex);
        woken = false;
    }
    if (closing)
        return;
    /* Not under the mutex: showPause may resume at once (trace mode). */
    thread->sendPause(header);
    QMutexLocker lock(&pauseMutex);
    while (!woken && !closing)
        theDebugWait.wait(&pauseMutex);
}

void Debugger::wake()
{
    QMutexLocker lock(&pauseMutex);
    woken = true;
    theDebugWait.wakeAll();
}

void Debugger::print(const char *text)
{
    const QString message = qvcodec::toText(text);
    if (QThread::currentThread() == thread->thread()) {
        window->slMessage(message);
        return;
    }
    output->putText(message);
}
