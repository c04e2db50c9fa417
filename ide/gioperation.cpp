/*
 * gioperation.cpp - Gioperation, an operation name with the frame of its
 * call: colours, the frame's geometry, painting and hover.
 */
#include "ide_metatypes.h"

#include "gioperation.h"

#include <QFontMetrics>
#include <QPainter>

#include "settings.h"

// Draws an operation's name centred in a rectangle that also serves as the frame of its call.
// Setting the text fits that rectangle to the name, and setFrameRect can replace it afterwards, so
// the frame must be widened after the text is set. Hovering shifts the background of this item and
// of a directly enclosing operation item, and leaving shifts both back.
Gioperation::Gioperation(OperationCall *op, CallParameter *par) : Gitext(op, par), nameEmpty(true)
{
    setAcceptHoverEvents(true);
    textColor = theSettings->operationTextColor;
    frameColor = theSettings->operationFrameColor;
    cursorFrameColor = theSettings->operationFrameColor;
    normalFrameColor = theSettings->operationFrameColor;
}

QRectF Gioperation::boundingRect() const
{
    cachedRect = frameRect;
    return frameRect;
}

void Gioperation::setText(const QString &t)
{
    text = t;
    nameEmpty = t.isEmpty();
    setFrameRect(QFontMetrics(font).boundingRect(t));
}

void Gioperation::setFrameRect(const QRectF &rect)
{
    // Must come before the assignment, because the scene still needs the old rectangle to update
    // its index and repaint the area.
    prepareGeometryChange();
    frameRect = rect;
}

Gioperation *Gioperation::parentOperation() const
{
    QGraphicsItem *p = parentItem();
    return p && p->type() == Gioperation::Type ? static_cast<Gioperation *>(p) : nullptr;
}

void Gioperation::lighten(int factor)
{
    backgroundColor = backgroundColor.lighter(factor);
    update();
}

void Gioperation::darken(int factor)
{
    backgroundColor = backgroundColor.darker(factor);
    update();
}

void Gioperation::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setBrush(backgroundColor);
    // In other states the background is left undrawn, so a colour change from lighten or darken
    // does not show. The operation may be null and is tested first.
    if (isCursor() || hovered || (operation && operation->breakpoint)) {
        painter->setPen(backgroundColor);
        painter->drawRect(frameRect);
    }
    if (!nameEmpty) {
        painter->setPen(textColor);
        painter->setFont(font);
        painter->drawText(frameRect, Qt::AlignCenter, text);
    }
}

/* Hovering a nested call darkens it and lightens the call around it. */
void Gioperation::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    if (Gioperation *p = parentOperation())
        p->lighten(110);
    hovered = true;
    darken(130);
}

void Gioperation::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    // Undoes the enter step: 110 for the parent and 130 for this item must match there, or the
    // colours drift with each pass.
    if (Gioperation *p = parentOperation())
        p->darken(110);
    hovered = false;
    lighten(130);
}
