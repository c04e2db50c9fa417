// The palette, the canvas and the segment items.  Most tests take them on
// their own: scenes without a main window (owner null), hand-made segment
// records whose icons are PNG files of chosen sizes, and theSegments
// pointing at those records, so that drags naming their items are taken.
// The last ones run inside a host with the probe plug-ins.  Drops are
// synthetic scene events sent straight to the scenes.
#include <QApplication>
#include <QColor>
#include <QDrag>
#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionline.h"
#include "connectionlist.h"
#include "drag_util.h"
#include "host_fixture.h"
#include "mainscene.h"
#include "qv_tempdir.h"
#include "segments.h"

using namespace dragtest;

namespace {

// The object of a test segment: counts the calls of its placed and
// removed methods.
class Counter : public QObject
{
    Q_OBJECT

public:
    int placedCalls = 0;
    int removedCalls = 0;

public slots:
    void placed() { ++placedCalls; }
    void removed() { ++removedCalls; }
};

// "Проба" in Windows-1251.
const char kProbeName[] = "\xCF\xF0\xEE\xE1\xE0";

// A segment record as a plug-in writes it; the fixture fills icon, object
// and item.
const SEGINTERFACES kRecord = {kProbeName, "_scenetest", nullptr, nullptr, nullptr, 0, 0, 1,
                               nullptr,    nullptr,      nullptr, nullptr, "placed", "removed",
                               nullptr};

const QColor kIconColour(0, 0, 255);

// The caption's height as the item measures it.
int captionHeight(const QString &caption)
{
    return QFontMetrics(QApplication::font()).boundingRect(caption).height();
}

// The caption of an item of kProbeName with this instance number.
QString probeCaption(int instance)
{
    return QStringLiteral("Проба.%1").arg(instance);
}


class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = QString::fromStdString(qvtest::make_temp_dir("qvscenes"));
        ASSERT_FALSE(dir.isEmpty());
        savedSegments = theSegments;
        theSegments = &segments;
        // Wired as the main window wires them.
        QObject::connect(&canvas, &DragDropScene::itemAccepted, &palette,
                         &DragDropScene::itemWasSend);
        QObject::connect(&palette, &DragDropScene::itemAccepted, &canvas,
                         &DragDropScene::itemWasSend);
    }

    void TearDown() override
    {
        theSegments = savedSegments;
        qvtest::remove_tree(dir.toStdString());
    }

    // A segment with an icon of width x height pixels and its item, which
    // is not in any scene yet.  Listed in theSegments unless listed is
    // false.
    ConnectableItem *makeItem(int width, int height, int instance = 0, bool listed = true)
    {
        QImage icon(width, height, QImage::Format_ARGB32);
        icon.fill(kIconColour);
        iconPaths.push_back(
            QStringLiteral("%1/icon%2.png").arg(dir).arg(iconPaths.size()).toStdString());
        EXPECT_TRUE(icon.save(QString::fromStdString(iconPaths.back()), "PNG"));

        records.push_back(kRecord);
        SEGINTERFACES *record = &records.back();
        record->icon = iconPaths.back().c_str();
        record->instance = instance;
        record->object = &counter;
        items.push_back(std::make_unique<ConnectableItem>(record));
        record->item = items.back().get();
        if (listed)
            segments.append(record);
        return items.back().get();
    }

    // An item whose whole height (icon, gap and caption) is height.
    ConnectableItem *makeItemOfHeight(int height)
    {
        return makeItem(20, height - 10 - captionHeight(probeCaption(0)));
    }

    // Drops item on scene at pos, as a drag of the test's widget.
    bool drop(QGraphicsScene *scene, ConnectableItem *item, const QPointF &pos)
    {
        return dropItem(scene, item, pos, &source);
    }

    QString dir;
    QList<SEGINTERFACES *> *savedSegments = nullptr;
    QWidget source; // the widget the test's drags come from
    Counter counter;
    CollectionScene palette{nullptr, 0, 0, 200, 65536};
    MainScene canvas{nullptr, 0, 0, 65536, 65536};
    QList<SEGINTERFACES *> segments;
    std::vector<std::string> iconPaths;
    std::deque<SEGINTERFACES> records;
    // Declared last: items leave their scenes before the scenes go.
    std::vector<std::unique_ptr<ConnectableItem>> items;
};

// ---- the item -------------------------------------------------------------

TEST_F(SceneTest, CaptionIsTheDecodedNameWithTheInstanceNumber)
{
    struct Case {
        const char *name;
        int instance;
        QString caption;
    };
    const Case cases[] = {
        {kProbeName, 0, QStringLiteral("Проба.0")},
        {kProbeName, 2, QStringLiteral("Проба.2")},
        // A placeholder in the name is text, not a place for the number.
        {"Gen %1", 1, QStringLiteral("Gen %1.1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        SEGINTERFACES record = kRecord;
        record.name = c.name;
        record.instance = c.instance;
        ConnectableItem item(&record);
        EXPECT_EQ(item.caption, c.caption);
        EXPECT_EQ(item.segment, &record);
    }
}

TEST_F(SceneTest, ItemIsAsWideAsTheWiderOfCaptionAndIcon)
{
    const QRect text = QFontMetrics(QApplication::font()).boundingRect(probeCaption(0));
    ASSERT_GT(text.width(), 4);
    struct Case {
        int iconWidth, iconHeight;
        int width; // expected
    };
    const Case cases[] = {
        {4, 30, text.width()}, // the caption is wider
        {text.width() + 50, 41, text.width() + 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.iconWidth);
        ConnectableItem *item = makeItem(c.iconWidth, c.iconHeight);
        EXPECT_EQ(item->boundingRect(), QRectF(0, 0, c.width, c.iconHeight + 10 + text.height()));
        EXPECT_EQ(item->pixmap.size(), QSize(c.iconWidth, c.iconHeight));
    }
}

TEST_F(SceneTest, ItemTypesAndFlags)
{
    ConnectableItem *a = makeItem(10, 10);
    ConnectableItem *b = makeItem(10, 10);
    EXPECT_EQ(a->type(), 0x10001);
    EXPECT_EQ(int(a->flags()), 0xC3);
    EXPECT_TRUE(a->acceptHoverEvents());
    EXPECT_FALSE(a->hovered);
    EXPECT_DOUBLE_EQ(a->opacity(), 1.0);
    canvas.placeItem(a, QPointF(0, 0), true);
    canvas.placeItem(b, QPointF(100, 0), true);
    canvas.addConnectionLine(a, b);
    ASSERT_EQ(canvas.connectionLines().size(), 1);
    EXPECT_EQ(canvas.connectionLines().first()->type(), 0x10002);
}

// What the item draws: the icon at its top-left corner, the caption under
// it, and a gray outline while the mouse is over it.
TEST_F(SceneTest, ItemShowsIconCaptionAndHoverOutline)
{
    const int iconHeight = 40;
    ConnectableItem *item = makeItem(60, iconHeight);
    QGraphicsScene scene(0, 0, 200, 200);
    scene.addItem(item);

    auto render = [&] {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
        return image;
    };
    auto hover = [&](const QPointF &at) {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setScenePos(at);
        QApplication::sendEvent(&scene, &event);
    };

    QImage plain = render();
    EXPECT_EQ(plain.pixelColor(30, 20), kIconColour);
    EXPECT_EQ(plain.pixelColor(0, 20), kIconColour);
    bool captionDrawn = false;
    for (int y = iconHeight; y < int(item->boundingRect().height()) && !captionDrawn; ++y)
        for (int x = 0; x < int(item->boundingRect().width()); ++x)
            if (plain.pixelColor(x, y) != QColor(Qt::white))
                captionDrawn = true;
    EXPECT_TRUE(captionDrawn);

    hover(QPointF(30, 20));
    EXPECT_TRUE(item->hovered);
    QImage hovered = render();
    EXPECT_EQ(hovered.pixelColor(0, 20), QColor(Qt::gray)); // the outline's left edge
    EXPECT_EQ(hovered.pixelColor(30, 20), kIconColour);     // not filled

    hover(QPointF(190, 190));
    EXPECT_FALSE(item->hovered);
    EXPECT_EQ(render().pixelColor(0, 20), kIconColour);
    scene.removeItem(item);
}

// ---- the palette ---------------------------------------------------------

TEST_F(SceneTest, PaletteStacksItemsInAColumnInStackingOrder)
{
    // items() lists the item added last first.
    ConnectableItem *third = makeItemOfHeight(30);
    ConnectableItem *second = makeItemOfHeight(45);
    ConnectableItem *first = makeItemOfHeight(60);
    ASSERT_EQ(first->boundingRect().height(), 60);
    ASSERT_EQ(second->boundingRect().height(), 45);
    for (ConnectableItem *item : {third, second, first})
        palette.addItem(item);

    palette.arrangeItems();
    EXPECT_EQ(first->pos(), QPointF(50, 20));
    EXPECT_EQ(second->pos(), QPointF(50, 100));
    EXPECT_EQ(third->pos(), QPointF(50, 165));

    palette.takeItem(second);
    EXPECT_EQ(second->scene(), nullptr);
    EXPECT_EQ(first->pos(), QPointF(50, 20));
    EXPECT_EQ(third->pos(), QPointF(50, 100));
}

// ---- drops -----------------------------------------------------------------

TEST_F(SceneTest, DropOnTheCanvasPlacesTheItemAndThePaletteClosesUp)
{
    ConnectableItem *other = makeItemOfHeight(50);
    ConnectableItem *item = makeItemOfHeight(60);
    palette.addItem(other);
    palette.addItem(item);
    palette.arrangeItems();
    ASSERT_EQ(item->pos(), QPointF(50, 20));
    ASSERT_EQ(other->pos(), QPointF(50, 100));
    QSignalSpy redraw(&canvas, &MainScene::needRedrawConnections);

    // The scene takes the drag with the move it was offered.
    const auto data = payload(pointerBytes(item));
    QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
    enter.setMimeData(data.get());
    enter.setSource(&source);
    enter.setProposedAction(Qt::MoveAction);
    enter.setPossibleActions(Qt::MoveAction);
    QApplication::sendEvent(&canvas, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);

    ASSERT_TRUE(drop(&canvas, item, QPointF(300, 200)));
    EXPECT_EQ(item->scene(), &canvas);
    EXPECT_EQ(item->pos(), QPointF(300, 200)); // top-left corner at the drop point
    EXPECT_EQ(canvas.lastItem, item);
    EXPECT_EQ(counter.placedCalls, 1);
    EXPECT_EQ(counter.removedCalls, 0);
    EXPECT_TRUE(canvas.modified);
    EXPECT_EQ(redraw.count(), 1);
    EXPECT_EQ(palette.items().size(), 1);
    EXPECT_EQ(other->pos(), QPointF(50, 20)); // closed up
    EXPECT_EQ(canvas.connectableItems(), QList<ConnectableItem *>{item});

    // Once more, elsewhere on the canvas: moved, placed again, redrawn.
    canvas.modified = false;
    ASSERT_TRUE(drop(&canvas, item, QPointF(420, 250)));
    EXPECT_EQ(item->pos(), QPointF(420, 250));
    EXPECT_EQ(counter.placedCalls, 2);
    EXPECT_TRUE(canvas.modified);
    EXPECT_EQ(redraw.count(), 2);
    EXPECT_EQ(canvas.connectableItems().size(), 1);

    // The dropped item's drags now take its lines away.
    ASSERT_TRUE(drop(&canvas, other, QPointF(600, 250)));
    canvas.addConnectionLine(item, other);
    ASSERT_EQ(canvas.connectionLines().size(), 1);
    emit item->removeLines(item);
    EXPECT_TRUE(canvas.connectionLines().isEmpty());

    // Back onto the palette: removed runs, the column is laid out again
    // and the canvas is left as it was.
    canvas.modified = false;
    ASSERT_TRUE(drop(&palette, item, QPointF(120, 700)));
    EXPECT_EQ(item->scene(), &palette);
    EXPECT_EQ(item->pos(), QPointF(50, 20));
    EXPECT_EQ(counter.removedCalls, 1);
    EXPECT_EQ(counter.placedCalls, 3);
    EXPECT_FALSE(canvas.modified);
    EXPECT_EQ(redraw.count(), 3);
    EXPECT_EQ(canvas.connectableItems(), QList<ConnectableItem *>{other});
}

TEST_F(SceneTest, PlacedAndRemovedMethodsAreOptional)
{
    ConnectableItem *item = makeItem(20, 20);
    item->segment->placedMethod = nullptr;
    item->segment->removedMethod = "noSuchMethod";
    QSignalSpy accepted(&canvas, &DragDropScene::itemAccepted);
    canvas.placeItem(item, QPointF(5, 6), true);
    palette.placeItem(item, QPointF(7, 8), false); // Qt warns about the name
    EXPECT_EQ(item->scene(), &palette);
    EXPECT_EQ(item->pos(), QPointF(7, 8));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(counter.placedCalls + counter.removedCalls, 0);
}

// The payload is a raw address: only a drag of this process that names one
// of the host's items is ever read as one.  Everything else is refused on
// entry and its drop changes nothing.
TEST_F(SceneTest, ForeignOrMalformedDragsAreRefused)
{
    ConnectableItem *item = makeItemOfHeight(60);
    palette.addItem(item);
    palette.arrangeItems();
    ConnectableItem *stray = makeItem(20, 20, 0, false); // a real item, but no segment's

    const QByteArray good = pointerBytes(item);
    struct Case {
        const char *what;
        QByteArray bytes;
        QString format;
        bool fromThisProcess;
    };
    const QString mime = QStringLiteral(ITEM_POINTER_MIME);
    const Case cases[] = {
        {"drag from another program", good, mime, false},
        {"payload one byte long", good + QByteArray(1, '\0'), mime, true},
        {"payload one byte short", good.left(good.size() - 1), mime, true},
        {"empty payload", QByteArray(), mime, true},
        {"item of no segment", pointerBytes(stray), mime, true},
        {"address of nothing", pointerBytes(reinterpret_cast<void *>(uintptr_t(0x10))), mime, true},
        {"null address", pointerBytes(nullptr), mime, true},
        {"other mime type", good, QStringLiteral("text/plain"), true},
    };
    QSignalSpy redraw(&canvas, &MainScene::needRedrawConnections);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = payload(c.bytes, c.format);
        QWidget *from = c.fromThisProcess ? &source : nullptr;
        const QPointF at(300, 300);
        for (QGraphicsScene *scene : {static_cast<QGraphicsScene *>(&canvas),
                                      static_cast<QGraphicsScene *>(&palette)}) {
            EXPECT_FALSE(sendDrag(scene, QEvent::GraphicsSceneDragEnter, data.get(), at, from));
            EXPECT_FALSE(sendDrag(scene, QEvent::GraphicsSceneDragMove, data.get(), at, from));
            EXPECT_FALSE(sendDrag(scene, QEvent::GraphicsSceneDrop, data.get(), at, from));
        }
        EXPECT_EQ(item->scene(), &palette);
        EXPECT_EQ(item->pos(), QPointF(50, 20));
        EXPECT_EQ(stray->scene(), nullptr);
        EXPECT_EQ(counter.placedCalls, 0);
        EXPECT_EQ(counter.removedCalls, 0);
        EXPECT_FALSE(canvas.modified);
        EXPECT_EQ(redraw.count(), 0);
        EXPECT_EQ(canvas.lastItem, nullptr);
        EXPECT_EQ(palette.lastItem, nullptr);
    }
}

// Catches the drag that an item starts from a view: the QDrag becomes a
// child of the view's viewport.  Qt deletes the drag only when the event
// loop runs again, so it can be looked at once the mouse move returns.
class DragCatcher : public QObject
{
public:
    explicit DragCatcher(QWidget *viewport) { viewport->installEventFilter(this); }
    // The drag, once its constructor has finished.
    QDrag *drag() const { return qobject_cast<QDrag *>(child.data()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Sent while the child is still being built, as a plain QObject.
        if (event->type() == QEvent::ChildAdded)
            child = static_cast<QChildEvent *>(event)->child();
        return false;
    }

private:
    QPointer<QObject> child;
};

// The mouse side of a drag, from a real view: a short move does nothing; a
// long one takes the item's lines away, unhooks the item from the canvas and
// starts a move-only drag that carries the item's address and its icon;
// when the drag ends, the item on the canvas is hooked again.
// The offscreen platform ends every drag at once without a drop, as a drag
// that ends outside both scenes: the item stays where it was.
TEST_F(SceneTest, MovingAnItemWithTheMouseStartsItsDrag)
{
    ConnectableItem *item = makeItem(40, 30);
    ConnectableItem *peer = makeItem(40, 30);
    ASSERT_TRUE(drop(&canvas, item, QPointF(100, 100)));
    ASSERT_TRUE(drop(&canvas, peer, QPointF(300, 100)));
    canvas.addConnectionLine(item, peer);
    canvas.modified = false;

    QGraphicsView view(&canvas);
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DragCatcher catcher(view.viewport());
    const QPoint at = view.mapFromScene(item->sceneBoundingRect().center());
    const int far = QApplication::startDragDistance() + 5;

    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view.viewport(), at + QPoint(1, 1));
    EXPECT_EQ(catcher.drag(), nullptr);
    EXPECT_EQ(canvas.connectionLines().size(), 1);
    EXPECT_EQ(item->pos(), QPointF(100, 100)); // never moved by the mouse itself

    QTest::mouseMove(view.viewport(), at + QPoint(far, 0));
    EXPECT_TRUE(canvas.connectionLines().isEmpty()); // removeLines reached the canvas
    EXPECT_TRUE(canvas.modified);
    QDrag *drag = catcher.drag();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->source(), view.viewport());
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction);
    EXPECT_EQ(drag->mimeData()->data(QStringLiteral(ITEM_POINTER_MIME)),
              pointerBytes(item));
    EXPECT_EQ(drag->pixmap().size(), QSize(40, 30));
    EXPECT_EQ(DragDropScene::itemFromMimeData(drag->mimeData(), view.viewport()), item);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(far, 0));

    EXPECT_EQ(item->scene(), &canvas);
    EXPECT_EQ(item->pos(), QPointF(100, 100));
    EXPECT_EQ(counter.placedCalls, 2);
    EXPECT_EQ(counter.removedCalls, 0);
    // Hooked again once the drag ended, though nothing was dropped: the
    // item's removeLines reaches the canvas as before the drag.
    canvas.addConnectionLine(item, peer);
    emit item->removeLines(item);
    EXPECT_TRUE(canvas.connectionLines().isEmpty());

    // A double click asks for the segment's interface selector.
    QSignalSpy selector(item, &ConnectableItem::itemDobleClicked);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(selector.count(), 1);
    EXPECT_EQ(selector.first().first().value<SEGINTERFACES *>(), item->segment);
    EXPECT_EQ(item->pos(), QPointF(100, 100));
}

// ---- lines -----------------------------------------------------------------

TEST_F(SceneTest, LineRunsBetweenCentresWithItsHeadInTheMiddle)
{
    ConnectableItem *from = makeItem(40, 30);
    ConnectableItem *to = makeItem(40, 30);
    const QRectF r = from->boundingRect();
    canvas.placeItem(from, QPointF(-r.width() / 2, -r.height() / 2), true);
    canvas.placeItem(to, QPointF(100 - r.width() / 2, -r.height() / 2), true);
    ASSERT_FALSE(canvas.modified);

    canvas.addConnectionLine(from, to);
    const QList<ConnectionLine *> lines = canvas.connectionLines();
    ASSERT_EQ(lines.size(), 1);
    ConnectionLine *line = lines.first();
    EXPECT_EQ(line->from, from);
    EXPECT_EQ(line->to, to);
    EXPECT_EQ(line->scene(), &canvas);
    EXPECT_EQ(line->line(), QLineF(0, 0, 100, 0));
    const QPen pen = line->pen();
    EXPECT_EQ(pen.color(), QColor(Qt::red));
    EXPECT_EQ(pen.width(), 1);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);

    // The head: two strokes from the midpoint back towards from.
    const QList<QGraphicsItem *> head = line->childItems();
    ASSERT_EQ(head.size(), 2);
    QList<QPointF> ends;
    for (QGraphicsItem *child : head) {
        auto *stroke = qgraphicsitem_cast<QGraphicsLineItem *>(child);
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke->scene(), &canvas);
        EXPECT_EQ(stroke->pen(), pen);
        EXPECT_EQ(stroke->line().p1(), QPointF(50, 0));
        ends.append(stroke->line().p2());
    }
    std::sort(ends.begin(), ends.end(), [](QPointF a, QPointF b) { return a.y() > b.y(); });
    EXPECT_NEAR(ends[0].x(), 35.9, 0.05);
    EXPECT_NEAR(ends[0].y(), 5.1, 0.05);
    EXPECT_NEAR(ends[1].x(), 35.9, 0.05);
    EXPECT_NEAR(ends[1].y(), -5.1, 0.05);

    // Items over lines.
    EXPECT_EQ(from->zValue(), 1.0);
    EXPECT_EQ(to->zValue(), 1.0);
    EXPECT_EQ(line->zValue(), 0.0);
    EXPECT_TRUE(canvas.modified);
}

TEST_F(SceneTest, NoLineUnlessBothItemsAreOnTheCanvas)
{
    ConnectableItem *a = makeItem(20, 20);
    ConnectableItem *b = makeItem(20, 20);
    ConnectableItem *c = makeItem(20, 20);
    ConnectableItem *d = makeItem(20, 20);
    canvas.placeItem(a, QPointF(0, 0), true);
    palette.placeItem(b, QPointF(0, 0), false);
    palette.placeItem(c, QPointF(0, 100), false);
    struct Case {
        const char *what;
        ConnectableItem *from, *to;
    };
    const Case cases[] = {
        {"no sender", nullptr, a},
        {"no receiver", a, nullptr},
        {"receiver on the palette", a, b},
        {"sender on the palette", b, a},
        {"both on the palette", b, c},
        {"receiver in no scene", a, d},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        canvas.addConnectionLine(k.from, k.to);
        EXPECT_TRUE(canvas.connectionLines().isEmpty());
        EXPECT_TRUE(palette.items().size() == 2);
        EXPECT_FALSE(canvas.modified);
        EXPECT_EQ(a->zValue(), 0.0);
    }
}

TEST_F(SceneTest, RemovingAnItemTakesItsLinesAway)
{
    ConnectableItem *a = makeItem(20, 20);
    ConnectableItem *b = makeItem(20, 20);
    ConnectableItem *c = makeItem(20, 20);
    canvas.placeItem(a, QPointF(0, 0), true);
    canvas.placeItem(b, QPointF(100, 0), true);
    canvas.placeItem(c, QPointF(0, 100), true);
    canvas.addConnectionLine(a, b);
    canvas.addConnectionLine(b, c);
    canvas.addConnectionLine(c, a);
    ASSERT_EQ(canvas.connectionLines().size(), 3);

    // No line touches an item of the palette: nothing changes.
    ConnectableItem *idle = makeItem(20, 20);
    canvas.modified = false;
    canvas.removeConnections(idle);
    EXPECT_EQ(canvas.connectionLines().size(), 3);
    EXPECT_FALSE(canvas.modified);

    canvas.removeConnections(a);
    ASSERT_EQ(canvas.connectionLines().size(), 1);
    EXPECT_EQ(canvas.connectionLines().first()->from, b);
    EXPECT_EQ(canvas.connectionLines().first()->to, c);
    EXPECT_EQ(a->scene(), &canvas);
    EXPECT_TRUE(canvas.modified);

    canvas.modified = false;
    canvas.removeItemWithConnections(c);
    EXPECT_EQ(c->scene(), nullptr);
    EXPECT_TRUE(canvas.connectionLines().isEmpty());
    EXPECT_TRUE(canvas.modified);
    EXPECT_EQ(canvas.connectableItems().size(), 2);
    // The strokes of the heads went with their lines.
    EXPECT_EQ(canvas.items().size(), 2);
}

} // namespace

// ---- inside a running host ------------------------------------------------
//
// The palette's drops and the clearing of the canvas need the main window:
// the probe plug-ins loaded by a host of the test's own, drops sent to the
// window's scenes.

namespace hostscenes {

using namespace hostgui;

int counter(const SEGINTERFACES *segment, const char *name)
{
    return segment->object->property(name).toInt();
}

// How many records of the connection list name segment on either side.
int recordsOf(const ConnectionList *list, const SEGINTERFACES *segment)
{
    int n = 0;
    for (const CONNECTION &c : list->records())
        if (c.sender == segment || c.receiver == segment)
            ++n;
    return n;
}

class ScenesInHostTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        addPlugin("probe.so");
        addPlugin("probe3.so");
        addRuntime("runtime_good.so", "qvstudio.so");
        startHost();
        ASSERT_TRUE(window);
        ASSERT_TRUE(watcher.boxes.isEmpty());
        probe = segment("_probe");
        neighbour = segment("_probe3");
        ASSERT_TRUE(probe && probe->item && neighbour && neighbour->item);
        item = probe->item;
        // The probe loaded first, so the palette lists it second.
        gap = int(neighbour->item->boundingRect().height()) + 20;
        ASSERT_EQ(neighbour->item->pos(), QPointF(50, 20));
        ASSERT_EQ(item->pos(), QPointF(50, 20 + gap));
    }

    // Connects the probe's data output to its own input and its request
    // row to its own request input (with the answer pair).
    void connectProbeToItself()
    {
        ASSERT_TRUE(window->connections->connectRows(probe, 0, probe, 1));
        ASSERT_TRUE(window->connections->connectRows(probe, 2, probe, 3));
    }

    // Emits the probe's data output; true when its input received it.
    bool dataFlows()
    {
        const int before = counter(probe, "dataCount");
        QMetaObject::invokeMethod(probe->object, "sendData", Q_ARG(QString, QStringLiteral("x")));
        return counter(probe, "dataCount") > before;
    }

    SEGINTERFACES *probe = nullptr;
    SEGINTERFACES *neighbour = nullptr;
    ConnectableItem *item = nullptr;
    int gap = 0;
};

TEST_F(ScenesInHostTest, DropOnThePaletteRemovesTheSegmentFromTheScheme)
{
    MainScene *canvas = window->mainScene;
    CollectionScene *palette = window->collectionScene;
    // The runtime module's relay reaches both probes automatically.
    ASSERT_EQ(recordsOf(window->connections, probe), 1);

    ASSERT_TRUE(dropItem(canvas, item, QPointF(200, 150), window.get()));
    EXPECT_EQ(item->scene(), canvas);
    EXPECT_EQ(item->pos(), QPointF(200, 150));
    EXPECT_EQ(counter(probe, "placedCount"), 1);
    EXPECT_EQ(counter(probe, "removedCount"), 0);
    EXPECT_TRUE(canvas->modified);
    EXPECT_EQ(neighbour->item->pos(), QPointF(50, 20));

    connectProbeToItself();
    ASSERT_EQ(recordsOf(window->connections, probe), 3);
    ASSERT_TRUE(dataFlows());

    ASSERT_TRUE(dropItem(palette, item, QPointF(10, 500), window.get()));
    EXPECT_EQ(item->scene(), palette);
    EXPECT_EQ(counter(probe, "removedCount"), 1);
    EXPECT_EQ(counter(probe, "placedCount"), 1);
    // Every connection of the segment is gone but the automatic relay,
    // which nothing would make again; the neighbour's stays.
    EXPECT_EQ(recordsOf(window->connections, probe), 1);
    EXPECT_EQ(recordsOf(window->connections, neighbour), 1);
    EXPECT_FALSE(dataFlows());
    QMetaObject::invokeMethod(segment("_qvfake")->object, "sendRelay", Q_ARG(QString, "still"));
    EXPECT_EQ(probe->object->property("relayed").toString(), QStringLiteral("still"));
    // The palette is laid out again: the item, added last, heads the column.
    EXPECT_EQ(item->pos(), QPointF(50, 20));
    EXPECT_EQ(neighbour->item->pos(), QPointF(50, 20 + int(item->boundingRect().height()) + 20));
    EXPECT_TRUE(canvas->connectableItems().isEmpty());
}

// A drag that ends outside the window (as every drag ends under the
// offscreen platform) takes the item's lines away until the next redraw;
// the item's next drag, onto the palette, must take them away again.
TEST_F(ScenesInHostTest, ACancelledDragLeavesNoLineBehindALaterDragToThePalette)
{
    MainScene *canvas = window->mainScene;
    CollectionScene *palette = window->collectionScene;
    ASSERT_TRUE(dropItem(canvas, item, QPointF(100, 100), window.get()));
    ASSERT_TRUE(dropItem(canvas, neighbour->item, QPointF(400, 100), window.get()));
    ASSERT_TRUE(window->connections->connectRows(probe, 0, neighbour, 1));
    window->drawAllConnections();
    ASSERT_EQ(canvas->connectionLines().size(), 1);

    // The user drags the item with the mouse in the canvas's view.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QGraphicsView *view = nullptr;
    for (QGraphicsView *v : window->findChildren<QGraphicsView *>())
        if (v->scene() == canvas)
            view = v;
    ASSERT_NE(view, nullptr);
    view->centerOn(item);
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view->viewport(), at + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(item->scene(), canvas);
    EXPECT_TRUE(canvas->connectionLines().isEmpty());

    // Another drop on the canvas draws the lines again ...
    ASSERT_TRUE(dropItem(canvas, neighbour->item, QPointF(400, 200), window.get()));
    ASSERT_EQ(canvas->connectionLines().size(), 1);
    // ... and the item's drag to the palette takes its line away with the
    // connection.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view->viewport(), at + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(dropItem(palette, item, QPointF(10, 500), window.get()));
    EXPECT_EQ(item->scene(), palette);
    EXPECT_EQ(recordsOf(window->connections, neighbour), 1); // the automatic relay only
    QList<QGraphicsItem *> left;
    for (QGraphicsItem *i : canvas->items())
        if (i != neighbour->item)
            left << i;
    EXPECT_TRUE(left.isEmpty()) << left.size() << " items besides the neighbour";
}

TEST_F(ScenesInHostTest, ClearingTheCanvasReturnsEveryItem)
{
    MainScene *canvas = window->mainScene;
    CollectionScene *palette = window->collectionScene;
    ASSERT_TRUE(dropItem(canvas, item, QPointF(100, 100), window.get()));
    ASSERT_TRUE(dropItem(canvas, neighbour->item, QPointF(400, 100), window.get()));
    EXPECT_TRUE(palette->items().isEmpty());
    connectProbeToItself();
    canvas->addConnectionLine(neighbour->item, item);
    ASSERT_EQ(canvas->connectionLines().size(), 1);

    canvas->removeAllConnectableItems();
    EXPECT_TRUE(canvas->connectableItems().isEmpty());
    EXPECT_TRUE(canvas->connectionLines().isEmpty());
    EXPECT_EQ(item->scene(), palette);
    EXPECT_EQ(neighbour->item->scene(), palette);
    EXPECT_EQ(counter(probe, "removedCount"), 1);
    EXPECT_EQ(counter(neighbour, "removedCount"), 1);
    EXPECT_EQ(recordsOf(window->connections, probe), 1);
    EXPECT_FALSE(dataFlows());
    // A column again: both at x 50, one under the other.
    const QList<QGraphicsItem *> column = palette->items();
    ASSERT_EQ(column.size(), 2);
    EXPECT_EQ(column[0]->pos(), QPointF(50, 20));
    EXPECT_EQ(column[1]->pos(),
              QPointF(50, 20 + int(column[0]->boundingRect().height()) + 20));
}

} // namespace hostscenes

#include "scenes_test.moc"
