/*
 * debugthread.cpp - the worker that runs the IDE's program (DebugThread),
 * the engine's per-operation hook (debugHook) and its output hook during a
 * run (debugMessageCallback).  The rules are in debugthread.h.
 */
#include "debugthread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QWaitCondition>

#include "mainwindow.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "run.h"
#include "textcodec.h"

DebugThread *theDebugThread = nullptr;
QWaitCondition *theDebugWait = nullptr;

/* How often stopAndWait drops an emission on its way to the window while
 * it waits for the worker. */
static const unsigned long STOP_POLL_MS = 20;

DebugThread::DebugThread(MainWindow *w)
    : QThread(w), stepping(false), stopTarget(nullptr), currentHeader(nullptr), window(w),
      leaveBlock(nullptr), closing(false), outsideHook(nullptr), exitCalls(0), woken(false)
{
    qvRegisterMetaTypes();
    qRegisterMetaType<OperationCall *>("OperationCall*");
    theDebugThread = this;
    debug_hook = debugHook;
    theDebugWait = new QWaitCondition;
    /* The interpreter recurses once per nested block. */
    setStackSize(RUN_STACK_BYTES);
}

DebugThread::~DebugThread()
{
    /* The window has ended a run in progress (stopAndWait) before. */
    wait();
    delete theDebugWait;
    theDebugWait = nullptr;
    if (theDebugThread == this) {
        theDebugThread = nullptr;
        DEBUG_HOOK mine = debugHook;
        debug_hook.compare_exchange_strong(mine, nullptr);
    }
}

void DebugThread::run()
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

void DebugThread::pause(OPERHEADER *header)
{
    stopTarget = nullptr;
    leaveBlock = nullptr;
    {
        QMutexLocker lock(&pauseMutex);
        woken = false;
    }
    if (closing)
        return;
    /* Not under the mutex: slDebugPause may resume at once (trace mode). */
    emit sigPauseExecution(header);
    QMutexLocker lock(&pauseMutex);
    while (!woken && !closing)
        theDebugWait->wait(&pauseMutex);
}

void DebugThread::wake()
{
    QMutexLocker lock(&pauseMutex);
    woken = true;
    theDebugWait->wakeAll();
}

void DebugThread::sendConsoleMessage(QString text)
{
    emit sigConsoleMessage(text);
}

void DebugThread::slReceiveNextStop(OperationCall *call)
{
    stopTarget = call;
}

void DebugThread::stopAndWait()
{
    closing = true;
    if (isRunning()) {
        stop_request = 1;
        wake();
        /* A pause or a print already on its way to the window would wait
         * for this thread's event loop forever: dropping the event releases
         * the worker. */
        while (!wait(STOP_POLL_MS))
            QCoreApplication::removePostedEvents(window, QEvent::MetaCall);
    }
    stop_request = 0;
}

/* ---- the engine's hooks ------------------------------------------------------------------ */

/* Whether statement s lies in block b or in a block nested in it. */
static bool statementInside(OperationCall *s, OperationBlock *b)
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

void debugHook(OPERHEADER *header)
{
    DebugThread *t = theDebugThread;
    if (!t || t->closing)
        return;
    t->currentHeader = header;
    auto *c = reinterpret_cast<OperationCall *>(header->origin);
    if (!c || header->origin == QV_ALLONES)
        return;
    OperationCall *target = t->stopTarget;
    bool stop;
    if (c->breakpoint.load(std::memory_order_relaxed))
        stop = true;
    else if (c == target)
        stop = true;
    else if (!t->stepping)
        stop = false;
    else if (!target)
        stop = true; /* the very next operation, nested ones included */
    else if (!c->owner) {
        OperationBlock *leave = t->leaveBlock;
        stop = !leave || !statementInside(c, leave);
    } else
        stop = false; /* a nested value operation while a target is pending */
    if (stop)
        t->pause(header);
}

void debugMessageCallback(const char *text)
{
    DebugThread *t = theDebugThread;
    if (!t)
        return;
    const QString message = qvcodec::toText(text);
    if (QThread::currentThread() == t->thread()) {
        t->window->slMessage(message);
        return;
    }
    if (!t->closing)
        t->sendConsoleMessage(message);
}
