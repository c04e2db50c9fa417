// The layout file "LayoutSettings.lay" in the application directory: what
// a close writes (one length byte, the geometry, the window state), what a
// restart puts back (toolbar and docks, not the geometry), and the boxes
// for a damaged file and for one that cannot be written.
#include <QDockWidget>
#include <QFile>
#include <QToolBar>

#include <sys/stat.h>

#include "ide_fixture.h"

namespace {

using idetest::Box;
using idetest::IdeFixture;

class LayoutTest : public IdeFixture
{
};

TEST_F(LayoutTest, CloseWritesLengthGeometryAndState)
{
    startWindow();
    window->close();
    const QByteArray bytes = readFile(layoutFile());
    const QByteArray geometry = window->saveGeometry();
    const QByteArray state = window->saveState(0);
    ASSERT_LT(geometry.size(), 256);
    ASSERT_FALSE(state.isEmpty());
    ASSERT_EQ(bytes.size(), 1 + geometry.size() + state.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), geometry.size());
    EXPECT_EQ(bytes.mid(1, geometry.size()), geometry);
    EXPECT_EQ(bytes.mid(1 + geometry.size()), state);
    EXPECT_TRUE(watcher.boxes.isEmpty());

    // Every close writes it again.
    QFile::remove(layoutFile());
    window->show();
    window->close();
    EXPECT_EQ(readFile(layoutFile()).size(), bytes.size());
}

// The toolbar and dock arrangement survives a restart; the saved geometry
// does not (the window is sized after the layout is read).
TEST_F(LayoutTest, ArrangementSurvivesARestart)
{
    startWindow();
    window->addToolBar(Qt::BottomToolBarArea, find<QToolBar>("mainToolBar"));
    window->addDockWidget(Qt::LeftDockWidgetArea, window->dock1);
    window->dock3->hide();
    window->dock5->setFloating(true);
    window->resize(700, 500);
    window->close();

    restartWindow();
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(window->toolBarArea(find<QToolBar>("mainToolBar")), Qt::BottomToolBarArea);
    EXPECT_EQ(window->dockWidgetArea(window->dock1), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(window->dock3->isHidden());
    EXPECT_TRUE(window->dock5->isFloating());
    EXPECT_EQ(window->dockWidgetArea(window->dock4), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->size(), QSize(1400, 900));
}

// Damaged files: each gets "Error reading <path>" once at start and leaves
// the form's arrangement as it is without a file.
TEST_F(LayoutTest, DamagedFilesAreReportedAndChangeNothing)
{
    startWindow();
    const QByteArray geometry = window->saveGeometry();
    const QByteArray pristine = window->saveState(0);
    // A valid file to cut down.
    window->addToolBar(Qt::BottomToolBarArea, find<QToolBar>("mainToolBar"));
    window->addDockWidget(Qt::LeftDockWidgetArea, window->dock1);
    window->close();
    const QByteArray valid = readFile(layoutFile());
    const int n = static_cast<unsigned char>(valid[0]);
    ASSERT_EQ(n, geometry.size());
    endWindow();

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"only the length byte", valid.left(1)},
        {"short geometry", valid.left(1 + n / 2)},
        {"no state", valid.left(1 + n)},
        {"length one too small", char(n - 1) + valid.mid(1)},
        {"length one too large", char(n + 1) + valid.mid(1)},
        {"garbage state", valid.left(1 + n) + QByteArray("not a window state at all")},
        {"garbage", QByteArray("\x05garbagegarbagegarbage")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        watcher.boxes.clear();
        QFile f(layoutFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        startWindow();
        EXPECT_EQ(watcher.boxes, (QList<Box>{{"Error", "Error reading " + layoutFile()}}));
        EXPECT_EQ(window->saveState(0), pristine);
        EXPECT_EQ(window->toolBarArea(find<QToolBar>("mainToolBar")), Qt::TopToolBarArea);
        EXPECT_EQ(window->dockWidgetArea(window->dock1), Qt::RightDockWidgetArea);
        EXPECT_EQ(window->windowTitle(), QString("Ворсел: "));
        endWindow();
    }
}

// A layout file that cannot be written: the box names the path and the
// system's reason; the window still closes.
TEST_F(LayoutTest, UnwritableFileGetsTheOpenBox)
{
    startWindow();
    window->show();
    window->layoutPath = app + "/no such directory/LayoutSettings.lay";
    window->close();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].title, QString("Ошибка"));
    const QString start = "Ошибка открытия файла " + window->layoutPath + "\n";
    EXPECT_TRUE(watcher.boxes[0].text.startsWith(start)) << watcher.boxes[0].text.toStdString();
    EXPECT_GT(watcher.boxes[0].text.size(), start.size());
    EXPECT_FALSE(window->isVisible());
}

// A layout file that opens but takes no bytes (a full device): the write
// box, with the path and the system's reason.
TEST_F(LayoutTest, FailedWriteGetsTheWriteBox)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    startWindow();
    window->layoutPath = "/dev/full";
    window->close();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].title, QString("Ошибка"));
    const QString start = "Ошибка записи в файл /dev/full\n";
    EXPECT_TRUE(watcher.boxes[0].text.startsWith(start)) << watcher.boxes[0].text.toStdString();
    EXPECT_GT(watcher.boxes[0].text.size(), start.size());
}

// A layout file that cannot be read (a directory in its place) is
// reported with the system's reason.
TEST_F(LayoutTest, UnreadableFileGetsTheOpenBox)
{
    ASSERT_TRUE(QDir().mkpath(layoutFile()));
    startWindow();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].title, QString("Error"));
    EXPECT_TRUE(watcher.boxes[0].text.startsWith("Failed to open " + layoutFile() + "\n"))
        << watcher.boxes[0].text.toStdString();
}

// A pipe in the layout file's place is neither read at start nor written
// at close (either would wait for another process for ever): each is
// reported once, and the pipe stays.
TEST_F(LayoutTest, APipeInTheFilesPlaceIsReportedAndLeftAlone)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(layoutFile()).constData(), 0600), 0);
    startWindow();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].title, QString("Error"));
    EXPECT_EQ(watcher.boxes[0].text, "Failed to open " + layoutFile() + "\nNot a regular file");
    window->show();
    window->close();
    ASSERT_EQ(watcher.boxes.size(), 2);
    EXPECT_EQ(watcher.boxes[1].title, QString("Ошибка"));
    EXPECT_EQ(watcher.boxes[1].text,
              "Ошибка открытия файла " + layoutFile() + "\nНе обычный файл");
    EXPECT_FALSE(window->isVisible());
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(layoutFile()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
