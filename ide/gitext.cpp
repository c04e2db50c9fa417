/*
 * gitext.cpp - Gitext and its value kinds (Givar, Giconst, GitextConst,
 * Giautocomment): colours, the text's geometry, painting and hover.
 *
 * Texts reaching items are already QStrings (the view converts engine
 * bytes with the codec helper).
 */
#include "ide_metatypes.h"

#include "gitext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include "settings.h"

// These are defaults: a derived kind's constructor runs afterwards and replaces the colours or
// font style it needs.
Gitext::Gitext(OperationCall *op, CallParameter *par) : Gitem(op, par, nullptr)
{
    itemWidth = 20;
    textColor = theSettings->commentTextColor;
    backgroundColor = theSettings->emptyBackgroundColor;
    frameColor = theSettings->operationFrameColor;
    font = QFont(QStringLiteral("arial"), 10);
}

void Gitext::setText(const QString &t)
{
    text = t;
    QRect r = QFontMetrics(font).boundingRect(text);
    // Qt must hear of the change before the bounding rectangle differs, or its record of the
    // item's old area goes stale.
    prepareGeometryChange();
    itemWidth = r.width();
    qreal h;
    // Empty text has no useful extent of its own, so the width is 30 and the height comes from the
    // child items plus 4, which is just 4 without children.
    if (text.isEmpty()) {
        setWidth(30);
        h = childrenBoundingRect().height() + 4;
    } else {
        h = r.height() + 4;
    }
    // The rectangle is centred on the item's y origin: a text 16 high gives h = 20, spanning y
    // from -10 to 10.
    cachedRect = QRectF(0, -(float(h) / 2.0f), itemWidth, h);
    rectDirty = false;
}

void Gitext::paintText(QPainter *painter)
{
    QRectF r = boundingRect();
    painter->setBrush(backgroundColor);
    // The fill appears only under the mouse, 4 wider on each side and 3 shorter at top and bottom,
    // and goes down first so the text stays on top.
    if (hovered) {
        painter->setPen(backgroundColor);
        painter->drawRect(QRect(int(r.x() - 4), int(r.y() + 3), int(r.width() + 8),
                                int(r.height() - 6)));
    }
    painter->setPen(textColor);
    painter->setFont(font);
    painter->drawText(r, Qt::AlignCenter, text);
}

void Gitext::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintText(painter);
}

void Gitext::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    backgroundColor = backgroundColor.lighter(130);
    hovered = true;
    update();
}

void Gitext::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    // Undoes the factor of 1.3 from hoverEnterEvent on the same stored colour, so the two handlers
    // must keep equal factors and run in pairs.
    backgroundColor = backgroundColor.darker(130);
    hovered = false;
    update();
}

void Gitext::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    update();
}

Givar::Givar(OperationCall *op, CallParameter *par) : Gitext(op, par)
{
    textColor = theSettings->varTextColor;
    // Assigned directly, without setText, so nothing is measured and itemWidth keeps its initial
    // 20 until setText is called.
    text = QStringLiteral("text");
}

void Givar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintBackground(painter);
    paintText(painter);
}

Giconst::Giconst(OperationCall *op, CallParameter *par) : Gitext(op, par) {}

void Giconst::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintBackground(painter);
    paintText(painter);
}

GitextConst::GitextConst(OperationCall *op, CallParameter *par) : Gitext(op, par)
{
    textColor = theSettings->textConstTextColor;
    backgroundColor = theSettings->emptyBackgroundColor;
}

void GitextConst::setText(const QString &t)
{
    Gitext::setText(t);
    // Must follow the base call, which overwrites itemWidth with the measured width.
    setWidth(itemWidth + 5);
}

void GitextConst::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QRectF r = boundingRect();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(textColor);
    if (isCursor())
        painter->setBrush(editing ? editBackgroundColor : cursorBackgroundColor);
    // The slant comes from shifting corners by 3: with x = 0 and width 40, the top edge runs from
    // 0 to 43 and the bottom from -3 to 40.
    QPolygonF box;
    box << QPointF(r.x(), r.y()) << QPointF(r.x() + r.width() + 3, r.y())
        << QPointF(r.x() + r.width(), r.y() + r.height()) << QPointF(r.x() - 3, r.y() + r.height());
    painter->drawPolygon(box, Qt::OddEvenFill);
    paintText(painter);
}

Giautocomment::Giautocomment(OperationCall *op, CallParameter *par) : Gitext(op, par)
{
    textColor = theSettings->autocommentTextColor;
    // Set before any setText call, so that the text is measured in the italic font it is drawn
    // with.
    font.setItalic(true);
}
