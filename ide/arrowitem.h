/*
 * arrowitem.h - ArrowItem, the debugger's stop arrow in the program view:
 * a small triangle before the operation the paused program stops at.  The
 * view (Center) keeps a link to it, which its destructor clears.
 */
#ifndef QV_IDE_ARROWITEM_H
#define QV_IDE_ARROWITEM_H

#include <QGraphicsItem>

class Center;

/* The debugger's stop arrow; its destructor clears the view's link. */
class ArrowItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 10 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    Center *owner;

    explicit ArrowItem(Center *view);
    ~ArrowItem() override;
};

#endif
