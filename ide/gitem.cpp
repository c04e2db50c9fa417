/*
 * gitem.cpp - the program view's items: construction and colours,
 * geometry, painting, hover and mouse, and the cursor colour state (the
 * cursor navigation is gitem_nav.cpp).
 *
 * Texts reaching items are already QStrings (the view converts engine
 * bytes with the codec helper).
 */
#include "ide_metatypes.h"

#include "gitem.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "center.h"
#include "mainwindow.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_tree.h"
#include "settings.h"

namespace {

/* The program view's scene holding an item, or 0 (another scene, or
 * none). */
GraphicsScene *programScene(const QGraphicsItem *item)
{
    QGraphicsScene *s = item->scene();
    if (!s || s->metaObject() != &GraphicsScene::staticMetaObject)
        return nullptr;
    return static_cast<GraphicsScene *>(s);
}

} // namespace

/* ---- Gitem ------------------------------------------------------------------------ */

Gitem::Gitem()
    : itemWidth(0), operation(nullptr), parameter(nullptr), block(nullptr), lastChild(nullptr),
      left(nullptr), right(nullptr), editing(false), decoration(true), rectDirty(true),
      hovered(false)
{
    setVisible(false);
    setAcceptHoverEvents(false);
}

Gitem::Gitem(OperationCall *op, CallParameter *par, OperationBlock *blk)
    : itemWidth(30), operation(op), parameter(par), block(blk), lastChild(nullptr),
      left(nullptr), right(nullptr), editing(false), decoration(false), rectDirty(true),
      hovered(false)
{
    if (op)
        op->item = this;
    if (par)
        par->item = this;
    if (blk)
        blk->item = this;
    setAcceptHoverEvents(true);
    frameColor = normalFrameColor;
    cursorFrameColor = theSettings->cursorColor.darker(30);
    cursorBackgroundColor = theSettings->cursorColor;
    normalBackgroundColor = theSettings->emptyBackgroundColor;
    breakpointBackgroundColor = theSettings->breakpointColor;
    breakpointCursorBackgroundColor = theSettings->breakpointCursorColor;
}

QRectF Gitem::boundingRect() const
{
    if (rectDirty) {
        cachedRect = decoration ? QRectF() : QRectF(0, -10, itemWidth, 20);
        rectDirty = false;
    }
    return cachedRect;
}

QPainterPath Gitem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void Gitem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

void Gitem::setWidth(int w)
{
    prepareGeometryChange();
    itemWidth = w;
}

int Gitem::width() const { return itemWidth; }

void Gitem::updateWidth()
{
    if (!lastChild)
        return;
    qreal needed = lastChild->boundingRect().width() + lastChild->scenePos().x() + 5;
    if (needed > boundingRect().width())
        setWidth(int(needed));
    if (Gitem *parent = fromGraphicsItem(parentItem()))
        parent->updateWidth();
}

void Gitem::appendChild(Gitem *child)
{
    child->setParentItem(this);
    child->setZValue(zValue() + 1);
    lastChild = child;
    updateWidth();
}

void Gitem::paintBackground(QPainter *painter)
{
    QPen pen(frameColor);
    if (editing) {
        painter->setPen(pen);
        painter->setBrush(editBackgroundColor);
        painter->drawRect(boundingRect());
    } else if (isCursor()) {
        bool bp = operation && !pt_op_is_end(operation) && operation->breakpoint;
        painter->setPen(pen);
        painter->setBrush(bp ? breakpointCursorBackgroundColor : cursorBackgroundColor);
        painter->drawRect(boundingRect());
    }
}

bool Gitem::isCursor() const
{
    GraphicsScene *s = programScene(this);
    return isBound() && s && s->cursorItem == this;
}

void Gitem::setCursor(bool on)
{
    if (!isBound())
        return;
    /* A position that can take no type yet keeps its colours. */
    if (parameter && pt_par_type_rule(parameter) == PT_RULE_NONE)
        return;
    bool bp = operation && operation->breakpoint;
    if (on) {
        backgroundColor = bp ? breakpointCursorBackgroundColor : cursorBackgroundColor;
        frameColor = cursorFrameColor;
    } else {
        backgroundColor = bp ? breakpointBackgroundColor : normalBackgroundColor;
        frameColor = normalFrameColor;
    }
    update();
}

int Gitem::contextKind() const
{
    if (isFrame(this))
        return 4;
    if (operation)
        return pt_op_is_end(operation) ? 0 : 1;
    if (parameter) {
        if (!parameter->next)
            return 5;
        if (!parameter->value)
            return 6;
        return (parameter->value->flags & VF_CONST) ? 3 : 2;
    }
    return -1;
}

Gitem *Gitem::fromGraphicsItem(QGraphicsItem *item)
{
    if (!item || item->type() < Gitem::Type || item->type() > Giblock::Type)
        return nullptr;
    return static_cast<Gitem *>(item);
}

/* A press on a bound item makes it the cursor (a block frame's cursor
 * stands at its top); a right press then asks for the context menu.  An
 * unbound text (a bracket, a sign, a parameter comment) is no cursor
 * place: the press goes on to the item below it, the frame of its call. */
void Gitem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isBound()) {
        event->ignore();
        return;
    }
    Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    GraphicsScene *s = programScene(this);
    if (s)
        s->setCursorItem(this);
    if (Giblock *b = asBlock(this))
        b->edge = 2;
    /* Last: the menu's command may rebuild the view and delete this item. */
    if (button == Qt::RightButton && s && s->owner)
        s->owner->showContextMenu(contextKind());
}

/* ---- Gitext and the value kinds -------------------------------------------------- */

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
    prepareGeometryChange();
    itemWidth = r.width();
    qreal h;
    if (text.isEmpty()) {
        setWidth(30);
        h = childrenBoundingRect().height() + 4;
    } else {
        h = r.height() + 4;
    }
    cachedRect = QRectF(0, -(float(h) / 2.0f), itemWidth, h);
    rectDirty = false;
}

void Gitext::paintText(QPainter *painter)
{
    QRectF r = boundingRect();
    painter->setBrush(backgroundColor);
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
    setWidth(itemWidth + 5);
}

void GitextConst::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QRectF r = boundingRect();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(textColor);
    if (isCursor())
        painter->setBrush(editing ? editBackgroundColor : cursorBackgroundColor);
    QPolygonF box;
    box << QPointF(r.x(), r.y()) << QPointF(r.x() + r.width() + 3, r.y())
        << QPointF(r.x() + r.width(), r.y() + r.height()) << QPointF(r.x() - 3, r.y() + r.height());
    painter->drawPolygon(box, Qt::OddEvenFill);
    paintText(painter);
}

Giautocomment::Giautocomment(OperationCall *op, CallParameter *par) : Gitext(op, par)
{
    textColor = theSettings->autocommentTextColor;
    font.setItalic(true);
}

/* ---- Gioperation ----------------------------------------------------------------- */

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
    if (Gioperation *p = parentOperation())
        p->darken(110);
    hovered = false;
    lighten(130);
}

/* ---- Gempty ---------------------------------------------------------------------- */

Gempty::Gempty(OperationCall *op, CallParameter *par, int k) : Gitem(op, par, nullptr), kind(k)
{
    backgroundColor = theSettings->fantomColor;
    normalBackgroundColor = theSettings->fantomColor;
    if (kind == 1) /* the unset frame colour paints as opaque black */
        pen = QPen(frameColor.isValid() ? frameColor : QColor(Qt::black));
    else
        pen = QPen(theSettings->fantomColor.darker(140));
}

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
    backgroundColor = backgroundColor.lighter(120);
    update();
}

void Gempty::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    backgroundColor = backgroundColor.darker(120);
    update();
}

/* ---- Giblock --------------------------------------------------------------------- */

Giblock::Giblock(OperationBlock *b)
    : Gitem(nullptr, nullptr, b), blockFrameHeight(200), blockFrameWidth(500), edge(0),
      folded(b->folded != 0)
{
    if (folded) {
        blockFrameHeight = 5;
        blockFrameWidth = 30;
    }
    cursorFrameColor = theSettings->cursorColor;
    borderColor = theSettings->blockFrameColor;
    fillColor = theSettings->emptyBackgroundColor;
}

QRectF Giblock::boundingRect() const
{
    if (rectDirty || !childItems().isEmpty()) {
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

/* ---- overlays -------------------------------------------------------------------- */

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
