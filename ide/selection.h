/*
 * selection.h - Selection, the translucent band the program view lays over
 * the marked statements; its rectangle is fixed when it is made.
 */
#ifndef QV_IDE_SELECTION_H
#define QV_IDE_SELECTION_H

#include <QGraphicsItem>
#include <QRectF>

class Center;

/* The translucent band over the statement selection, fixed when made. */
class Selection : public QGraphicsItem
{
public:
    enum { Type = UserType + 11 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QRectF rect;

    explicit Selection(Center *view);
};

#endif
