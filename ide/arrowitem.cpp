/*
 * arrowitem.cpp - ArrowItem, the debugger's stop arrow: its shape and the
 * link the view keeps to it.
 */
#include "arrowitem.h"

#include <QPainter>
#include <QPolygonF>

#include "center.h"
#include "settings.h"

ArrowItem::ArrowItem(Center *view) : owner(view) {}

ArrowItem::~ArrowItem()
{
    if (owner && owner->arrow == this)
        owner->arrow = nullptr;
}

QRectF ArrowItem::boundingRect() const { return QRectF(0, -5, 10, 10); }

void ArrowItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!theSettings) /* the IDE has exited */
        return;
    QColor c = theSettings->arrowStopColor;
    painter->setBrush(c);
    painter->setPen(c);
    QPolygonF arrow;
    arrow << QPointF(0, -5) << QPointF(0, 5) << QPointF(10, 0);
    painter->drawPolygon(arrow, Qt::OddEvenFill);
}
