/*
 * selection.cpp - Selection, the band over the marked statements: where it
 * lies, from the items of the current layout.
 */
#include "ide_metatypes.h"

#include "selection.h"

#include <QGraphicsScene>
#include <QPainter>

#include "center.h"
#include "gitem.h"
#include "qv_tree.h"
#include "settings.h"

/* The band covers the selected statements: from the cursor statement up
 * (a downward selection, n > 0) or down (n < 0) over |n| statements.  Only
 * items of the current layout are read: the program must be the one the
 * view laid out last. */
Selection::Selection(Center *view) : rect(0, 0, 0, 0)
{
    QvTree *t = cur_tree;
    if (!t || !view || t != view->tree || t->selection == 0)
        return;
    int n = t->selection;
    setOpacity(0.1);
    OperationCall *s = t->cursor_statement();
    Gitem *item = s ? Gitem::of(s->item) : nullptr;
    if (!item)
        return;
    qreal top = item->scenePos().y() - 12;
    qreal bottom = item->scenePos().y() + item->boundingRect().height() - 6;
    OperationCall *c = s;
    for (int i = 1; i < (n > 0 ? n : -n); ++i) {
        c = n > 0 ? c->prev : c->next;
        Gitem *ci = c ? Gitem::of(c->item) : nullptr;
        if (!ci)
            break;
        if (n > 0)
            top = ci->scenePos().y() - 12;
        else
            bottom = ci->scenePos().y() + ci->boundingRect().height() - 6;
    }
    view->scene->announceSceneRect(); /* read as Qt's growing one was */
    rect = QRectF(QPointF(0, top), QPointF(view->scene->sceneRect().width(), bottom));
}

QRectF Selection::boundingRect() const { return rect; }

void Selection::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!theSettings)
        return;
    painter->setBrush(theSettings->selectionColor);
    painter->drawRect(rect);
}
