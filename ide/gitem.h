/*
 * gitem.h - the graphics items of the program view: every visible piece of
 * the program tree is one item (an operation name with the frame of its
 * call, a variable, a constant, a string, a bracket or sign, a parameter
 * comment, an empty placeholder, the frame of a block), plus the two
 * overlays of the view (the debugger's stop arrow, the selection band).
 *
 * Layout and invariants:
 *   - Items are made by the view (center.cpp) at every rebuild and owned by
 *     its scene; they never change the program tree, they only hold links
 *     to its nodes.  A bound item (operation, parameter or block set) sets
 *     the node's `item` back-link when it is made; the view clears every
 *     back-link of the tree before it lays the tree out again, so a node's
 *     link is either 0 or an item of the current layout.
 *   - The view chains the bound items and the line-end markers left to
 *     right (left, right) in layout order; cursor movement follows the
 *     chain (leftItem, rightItem) and the tree (upItem, downItem).
 *   - Colours come from the settings (theSettings) when an item is made;
 *     the cursor state swaps them (setCursor), hovering lightens/darkens
 *     them with Qt's colour functions.
 *   - The bounding rectangle of the text kinds is computed once (rectDirty
 *     is set only by the constructor; setText writes it directly), so a
 *     later setWidth does not move it.
 *
 * GUI thread only.
 */
#ifndef QV_IDE_GITEM_H
#define QV_IDE_GITEM_H

#include "ide_metatypes.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPen>
#include <QRectF>
#include <QString>

class Center;

/* Base of all program items; on its own the invisible line-end marker. */
class Gitem : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QFont font;
    /* The item's width ("width" in the item model; the accessor is
     * width()): 30 bound, 0 marker, 20 a new text item. */
    int itemWidth;
    QColor textColor;
    QColor backgroundColor;
    QColor frameColor;
    QColor cursorFrameColor;
    QColor normalFrameColor;
    QColor cursorBackgroundColor;
    QColor normalBackgroundColor;
    QColor breakpointBackgroundColor;
    QColor breakpointCursorBackgroundColor;
    QColor editBackgroundColor;
    OperationCall *operation;
    CallParameter *parameter;
    OperationBlock *block;
    Gitem *lastChild;
    Gitem *left;
    Gitem *right;
    bool editing;
    bool decoration;
    mutable QRectF cachedRect;
    mutable bool rectDirty;
    bool hovered;

    /* The line-end marker: invisible, width 0, not bound. */
    Gitem();
    /* A bound item: links the nodes given and sets their back-links. */
    Gitem(OperationCall *op, CallParameter *par, OperationBlock *block);

    virtual void setWidth(int w);
    virtual int width() const;
    /* Grows to enclose the last child, then asks the parent to do so. */
    virtual void updateWidth();
    virtual void appendChild(Gitem *child);
    /* The cursor and editing fill of values. */
    virtual void paintBackground(QPainter *painter);

    bool isBound() const { return operation || parameter || block; }
    /* Bound, in the program view's scene, and its cursor item. */
    bool isCursor() const;
    /* The colour state of the cursor; called by the scene only. */
    void setCursor(bool on);
    Gitem *leftItem();
    Gitem *rightItem();
    Gitem *upItem();
    Gitem *downItem();
    /* The context-menu kind of a right press on this item: 0 a block's end
     * position, 1 an operation, 2 a bound variable, 3 a constant, 4 a block
     * frame, 5 the end of a parameter list, 6 a position without a value;
     * -1 for an unbound item. */
    int contextKind() const;

    /* An item of this family, or 0. */
    static Gitem *fromGraphicsItem(QGraphicsItem *item);
    /* The item a node's back-link names, or 0. */
    static Gitem *of(void *link) { return static_cast<Gitem *>(link); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};

/* A text; on its own a separator or bracket (bound to nothing). */
class Gitext : public Gitem
{
public:
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QString text;

    Gitext(OperationCall *op, CallParameter *par);
    virtual void setText(const QString &text);

protected:
    /* The hover fill and the text, centred in cachedRect. */
    void paintText(QPainter *painter);
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
};

/* An operation name and the frame of its call (empty text: a pure
 * frame). */
class Gioperation : public Gitext
{
public:
    enum { Type = UserType + 3 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QRectF frameRect;
    bool nameEmpty;

    Gioperation(OperationCall *op, CallParameter *par);
    void setText(const QString &text) override;
    /* The frame in item coordinates; the view moves and widens it. */
    void setFrameRect(const QRectF &rect);
    /* The parent item when it is an operation item, else 0. */
    Gioperation *parentOperation() const;
    void lighten(int factor);
    void darken(int factor);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};

/* A variable name. */
class Givar : public Gitext
{
public:
    enum { Type = UserType + 4 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    Givar(OperationCall *op, CallParameter *par);
};

/* A numeric or named constant. */
class Giconst : public Gitext
{
public:
    enum { Type = UserType + 5 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    Giconst(OperationCall *op, CallParameter *par);
};

/* A string constant, drawn in a slanted box. */
class GitextConst : public Gitext
{
public:
    enum { Type = UserType + 6 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    GitextConst(OperationCall *op, CallParameter *par);
    /* As a text, then 5 wider than its bounding rectangle. */
    void setText(const QString &text) override;
};

/* A parameter's name or description next to its value, in italics. */
class Giautocomment : public Gitext
{
public:
    enum { Type = UserType + 7 };
    int type() const override { return Type; }
    Giautocomment(OperationCall *op, CallParameter *par);
};

/* An empty placeholder: 1 an unbound value, 2 a missing parameter
 * position, 3 an empty statement position (a block's end). */
class Gempty : public Gitem
{
public:
    enum { Type = UserType + 8 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    int kind;
    QPen pen;

    Gempty(OperationCall *op, CallParameter *par, int kind);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};

/* The frame of a block.  edge: 0 none, 2 the cursor stands at the top of
 * the frame, 4 at its bottom. */
class Giblock : public Gitem
{
public:
    enum { Type = UserType + 9 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QColor borderColor;
    QColor fillColor;
    /* frameHeight and frameWidth of the item model (accessors below). */
    int blockFrameHeight;
    int blockFrameWidth;
    int edge;
    bool folded;

    explicit Giblock(OperationBlock *block);
    /* Stores the frame width; the item's width field stays. */
    void setWidth(int w) override;
    void setFrameHeight(int h);
    int frameHeight() const { return blockFrameHeight; }
    int frameWidth() const { return blockFrameWidth; }
    /* The frame's right edge at x (item x, truncated). */
    void setRightEdge(int x);
    Giblock *parentBlock() const;
    void lighten();
    void darken();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
};

/* A block frame, or 0; and whether an item is a frame (bound to a block
 * alone). */
inline Giblock *asBlock(Gitem *item)
{
    return item && item->type() == Giblock::Type ? static_cast<Giblock *>(item) : nullptr;
}
inline bool isFrame(const Gitem *item)
{
    return item->block && !item->operation && !item->parameter;
}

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
