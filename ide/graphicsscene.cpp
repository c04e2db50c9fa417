/*
 * graphicsscene.cpp - GraphicsScene, the program view's scene: the cursor
 * item, the focus signals, the scene's rectangle and the painting of an
 * exposed area (graphicsscene.h).
 */
#include "ide_metatypes.h"

#include "graphicsscene.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QRegion>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

#include "gitem.h"

namespace {

/* Height of the scene's bands in the paint lists: a few lines. */
constexpr qreal BAND = 64;

/* Qt's painter keeps an item whose area is empty by widening it a little. */
QRectF paintRect(const QGraphicsItem *item)
{
    QRectF r = item->boundingRect();
    if (!r.width())
        r.adjust(qreal(-0.00001), 0, qreal(0.00001), 0);
    if (!r.height())
        r.adjust(0, qreal(-0.00001), 0, qreal(0.00001));
    return r;
}

/* What Qt's painter does for an item beyond calling its paint(): these
 * scenes have none of it (a clip, a cache, an effect, an item drawn behind
 * its parent or without transformation), and Qt paints a scene that has. */
bool paintedPlainly(const QGraphicsItem *item)
{
    const QGraphicsItem::GraphicsItemFlags special = QGraphicsItem::ItemClipsToShape
        | QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemContainsChildrenInShape
        | QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemStacksBehindParent;
    return !(item->flags() & special) && item->cacheMode() == QGraphicsItem::NoCache
           && !item->graphicsEffect() && !item->isWidget();
}

/* Whether two rectangles touch, edges included (an item of no width
 * counts). */
bool touches(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
           && b.top() <= a.bottom();
}

/* The band of a scene y; one far above or below the items is clamped (a
 * search only compares it). */
int bandOf(qreal y, qreal top)
{
    return int(std::floor(std::clamp((y - top) / BAND, qreal(-1), qreal(1 << 24))));
}

} // namespace

/* No spatial index: Qt's painter and its item searches (items(rect), the
 * view's IndirectPainting too) walk down from the top-level items whatever
 * the index, and every program item hangs under the root block's frame,
 * so an index of rectangles would narrow nothing and cost a rebuild of its
 * tree after every layout.  With a receiver of changed(), the scene
 * reports changed scene rectangles, and Qt connects every view to them
 * (updateScene) in place of its direct delivery (graphicsscene.h). */
GraphicsScene::GraphicsScene(MainWindow *o)
    : owner(o), cursorItem(nullptr), topsAdded(0), rectToAnnounce(false)
{
    setItemIndexMethod(NoIndex);
    connect(this, &QGraphicsScene::changed, this, &GraphicsScene::announceSceneRect);
}

GraphicsScene::~GraphicsScene() = default;

void GraphicsScene::setCursorItem(Gitem *item)
{
    if (item == cursorItem)
        return;
    if (cursorItem)
        cursorItem->setCursor(false);
    cursorItem = item;
    if (item) {
        item->setCursor(true);
        setFocusItem(item, Qt::OtherFocusReason);
    }
    emit sigSetHasCursorItem(item);
}

bool GraphicsScene::isCursorItem(Gitem *item) const { return item && item == cursorItem; }

void GraphicsScene::clearAll()
{
    cursorItem = nullptr;
    tops.clear();
    clear();
}

void GraphicsScene::addTopLevel(QGraphicsItem *item)
{
    tops.append({item, topsAdded++, 0, nullptr});
    addItem(item);
}

void GraphicsScene::removeTopLevel(QGraphicsItem *item)
{
    for (int i = 0; i < tops.size(); ++i)
        if (tops[i].item == item) {
            tops.removeAt(i);
            break;
        }
    if (item->scene() == this)
        removeItem(item);
}

/* The rectangle Qt's painter tests for the item (graphicsscene.h): the
 * view repaints the changed scene rectangles. */
void GraphicsScene::updateItem(const QGraphicsItem *item)
{
    if (item->scene() == this && item->isVisible())
        update(item->sceneTransform().mapRect(paintRect(item)));
}

void GraphicsScene::fixSceneRect()
{
    const QSignalBlocker quiet(this); /* sceneRect() may announce the grown one */
    growSceneRect(itemsBoundingRect());
}

void GraphicsScene::takeInSceneRect(const QGraphicsItem *overlay)
{
    growSceneRect(overlay->sceneBoundingRect());
}

/* The views hear of a new rectangle where they heard of the grown one
 * (announceSceneRect), so a view placed on an item right after a layout
 * (ensureVisible) scrolls within the rectangle it knew before, as it did. */
void GraphicsScene::growSceneRect(const QRectF &more)
{
    QRectF grown;
    {
        const QSignalBlocker quiet(this);
        grown = sceneRect() | more;
        setSceneRect(grown);
    }
    if (grown == announcedRect)
        return;
    announcedRect = grown;
    rectToAnnounce = true;
    update(more); /* makes sure the scene reports its changes */
}

/* Also the first receiver of the scene's report of changes, before the
 * views repaint. */
void GraphicsScene::announceSceneRect()
{
    if (!rectToAnnounce)
        return;
    rectToAnnounce = false;
    emit sceneRectChanged(sceneRect());
}

/* ---- painting ---------------------------------------------------------------------- */

/* The items under a top-level item in Qt's stacking order (an item before
 * its children, children by z, then in the order added: childItems), with
 * the scene rectangles Qt tests; 0 when Qt has to paint them. */
std::shared_ptr<GraphicsScene::Tree> GraphicsScene::indexTree(QGraphicsItem *top, int *count)
{
    auto tree = std::make_shared<Tree>();
    std::vector<QGraphicsItem *> stack{top};
    qreal bottom = 0;
    while (!stack.empty()) {
        QGraphicsItem *item = stack.back();
        stack.pop_back();
        if (!paintedPlainly(item))
            return nullptr;
        const QRectF r = item->sceneTransform().mapRect(paintRect(item));
        if (tree->entries.empty() || r.top() < tree->top)
            tree->top = r.top();
        if (tree->entries.empty() || r.bottom() > bottom)
            bottom = r.bottom();
        tree->entries.push_back({item, r, 0});
        const QList<QGraphicsItem *> children = item->childItems();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.push_back(*it);
    }
    tree->bands.resize(size_t(bandOf(bottom, tree->top)) + 1);
    for (int i = 0; i < int(tree->entries.size()); ++i) {
        Tree::Entry &e = tree->entries[size_t(i)];
        e.firstBand = bandOf(e.rect.top(), tree->top);
        const int last = bandOf(e.rect.bottom(), tree->top);
        for (int b = e.firstBand; b <= last; ++b)
            tree->bands[size_t(b)].push_back(i);
    }
    *count = int(tree->entries.size());
    return tree;
}

/* Makes the lists of top-level items not measured yet; false when one of
 * them needs Qt's painter or the scene holds items they do not name. */
bool GraphicsScene::measureTops()
{
    qsizetype total = 0;
    for (Top &t : tops) {
        if (t.count == 0) {
            if (t.item->childItems().isEmpty()) {
                if (!paintedPlainly(t.item))
                    return false;
                t.count = 1;
            } else if (!(t.tree = indexTree(t.item, &t.count))) {
                return false;
            }
        }
        total += t.count;
    }
    return total == items().size();
}

bool GraphicsScene::paintsItself()
{
    if (measureTops())
        return true;
    /* A top-level item changed since it was measured: measure them all
     * again once. */
    for (Top &t : tops) {
        t.count = 0;
        t.tree.reset();
    }
    return measureTops();
}

/* As Qt's painter: only a visible item with contents and some opacity, and
 * only if its rectangle on the viewport, widened by two pixels, meets the
 * exposed region; painted with its scene transform after the view's, its
 * opacity, and the painter's state saved around it. */
void GraphicsScene::paintItem(QPainter *painter, QGraphicsItem *item, const QRegion &exposed,
                              const QTransform *viewTransform, QWidget *widget)
{
    if (!item->isVisible() || (item->flags() & QGraphicsItem::ItemHasNoContents))
        return;
    const qreal opacity = item->effectiveOpacity();
    if (opacity < qreal(0.001))
        return;
    QTransform transform = item->sceneTransform();
    const QRectF r = paintRect(item);
    QRectF onView;
    if (viewTransform) {
        transform *= *viewTransform;
        onView = transform.mapRect(r);
    } else if (transform.type() <= QTransform::TxTranslate) {
        onView = r.translated(transform.dx(), transform.dy());
    } else {
        onView = transform.mapRect(r);
    }
    if (!exposed.intersects(onView.toAlignedRect().adjusted(-2, -2, 2, 2)))
        return;

    /* The option as Qt fills it; the items of this scene read at most the
     * selected state. */
    QStyleOptionGraphicsItem option;
    const QRectF own = item->boundingRect();
    option.rect = own.toRect();
    option.exposedRect = own;
    option.state = QStyle::State_None;
    if (item->isSelected())
        option.state |= QStyle::State_Selected;
    if (item->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (item->hasFocus())
        option.state |= QStyle::State_HasFocus;
    if (item == mouseGrabberItem())
        option.state |= QStyle::State_Sunken;

    painter->setWorldTransform(transform);
    painter->save();
    painter->setOpacity(opacity);
    item->paint(painter, &option, widget);
    painter->restore();
}

/* Top-level items by z, then in the order added; under each, the items of
 * the bands the exposed area covers, each once (in the first of those
 * bands it lies in), in stacking order. */
void GraphicsScene::paintExposed(QPainter *painter, const QRegion &exposed,
                                 const QTransform *viewTransform, QWidget *widget)
{
    QList<const Top *> order;
    order.reserve(tops.size());
    for (const Top &t : tops)
        order.append(&t);
    std::stable_sort(order.begin(), order.end(), [](const Top *a, const Top *b) {
        const qreal za = a->item->zValue(), zb = b->item->zValue();
        return za != zb ? za < zb : a->order < b->order;
    });

    const QRectF viewArea = QRectF(exposed.boundingRect().adjusted(-3, -3, 3, 3));
    const QRectF area = viewTransform ? viewTransform->inverted().mapRect(viewArea) : viewArea;
    std::vector<int> found;
    for (const Top *t : order) {
        if (!t->tree) {
            paintItem(painter, t->item, exposed, viewTransform, widget);
            continue;
        }
        const Tree &tree = *t->tree;
        const int last = int(tree.bands.size()) - 1;
        const int first = std::max(0, bandOf(area.top(), tree.top));
        const int end = std::min(last, bandOf(area.bottom(), tree.top));
        found.clear();
        for (int b = first; b <= end; ++b)
            for (int i : tree.bands[size_t(b)]) {
                const Tree::Entry &e = tree.entries[size_t(i)];
                if ((e.firstBand == b || b == first) && touches(e.rect, area))
                    found.push_back(i);
            }
        std::sort(found.begin(), found.end());
        for (int i : found)
            paintItem(painter, tree.entries[size_t(i)].item, exposed, viewTransform, widget);
    }
}

void GraphicsScene::focusInEvent(QFocusEvent *) { emit sigFocusIn(); }

void GraphicsScene::focusOutEvent(QFocusEvent *) { emit sigFocusOut(); }
