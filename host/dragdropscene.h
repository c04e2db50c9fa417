/*
 * dragdropscene.h - the base of the palette and the canvas: a scene that
 * takes drops of this host's segment items and puts them in place.
 */
#ifndef QV_HOST_DRAGDROPSCENE_H
#define QV_HOST_DRAGDROPSCENE_H

#include <QGraphicsScene>
#include <QPointF>

class ConnectableItem;
class MainWindow;
class QMimeData;

class DragDropScene : public QGraphicsScene
{
    Q_OBJECT

public:
    DragDropScene(MainWindow *owner, int x, int y, int width, int height);

    /* The one way into a scene: positions item (top-left at pos), adds it
     * here (taking it out of the other scene), emits itemAccepted and
     * invokes the segment's placed (placed true) or removed method. */
    void placeItem(ConnectableItem *item, const QPointF &pos, bool placed);

    /* Reads the item from the event's payload and places it at the event's
     * scene position.  False (nothing placed) when the drag is not one of
     * this host's item drags. */
    bool acceptDrop(QGraphicsSceneDragDropEvent *event, bool placed);

    /* The item a drag names: only a drag started in this process (it has a
     * source widget) whose payload is exactly one pointer equal to the item
     * of one of theSegments.  Anything else gives null and is never
     * dereferenced. */
    static ConnectableItem *itemFromMimeData(const QMimeData *data, const QObject *source);

    ConnectableItem *lastItem = nullptr; // the item placed last
    MainWindow *owner;

signals:
    void itemAccepted(QGraphicsItem *item);

public slots:
    virtual void itemWasSend(QGraphicsItem *item);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
};

#endif
