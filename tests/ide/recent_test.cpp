// The recent-programs submenu of "Предыдущие программы" and MRUlist: a
// program enters the list when another replaces it, most recent first; the
// list keeps MRU_max_length - 1 entries (0: no limit); the settings file
// keeps it for the next session; opening an entry from the submenu opens
// its file and puts the program it replaced on top.
#include <QMenu>
#include <QSettings>

#include "ide_fixture.h"
#include "settings.h"

namespace {

using idetest::IdeFixture;

class RecentTest : public IdeFixture
{
public:
    // p1.qv .. pN.qv in the working directory.
    QStringList writePrograms(int count) const
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths << writeWorkFile(QStringLiteral("p%1.qv").arg(i), "int a 5;\n");
        return paths;
    }

    void open(const QString &path)
    {
        window->debugProgram(path);
        ASSERT_EQ(window->fileName, path);
    }

    QMenu *submenu() const { return action("action_recently")->menu(); }

    QStringList submenuTexts() const
    {
        QStringList texts;
        if (QMenu *m = submenu())
            for (const QAction *a : m->actions())
                texts << a->text();
        return texts;
    }

    QStringList storedList() const
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QStringLiteral("ShellSettings/MRUlist")).toStringList();
    }

    // The entries, most recent first: the programs before the last one,
    // at most `count` of them.
    static QStringList previous(const QStringList &paths, int last, int count)
    {
        QStringList list;
        for (int i = last - 1; i >= 0 && list.size() < count; --i)
            list << paths.at(i);
        return list;
    }
};

// Eleven programs opened one after the other: with the default length 10
// the submenu and MRUlist hold the nine most recent previous ones; with 0
// all ten.  The next session shows the same list in the same order.
TEST_F(RecentTest, ListLengthAndNextSession)
{
    const struct {
        unsigned int maxLength;
        int kept;
    } rows[] = {{10, 9}, {0, 10}};
    const QStringList paths = writePrograms(11);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.maxLength);
        QFile::remove(settingsFile());
        startWindow();
        EXPECT_FALSE(action("action_recently")->isEnabled());
        EXPECT_EQ(submenu(), nullptr);
        theSettings->MRU_max_length = r.maxLength;

        for (const QString &p : paths)
            open(p);

        const QStringList expected = previous(paths, 10, r.kept);
        EXPECT_TRUE(action("action_recently")->isEnabled());
        EXPECT_EQ(submenuTexts(), expected);
        EXPECT_EQ(theSettings->MRUlist, expected);
        EXPECT_EQ(storedList(), expected);

        restartWindow();
        EXPECT_TRUE(action("action_recently")->isEnabled());
        EXPECT_EQ(submenuTexts(), expected);
        EXPECT_EQ(theSettings->MRUlist, expected);
        EXPECT_TRUE(watcher.questions.isEmpty());
    }
}

// Choosing an entry in the submenu, as the user clicks it: its file is
// opened, the program it replaces goes on top and the chosen entry keeps
// its place among the others.  The last entry of a full list is itself
// pushed out while its own triggered() is being handled.
TEST_F(RecentTest, OpeningAnEntryFromTheSubmenu)
{
    const QStringList paths = writePrograms(11);
    const struct {
        const char *name;
        int entry; // index in the submenu
        int opened; // index in paths
    } rows[] = {{"third entry", 2, 7}, {"last entry", 8, 1}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(settingsFile());
        startWindow();
        for (const QString &p : paths)
            open(p);
        ASSERT_EQ(submenuTexts(), previous(paths, 10, 9));

        QMenu *menu = submenu();
        QAction *entry = menu->actions().at(r.entry);
        ASSERT_EQ(entry->text(), paths.at(r.opened));
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());

        QTRY_COMPARE_WITH_TIMEOUT(window->fileName, paths.at(r.opened), 10000);
        EXPECT_EQ(window->windowTitle(), QString("Ворсел: ") + paths.at(r.opened));
        // p11 on top, then p10 .. p3: the entry of p2, last, made room.
        const QStringList expected = QStringList{paths.at(10)} + previous(paths, 10, 8);
        EXPECT_EQ(submenuTexts(), expected);
        EXPECT_EQ(theSettings->MRUlist, expected);
        EXPECT_EQ(storedList(), expected);
        // Entries that left the submenu are gone once the events are done.
        QPointer<QAction> pushedOut = entry;
        if (r.entry == 8)
            QTRY_VERIFY(pushedOut.isNull());
        EXPECT_TRUE(watcher.questions.isEmpty());
    }
}

} // namespace
