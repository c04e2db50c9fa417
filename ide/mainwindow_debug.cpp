/*
 * mainwindow_debug.cpp - the debugger's side of the window: the run
 * commands and the worker's pause and end, forwarded to the debugger
 * (debugger.h), which keeps the run state; the stop position, folding
 * blocks, breakpoints, watches and value edits during a pause, which ask
 * the debugger where it stands.
 *
 * Rules kept throughout:
 *   - values in the pages are read or written only while valuesReadable()
 *     (idle or paused);
 *   - an edit of a value that the engine refuses leaves the engine's error
 *     number as it was (the paused run's own).
 */
#include "mainwindow.h"

#include <QGraphicsView>
#include <QTimer>

#include "center.h"
#include "debugger.h"
#include "dock1.h"
#include "dock2.h"
#include "dock4.h"
#include "dock5.h"
#include "gitem.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "textcodec.h"
#include "vd_values.h"

namespace {

/* The IDE's error: the block holding the paused operation cannot fold. */
const int E_FOLDPAUSED = 84;

/* The block around b's holding statement, or 0 at the root. */
OperationBlock *outerBlock(OperationBlock *b)
{
    return b->owner ? pt_par_statement(b->owner)->block : nullptr;
}

} // namespace

/* ---- the running lock and the run commands, kept by the debugger ------------------------ */

bool MainWindow::runInProgress() const
{
    return debugger && debugger->runInProgress();
}

bool MainWindow::valuesReadable() const
{
    return !debugger || debugger->valuesReadable();
}

OperationCall *MainWindow::pausedCall() const
{
    return debugger ? debugger->pausedCall : nullptr;
}

void MainWindow::slStartDebug()
{
    debugger->execute();
}

void MainWindow::slStart()
{
    debugger->trace();
}

void MainWindow::slStep()
{
    debugger->step();
}

void MainWindow::slStepInto()
{
    debugger->stepInto();
}

void MainWindow::slStepOver()
{
    debugger->stepOver();
}

void MainWindow::slStepOut()
{
    debugger->stepOut();
}

/* To the operation at the cursor. */
void MainWindow::slRunHere()
{
    Gitem *item = center->scene->cursorItem;
    debugger->runTo(item ? item->operation : nullptr);
}

void MainWindow::slStop()
{
    debugger->stop();
}

void MainWindow::slDebugPause(OPERHEADER *record)
{
    debugger->showPause(record);
}

/* The exits asked for during the run are carried out once its end is
 * handled. */
void MainWindow::slDebugFinished()
{
    debugger->runEnded();
    int calls = exitCallsDuringRun;
    exitCallsDuringRun = 0;
    while (calls-- > 0)
        slExit();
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
    for (OperationBlock *b = pt_op_statement(call)->block; b && b->owner; b = outerBlock(b))
        if (b->folded)
            return true;
    return false;
}

bool MainWindow::unfoldBlocksAboveNode(OperationCall *call)
{
    bool changed = false;
    for (OperationBlock *b = pt_op_statement(call)->block; b && b->owner; b = outerBlock(b)) {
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
    if (debugger->pausedInside(b)) {
        if (Gitem *at = Gitem::of(pausedCall()->item))
            setCursorAndShow(at);
        const int saved = if_c_error;
        if_c_error = E_FOLDPAUSED;
        dock5->printError();
        if_c_error = saved;
        return;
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
    if (!pausedCall() || !header)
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
