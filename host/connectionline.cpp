/*
 * connectionline.cpp - a connection's line and its arrow head.
 *
 * The end points and the head are computed in single precision, as the
 * canvas has always drawn them: a = atan2(dx, dy) is the line's direction
 * measured from the y axis, and each stroke of the head leaves the
 * midpoint 15 units long, pointing back along the line (a + pi) and turned
 * 20 degrees (pi/9) to either side.
 */
#include "connectionline.h"

#include <QPen>

#include <cmath>

#include "connectableitem.h"

namespace {

/* An item's centre in scene coordinates. */
QPointF centreOf(const ConnectableItem *item)
{
    const QPointF pos = item->scenePos();
    const QRectF r = item->boundingRect();
    const float x = float(pos.x()) + float(r.width()) / 2.0f;
    const float y = float(pos.y()) + float(r.height()) / 2.0f;
    return QPointF(x, y);
}

const float kPi = 3.14159265358979f;
const float kHeadLength = 15.0f;
const float kHeadAngle = kPi / 9.0f; // 20 degrees either side of the line

} // namespace

ConnectionLine::ConnectionLine(ConnectableItem *from, ConnectableItem *to)
    : QGraphicsLineItem(QLineF(centreOf(from), centreOf(to))), from(from), to(to)
{
    setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

void ConnectionLine::addArrowHead()
{
    const QLineF l = line();
    const float x1 = float(l.x1()), y1 = float(l.y1());
    const float x2 = float(l.x2()), y2 = float(l.y2());
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float a = std::atan2(dx, dy);
    const float mx = (x1 + x2) * 0.5f;
    const float my = (y1 + y2) * 0.5f;

    for (const float side : {kHeadAngle, -kHeadAngle}) {
        const float b = a + side + kPi;
        auto *stroke = new QGraphicsLineItem(mx, my, mx + kHeadLength * std::sin(b),
                                             my + kHeadLength * std::cos(b), this);
        stroke->setPen(pen());
    }
}
