/*
 * mainscene.h - the canvas: the segments of the scheme and the lines of
 * their connections.
 */
#ifndef QV_HOST_MAINSCENE_H
#define QV_HOST_MAINSCENE_H

#include <QList>

#include "dragdropscene.h"

class ConnectionLine;

class MainScene : public DragDropScene
{
    Q_OBJECT

public:
    using DragDropScene::DragDropScene;

    /* Draws the connection from one item to another when both are on the
     * canvas; items are lifted over lines. */
    void addConnectionLine(ConnectableItem *from, ConnectableItem *to);

    /* The items and lines on the canvas, in the order of items(). */
    QList<ConnectableItem *> connectableItems() const;
    QList<ConnectionLine *> connectionLines() const;

    /* Lets item's drags take its lines away (removeLines to
     * removeConnections), once however often it is called.  Every item
     * that lands on the canvas gets this; the drag disconnects it. */
    void connectRemoveLines(ConnectableItem *item);

    /* Takes item off the canvas with its lines and its connections. */
    void removeItemWithConnections(ConnectableItem *item);

    bool modified = false; // the scheme changed since it was last saved or loaded

signals:
    void needRedrawConnections();

public slots:
    void itemWasSend(QGraphicsItem *item) override;
    /* Takes every line from or to item off the canvas. */
    void removeConnections(ConnectableItem *item);
    /* Returns every item on the canvas to the palette. */
    void removeAllConnectableItems();

protected:
    /* Places the dropped item at the drop point, moved off the x = 0 and
     * y = 0 lines (a scheme file cannot hold 0), marks the scheme modified
     * and asks for the lines again. */
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
};

#endif
