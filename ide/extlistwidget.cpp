/*
 * extlistwidget.cpp - ExtListWidget, the choice dock's list: Space as a
 * double click, and the tool tip of an operation entry.
 *
 * It leaves the dock's keys (Return, Escape, Up at the list's top) to the
 * dock: it ignores those events, so they travel up to
 * Dock2::keyPressEvent.
 */
#include "extlistwidget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "op_table.h"
#include "textcodec.h"
#include "ar_array.h"
#include "ty_table.h"

// Turns key presses and tool-tip events on the list into signals or text. Both event handlers pass
// a tool-tip event to showEntryToolTip, which finds the entry under the pointer, looks its text up
// in the operation table and shows the description built from that record. Nothing is kept between
// events, so each tip reflects the table as it is at that moment.
ExtListWidget::ExtListWidget(QWidget *parent) : QListWidget(parent) {}

void ExtListWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Without a current entry there is nothing to signal, yet the key is still accepted, so
        // neither the base list nor the dock sees Space.
        if (QListWidgetItem *item = currentItem())
            emit itemDoubleClicked(item);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    case Qt::Key_Up:
        // currentRow() is -1 when no entry is current, so an empty list hands Up over just as the
        // first row does. Up with a modifier stays with the base list.
        if (currentRow() <= 0 && event->modifiers() == Qt::NoModifier) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

// Linear search on decoded text; the first record that matches wins, by name before alias. The
// result points into op_table itself, not to a copy.
OPERDESC *ExtListWidget::operationFor(const QString &entry)
{
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    if (!ops)
        return nullptr;
    for (OPERDESC *op = ops + 1; op < AR_TOP(&op_table, OPERDESC); ++op) {
        if (op->name && qvcodec::toText(op->name) == entry)
            return op;
        if (op->alias && qvcodec::toText(op->alias) == entry)
            return op;
    }
    return nullptr;
}

// A null type becomes an empty string, so callers can join the result without a test.
static QString typeName(const TYPEDESC *t)
{
    return t ? qvcodec::toText(ty_display_name(t)) : QString();
}

/* The maximum count the tool tip gives: the declared maximum, or for a
 * variable count without one the minimum + 1 when the further parameters
 * share the first one's type, else 0; a fixed count gives the minimum when
 * the maximum is 0 or the parameters share a type. */
static unsigned toolTipMax(const OPERDESC *op)
{
    if (op->flags & OF_VARCOUNT) {
        if (op->maxParams)
            return op->maxParams;
        // With a minimum of 2 this gives 3 for a shared type and 0 otherwise.
        return (op->flags & OF_SAMETYPE) ? op->minParams + 1 : 0;
    }
    if (op->maxParams == 0 || (op->flags & OF_SAMETYPE))
        return op->minParams;
    return op->maxParams;
}

QString ExtListWidget::toolTip(const OPERDESC *op)
{
    const QString name = qvcodec::toText(op->name);
    QString out = tr("Имя: ");
    if (op->alias)
        out += qvcodec::toText(op->alias) + tr(" (оригинальное: ") + name + tr(" )");
    else
        out += name;

    if (!(op->flags & OF_VALUE)) {
        out += tr("\nНе возвращает значение");
    } else {
        out += tr("\nВозвращает значение типа");
        out += op->retType ? QStringLiteral(" ") + typeName(op->retType)
                           : tr(", определяемого контекстом");
        // Looked at only for operations that return a value.
        if (op->flags & OF_IGNORE)
            out += tr(",\n\tно можно использовать, как невозвращающую");
    }
    out += tr("\nИнфиксная форма ") + ((op->flags & OF_INFIX) ? tr("допустима") : tr("не допустима"));

    const unsigned m = toolTipMax(op);
    out += tr("\n\nПараметров ");
    if (op->minParams == 0 && m == 0)
        out += tr("нет");
    else
        out += tr("минимум %1, максимум %2").arg(op->minParams).arg(m);

    const unsigned form = op_form(op);
    // Form 6 describes parameters up to the maximum, the others stop at the minimum: with 1 and 3,
    // form 6 gives three lines and another form one.
    const unsigned lines = form == 6 ? m : op->minParams;
    for (unsigned i = 0; i < lines && op->params; ++i) {
        const PARDESC *pd = &op->params[i];
        QString plural, further, typeText;
        QString varText = (pd->flags & PF_VARIABLE) ? tr(" только") : tr(" константа, операция,");
        unsigned arrMode = pd_arrmode(pd);
        // Must be tested before the forms: with alternatives, pd->type points to an array of type
        // pointers, while the branches below cast it to a single type.
        if (pd_nalts(pd)) {
            TYPEDESC *const *alts = static_cast<TYPEDESC *const *>(pd->type);
            for (unsigned k = 0; k < pd_nalts(pd); ++k)
                typeText += typeName(alts[k]) + QStringLiteral(" ");
        } else if (form == 1 || form == 5) {
            typeText = i == 0 ? tr(" различный") : tr("такой же, как первый");
            // The last line stands for all further parameters too: with two lines the second reads
            // "Параметры 1..N".
            if (form == 5 && i + 1 == lines) {
                plural = tr("ы");
                further = tr("..N");
            }
        } else if (form == 2) {
            varText.clear();
            arrMode = 0;
        } else if (form == 6) {
            typeText = pd->type ? typeName(static_cast<TYPEDESC *>(pd->type)) : tr("любой");
        } else if (form == 4) {
            typeText = pd->type ? typeName(static_cast<TYPEDESC *>(pd->type)) : tr(" различный");
        } else {
            typeText = typeName(static_cast<TYPEDESC *>(pd->type));
        }
        const QString onlyArray = (arrMode == 2 && form != 2) ? tr(" только") : QString();
        // %7 comes before %6 in the text, so the arguments follow the numbers, not the reading
        // order. One arg() call fills all places in a single pass, so a percent sign in a type
        // name is not taken for a place.
        out += tr("\nПараметр%1 %2%3: тип %4; допустима%5 переменная;%7 массив %6")
                   .arg(plural, QString::number(i), further, typeText, varText,
                        arrMode == 0 ? tr("не допустим") : tr("допустим"), onlyArray);
    }
    if (op->help && *op->help)
        out += QStringLiteral("\n\n") + qvcodec::toText(op->help);
    return out;
}

bool ExtListWidget::showEntryToolTip(QHelpEvent *event)
{
    // The event may come from the widget or its viewport, whose local coordinates differ; the
    // global position fits both, and itemAt() expects viewport coordinates.
    QListWidgetItem *entry = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!entry)
        return false;
    if (const OPERDESC *op = operationFor(entry->text()))
        QToolTip::showText(event->globalPos(), toolTip(op), this);
    else
        QToolTip::hideText();
    // True also for an entry that names no operation: its old tip is hidden and the base class
    // does not handle the event.
    return true;
}

bool ExtListWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && showEntryToolTip(static_cast<QHelpEvent *>(event)))
        return true;
    return QListWidget::event(event);
}

/* Tool tips arrive at the viewport, the widget under the mouse. */
bool ExtListWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && showEntryToolTip(static_cast<QHelpEvent *>(event)))
        return true;
    return QListWidget::viewportEvent(event);
}
