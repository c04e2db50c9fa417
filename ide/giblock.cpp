/*
 * giblock.cpp - Giblock, the frame of a block: its geometry, painting,
 * hover and mouse.
 */
#include "ide_metatypes.h"

#include "giblock.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "settings.h"

Giblock::Giblock(OperationBlock *b)
    : Gitem(nullptr, nullptr, b), blockFrameHeight(200), blockFrameWidth(500), edge(0),
      folded(b->folded != 0), filling(false)
{
    if (folded) {
        blockFrameHeight = 5;
        blockFrameWidth = 30;
    }
    cursorFrameColor = theSettings->cursorColor;
    borderColor = theSettings->blockFrameColor;
    fillColor = theSettings->emptyBackgroundColor;
}

/* Children come only through appendChild, so a frame has children exactly
 * when it has a last child. */
QRectF Giblock::boundingRect() const
{
#ifdef QV_ASSERTS
    ++rectQueries;
#endif
    if (rectDirty || lastChild) {
        cachedRect = folded ? QRectF(0, 0, 30, 5) : QRectF(0, 0, blockFrameWidth, blockFrameHeight);
        rectDirty = false;
    }
    return cachedRect;
}

/* The frame's geometry changes are announced to the scene, which indexes
 * items by their bounding rectangles (a press on a grown frame must find
 * it). */
void Giblock::setWidth(int w)
{
    if (w == blockFrameWidth)
        return;
    prepareGeometryChange();
    blockFrameWidth = w;
}

void Giblock::setFrameHeight(int h)
{
    prepareGeometryChange();
    blockFrameHeight = h;
}

void Giblock::setRightEdge(int x)
{
    prepareGeometryChange();
    blockFrameWidth = int(x - cachedRect.x());
    cachedRect.setWidth(x - cachedRect.x());
}

Giblock *Giblock::parentBlock() const
{
    return asBlock(fromGraphicsItem(parentItem()));
}

void Giblock::lighten()
{
    fillColor = fillColor.lighter(110);
    update();
}

void Giblock::darken()
{
    fillColor = fillColor.darker(110);
    update();
}

void Giblock::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QRectF r = boundingRect();
    painter->setBrush(fillColor);
    if (isCursor()) {
        QPen pen(cursorFrameColor, 1);
        painter->setPen(pen);
        painter->drawRect(r);
        pen.setWidth(3);
        painter->setPen(pen);
        int x0 = int(r.x()), x1 = int(r.x() + r.width());
        if (edge == 2)
            painter->drawLine(x0, int(r.y()), x1, int(r.y()));
        else if (edge == 4)
            painter->drawLine(x0, int(r.y() + r.height()), x1, int(r.y() + r.height()));
    } else {
        painter->setPen(borderColor);
        painter->drawRect(r);
    }
}

void Giblock::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    if (Giblock *p = parentBlock())
        p->darken();
    lighten();
}

void Giblock::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    if (Giblock *p = parentBlock())
        p->lighten();
    darken();
}

/* The repaint is asked for first: a right press may end in a command that
 * rebuilds the view, which deletes this item. */
void Giblock::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    update();
    Gitem::mousePressEvent(event);
}

void Giblock::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    update();
}
