// The interface selector, driven as a user drives it: a double click on a
// segment on the canvas opens it, a click picks a row, clicks on check
// boxes tick and untick, OK or Cancel ends it.  What the user then sees:
// the connections delivering, the records, and the lines on the canvas.
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QScrollBar>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <functional>

#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionline.h"
#include "connectionlist.h"
#include "drag_util.h"
#include "host_fixture.h"
#include "ioselector.h"
#include "mainscene.h"

using namespace hostgui;

namespace {

// What the user saw in the selector and did there.
struct Seen {
    QString firstLabel, secondLabel;
    QStringList firstEntries, secondEntries;
    QList<bool> ticked; // second phase, before the user's clicks
    bool okVisibleFirst = true;
};

QStringList entries(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void clickEntry(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// A click on the entry's check box, where the style draws it.
void clickCheckBox(QListWidget *list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

class SelectorTest : public HostFixture
{
public:
    MainWindow *start()
    {
        addPlugin("probe.so");
        addPlugin("probe3.so");
        addPlugin("probe_autofirst.so");
        addRuntime("runtime_good.so", "qvstudio.so");
        MainWindow *w = startHost();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // The canvas view opens on the middle of its large scene.
        origin = w->findChild<QGraphicsView *>("graphicsView")->mapToScene(QPoint(0, 0));
        return w;
    }

    // A point of the canvas's visible part.
    QPointF at(qreal x, qreal y) const { return origin + QPointF(x, y); }
    QPointF origin;

    // Double-clicks segment's item on the canvas; in the selector that
    // opens, clicks entry pick, then the check boxes of toggle, then OK
    // (or Cancel).  Returns what was seen.
    Seen select(MainWindow *w, SEGINTERFACES *segment, int pick, QList<int> toggle,
                bool ok = true)
    {
        Seen seen;
        bool done = false;
        auto *view = w->findChild<QGraphicsView *>("graphicsView");
        const QPoint at = view->mapFromScene(segment->item->sceneBoundingRect().center());
        QTimer::singleShot(0, [&] {
            IOselector *dialog = nullptr;
            (void)QTest::qWaitFor([&] {
                dialog = w->findChild<IOselector *>();
                return dialog && dialog->isVisible();
            });
            if (!dialog)
                return;
            QListWidget *list = dialog->listWidget;
            auto *label = dialog->findChild<QLabel *>("label");
            auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox");
            seen.firstLabel = label->text();
            seen.firstEntries = entries(list);
            seen.okVisibleFirst = box->button(QDialogButtonBox::Ok)->isVisible();
            if (pick >= 0 && pick < list->count()) {
                clickEntry(list, pick);
                seen.secondLabel = label->text();
                seen.secondEntries = entries(list);
                for (int i = 0; i < list->count(); ++i)
                    seen.ticked << (list->item(i)->checkState() == Qt::Checked);
                for (int i : toggle)
                    clickCheckBox(list, i);
            }
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            done = true;
        });
        // A double click as the canvas sees it: press, release, double
        // click.  The last release comes while the modal dialog is up, which
        // blocks the canvas: the canvas never sees it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(done);
        EXPECT_EQ(w->findChild<IOselector *>(), nullptr); // made for one use
        return seen;
    }

    static QString prop(SEGINTERFACES *s, const char *name)
    {
        return s->object->property(name).toString();
    }
};

} // namespace

TEST_F(SelectorTest, RequestPairConnectsBothWaysAndShowsOneLine)
{
    MainWindow *w = start();
    SEGINTERFACES *probe = segment("_probe"), *probe3 = segment("_probe3");
    w->placeOnCanvas(probe->item, at(100, 100));
    w->placeOnCanvas(probe3->item, at(400, 100));
    const int automatic = w->connections->records().size();

    // Pick the probe's request output; tick the other probe's request input.
    Seen seen = select(w, probe, 2, {1});
    EXPECT_EQ(seen.firstLabel, QStringLiteral("Выберите вход или выход объекта Проба.0 для соединения"));
    EXPECT_EQ(seen.firstEntries,
              QStringList({"выход Выход", "вход Вход", "выход Запрос", "вход Приём запроса"}));
    EXPECT_FALSE(seen.okVisibleFirst);
    EXPECT_EQ(seen.secondLabel,
              QStringLiteral("Подходящие сигналы для соединения с объектом Проба.0"));
    EXPECT_EQ(seen.secondEntries,
              QStringList({"Проба.0 выход Запрос", "Проба.0 вход Приём запроса"}));
    EXPECT_EQ(seen.ticked, QList<bool>({false, false}));

    ASSERT_EQ(w->connections->records().size(), automatic + 1);
    QMetaObject::invokeMethod(probe->object, "sendRequest", Q_ARG(QString, "ping"));
    EXPECT_EQ(prop(probe, "answer"), QStringLiteral("ping!")); // the answer came back
    QList<ConnectionLine *> lines = w->mainScene->connectionLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->from, probe->item);
    EXPECT_EQ(lines[0]->to, probe3->item);

    // From the other end: the same pair shows ticked; OK unchanged keeps
    // one connection, one record and one line.
    seen = select(w, probe3, 3, {});
    EXPECT_EQ(seen.secondEntries,
              QStringList({"Проба.0 выход Запрос", "Проба.0 вход Приём запроса"}));
    EXPECT_EQ(seen.ticked, QList<bool>({true, false}));
    EXPECT_EQ(w->connections->records().size(), automatic + 1);
    QMetaObject::invokeMethod(probe->object, "sendRequest", Q_ARG(QString, "again"));
    EXPECT_EQ(probe3->object->property("requestsTaken").toInt(), 2);
    EXPECT_EQ(probe->object->property("answerCount").toInt(), 2);
    lines = w->mainScene->connectionLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->from, probe->item); // from the sender, drawn from the receiver's side

    // Unticking disconnects both directions and the line goes.
    select(w, probe3, 3, {0});
    EXPECT_EQ(w->connections->records().size(), automatic);
    QMetaObject::invokeMethod(probe->object, "sendRequest", Q_ARG(QString, "gone"));
    EXPECT_EQ(probe3->object->property("requestsTaken").toInt(), 2);
    EXPECT_TRUE(w->mainScene->connectionLines().isEmpty());
}

TEST_F(SelectorTest, CancelChangesNothingAndSegmentsWithoutItemsGetNoSelector)
{
    MainWindow *w = start();
    SEGINTERFACES *probe = segment("_probe"), *probe3 = segment("_probe3");
    w->placeOnCanvas(probe->item, at(100, 100));
    w->placeOnCanvas(probe3->item, at(400, 100));
    const QList<CONNECTION> before = w->connections->records();
    select(w, probe, 0, {1}, false);
    EXPECT_EQ(w->connections->records(), before);
    EXPECT_TRUE(w->mainScene->connectionLines().isEmpty());

    // The runtime module has no item: nothing opens.
    QMetaObject::invokeMethod(w, "SigSlotSelector", Q_ARG(SEGINTERFACES *, segment("_qvfake")));
    EXPECT_EQ(w->findChild<IOselector *>(), nullptr);
}

TEST_F(SelectorTest, AnAutomaticFirstRowIsNotListedAndTheEntryNamesTheSecond)
{
    MainWindow *w = start();
    SEGINTERFACES *autofirst = segment("_autofirst"), *probe = segment("_probe");
    w->placeOnCanvas(autofirst->item, at(100, 300));
    w->placeOnCanvas(probe->item, at(300, 100));
    const Seen seen = select(w, autofirst, 0, {0});
    EXPECT_EQ(seen.firstEntries, QStringList({"вход Вход"}));
    // Compatible rows of every other segment, both directions, the automatic
    // relay input left out.
    EXPECT_EQ(seen.secondEntries,
              QStringList({"Проба.0 выход Выход", "Проба.0 вход Вход", "Проба.0 выход Выход",
                           "Проба.0 вход Вход"}));
    QMetaObject::invokeMethod(probe->object, "sendData", Q_ARG(QString, "данные"));
    EXPECT_EQ(prop(autofirst, "dataIn"), QStringLiteral("данные"));
    // The selector was closed on the receiving segment: its line still
    // points from the sender.
    const QList<ConnectionLine *> lines = w->mainScene->connectionLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->from, probe->item);
    EXPECT_EQ(lines[0]->to, autofirst->item);
}

TEST_F(SelectorTest, RepeatedDropsLeaveOneLinePerConnection)
{
    MainWindow *w = start();
    SEGINTERFACES *probe = segment("_probe"), *probe3 = segment("_probe3");
    w->placeOnCanvas(probe->item, at(100, 100));
    w->placeOnCanvas(probe3->item, at(400, 100));
    select(w, probe, 0, {1});  // data: probe -> probe3
    select(w, probe3, 2, {1}); // request: probe3 -> probe
    ASSERT_EQ(w->mainScene->connectionLines().size(), 2);
    QWidget *source = w->findChild<QGraphicsView *>("graphicsView")->viewport();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dragtest::dropItem(w->mainScene, probe->item, at(120 + i, 150), source));
        ASSERT_TRUE(dragtest::dropItem(w->mainScene, probe3->item, at(420, 150 + i), source));
    }
    const QList<ConnectionLine *> lines = w->mainScene->connectionLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NE(lines[0]->from, lines[1]->from);
    // Dragged back to the palette (the drag's start takes its lines away), a
    // segment loses its connections, and a redraw brings none back.
    QMetaObject::invokeMethod(probe3->item, "removeLines",
                              Q_ARG(ConnectableItem *, probe3->item));
    ASSERT_TRUE(dragtest::dropItem(w->collectionScene, probe3->item, QPointF(10, 10), source));
    EXPECT_TRUE(w->connections->connectionsOf(probe, 0).isEmpty());
    w->drawAllConnections();
    EXPECT_TRUE(w->mainScene->connectionLines().isEmpty());
}
