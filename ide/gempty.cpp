/*
 * gempty.cpp - Gempty, the empty placeholder: its colours and size by
 * kind, painting and hover.
 */
#include "ide_metatypes.h"

#include "gempty.h"

#include <QPainter>

#include "settings.h"

// Draws a small rectangle where the program tree has nothing to show, with size and colours chosen
// by kind. The pen is set once here and used by paint for kinds other than 1; kind 1 is outlined
// in the breakpoint colour. Hovering changes only the background colour that paint reads.
Gempty::Gempty(OperationCall *op, CallParameter *par, int k) : Gitem(op, par, nullptr), kind(k)
{
    backgroundColor = theSettings->fantomColor;
    normalBackgroundColor = theSettings->fantomColor;
    if (kind == 1) /* the unset frame colour paints as opaque black */
        pen = QPen(frameColor.isValid() ? frameColor : QColor(Qt::black));
    else
        pen = QPen(theSettings->fantomColor.darker(140));
}

// The size depends on kind alone, so setWidth does not resize a placeholder.
QRectF Gempty::boundingRect() const
{
    switch (kind) {
    case 2:
        return QRectF(0, -5, 5, 10);
    case 3:
        return QRectF(0, -3, 15, 4);
    default:
        return QRectF(0, -5, 10, 10);
    }
}

void Gempty::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (kind != 1) {
        painter->setPen(pen);
        painter->setBrush(backgroundColor);
    } else if (isCursor() && editing) {
        painter->setPen(breakpointBackgroundColor);
        painter->setBrush(breakpointBackgroundColor);
    } else {
        painter->setPen(breakpointBackgroundColor);
        painter->setBrush(backgroundColor);
    }
    painter->drawRect(boundingRect());
}

void Gempty::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // Leaving applies the same factor the other way: a brightness of 150 becomes 180 and returns
    // to 150. Change both factors together.
    backgroundColor = backgroundColor.lighter(120);
    update();
}

void Gempty::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    backgroundColor = backgroundColor.darker(120);
    update();
}
