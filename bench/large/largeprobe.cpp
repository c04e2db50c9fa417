/*
 * largeprobe.cpp - largeprobe.so, the large-program benchmark's segment
 * plug-in (bench/large/run drives it).  Loaded by a real schemehost beside
 * the IDE (qvstudio.so), it opens one program in the IDE, does one
 * operation on it as a user would and writes what it measured to a file,
 * then ends the process at once (a changed program would otherwise ask to
 * be saved).
 *
 * Record: segname "_qvlargeprobe", no icon, run slot "1run()", one
 * automatic row "2requestRun( QString )" (key
 * "QvStartDebugOrExecuteProgramQString") that reaches the IDE's open
 * request: the IDE opens and shows the program.
 *
 * The operations go through what a user touches: the IDE window's actions
 * (found by object name) are triggered as their menu entries or keys
 * trigger them; cursor keys go to the program view's graphics view, where
 * the window's key filter takes them; a mouse click on the view puts the
 * cursor on an item.  The probe knows the view's items only by their
 * QGraphicsItem type numbers (below): it has no header of the IDE.
 *
 * Each timed operation runs on the GUI thread from a nested event loop and
 * is measured in wall time from just before it is started until it has
 * returned and the events it posted (the paints of what it changed among
 * them) have been delivered; a step also waits until the next pause is
 * shown (the step actions enabled again).
 *
 * Environment:
 *   QV_LARGEPROBE_PROGRAM  the program's path
 *   QV_LARGEPROBE_RESULT   the result file
 *   QV_LARGEPROBE_OP       open, delete, move, select, watch, step, new,
 *                          copypaste, watchall (see run())
 *   QV_LARGEPROBE_PRESSES  how many key presses the repeated operations
 *                          make (default 20)
 *   QV_LARGEPROBE_LIMIT    seconds: a repeated operation stops pressing
 *                          once it has used them, a wait gives up after
 *                          them (default 150)
 *
 * Results, one line each, tab-separated:
 *   row <name> <ms>     a row of the table (">LIMIT" when over the limit)
 *   info <key> <value>  what the script checks or shows beside the rows
 *   done 1              the case ran to its end
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include "../probe.h"
#include "segment.h"

namespace {

using benchprobe::topLevel;

SEGINTERFACES probeRecord = {
    "largeprobe", "_qvlargeprobe", nullptr, nullptr, &benchprobe::requestRunRow, 1, 0, 1, nullptr,
    nullptr, "1run()", nullptr, nullptr, nullptr, nullptr,
};

/* The view's item types (QGraphicsItem::UserType + n, as the IDE numbers
 * them): an operation's frame or name, a variable name, a block frame. */
const int kOperationItem = QGraphicsItem::UserType + 3;
const int kVariableItem = QGraphicsItem::UserType + 4;
const int kBlockItem = QGraphicsItem::UserType + 9;

/* Runs the event loop for a while (nested). */
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool sceneOrder(const QGraphicsItem *a, const QGraphicsItem *b)
{
    const QPointF pa = a->scenePos(), pb = b->scenePos();
    return pa.y() < pb.y() || (pa.y() == pb.y() && pa.x() < pb.x());
}

} // namespace

class LargeProbe : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    SEGINTERFACES *initSegment() override { return &probeRecord; }

signals:
    void requestRun(QString path);

public slots:
    void run() { QTimer::singleShot(200, this, &LargeProbe::begin); }

private:
    void begin()
    {
        op = qEnvironmentVariable("QV_LARGEPROBE_OP");
        const int presses = qEnvironmentVariableIntValue("QV_LARGEPROBE_PRESSES");
        pressCount = presses > 0 ? presses : 20;
        const int limit = qEnvironmentVariableIntValue("QV_LARGEPROBE_LIMIT");
        limitMs = 1000.0 * (limit > 0 ? limit : 150);

        ide = qobject_cast<QMainWindow *>(topLevel(QStringLiteral("WUN_Window")));
        view = ide && ide->centralWidget() ? ide->centralWidget()->findChild<QGraphicsView *>()
                                           : nullptr;
        if (!view) {
            put("info", "error", QStringLiteral("no IDE window"));
            end();
            return;
        }
        // The window as a user has it: shown, not minimised.
        ide->showNormal();
        ide->activateWindow();
        spin(100);

        const double opened = timed([this] {
            emit requestRun(qEnvironmentVariable("QV_LARGEPROBE_PROGRAM"));
        });
        row("open", opened);
        put("info", "statements", QString::number(statementFrames().size()));

        if (op == QLatin1String("delete"))
            deleteMiddle();
        else if (op == QLatin1String("move"))
            pressKeys("Down", Qt::Key_Down, Qt::NoModifier, firstStatement());
        else if (op == QLatin1String("select"))
            pressKeys("Shift+Down", Qt::Key_Down, Qt::ShiftModifier, firstStatement());
        else if (op == QLatin1String("watch"))
            watchOne();
        else if (op == QLatin1String("step"))
            stepOnce();
        else if (op == QLatin1String("new"))
            row("new program", timed([this] { action("action_create")->trigger(); }));
        else if (op == QLatin1String("copypaste"))
            copyPaste();
        else if (op == QLatin1String("watchall"))
            watchAll();
        put("done", "1", QString());
        end();
    }

    /* ---- the operations ------------------------------------------------------------- */

    // Del on the statement in the middle of the program (a simple one: a
    // statement with a nested call, such as the head of a block, is
    // passed over).
    void deleteMiddle()
    {
        const QList<QGraphicsItem *> frames = statementFrames();
        int i = int(frames.size()) / 2;
        while (i < frames.size() && !simpleStatement(frames[i]))
            ++i;
        if (i == frames.size())
            return;
        clickStatement(frames[i]);
        row("Del (a statement in the middle)",
            timed([this] { action("action_delete")->trigger(); }));
        put("info", "statements_after", QString::number(statementFrames().size()));
    }

    // Key presses from the program's first statement: the mean of each
    // press (until the limit is used up).
    void pressKeys(const char *name, int key, Qt::KeyboardModifiers mods, QGraphicsItem *from,
                   int count = 0)
    {
        if (!from)
            return;
        clickStatement(from);
        if (count <= 0)
            count = pressCount;
        double total = 0;
        int done = 0;
        while (done < count && total < limitMs) {
            total += timed([&] { keyPress(key, mods); });
            ++done;
        }
        row(QStringLiteral("%1 (ms a press)").arg(QString::fromLatin1(name)), total / done,
            total >= limitMs && done < count);
        put("info", "presses", QString::number(done));
    }

    // "Просмотр" on the variable of the program's first line.
    void watchOne()
    {
        QList<QGraphicsItem *> vars = items(kVariableItem);
        if (vars.isEmpty())
            return;
        click(vars.first());
        row("add a watch", timed([this] { watchAtCursor(); }));
        put("info", "watch_rows", QString::number(watchRows()));
        pressKeys("Down with the watch", Qt::Key_Down, Qt::NoModifier, firstStatement());
    }

    // F9 on the statement in the middle, F5, then F7 until the next pause.
    void stepOnce()
    {
        QList<QGraphicsItem *> frames = statementFrames();
        if (frames.isEmpty())
            return;
        clickStatement(frames[frames.size() / 2]);
        action("action_set_breakpoint")->trigger();
        QAction *step = action("action_step_into");
        const double started = timed([this] { action("action_start_debug")->trigger(); },
                                     [step] { return step->isEnabled(); });
        put("info", "run_to_breakpoint_ms", QString::number(started, 'f', 1));
        if (!step->isEnabled()) {
            put("info", "error", QStringLiteral("no pause"));
            return;
        }
        row("F7 step", timed([step] { step->trigger(); }, [step] { return step->isEnabled(); }));
        QAction *stop = action("action_stop");
        stop->trigger();
        waitFor([stop] { return !stop->isEnabled(); });
    }

    // Shift+Down 100 times from the first declaration of the first
    // block, Ctrl+Insert, then Shift+Insert at the program's last
    // statement.
    void copyPaste()
    {
        QList<QGraphicsItem *> frames = statementFrames();
        if (frames.size() < 2)
            return;
        const int before = int(frames.size());
        clickStatement(frames[1]);
        double selecting = 0;
        for (int i = 0; i < 100 && selecting < limitMs; ++i)
            selecting += timed([this] { keyPress(Qt::Key_Down, Qt::ShiftModifier); });
        row("Shift+Down x100 (the selection)", selecting, selecting >= limitMs);
        row("copy 100 declarations (Ctrl+Insert)",
            timed([this] { keyPress(Qt::Key_Insert, Qt::ControlModifier); }));
        clickStatement(statementFrames().last());
        row("paste 100 declarations (Shift+Insert)",
            timed([this] { keyPress(Qt::Key_Insert, Qt::ShiftModifier); }));
        put("info", "statements_added", QString::number(statementFrames().size() - before));
    }

    // "Просмотр" on every variable of the program, each made the cursor by
    // a click first; then cursor moves with all of them watched.
    void watchAll()
    {
        // Scene points survive the rebuilds a click might cause; items
        // need not.
        QList<QPointF> at;
        for (QGraphicsItem *v : items(kVariableItem))
            at << v->sceneBoundingRect().center();
        const int hundred = qMin(100, int(at.size()));
        double watching = 0, clicking = 0, firstHundred = 0, lastHundred = 0;
        int done = 0;
        for (const QPointF &p : std::as_const(at)) {
            if (watching + clicking >= limitMs)
                break;
            clicking += timed([&] { clickAt(p); });
            const double ms = timed([this] { watchAtCursor(); });
            watching += ms;
            if (done < hundred)
                firstHundred += ms;
            if (done >= at.size() - hundred)
                lastHundred += ms;
            ++done;
        }
        const bool cut = done < at.size();
        row(QStringLiteral("add %1 watches (all)").arg(at.size()), watching, cut);
        row(QStringLiteral("add a watch (mean of the first %1)").arg(hundred),
            firstHundred / qMax(hundred, 1), cut);
        row(QStringLiteral("add a watch (mean of the last %1)").arg(hundred),
            lastHundred / qMax(hundred, 1), cut);
        row("click a variable (mean)", clicking / qMax(done, 1), cut);
        put("info", "watch_rows", QString::number(watchRows()));
        if (!cut)
            pressKeys("Right with all watched", Qt::Key_Right, Qt::NoModifier, firstStatement());
    }

    /* ---- doing and timing ---------------------------------------------------------------- */

    // Wall time of f until it has returned, `ready` holds (polled every
    // millisecond, up to the limit) and the view has settled.
    double timed(const std::function<void()> &f, const std::function<bool()> &ready = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        f();
        if (ready)
            waitFor(ready);
        settle();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // The events the operation posted are delivered, among them the
    // view's and the docks' paints of what it changed (two turns of the
    // event loop: a turn run inside the operation by a processEvents of
    // its own does not count).
    void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
        loop.exec();
        QCoreApplication::sendPostedEvents();
    }

    void waitFor(const std::function<bool()> &ready)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ready() && clock.elapsed() < limitMs)
            spin(1);
    }

    QAction *action(const char *name)
    {
        static QAction none;
        QAction *a = ide->findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            put("info", "error", QStringLiteral("no action ") + QString::fromLatin1(name));
        return a ? a : &none;
    }

    void watchAtCursor() { QMetaObject::invokeMethod(ide, "slWatch"); }

    int watchRows()
    {
        auto *dock = ide->findChild<QDockWidget *>(QStringLiteral("Dock1"));
        QTableWidget *t = dock ? dock->findChild<QTableWidget *>() : nullptr;
        return t ? t->rowCount() : -1;
    }

    void keyPress(int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(view, &release);
    }

    // A left click at a scene point, scrolled into view first.
    void clickAt(const QPointF &scenePoint)
    {
        view->ensureVisible(QRectF(scenePoint, QSizeF(1, 1)), 50, 50);
        const QPointF at = view->mapFromScene(scenePoint);
        QWidget *port = view->viewport();
        const QPointF global = port->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(port, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &release);
    }

    void click(QGraphicsItem *item)
    {
        clickAt(item->sceneBoundingRect().center());
        settle();
    }

    // A click on a statement's name (its frame is a parent item with no
    // area of its own): the cursor goes to the statement.
    void clickStatement(QGraphicsItem *frame)
    {
        if (QGraphicsItem *name = operationName(frame))
            click(name);
        else
            put("info", "error", QStringLiteral("a statement without a name item"));
    }

    // The operation's name: the first operation item among the frame's
    // own children that holds no items (a nested call's frame does).
    static QGraphicsItem *operationName(QGraphicsItem *frame)
    {
        QList<QGraphicsItem *> kids = frame->childItems();
        std::sort(kids.begin(), kids.end(), sceneOrder);
        for (QGraphicsItem *k : std::as_const(kids))
            if (k->type() == kOperationItem && k->childItems().isEmpty())
                return k;
        return nullptr;
    }

    QList<QGraphicsItem *> items(int type)
    {
        QList<QGraphicsItem *> out;
        for (QGraphicsItem *i : view->scene()->items())
            if (i->type() == type)
                out << i;
        std::sort(out.begin(), out.end(), sceneOrder);
        return out;
    }

    // The frames of the statements: operation items whose parent is a
    // block's frame, in the order of the lines.
    QList<QGraphicsItem *> statementFrames()
    {
        QList<QGraphicsItem *> out;
        for (QGraphicsItem *i : items(kOperationItem))
            if (i->parentItem() && i->parentItem()->type() == kBlockItem)
                out << i;
        return out;
    }

    // A statement without a nested call: no operation item among its
    // frame's children holds items of its own.
    static bool simpleStatement(QGraphicsItem *frame)
    {
        for (QGraphicsItem *k : frame->childItems())
            if (k->type() == kOperationItem && !k->childItems().isEmpty())
                return false;
        return true;
    }

    QGraphicsItem *firstStatement()
    {
        const QList<QGraphicsItem *> frames = statementFrames();
        return frames.isEmpty() ? nullptr : frames.first();
    }

    /* ---- results ------------------------------------------------------------------------ */

    void row(const QString &name, double ms, bool overLimit = false)
    {
        put("row", name, overLimit || ms > limitMs ? QStringLiteral(">LIMIT")
                                                   : QString::number(ms, 'f', ms < 10 ? 2 : 1));
    }

    void put(const char *kind, const QString &key, const QString &value)
    {
        QFile f(qEnvironmentVariable("QV_LARGEPROBE_RESULT"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(QByteArray(kind) + '\t' + key.toUtf8() + '\t' + value.toUtf8() + '\n');
    }

    // The results are written; a changed program would ask to be saved
    // at a close, so the process ends here.
    void end() { ::_exit(0); }

    QString op;
    int pressCount = 20;
    double limitMs = 150000;
    QMainWindow *ide = nullptr;
    QGraphicsView *view = nullptr;
};

#include "largeprobe.moc"
