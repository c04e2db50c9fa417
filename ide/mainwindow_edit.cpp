/*
 * mainwindow_edit.cpp - the cursor services and the editing commands of
 * the program view: cursor moves, selection, delete, cut, paste, empty
 * parameters, literals, finding unbound parameters (the key filter, key
 * handling and context menu are mainwindow_keys.cpp).
 *
 * Every command works on the scene's cursor item and the tree nodes it is
 * bound to (a call, a position or a block), changes the tree through the
 * engine's primitives and ends with refresh, which throws every item away
 * and lays the program out again.  Hence the rules kept throughout:
 *   - an item is never used after a refresh; the cursor is read again from
 *     the scene, and a node's item from its back-link;
 *   - before a node is freed, the cursor is moved off every item bound to
 *     it (or the scene loses its cursor), so the rebuild never looks at a
 *     freed node when it restores the cursor;
 *   - a position filled by a nested call has no item; code that wants to
 *     show such a position first clears it and refreshes.
 * An engine refusal (if_c_error) is printed in the message dock and then
 * reset, so it is never printed twice.  While a run is in progress
 * (runInProgress) every command that changes the tree, the clipboard or
 * the selection does nothing: the worker uses the program, and whatever
 * route reaches the command (keys, context menu, an input opened before
 * the start) is refused here.
 */
#include "mainwindow.h"
#include "mainwindow_edit.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>

#include "center.h"
#include "dock1.h"
#include "dock2.h"
#include "dock5.h"
#include "gitem.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "settings.h"
#include "st_string.h"
#include "textcodec.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* ---- cursor services -------------------------------------------------------------------- */

QByteArray wholeValueText(VARDESC *v)
{
    if (!v || !v->type || !v->type->toText)
        return QByteArray();
    size_t cap = 256;
    if (v->type == TY(TY_STR)) {
        STRDESC *s = vd_str(v);
        if (!s) {
            if_c_error = 0;
            return QByteArray();
        }
        cap = 3 * size_t(s->end - s->begin) + 2;
    }
    QByteArray buf(qsizetype(cap) + 1, '\0');
    STRDESC out;
    out.kind = ST_BOUND;
    st_bind(buf.data(), &out, unsigned(cap) + 1);
    if (!v->type->toText(&out, v))
        return QByteArray();
    buf.truncate(qsizetype(out.end - out.begin));
    return buf;
}

void MainWindow::setCursorAndShow(Gitem *item)
{
    center->scene->setCursorItem(item);
    if (item)
        center->showItem(item);
}

void MainWindow::slSetHasCursorItem(Gitem *item)
{
    /* The watched values are read only while no run is in progress or the
     * run is paused; a free-running worker is writing them. */
    if (dock1 && valuesReadable())
        dock1->updateValues();
    if (!item)
        return;
    OperationCall *c = item->operation;
    CallParameter *p = nullptr;
    if (c) {
        fillChoiceList(0);
        showOperationInfo(c, item->parameter);
        p = c->owner ? c->owner : item->parameter;
    } else {
        p = item->parameter;
    }
    if (!p)
        return;
    if (Gitem *pi = Gitem::of(p->item)) {
        pi->editing = false;
        pi->update();
    }
    Gitem *cur = cursorItemOf(this);
    if (cur && cur->parameter && pt_par_is_bound(cur->parameter)) {
        if (p->next)
            fillChoiceList(2);
    } else {
        fillChoiceList(0);
    }
    showOperationInfo(c, p);
}

void MainWindow::slCopy()
{
    Gitem *item = cursorItemOf(this);
    if (!cur_tree || runInProgress())
        return;
    cur_tree->curBlock = item ? item->block : nullptr;
    cur_tree->curOp = item ? item->operation : nullptr;
    cur_tree->curPar = item ? item->parameter : nullptr;
    cur_tree->copy();
    printPendingError(this);
}

void MainWindow::slUnSelect()
{
    if (cur_tree && cur_tree->selection_length() != 0) {
        center->removeSelection();
        cur_tree->unselect();
    }
}

CONSTDESC **MainWindow::listNamedConstantsForCursor(int *count)
{
    Gitem *item = cursorItemOf(this);
    return item && item->parameter ? pt_par_named_const_choices(item->parameter, count) : nullptr;
}

VARDESC **MainWindow::listVariablesForCursor(int *count)
{
    Gitem *item = cursorItemOf(this);
    return item && item->parameter ? pt_par_var_choices(item->parameter, count) : nullptr;
}

OPERDESC **MainWindow::listValueOperationsForCursor(int *count)
{
    Gitem *item = cursorItemOf(this);
    return item && item->parameter ? pt_par_op_choices(item->parameter, count) : nullptr;
}

OPERDESC **MainWindow::listStatementOperationsForCursor(int *count)
{
    Gitem *item = cursorItemOf(this);
    return item && item->operation && !item->parameter ? pt_statement_ops(count) : nullptr;
}

CallParameter *MainWindow::insertableParameterCell()
{
    Gitem *item = cursorItemOf(this);
    if (!item)
        return nullptr;
    CallParameter *p = item->operation ? item->operation->owner : item->parameter;
    return p && pt_par_can_insert(p) ? p : nullptr;
}

void MainWindow::moveCursorToNextOperation()
{
    Gitem *item = cursorItemOf(this);
    if (item && item->operation && !item->parameter && item->operation->next &&
        item->operation->next->item)
        setCursorAndShow(Gitem::of(item->operation->next->item));
}

/* Clears a position and shows it: the cursor leaves first (its item may be
 * bound inside what goes), the view is rebuilt so the emptied position has
 * an item again, and the cursor moves there. */
static void clearAndShow(MainWindow *w, CallParameter *q)
{
    w->center->scene->setCursorItem(nullptr);
    pt_par_clear(q);
    w->refresh();
    w->setCursorAndShow(Gitem::of(q->item));
}

void MainWindow::clearParameterAt(CallParameter *p)
{
    Gitem *item = cursorItemOf(this);
    if (!p) {
        if (item && pt_par_is_bound(item->parameter)) {
            p = item->parameter;
        } else if (item && item->operation && item->operation->owner) {
            clearAndShow(this, item->operation->owner);
            printPendingError(this);
            return;
        } else {
            printPendingError(this);
            return;
        }
    }
    OperationCall *k = p->owner;
    if (k && k->kind == PT_INDEX && k->owner) {
        /* Its index empties alone; its array takes the whole indexing. */
        if (p->index == 1 && p->next)
            clearAndShow(this, p);
        else
            clearAndShow(this, k->owner);
    } else {
        pt_par_clear(p);
    }
    printPendingError(this);
}

/* ---- cursor moves ------------------------------------------------------------------------- */

void MainWindow::slCursorMoveLeft()
{
    if (Gitem *item = cursorItemOf(this))
        setCursorAndShow(item->leftItem());
}

void MainWindow::slCursorMoveRight()
{
    if (Gitem *item = cursorItemOf(this))
        setCursorAndShow(item->rightItem());
}

void MainWindow::slCursorMoveUp()
{
    if (Gitem *item = cursorItemOf(this))
        setCursorAndShow(item->upItem());
}

void MainWindow::slCursorMoveDown()
{
    if (Gitem *item = cursorItemOf(this))
        setCursorAndShow(item->downItem());
}

/* Home and End leave the statement selection first, whichever route
 * brings them (the window's actions take the keys before the view's key
 * filter): a selection left behind would be deleted by the next Delete
 * instead of the cursor's statement. */
void MainWindow::slCursorMoveHome()
{
    slUnSelect();
    if (cur_tree && cur_tree->root && cur_tree->root->first)
        setCursorAndShow(Gitem::of(cur_tree->root->first->item));
}

/* Down while the next item is a statement's call: the last statement of
 * the current run. */
void MainWindow::slCursorMoveEnd()
{
    slUnSelect();
    Gitem *item = cursorItemOf(this);
    if (!item)
        return;
    for (;;) {
        Gitem *down = item->downItem();
        if (!down || down == item || !down->operation || pt_op_is_end(down->operation))
            break;
        item = down;
    }
    setCursorAndShow(item);
}

/* ---- unbound parameters ------------------------------------------------------------------ */

/* The first unbound position from a call's first position on, that
 * position included (the search starts after the position it is given):
 * the position itself, or the first unbound one inside the call that
 * fills it, or the search's next one. */
static CallParameter *unboundFromFirst(CallParameter *first)
{
    if (first->next && !first->value && !first->call)
        return first;
    if (first->call && first->call->first)
        return unboundFromFirst(first->call->first);
    return pt_find_unbound(first, 0);
}

void MainWindow::slFindUnbound(bool backward)
{
    Gitem *item = cursorItemOf(this);
    CallParameter *start = nullptr;
    if (item) {
        if (isFrame(item))
            start = item->block->first->first;
        else if (item->operation)
            start = item->operation->first;
        else
            start = item->parameter;
    }
    CallParameter *p = unboundCount && start ? pt_find_unbound(start, backward) : nullptr;
    if (!p) {
        dock5->appendLine(tr("Далее нет не привязанных параметров\n"));
        return;
    }
    unfoldBlocksAboveCell(p);
    setCursorAndShow(Gitem::of(p->item));
}

/* From the top: the program's very first position counts too. */
void MainWindow::slFirstUnbound()
{
    slCursorMoveHome();
    Gitem *item = cursorItemOf(this);
    CallParameter *first = item && item->operation ? item->operation->first : nullptr;
    CallParameter *p = unboundCount && first ? unboundFromFirst(first) : nullptr;
    if (!p) {
        slFindUnbound(false); /* says that there is none */
        return;
    }
    unfoldBlocksAboveCell(p);
    setCursorAndShow(Gitem::of(p->item));
}

/* Whether p is still one of c's positions. */
static bool isPositionOf(OperationCall *c, CallParameter *p)
{
    for (CallParameter *q = c->first; q; q = q->next)
        if (q == p)
            return true;
    return false;
}

/* ---- selection, insertion, deletion ------------------------------------------------------- */

void MainWindow::slSelect(bool down)
{
    Gitem *item = cursorItemOf(this);
    if (!item || !cur_tree || runInProgress())
        return;
    cur_tree->curBlock = item->block;
    cur_tree->curOp = item->operation;
    cur_tree->curPar = item->parameter;
    const bool wasEmpty = cur_tree->selection_length() == 0;
    OperationCall *s = down ? cur_tree->select_down() : cur_tree->select_up();
    if (!s)
        return;
    setCursorAndShow(Gitem::of(s->item));
    if (!wasEmpty)
        center->removeSelection();
    center->createSelection();
    center->update();
}

void MainWindow::slAddParameter()
{
    insertEmptyParameter();
}

void MainWindow::slAddOperation()
{
    if (runInProgress())
        return;
    fillChoiceList(1);
    dock2->focusInput(QString(), 0);
}

void MainWindow::insertEmptyParameter()
{
    CallParameter *target = runInProgress() ? nullptr : insertableParameterCell();
    if (!target)
        return;
    CallParameter *made = pt_par_insert(target);
    printPendingError(this);
    if (made) {
        refresh();
        setCursorAndShow(Gitem::of(made->item));
    }
}

/* The statement of an item: its call's, its position's, or the one whose
 * position holds its block. */
static OperationCall *statementOf(Gitem *item)
{
    if (!item)
        return nullptr;
    if (item->operation)
        return pt_op_statement(item->operation);
    if (item->parameter)
        return pt_par_statement(item->parameter);
    if (item->block && item->block->owner)
        return pt_par_statement(item->block->owner);
    return nullptr;
}

/* Deletes exactly the statements the selection marked, from the tree: the
 * block that holds them is the block of the selection's far end (the
 * cursor statement), and the cursor moves first to the statement after the
 * last marked one, which survives. */
static void deleteSelection(MainWindow *w)
{
    OperationCall *s = statementOf(cursorItemOf(w));
    if (!s || !s->selected)
        s = cur_tree->cursor_statement();
    OperationBlock *b = s ? s->block : nullptr;
    if (b) {
        OperationCall *after = nullptr;
        for (OperationCall *t = b->first; t && t->next; t = t->next)
            if (t->selected)
                after = t->next;
        if (after)
            w->setCursorAndShow(Gitem::of(after->item));
        pt_block_delete_selected(b);
    }
    cur_tree->selection = 0;
    cur_tree->curBlock = nullptr;
    cur_tree->curOp = nullptr;
    cur_tree->curPar = nullptr;
    w->center->removeSelection();
    w->refresh();
}

void MainWindow::slDelete()
{
    if (!cur_tree || runInProgress())
        return;
    if (cur_tree->selection_length() != 0) {
        deleteSelection(this);
        return;
    }
    /* The program's cursor fields only serve one command (copy, paste,
     * select); what is deleted here must not stay behind in them. */
    cur_tree->curBlock = nullptr;
    cur_tree->curOp = nullptr;
    cur_tree->curPar = nullptr;
    Gitem *item = cursorItemOf(this);
    if (!item)
        return;
    if (OperationCall *c = item->operation) {
        if (pt_op_is_end(c))
            return;
        if (!c->owner) {
            /* The cursor goes to the next statement (never into c's own
             * blocks, which go with it). */
            if (c->next)
                setCursorAndShow(Gitem::of(c->next->item));
            if (cursorItemOf(this) == item)
                center->scene->setCursorItem(nullptr);
            pt_op_destroy(c);
            pt_call_free(c);
            item->operation = nullptr;
            refresh();
            return;
        }
        CallParameter *p = c->owner;
        slCursorMoveLeft();
        center->scene->setCursorItem(nullptr);
        pt_par_clear(p);
        refresh();
        setCursorAndShow(Gitem::of(p->item));
        return;
    }
    if (CallParameter *p = item->parameter) {
        if (pt_par_is_bound(p)) {
            /* Deleting a declared variable takes its initial value too. */
            OperationCall *c = p->owner;
            CallParameter *next = p->next;
            if (pt_op_is_declaration(c) && p->value && !(p->value->flags & VF_CONST) && next &&
                next->next && (next->call || (next->value && (next->value->flags & VF_CONST))))
                pt_par_clear(next);
            /* A watched array's table leaves the variable view. */
            if (dock1 && p->value && dock1->arrays.contains(p->value))
                dock1->removeArrayTable(p->value);
            clearParameterAt(nullptr);
            refresh();
            return;
        }
        if (p->next && canDeleteAtCursor()) {
            slCursorMoveRight();
            if (cursorItemOf(this) == item)
                center->scene->setCursorItem(nullptr);
            OperationCall *owner = p->owner;
            pt_par_remove(p);
            if (!isPositionOf(owner, p)) {
                pt_par_free(p);
                item->parameter = nullptr;
            }
            refresh();
        }
        printPendingError(this);
        return;
    }
    if (isFrame(item) && item->block->owner) {
        /* The frame's block goes: the cursor leaves it first and then
         * stands on the emptied position. */
        CallParameter *q = item->block->owner;
        center->scene->setCursorItem(nullptr);
        clearParameterAt(q);
        refresh();
        setCursorAndShow(Gitem::of(q->item));
    }
}

void MainWindow::slCut()
{
    if (runInProgress())
        return;
    slCopy();
    slDelete();
}

void MainWindow::slPaste()
{
    Gitem *item = cursorItemOf(this);
    if (!item || !cur_tree || runInProgress())
        return;
    slUnSelect();
    cur_tree->curBlock = item->block;
    cur_tree->curOp = item->operation;
    cur_tree->curPar = item->parameter;
    if (item->operation && item->operation->owner) {
        CallParameter *filled = item->operation->owner;
        insertEmptyParameter();
        Gitem *now = cursorItemOf(this);
        cur_tree->curOp = nullptr;
        cur_tree->curBlock = nullptr;
        /* Without a new position the filled one is the target, and the
         * engine refuses the paste. */
        cur_tree->curPar = now && now->parameter ? now->parameter : filled;
    }
    CallParameter *p = cur_tree->curPar;
    if (p && (pt_par_is_bound(p) || !p->next)) {
        insertEmptyParameter();
        Gitem *now = cursorItemOf(this);
        cur_tree->curPar = now ? now->parameter : nullptr;
        cur_tree->curBlock = nullptr;
        cur_tree->curOp = nullptr;
    }
    if (cur_tree->paste())
        refresh();
    printPendingError(this);
}

/* ---- values at the cursor ----------------------------------------------------------------- */

void MainWindow::insertOperationIntoParameter(OPERDESC *op)
{
    Gitem *item = cursorItemOf(this);
    if (!item || !item->parameter || !op || runInProgress())
        return;
    /* A bound value goes first (an indexing's array takes the indexing
     * with it), so the new call never shares the position with it. */
    if (pt_par_is_bound(item->parameter) && !pt_par_needs_var(item->parameter)) {
        clearParameterAt(nullptr);
        item = cursorItemOf(this);
        if (!item || !item->parameter || pt_par_is_bound(item->parameter)) {
            clearEditMark();
            return;
        }
    }
    CallParameter *p = item->parameter;
    if (pt_par_set_op(p, op)) {
        center->scene->setCursorItem(nullptr);
        refresh();
        if (p->call && p->call->first->next && p->call->first->item)
            setCursorAndShow(Gitem::of(p->call->first->item));
    }
    printPendingError(this);
    clearEditMark();
}

bool MainWindow::setCursorLiteral(const QString &text, TYPEDESC *type, bool report)
{
    Gitem *item = cursorItemOf(this);
    if (runInProgress())
        return false;
    if (!item || !item->parameter || !type) {
        printPendingError(this);
        return false;
    }
    CallParameter *p = item->parameter;
    if (text.isEmpty()) {
        if (!pt_par_set_default(p, type)) {
            printPendingError(this);
            return false;
        }
        refresh();
        if (Gitem *now = cursorItemOf(this))
            setCursorAndShow(now->rightItem());
        return true;
    }
    /* A literal never replaces a block: clearing it would take the
     * block's statements with it. */
    if (p->block) {
        printPendingError(this);
        return false;
    }
    const QByteArray bytes = qvcodec::toBytes(text);
    /* A constant it replaces is bound again from its text when the
     * literal is refused.  A variable stays until the literal takes its
     * place: clearing a declared one would delete it, and it could not be
     * bound again. */
    QByteArray oldText;
    TYPEDESC *oldType = nullptr;
    const bool replacing = p->value && !p->call && !pt_par_takes_name_only(p);
    if (replacing && (p->value->flags & VF_CONST)) {
        oldText = wholeValueText(p->value);
        oldType = pt_par_required_type(p);
        if (!oldType)
            oldType = p->value->type;
        clearParameterAt(nullptr);
        item = cursorItemOf(this);
        if (!item || !item->parameter)
            return false;
        p = item->parameter;
    }
    if (pt_par_set_literal(p, bytes.constData(), type)) {
        refresh();
        if (Gitem *now = cursorItemOf(this))
            setCursorAndShow(now->rightItem());
        return true;
    }
    if (replacing) {
        const int refused = if_c_error;
        if (oldType)
            pt_par_set_literal(p, oldText.constData(), oldType);
        if_c_error = report ? refused : 0;
        printPendingError(this);
        refresh();
        return false;
    }
    printPendingError(this);
    return false;
}

void MainWindow::clearEditMark()
{
    Gitem *item = cursorItemOf(this);
    if (item && item->parameter && item->parameter->item) {
        Gitem *pi = Gitem::of(item->parameter->item);
        pi->editing = false;
        pi->update();
    }
    center->removeArrow(true);
    center->view->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::cursorHasValue()
{
    Gitem *item = cursorItemOf(this);
    return item && item->parameter && (item->parameter->call || item->parameter->value);
}

bool MainWindow::canDeleteAtCursor()
{
    Gitem *item = cursorItemOf(this);
    if (!item)
        return false;
    if (CallParameter *p = item->parameter)
        return p->next && !pt_par_is_bound(p) && pt_par_can_delete(p);
    OperationCall *c = item->operation;
    return c && !pt_op_is_end(c) && !c->owner;
}
