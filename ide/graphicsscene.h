/*
 * graphicsscene.h - GraphicsScene, the scene of the program view (Center):
 * it holds the laid-out items and the cursor item, colours the cursor item
 * as such, reports cursor and focus changes to the main window, keeps the
 * scene's rectangle and paints the items of an exposed area for the view.
 *
 * Painting.  Every program item hangs under the root block's frame, and
 * Qt's painter visits every item under a top-level item whose area is
 * exposed, so any repaint, however small, would cost the whole program.
 * The scene instead keeps, per top-level item with children, a list of its
 * items in Qt's stacking order with their scene rectangles, sorted into
 * horizontal bands of the scene; a repaint looks only at the bands of the
 * exposed area and paints the items there as Qt's painter would (same
 * order, transform, opacity, painter state and exposure test).  The list is
 * made at the first paint after a layout.
 *
 * Repaints.  Qt's direct delivery of an item's update to the views needs
 * the rectangle the view's own painter recorded for the item, which this
 * painting does not record; the scene reports changed scene rectangles
 * instead (changed(), which Qt then connects to every view, as its receiver
 * here, announceSceneRect, asks).  An item's update() also
 * makes Qt visit every child of the item's ancestors, the whole program
 * under the root frame: the cursor's colour change asks for its rectangle
 * only (updateItem).
 *
 * The rectangle.  Qt's growing rectangle is measured over every item
 * again after each added item, so each arrow or band shown would cost the
 * whole program; it is fixed instead after each layout, to the value it
 * would have grown to, and views hear of it when they heard of the grown
 * one (announceSceneRect).
 *
 * Invariants:
 *   - Top-level items are added with addTopLevel and leave through
 *     removeTopLevel or clearAll, so the scene knows their stacking order.
 *     A scene holding items it was not told of (its item count differs
 *     from the lists') lets Qt paint (paintsItself is false).
 *   - Items keep their geometry between layouts: only a layout moves or
 *     resizes them, and every layout starts with clearAll.
 *
 * GUI thread only.
 */
#ifndef QV_IDE_GRAPHICSSCENE_H
#define QV_IDE_GRAPHICSSCENE_H

#include <QGraphicsScene>
#include <QList>
#include <QRectF>

#include <memory>
#include <vector>

#include "ide_metatypes.h"

class MainWindow;
class QRegion;

class GraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    MainWindow *owner;
    Gitem *cursorItem;

    explicit GraphicsScene(MainWindow *owner);
    ~GraphicsScene() override;
    void setCursorItem(Gitem *item);
    bool isCursorItem(Gitem *item) const;
    /* Forgets the cursor without telling anybody and deletes every item. */
    void clearAll();
    /* Adds a top-level item (the program's root frame, an overlay); the
     * scene stacks top-level items by z, then in the order added. */
    void addTopLevel(QGraphicsItem *item);
    /* Takes a top-level item out of the scene (the caller deletes it). */
    void removeTopLevel(QGraphicsItem *item);
    /* Asks a repaint of an item's area.  Unlike the item's own update(),
     * it marks no item: Qt then finds the marked ones by visiting every
     * child of every marked item's ancestors, the whole program for an item
     * under the root block's frame. */
    void updateItem(const QGraphicsItem *item);
    /* Fixes the scene's rectangle after a layout to the one Qt would grow
     * to: the previous one and every item's.  Fixed, it is not measured
     * again over all items at each added overlay, and the selection band,
     * which reaches half a pixel past it, no longer widens it at every
     * press. */
    void fixSceneRect();
    /* The rectangle takes in an overlay as Qt's growing one did (the stop
     * arrow at a last line reaches below it).  Not the selection band: it
     * spans the rectangle's width and reaches half a pixel past it. */
    void takeInSceneRect(const QGraphicsItem *overlay);
    /* Tells the views of a rectangle fixed since they last heard, as Qt
     * told them of its growing rectangle when it measured it: when the
     * scene reports its changes, or when a reader asks for it (a view's
     * size hint, the selection band). */
    void announceSceneRect();
    /* Whether the scene knows every item it holds, so that paintExposed
     * can paint them (the lists are made here when a layout left none). */
    bool paintsItself();
    /* Paints the items of the exposed region (viewport coordinates) with
     * the painter of the view's viewport, as Qt's painter would; the view
     * transform is 0 for an untransformed, unscrolled view. */
    void paintExposed(QPainter *painter, const QRegion &exposed, const QTransform *viewTransform,
                      QWidget *widget);

signals:
    void sigSetHasCursorItem(Gitem *item);
    void sigFocusIn();
    void sigFocusOut();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    /* The items under one top-level item, in stacking order. */
    struct Tree {
        struct Entry {
            QGraphicsItem *item;
            QRectF rect; /* scene rectangle Qt tests for exposure */
            int firstBand;
        };
        std::vector<Entry> entries;
        std::vector<std::vector<int>> bands; /* entry numbers per band */
        qreal top = 0;
    };
    struct Top {
        QGraphicsItem *item;
        quint64 order;              /* order added */
        int count;                  /* items it stands for, 0 before paint */
        std::shared_ptr<Tree> tree; /* 0 for an item without children */
    };
    QList<Top> tops;
    quint64 topsAdded;
    /* The rectangle last fixed for the views, and whether they have yet
     * to hear of it. */
    QRectF announcedRect;
    bool rectToAnnounce;

    void growSceneRect(const QRectF &more);
    bool measureTops();
    static std::shared_ptr<Tree> indexTree(QGraphicsItem *top, int *count);
    void paintItem(QPainter *painter, QGraphicsItem *item, const QRegion &exposed,
                   const QTransform *viewTransform, QWidget *widget);
};

#endif
