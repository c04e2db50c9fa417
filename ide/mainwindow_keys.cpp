/*
 * mainwindow_keys.cpp - the program view's keys and context menu: the key
 * filter the window installs on the view, the window's own key handling
 * (typed characters start input in the choice dock), and the context menu
 * per item kind.  The rules of mainwindow_edit.cpp hold here too.
 */
#include "mainwindow.h"
#include "mainwindow_edit.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>

#include "center.h"
#include "extlineedit.h"
#include "extlistwidget.h"
#include "dock2.h"
#include "dock5.h"
#include "gitem.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "settings.h"
#include "textcodec.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* ---- keys ---------------------------------------------------------------------------------- */

/* The program view's own keys: cursor moves, selection, unbound search,
 * copy, paste and cut.  Modifiers are compared exactly, the keypad bit
 * aside. */
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = ruleModifiers(key);
    const bool editing = !runInProgress();
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        slUnSelect();
        slCursorMoveLeft();
        return true;
    case Qt::Key_Right:
        slUnSelect();
        slCursorMoveRight();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key->key() == Qt::Key_Up;
        if (mods == Qt::NoModifier) {
            slUnSelect();
            up ? slCursorMoveUp() : slCursorMoveDown();
        } else if (mods == Qt::AltModifier) {
            if (editing)
                slFindUnbound(up);
        } else if (mods == Qt::ShiftModifier) {
            if (editing)
                slSelect(!up);
        }
        return true;
    }
    case Qt::Key_Home:
        slUnSelect();
        slCursorMoveHome();
        return true;
    case Qt::Key_End:
        slUnSelect();
        slCursorMoveEnd();
        return true;
    case Qt::Key_Insert:
        if (editing && mods == Qt::ControlModifier) {
            slCopy();
            return true;
        }
        if (editing && mods == Qt::ShiftModifier) {
            slPaste();
            return true;
        }
        break;
    case Qt::Key_Delete:
        if (editing && mods == Qt::ShiftModifier) {
            slCut();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

/* Marks a position's item as the one being edited. */
static void markEditing(Gitem *item)
{
    if (item) {
        item->editing = true;
        item->update();
    }
}

/* Starts typed input for a target position: a string, a nested operation,
 * or a name or literal with the text typed so far. */
static void startTypedInput(MainWindow *w, const QString &text, CallParameter *target)
{
    if (text.endsWith(QLatin1Char('"'))) {
        w->fillChoiceList(3);
        w->dock2->focusInput(QString(), 3);
    } else if (text.endsWith(QLatin1Char('('))) {
        w->fillChoiceList(4);
        w->dock2->focusInput(QString(), 4);
    } else {
        w->fillChoiceList(0);
        const bool decl = target && pt_op_is_declaration(target->owner);
        w->dock2->focusInput(text, decl ? 1 : 2);
    }
}

/* The characters that end a name or a literal; typed alone at the end of
 * a text they start nothing. */
static bool isDelimiter(QChar ch)
{
    static const QString delimiters = QStringLiteral("`\";()[]{}, .:");
    return delimiters.contains(ch);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (runInProgress())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (dock2 && focus && (focus == dock2 || dock2->isAncestorOf(focus))) {
        /* The key came through the dock already (it is the focus widget's
         * ancestor): it did not want it. */
        event->ignore();
        return;
    }
    Gitem *item = cursorItemOf(this);
    if (!item || event->key() == Qt::Key_Escape) {
        if (dock2)
            dock2->keyPressEvent(event);
        return;
    }
    OperationCall *c = item->operation;
    CallParameter *p = item->parameter;
    CallParameter *o = c ? c->owner : nullptr;
    const Qt::KeyboardModifiers mods = ruleModifiers(event);
    const bool ctrlOnly = mods == Qt::ControlModifier;
    /* Control characters (Ctrl with a letter) are no typed text. */
    QString typed = event->text();
    if (!typed.isEmpty() && !typed.at(0).isPrint())
        typed.clear();

    if (event->key() == Qt::Key_Space) {
        if (ctrlOnly) {
            /* An indexing call (no operation) has no infix form. */
            if (c && !pt_op_is_end(c) && c->desc && (c->desc->flags & OF_INFIX)) {
                c->infix = !c->infix;
                pt_changed();
                refresh();
            }
        } else {
            setCursorAndShow(item->rightItem());
        }
        return;
    }
    if (event->key() == Qt::Key_Return) {
        if (!ctrlOnly) {
            Gitem *to = nullptr;
            if (c && !pt_op_is_end(c)) {
                OperationCall *s = nextStatement(c->first);
                to = s ? Gitem::of(s->item) : nullptr;
            } else if (c) {
                to = c->block ? Gitem::of(c->block->item) : nullptr;
            } else if (p) {
                OperationCall *s = nextStatement(p);
                to = s ? Gitem::of(s->item) : nullptr;
            }
            if (to)
                setCursorAndShow(to);
            return;
        }
        if (!p || !p->value) {
            if (c && !pt_op_is_end(c)) {
                /* An indexing call has no operation to replace. */
                if (c->kind != PT_INDEX && c->desc) {
                    fillChoiceList(5);
                    dock2->focusInput(QString(), 5);
                }
                return;
            }
            typed = QStringLiteral(" ");
        } else {
            VARDESC *v = p->value;
            QString text;
            int mode;
            const bool isVar = !(v->flags & VF_CONST);
            if (isVar || !v->type || !v->type->toText || !v->type->fromText) {
                text = qvcodec::toText(isVar ? pt_var_name(v) : vd_name(v));
                mode = 1;
            } else {
                /* The whole text, or no edit: a text cut to fit the input
                 * would come back as a shorter value.  In a string input
                 * a double quote ends the string: one inside stands
                 * escaped, as in a source. */
                mode = pt_par_accepts_type(p, TY(TY_STR)) ? 3 : 2;
                text = qvcodec::toText(wholeValueText(v));
                if (mode == 3)
                    text.replace(QLatin1String("\""), QLatin1String("\\\""));
                if (text.size() > dock2->input->maxLength()) {
                    dock5->printTimed(tr("Значение слишком длинное для редактирования: %1 знаков, "
                                         "строка ввода вмещает %2.")
                                          .arg(text.size())
                                          .arg(dock2->input->maxLength()));
                    return;
                }
            }
            if (Gitem *pi = Gitem::of(p->item)) {
                if (theSettings)
                    pi->cursorBackgroundColor = theSettings->editColor;
                markEditing(pi);
            }
            fillChoiceList(0);
            dock2->focusInput(text, mode);
            return;
        }
    }

    if (event->key() == Qt::Key_Insert) {
        if ((p && pt_par_can_insert(p)) || (o && pt_par_can_insert(o)))
            insertEmptyParameter();
        return;
    }
    if (typed.isEmpty())
        return;
    const QString text = typed.trimmed();
    if (text.endsWith(QLatin1Char('"'))) {
        if (!p || !pt_par_accepts_type(p, TY(TY_STR)) || pt_par_needs_var(p))
            return;
    } else if (text.endsWith(QLatin1Char('('))) {
        if (!p)
            return;
    } else if (text.endsWith(QLatin1Char('{'))) {
        if (!p || pt_par_required_type(p) != TY(TY_BLOCK))
            return;
    } else if (!text.isEmpty() && isDelimiter(text.back())) {
        return;
    }

    if ((p && (pt_par_is_bound(p) || !p->next) && pt_par_can_insert(p)) ||
        (o && pt_par_can_insert(o))) {
        insertEmptyParameter();
        Gitem *now = cursorItemOf(this);
        if (now && now->parameter)
            markEditing(Gitem::of(now->parameter->item));
        startTypedInput(this, text, p ? p : o);
        return;
    }
    if (text.isEmpty())
        return;
    if (c && !o) {
        center->showArrow(c);
        fillChoiceList(0);
        dock2->focusInput(text, 0);
        return;
    }
    CallParameter *t = p && p->next && !pt_par_is_bound(p) ? p : o;
    /* A position filled by a call has no item: nothing to edit there. */
    Gitem *ti = t ? Gitem::of(t->item) : nullptr;
    if (!ti)
        return;
    markEditing(ti);
    startTypedInput(this, text, t);
}

/* ---- the context menu ---------------------------------------------------------------------- */

/* One entry: the menu owns the action; the slot comes as its normalised
 * signature (SLOT()), the form the window's interface gives it in. */
void MainWindow::addContextAction(const char *text, const char *slot)
{
    QAction *a = contextMenu->addAction(tr(text));
    connect(a, SIGNAL(triggered()), this, slot);
}

void MainWindow::showContextMenu(int kind)
{
    if (!contextMenu || kind < 0 || kind > 6)
        return;
    contextMenu->clear();
    const bool edit = !runInProgress();
    const bool insertable = insertableParameterCell() != nullptr;
    auto clipboardEntries = [this] {
        addContextAction(QT_TR_NOOP("Копировать"), SLOT(slCopy()));
        addContextAction(QT_TR_NOOP("Вставить"), SLOT(slPaste()));
        addContextAction(QT_TR_NOOP("Вырезать"), SLOT(slCut()));
        addContextAction(QT_TR_NOOP("Удалить"), SLOT(slDelete()));
    };
    auto addParameter = [&] {
        if (insertable)
            addContextAction(QT_TR_NOOP("Вставить пустой параметр"), SLOT(slAddParameter()));
    };
    Gitem *item = cursorItemOf(this);
    switch (kind) {
    case 0:
        if (edit)
            addContextAction(QT_TR_NOOP("Вставить"), SLOT(slPaste()));
        break;
    case 1:
        if (edit) {
            clipboardEntries();
            contextMenu->addSeparator();
        }
        addContextAction(QT_TR_NOOP("Точка останова"), SLOT(slBreakpoint()));
        addContextAction(QT_TR_NOOP("Выполнить до этой операции"), SLOT(slRunHere()));
        break;
    case 2:
        if (edit) {
            addParameter();
            if (item && item->parameter && pt_op_is_declaration(item->parameter->owner))
                addContextAction(QT_TR_NOOP("Переименовать"), SLOT(slNull()));
            contextMenu->addSeparator();
            clipboardEntries();
            contextMenu->addSeparator();
        }
        addContextAction(QT_TR_NOOP("Просмотр"), SLOT(slWatch()));
        break;
    case 3:
        if (edit) {
            addParameter();
            addContextAction(QT_TR_NOOP("Редактировать"), SLOT(slNull()));
            contextMenu->addSeparator();
            clipboardEntries();
        }
        break;
    case 4:
        if (edit) {
            addParameter();
            clipboardEntries();
            contextMenu->addSeparator();
        }
        if (item && item->block && item->block->owner)
            addContextAction(item->block->folded ? QT_TR_NOOP("Развернуть блок")
                                                 : QT_TR_NOOP("Свернуть блок"),
                             SLOT(slHideBlock()));
        break;
    case 5:
    case 6:
        if (edit) {
            addParameter();
            contextMenu->addSeparator();
            addContextAction(QT_TR_NOOP("Вставить"), SLOT(slPaste()));
            if (kind == 6 && canDeleteAtCursor())
                addContextAction(QT_TR_NOOP("Удалить"), SLOT(slDelete()));
        }
        break;
    }
    contextMenu->popup(QCursor::pos());
}
