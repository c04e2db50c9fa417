/*
 * mainwindow_info.cpp - the operation information: the description of the
 * call at the cursor in Dock3 and its parameters in Dock4.
 *
 * Both docks are emptied first and filled again from scratch.  The rows of
 * Dock4 come from the program tree while no program is paused (read-only,
 * header 0) and from the call's compiled record while one is (editable
 * value cells, header = the record).  Invariants:
 *   - values are read only while the window says they are readable (no
 *     run, or a paused one): while a program runs freely its worker
 *     creates, writes and deletes them, so Dock4 then gets no rows at all
 *     (even a row's type and flags are written by a declaration at run
 *     time); the description, which reads only the tree and the operation
 *     table, is shown as always;
 *   - a paused record's rows are walked with paramSlotOfRow, the mapping
 *     the parameter edit uses too, so row r always shows the slot an edit
 *     of row r reaches; every position of the call gives exactly one row
 *     (an array declaration's marker, size and array words give the
 *     array's row), so the cursor's position is the row of its index;
 *   - an element word of a record is written by the indexing record when
 *     it runs and is left behind when the array is deleted (a block left,
 *     a loop's next round): it is read only while it lies inside the live
 *     storage of the array its indexing names, else the row is empty.
 */
#include "mainwindow.h"

#include "ar_array.h"
#include "dock2.h"
#include "dock3.h"
#include "dock4.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "textcodec.h"
#include "ty_builtin.h"
#include "ty_table.h"
#include "vd_values.h"

namespace {

QString engineText(const char *bytes)
{
    return qvcodec::toText(bytes);
}

QString typeText(const TYPEDESC *t)
{
    return t ? engineText(ty_display_name(t)) : QString();
}

/* A value's text, or "" when it has none to show. */
QString valueText(VARDESC *v)
{
    if ((v->flags & VF_EMPTY) || !v->type || !v->type->toText)
        return QString();
    return engineText(vd_to_text(v));
}

CallParameter *positionAt(OperationCall *c, uint32_t index)
{
    for (CallParameter *q = c->first; q && q->next; q = q->next)
        if (q->index == index)
            return q;
    return nullptr;
}

/* The slot a record word shows for row `row` of c, or null.  A word in a
 * page is a variable, a constant or a result slot; any other word is an
 * array element delivered by an indexing record, and is taken only while
 * it lies on an element of the live array that indexing names. */
VARDESC *shownSlot(OperationCall *c, int row, VARDESC *w)
{
    if (!w)
        return nullptr;
    if (pt_slot_page(w) != PT_SLOT_NONE)
        return w;
    CallParameter *q = positionAt(c, uint32_t(row));
    return q && pt_op_is_live_element(q->call, w) ? w : nullptr;
}

} // namespace

void MainWindow::showOperationInfo(OperationCall *call, CallParameter *position)
{
    if (!dock3 || !dock4)
        return;
    dock3->clear();
    dock4->clearRows();

    OperationCall *c = call ? call : position ? position->owner : nullptr;
    if (!c)
        return;
    if (pt_op_is_end(c)) {
        dock3->addLines({tr("Фантом")});
        return;
    }

    /* The description. */
    if (c->kind == PT_INDEX) {
        dock3->addLines({tr("Индексация массива")});
    } else {
        QStringList lines;
        lines << tr("Название: %1").arg(engineText(pt_op_display_name(c)));
        if (!c->owner) {
            lines << tr("Не возвращает значение");
        } else {
            const TYPEDESC *t = pt_op_result_type(c);
            lines << tr("Возвращает значение, тип возврата: %1")
                         .arg(t ? typeText(t) : tr("не определен"));
        }
        lines << tr("Параметров: %1").arg(c->count);
        lines << tr("Максимум параметров: %1").arg(pt_op_max_params(c));
        const bool infixAllowed = c->desc && (c->desc->flags & OF_INFIX);
        lines << tr("Инфиксная форма %1")
                     .arg(!infixAllowed ? tr("не допустима")
                          : c->infix    ? tr("используется")
                                        : tr("допустима"));
        const char *help = pt_op_help(c);
        lines << (help && *help ? tr("Назначение: %1").arg(engineText(help)) : QString());
        dock3->addLines(lines);
    }

    if (!valuesReadable())
        return;

    if (!pausedCall()) {
        /* From the tree: read-only rows, no record. */
        for (CallParameter *q = c->first; q && q->next; q = q->next) {
            QString name, type, value;
            if (VARDESC *v = pt_par_value(q)) {
                type = typeText(v->type);
                value = valueText(v);
                name = (v->flags & VF_CONST) ? tr(".константа.") : engineText(pt_var_name(v));
            } else if (OperationCall *n = q->call) {
                type = typeText(pt_op_result_type(n));
                if (n->kind == PT_INDEX) {
                    VARDESC *a = n->first->next ? pt_par_value(n->first) : nullptr;
                    name = (a ? engineText(pt_var_name(a)) : QString()) + QStringLiteral("[]");
                } else {
                    name = tr(".возврат.");
                }
            }
            if (type.isEmpty())
                type = typeText(pt_par_required_type(q));
            dock4->addParameterRow({name, type, value}, false, nullptr);
            if (q == position)
                dock4->selectLastRow();
        }
        return;
    }

    /* From the paused program's record. */
    OPERHEADER *r = c->code;
    if (!r || info_count(r->info) == 0)
        return;
    for (int row = 0;; ++row) {
        const int slot = paramSlotOfRow(r, row);
        if (slot < 0)
            break;
        VARDESC *w = shownSlot(c, row, r->params[slot]);
        if (!w) {
            dock4->addParameterRow({QString(), QString(), QString()}, false, r);
        } else {
            const uint8_t f = w->flags;
            const bool empty = f & VF_EMPTY;
            const bool hasText = w->type && w->type->toText;
            QString name;
            if (f & VF_CONST)
                name = tr(".константа.");
            else if (f & VF_RESULT)
                name = tr(".возврат.");
            else if (f & VF_ELEM)
                name = tr(".элемент.");
            else if (pt_slot_page(w) == PT_SLOT_VAR)
                name = engineText(vd_name(w));
            if ((f & VF_ARRAY) && !empty && w->value.p) {
                VARDESC count{};
                count.type = TY(TY_UINT);
                vw_set_u(&count, ar_count(static_cast<const ARRAY *>(w->value.p)));
                name += QStringLiteral("[") + engineText(vd_to_text(&count)) + QStringLiteral("]");
            }
            const QString value =
                !empty && hasText && !(f & VF_ARRAY) ? engineText(vd_to_text(w)) : QString();
            const bool editable = !empty && hasText && !(f & (VF_CONST | VF_ARRAY));
            dock4->addParameterRow({name, typeText(w->type), value}, editable, r);
        }
        /* The cursor's position is the row of its index (one row per
         * position), and only a position of this call selects one. */
        if (position && position->owner == c && int(position->index) == row)
            dock4->selectLastRow();
    }
}
