/*
 * mainwindow_debug.cpp - the debugger's side of the window: starting a run
 * (run, trace), the step commands, run to here, stop, pauses and the end
 * of a run, breakpoints, folding blocks, watches and value edits during a
 * pause.  The worker's side is debugthread.cpp.
 *
 * States: idle (running false); running freely (running, pausedCall 0);
 * paused (pausedCall set, the worker asleep in DebugThread::pause); each
 * running state with trace mode (traceDelay 100) on or off.  running is
 * set when the worker started and cleared only by slDebugFinished, so
 * while it is set slDebugFinished is still to come: nothing that the end
 * of a run reads (the program, the watches) is released before.
 *
 * Rules kept throughout:
 *   - the GUI thread compiles before the start and decides from the
 *     compile's own result; it never reads the run's error number while
 *     the worker runs, and never prints through the worker's output hook;
 *   - values in the pages are read or written only while valuesReadable()
 *     (idle or paused);
 *   - every start begins from a clean state (stepping, the last record,
 *     the error origin, stop_request); a stop target that was never
 *     reached is kept, as the user set it;
 *   - an edit of a value that the engine refuses leaves the engine's error
 *     number as it was (the paused run's own).
 */
#include "mainwindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsView>
#include <QTimer>

#include "center.h"
#include "debugthread.h"
#include "docks.h"
#include "gitem.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "run.h"
#include "textcodec.h"
#include "vd_values.h"

namespace {

/* The IDE's error: the block holding the paused operation cannot fold. */
const int E_FOLDPAUSED = 84;
/* Trace mode's pause before every operation, in milliseconds. */
const int TRACE_DELAY_MS = 100;

/* The statement that holds c (c itself when it is one). */
OperationCall *statementOf(OperationCall *c)
{
    return c->owner ? pt_par_statement(c->owner) : c;
}

/* The block around b's holding statement, or 0 at the root. */
OperationBlock *outerBlock(OperationBlock *b)
{
    return b->owner ? pt_par_statement(b->owner)->block : nullptr;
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

/* ---- starting, resuming, stopping ------------------------------------------------------- */

void MainWindow::startProgram()
{
    if (resume(false))
        return;
    if (!debugThread || !cur_tree || !cur_tree->root || exited)
        return;
    /* Refused: the first unbound position is shown (folded blocks on its
     * way opened), with the count of all of them.  The view counts none
     * in folded blocks, so the compile's own finding refuses too. */
    auto refuseUnbound = [this] {
        int count = 0;
        if (CallParameter *p = unboundInBlock(cur_tree->root, count)) {
            unfoldBlocksAboveCell(p);
            if (Gitem *item = Gitem::of(p->item))
                setCursorAndShow(item);
        }
        dock5->printTimed(tr("Запуск невозможен. Есть не привязанные параметры, в количестве: %1")
                              .arg(count ? count : unboundCount));
    };
    try {
        if (unboundCount > 0) {
            refuseUnbound();
            return;
        }
        if (!cur_tree->compile()) {
            dock5->printError();
            if_c_error = 0;
            gotoStopPosition();
            return;
        }
        if (cur_tree->unbound) {
            refuseUnbound();
            return;
        }
        setDebugUI(true);
        pausedCall = nullptr;
        debugThread->stepping = false;
        debugThread->leaveBlock = nullptr;
        debugThread->currentHeader = nullptr;
        debugThread->outsideHook = message_hook.load();
        error_origin = 0;
        stop_request = 0;
        debugThread->start(QThread::InheritPriority);
        /* A worker that already ended still sends finished(). */
        running = debugThread->isRunning() || debugThread->isFinished();
        if (!running)
            setDebugUI(false);
    } catch (...) {
        dock5->printTimed(tr("Ошибка в сгенерированном коде: ") +
                          qvcodec::toText(qv_errtext(if_c_error)));
        if (!running)
            setDebugUI(false);
        gotoStopPosition();
    }
}

bool MainWindow::resume(bool step)
{
    if (!pausedCall || !debugThread)
        return false;
    center->removeArrow(true);
    center->arrowOp = nullptr; /* also when the arrow was hidden in a fold */
    pausedCall = nullptr;
    debugThread->stepping = step;
    setStepActionsEnabled(false);
    debugThread->wake();
    return true;
}

/* "Выполнение": leaves trace mode; pauses a free-running program,
 * continues a paused one, starts an idle one. */
void MainWindow::slStartDebug()
{
    traceDelay = 0;
    if (running && !pausedCall)
        slStep();
    else
        startProgram();
}

/* "Трассировка": a start pauses at the root's first statement.  A start
 * that is refused or fails leaves trace mode off and the stop target as
 * it was. */
void MainWindow::slStart()
{
    if (traceDelay != 0)
        return;
    traceDelay = TRACE_DELAY_MS;
    if (running) {
        slStep();
        return;
    }
    if (!debugThread || !cur_tree || !cur_tree->root)
        return;
    OperationCall *before = debugThread->stopTarget;
    emit sigSendNextSlot(cur_tree->root->first);
    startProgram();
    if (!running) {
        traceDelay = 0;
        emit sigSendNextSlot(before);
    }
}

/* A paused program steps; a free-running one pauses before its next
 * operation.  Only while a run is in progress: a late trace timer after
 * the end must not leave stepping set for the next run. */
void MainWindow::slStep()
{
    if (!resume(true) && debugThread && running)
        debugThread->stepping = true;
}

void MainWindow::slStepInto()
{
    if (!pausedCall)
        return;
    traceDelay = 0;
    slStep();
}

void MainWindow::slStepOver()
{
    if (!pausedCall)
        return;
    OperationCall *s = statementOf(pausedCall);
    OperationCall *n = s->next;
    if (!n)
        return;
    traceDelay = 0;
    if (pt_op_is_end(n)) {
        /* The last statement: the next statement reached, or the block's
         * first when it repeats. */
        emit sigSendNextSlot(s->block->first);
        slStep();
        return;
    }
    emit sigSendNextSlot(n);
    if (running)
        resume(false);
    else
        slStartDebug();
}

void MainWindow::slStepOut()
{
    if (!pausedCall)
        return;
    OperationCall *s = statementOf(pausedCall);
    if (!s->next)
        return;
    traceDelay = 0;
    OperationBlock *b = s->block;
    CallParameter *p = b ? b->owner : nullptr;
    if (!p || !running) {
        slStartDebug();
        return;
    }
    OperationCall *holder = pt_par_statement(p);
    if (holder->next && !pt_op_is_end(holder->next)) {
        emit sigSendNextSlot(holder->next);
        resume(false);
        return;
    }
    /* The holding statement is the last of its block: the next statement
     * reached outside the block (its own block's first when that
     * repeats), as a step over the last statement does. */
    debugThread->leaveBlock = b;
    emit sigSendNextSlot(holder->block->first);
    slStep();
}

void MainWindow::slRunHere()
{
    traceDelay = 0;
    Gitem *item = center->scene->cursorItem;
    OperationCall *c = item ? item->operation : nullptr;
    if (!c)
        return;
    emit sigSendNextSlot(c);
    if (!running)
        slStartDebug();
    else
        resume(false);
}

/* A paused program ends before the operation it waits at, a free-running
 * one after the operation it is executing (error 38). */
void MainWindow::slStop()
{
    if (!running || !debugThread)
        return;
    if (debugThread->isRunning())
        stop_request = 1;
    resume(false);
}

/* ---- pauses and the end of a run -------------------------------------------------------- */

void MainWindow::slDebugPause(OPERHEADER *record)
{
    if (!record)
        return;
    auto *c = reinterpret_cast<OperationCall *>(record->origin);
    pausedCall = c;
    const bool trace = traceDelay != 0;
    bool hidden = false;
    /* The cursor moves to c; when it is there already the operation's
     * information is filled all the same, now from the paused record. */
    auto showAt = [this, c] {
        Gitem *item = Gitem::of(c->item);
        if (!item)
            return;
        Gitem *before = center->scene->cursorItem;
        setCursorAndShow(item);
        if (before == item)
            slSetHasCursorItem(item);
        center->showArrow(c);
    };
    if (trace) {
        hidden = isInFoldedBlock(c);
        if (!hidden)
            showAt();
    } else {
        unfoldBlocksAboveNode(c);
        showAt();
        setStepActionsEnabled(true);
    }
    dock1->updateValues();
    QCoreApplication::processEvents();
    if (!trace) {
        dock5->appendLine(tr("Остановка перед операцией ") +
                          qvcodec::toText(pt_op_display_name(c)) + QStringLiteral("\n"));
    } else if (pausedCall == c && traceDelay != 0) {
        /* Operations in folded blocks are passed without delay. */
        QTimer::singleShot(hidden ? 0 : traceDelay, this, &MainWindow::slStep);
    }
}

void MainWindow::slDebugFinished()
{
    running = false;
    stop_request = 0;
    traceDelay = 0;
    pausedCall = nullptr;
    center->removeArrow(true);
    center->arrowOp = nullptr;
    setDebugUI(false);
    if (if_c_error != 0 && if_c_error != E_STOPPED) {
        gotoStopPosition();
        dock5->printError();
    }
    /* Printed once: later edits print only their own refusals. */
    if_c_error = 0;
    dock5->appendLine(tr("Программа завершена в ") +
                      QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss dd/MM/yy")) +
                      QStringLiteral("\n"));
    dock1->updateValues();
    /* The operation information comes from the tree again, as a cursor
     * move fills it: the paused record's rows (and their editable values)
     * belong to the run. */
    Gitem *item = center->scene->cursorItem;
    OperationCall *call = item ? item->operation : nullptr;
    CallParameter *at = call && call->owner ? call->owner : item ? item->parameter : nullptr;
    showOperationInfo(call, at);
    /* The exits asked for during the run, now that its end is handled. */
    if (debugThread && debugThread->exitCalls > 0) {
        int calls = debugThread->exitCalls;
        debugThread->exitCalls = 0;
        while (calls-- > 0)
            slExit();
    }
}

/* ---- the stop position and folded blocks ------------------------------------------------ */

void MainWindow::gotoStopPosition()
{
    if (!cur_tree)
        return;
    Gitem *target = nullptr;
    if (CallParameter *p = cur_tree->curPar) {
        unfoldBlocksAboveCell(p);
        target = Gitem::of(p->block ? p->block->item : p->item);
        if (!target)
            target = Gitem::of(p->call ? p->call->item : p->owner->item);
    } else if (OperationCall *c = cur_tree->curOp) {
        unfoldBlocksAboveNode(c);
        target = Gitem::of(c->item);
    } else if (OperationBlock *b = cur_tree->curBlock) {
        if (b->owner)
            unfoldBlocksAboveCell(b->owner);
        target = Gitem::of(b->item);
    }
    if (target)
        setCursorAndShow(target);
}

bool MainWindow::isInFoldedBlock(OperationCall *call)
{
    for (OperationBlock *b = statementOf(call)->block; b && b->owner; b = outerBlock(b))
        if (b->folded)
            return true;
    return false;
}

bool MainWindow::unfoldBlocksAboveNode(OperationCall *call)
{
    bool changed = false;
    for (OperationBlock *b = statementOf(call)->block; b && b->owner; b = outerBlock(b)) {
        if (!b->folded)
            continue;
        b->folded = 0;
        if (b->owner->value)
            b->owner->value->flags &= ~VF_FOLDED;
        changed = true;
    }
    if (changed)
        refresh();
    return changed;
}

bool MainWindow::unfoldBlocksAboveCell(CallParameter *position)
{
    return unfoldBlocksAboveNode(pt_par_statement(position));
}

/* Folding the root block is refused (it has no position to carry the
 * flag), and so is folding a block that holds the paused operation. */
void MainWindow::slHideBlock()
{
    Gitem *item = center->scene->cursorItem;
    OperationBlock *b = item ? item->block : nullptr;
    if (!b || !b->owner)
        return;
    if (pausedCall) {
        for (OperationBlock *x = statementOf(pausedCall)->block; x; x = outerBlock(x)) {
            if (x != b)
                continue;
            if (Gitem *at = Gitem::of(pausedCall->item))
                setCursorAndShow(at);
            const int saved = if_c_error;
            if_c_error = E_FOLDPAUSED;
            dock5->printError();
            if_c_error = saved;
            return;
        }
    }
    b->folded = !b->folded;
    if (b->owner->value) {
        if (b->folded)
            b->owner->value->flags |= VF_FOLDED;
        else
            b->owner->value->flags &= ~VF_FOLDED;
    }
    refresh();
}

/* ---- breakpoints, watches and value edits ----------------------------------------------- */

/* The hook reads the flag before every operation: a change during a pause
 * counts at once. */
void MainWindow::slBreakpoint()
{
    Gitem *item = center->scene->cursorItem;
    OperationCall *c = item ? item->operation : nullptr;
    if (!c)
        return;
    c->breakpoint.store(c->breakpoint.load() ? 0 : 1);
    showOperationInfo(c, nullptr);
    refresh();
}

void MainWindow::slWatch()
{
    Gitem *item = center->scene->cursorItem;
    CallParameter *p = item ? item->parameter : nullptr;
    VARDESC *v = p ? pt_par_value(p) : nullptr;
    if (!v)
        return;
    if (!dock1->removeArrayTable(v))
        dock1->addArrayTable(v);
    if (valuesReadable())
        dock1->updateValues();
}

/* The views show the value again after an edit (the refused text goes),
 * from the event loop: the edit arrives from inside the table's commit of
 * its editor, and refilling the table there would pull the editor away
 * from under the commit. */
void MainWindow::slChangeVar(QString value, VARDESC *var)
{
    if (!var || !valuesReadable())
        return;
    const int saved = if_c_error;
    vd_set_from_text(qvcodec::toBytes(value).constData(), var);
    if_c_error = saved;
    QTimer::singleShot(0, this, [this] {
        if (!exited && valuesReadable())
            dock1->updateValues();
    });
}

/* Only the paused record's rows are editable; the row maps to its slot by
 * the walk that filled the dock. */
void MainWindow::slChangeParam(QString value, int num, OPERHEADER *header)
{
    if (!pausedCall || !header)
        return;
    const int slot = paramSlotOfRow(header, num);
    VARDESC *v = slot < 0 ? nullptr : header->params[slot];
    if (v) {
        const int saved = if_c_error;
        vd_set_from_text(qvcodec::toBytes(value).constData(), v);
        if_c_error = saved;
    }
    QTimer::singleShot(0, this, [this, header] {
        if (exited || !valuesReadable() || dock4->header != header)
            return;
        auto *call = reinterpret_cast<OperationCall *>(header->origin);
        Gitem *item = center->scene->cursorItem;
        CallParameter *at =
            item && item->parameter && item->parameter->owner == call ? item->parameter : nullptr;
        showOperationInfo(call, at);
        dock1->updateValues();
    });
}
