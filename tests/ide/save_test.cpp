// Saving a program and the question before a changed program is dropped:
// the two questions and their answers, the save dialog (its caption, a
// cancelled one, a save that fails), saving as Qv source or as code by the
// file's name, the window title after "Сохранить как...", and the question
// when the IDE ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTextEdit>

#include <functional>

#include "../engine/tree_builder.h"
#include "center.h"
#include "ide_fixture.h"
#include "qv_tree.h"

namespace {

using idetest::IdeFixture;
using qvtest::D;
using qvtest::L;
using qvtest::TreeBuilder;
using qvtest::U;

const QString SAVE_CAPTION = QStringLiteral("Сохранить .qp или .qv file");
const QString TITLE = QStringLiteral("Ворсел: ");
const QByteArray SOURCE = "    int a 5 ;\n";

class SaveTest : public IdeFixture
{
public:
    // A new window whose program holds "int a 5;" (changed, nothing
    // unbound), and then "puts ...;" with an unbound position.
    void startWithProgram(bool unbound = false)
    {
        startWindow();
        ASSERT_TRUE(cur_tree);
        TreeBuilder b(cur_tree);
        b.op("int", {D("a"), L("5")});
        if (unbound)
            b.op("puts", {U()});
        window->refresh();
        window->setSaveActionsEnabled(true);
        ASSERT_TRUE(cur_tree->modified);
        ASSERT_EQ(window->unboundCount, unbound ? 1 : 0);
    }

    QString path(const QString &name) const { return work + "/" + name; }

    // Empties the working directory (it stays the current directory).
    void clearWork() const
    {
        QDir dir(work);
        for (const QFileInfo &f : dir.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            if (f.isDir())
                QDir(f.filePath()).removeRecursively();
            else
                QFile::remove(f.filePath());
        }
    }
};

// The question about a changed program, each answer: "Нет" drops it
// without a save; "Да" saves it through the dialog and drops it; "Да" and
// then a cancelled dialog or a save that fails (a name in a directory that
// does not exist) keep it, so that new or open does not lose it; "Отмена",
// and the question closed without an answer (Escape, its title-bar
// button), keep it without a dialog.
TEST_F(SaveTest, ChangedProgramQuestionAndAnswers)
{
    const struct {
        const char *name;
        QMessageBox::StandardButton answer;
        const char *file; // the dialog's answer; "" cancels it; null: no dialog
        bool kept;
        bool saved;
    } rows[] = {
        {"no", QMessageBox::No, nullptr, false, false},
        {"cancel", QMessageBox::Cancel, nullptr, true, false},
        {"escape keeps it", QMessageBox::Escape, nullptr, true, false},
        {"closed keeps it", QMessageBox::NoButton, nullptr, true, false},
        {"yes, saved", QMessageBox::Yes, "kept.qv", false, true},
        {"yes, cancelled", QMessageBox::Yes, "", true, false},
        {"yes, source save fails", QMessageBox::Yes, "missing/p.qv", true, false},
        {"yes, code save fails", QMessageBox::Yes, "missing/p.qp", true, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        startWithProgram();
        watcher.questions.clear();
        watcher.fileDialogs.clear();
        watcher.answers = {r.answer};
        if (r.file)
            watcher.fileAnswers = {r.file[0] ? path(r.file) : QString()};

        EXPECT_EQ(window->askSave(), r.kept);

        ASSERT_EQ(watcher.questions.size(), 1);
        const qvtest::Box &q = watcher.questions[0];
        EXPECT_EQ(q.text, QString("Программа была изменена."));
        EXPECT_EQ(q.informative, QString("Надо сохранить ее?"));
        // (Their order on screen is the platform's button layout.)
        QStringList buttons = q.buttonTexts;
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Да", "Нет", "Отмена"}));
        ASSERT_EQ(watcher.fileDialogs.size(), r.file ? 1 : 0);
        if (r.file) {
            EXPECT_EQ(watcher.fileDialogs[0].caption, SAVE_CAPTION);
            EXPECT_EQ(watcher.fileDialogs[0].mode, QFileDialog::AcceptSave);
            EXPECT_TRUE(watcher.fileDialogs[0].filters.isEmpty()
                        || watcher.fileDialogs[0].filters == QStringList{"All Files (*)"})
                << watcher.fileDialogs[0].filters.join("|").toStdString();
        }
        EXPECT_EQ(readFile(path("kept.qv")), r.saved ? SOURCE : QByteArray());
        EXPECT_EQ(cur_tree->modified != 0, !r.saved);
        EXPECT_TRUE(watcher.fileAnswers.isEmpty());
        // A save that fails says so in the message dock.
        EXPECT_EQ(consoleText().isEmpty(), !(r.file && QByteArray(r.file).startsWith("missing/")))
            << consoleText().toStdString();
        QFile::remove(path("kept.qv"));
    }
}

// With an unbound parameter the question is whether to go on editing:
// "Да" keeps the program, and so does the question closed without an
// answer (Escape, its title-bar button); "Нет" drops it; no save is
// offered.
TEST_F(SaveTest, UnboundProgramQuestionAndAnswers)
{
    const struct {
        QMessageBox::StandardButton answer;
        bool kept;
    } rows[] = {{QMessageBox::Yes, true},
                {QMessageBox::No, false},
                {QMessageBox::Escape, true},
                {QMessageBox::NoButton, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.answer);
        startWithProgram(true);
        watcher.questions.clear();
        watcher.answers = {r.answer};
        EXPECT_EQ(window->askSave(), r.kept);
        ASSERT_EQ(watcher.questions.size(), 1);
        EXPECT_EQ(watcher.questions[0].text,
                  QString("Программа была изменена, и есть не привязанные параметры."));
        EXPECT_EQ(watcher.questions[0].informative, QString("Продолжить редактирование?"));
        EXPECT_EQ(watcher.questions[0].buttonTexts, (QStringList{"Да", "Нет"}));
        EXPECT_TRUE(watcher.fileDialogs.isEmpty());
        // The cursor stands on the unbound position, below the first line.
        OperationCall *puts = cur_tree->root->first->next;
        ASSERT_TRUE(puts && puts->first && puts->first->item);
        EXPECT_EQ(window->center->scene->cursorItem, puts->first->item);
    }
}

// An unchanged program is dropped without a question.
TEST_F(SaveTest, UnchangedProgramIsNotAskedFor)
{
    startWindow();
    EXPECT_FALSE(window->askSave());
    const QString source = writeWorkFile("p.qv", SOURCE);
    QString name = source;
    ASSERT_TRUE(window->loadProgram(name));
    EXPECT_FALSE(window->askSave());
    EXPECT_TRUE(watcher.questions.isEmpty());
}

// The commands new and open (by the dialog, a recent program, the host's
// request) and the host's question whether the compiler is free (2: the
// user kept the program; 0: a new one is in) stop when the user keeps the
// program, and go on when it is dropped or saved.  Closing the question
// without an answer (Escape, its title-bar button) keeps it, as "Отмена"
// does.
TEST_F(SaveTest, NewAndOpenStopWhenTheProgramIsKept)
{
    const QString other = writeWorkFile("other.qv", "    int b ;\n");
    const struct {
        const char *name;
        bool unbound;
        QMessageBox::StandardButton answer;
        const char *file;
        bool kept;
    } rows[] = {
        {"unbound, go on editing", true, QMessageBox::Yes, nullptr, true},
        {"unbound, drop", true, QMessageBox::No, nullptr, false},
        {"unbound, escape", true, QMessageBox::Escape, nullptr, true},
        {"unbound, closed", true, QMessageBox::NoButton, nullptr, true},
        {"save cancelled", false, QMessageBox::Yes, "", true},
        {"saved", false, QMessageBox::Yes, "saved.qv", false},
        {"drop", false, QMessageBox::No, nullptr, false},
        {"cancel", false, QMessageBox::Cancel, nullptr, true},
        {"escape", false, QMessageBox::Escape, nullptr, true},
        {"closed", false, QMessageBox::NoButton, nullptr, true},
    };
    // A command's run gives the answer it sends, or -1 for none.
    const struct {
        const char *name;
        bool opens;     // the command opens other.qv
        bool askedName; // by the open dialog
        std::function<int(SaveTest &, const QString &)> run;
    } commands[] = {
        {"new", false, false,
         [](SaveTest &t, const QString &) {
             t.action("action_create")->trigger();
             return -1;
         }},
        {"open", true, true,
         [](SaveTest &t, const QString &) {
             t.action("action_open")->trigger();
             return -1;
         }},
        {"recent", true, false,
         [](SaveTest &t, const QString &name) {
             t.window->addRecentFileAction(name)->actions().constFirst()->trigger();
             return -1;
         }},
        {"host's request", true, false,
         [](SaveTest &t, const QString &name) {
             t.window->debugProgram(name);
             return -1;
         }},
        {"host's compiler question", false, false,
         [](SaveTest &t, const QString &) {
             QSignalSpy busy(t.window.get(), &MainWindow::ifCompilerBusy);
             t.window->isCompilerFree();
             return busy.size() == 1 ? busy[0][0].toInt() : -2;
         }},
    };
    for (const auto &command : commands) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(command.name) + ": " + r.name);
            startWithProgram(r.unbound);
            watcher.questions.clear();
            watcher.fileDialogs.clear();
            watcher.answers = {r.answer};
            watcher.fileAnswers.clear();
            if (r.file)
                watcher.fileAnswers << (r.file[0] ? path(r.file) : QString());
            if (!r.kept && command.askedName)
                watcher.fileAnswers << other;
            QvTree *before = cur_tree;
            const QStringList filesBefore = QDir(work).entryList(QDir::Files);
            const int answered = command.run(*this, other);
            if (answered != -1) {
                EXPECT_EQ(answered, r.kept ? 2 : 0);
            }
            EXPECT_EQ(watcher.questions.size(), 1);
            EXPECT_TRUE(watcher.fileAnswers.isEmpty());
            if (r.kept) {
                EXPECT_EQ(cur_tree, before);
                EXPECT_TRUE(cur_tree->modified);
                EXPECT_NE(cur_tree->root->first, &cur_tree->root->end);
                EXPECT_TRUE(window->fileName.isEmpty());
                EXPECT_EQ(QDir(work).entryList(QDir::Files), filesBefore) << "a file was written";
            } else if (command.opens) {
                EXPECT_EQ(window->fileName, other);
            } else {
                EXPECT_EQ(cur_tree->root->first, &cur_tree->root->end);
                EXPECT_EQ(window->windowTitle(), TITLE);
            }
            QFile::remove(path("saved.qv"));
        }
    }
}

// Save-as by the name's end: ".qv" (case-sensitive) is Qv source; any
// other name is compiled code, ".qp" kept or appended, and the appended
// name becomes the file name; the title shows the name as answered.
TEST_F(SaveTest, SaveAsBySourceOrCodeName)
{
    const struct {
        const char *answer;
        const char *written; // the file that appears
        bool source;
    } rows[] = {
        {"p.qv", "p.qv", true},
        {"p.qp", "p.qp", false},
        {"plain", "plain.qp", false},
        {"X.QV", "X.QV.qp", false},
        {"p.qv.bak", "p.qv.bak.qp", false},
    };
    for (const char *command : {"action_saveAs", "action_save_as_2"}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(command) + " " + r.answer);
            clearWork();
            startWithProgram();
            watcher.fileDialogs.clear();
            watcher.fileAnswers = {path(r.answer)};
            action(command)->trigger();
            ASSERT_EQ(watcher.fileDialogs.size(), 1);
            EXPECT_EQ(watcher.fileDialogs[0].caption, SAVE_CAPTION);
            EXPECT_EQ(window->fileName, path(r.written));
            EXPECT_EQ(window->windowTitle(), TITLE + path(r.answer));
            EXPECT_FALSE(cur_tree->modified);
            const QByteArray bytes = readFile(path(r.written));
            if (r.source) {
                EXPECT_EQ(bytes, SOURCE);
            } else {
                // Code, not text: the file opens again as the same program.
                EXPECT_FALSE(bytes.isEmpty());
                EXPECT_NE(bytes, SOURCE);
                if (QByteArray(r.written) != r.answer) {
                    EXPECT_FALSE(QFileInfo::exists(path(r.answer)));
                }
                // (The engine opens a name by its first extension.)
                if (QByteArray(r.written).count('.') > 1)
                    continue;
                QString name = path(r.written);
                ASSERT_TRUE(window->loadProgram(name)) << consoleText().toStdString();
                cur_tree->save_source(QFile::encodeName(path("back.qv")).constData());
                EXPECT_EQ(readFile(path("back.qv")), SOURCE);
            }
        }
    }
}

// A cancelled save dialog changes nothing: no file, name or title.
TEST_F(SaveTest, CancelledSaveAsChangesNothing)
{
    startWithProgram();
    window->fileName = path("old.qv");
    window->setWindowTitle("unchanged");
    action("action_saveAs")->trigger();
    ASSERT_EQ(watcher.fileDialogs.size(), 1);
    EXPECT_EQ(window->fileName, path("old.qv"));
    EXPECT_EQ(window->windowTitle(), QString("unchanged"));
    EXPECT_FALSE(QFileInfo::exists(path("old.qv")));
    EXPECT_TRUE(cur_tree->modified);
}

// "Сохранить" with a name saves under it without a dialog; without one it
// is "Сохранить как...".  A save that fails says so in the message dock
// and leaves the program changed.
TEST_F(SaveTest, SaveByTheCurrentName)
{
    for (const char *command : {"action_save", "action_save_2"}) {
        SCOPED_TRACE(command);
        startWithProgram();
        watcher.fileDialogs.clear();
        window->fileName = path("named.qv");
        action(command)->trigger();
        EXPECT_TRUE(watcher.fileDialogs.isEmpty());
        EXPECT_EQ(readFile(path("named.qv")), SOURCE);
        // Saved as source, the program is no longer changed: new and open
        // do not ask.
        EXPECT_FALSE(cur_tree->modified);
        EXPECT_FALSE(window->askSave());
        EXPECT_TRUE(watcher.questions.isEmpty());

        startWithProgram();
        watcher.fileAnswers = {path("first.qv")};
        action(command)->trigger();
        EXPECT_EQ(watcher.fileDialogs.size(), 1);
        EXPECT_EQ(window->fileName, path("first.qv"));
        EXPECT_EQ(window->windowTitle(), TITLE + path("first.qv"));
        EXPECT_EQ(readFile(path("first.qv")), SOURCE);

        for (const char *dir : {"d.qv", "d.qp"}) {
            SCOPED_TRACE(dir);
            startWithProgram();
            ASSERT_TRUE(QDir().mkpath(path(dir)));
            window->fileName = path(dir);
            action(command)->trigger();
            EXPECT_TRUE(cur_tree->modified);
            EXPECT_FALSE(consoleText().isEmpty());
            EXPECT_TRUE(QFileInfo(path(dir)).isDir());
        }
        clearWork();
    }
}

} // namespace

namespace {

// "Выход" with a changed program asks the save question first: "Да" saves
// as "Сохранить" does (the dialog for an unnamed program, its own name
// otherwise) and ends the IDE, "Нет" drops the program and ends it; a save
// that does not happen, "Отмена", the question closed without an answer
// (Escape, its title-bar button), or "go on editing" with an unbound
// position, keeps the IDE and its program, writes nothing, and nothing is
// answered.  The host's stop that arrives while the question is open is
// answered with the exit, and not at all when the program is kept.
TEST_F(SaveTest, ExitAsksAboutAChangedProgram)
{
    const struct {
        const char *name;
        bool unbound;
        const char *fileName; // the program's name, or null: unnamed
        QMessageBox::StandardButton answer;
        const char *dialog;   // the save dialog's answer ("" cancels), or null: none shown
        bool hostStopMeanwhile;
        const char *written;  // the file that holds the program afterwards, or null
        int deadAnswers;      // 0: the IDE goes on
    } rows[] = {
        {"no: dropped", false, nullptr, QMessageBox::No, nullptr, false, nullptr, 1},
        {"yes, unnamed: the save dialog", false, nullptr, QMessageBox::Yes, "exit.qv", false,
         "exit.qv", 1},
        {"yes, named: saved under its name", false, "named.qv", QMessageBox::Yes, nullptr, false,
         "named.qv", 1},
        {"yes, dialog cancelled: the IDE goes on", false, nullptr, QMessageBox::Yes, "", false,
         nullptr, 0},
        {"unbound, go on editing", true, nullptr, QMessageBox::Yes, nullptr, false, nullptr, 0},
        {"unbound, drop", true, nullptr, QMessageBox::No, nullptr, false, nullptr, 1},
        {"the host's stop while asking, no", false, nullptr, QMessageBox::No, nullptr, true,
         nullptr, 2},
        {"the host's stop while asking, yes", false, "named.qv", QMessageBox::Yes, nullptr, true,
         "named.qv", 2},
        {"cancel: the IDE goes on", false, "named.qv", QMessageBox::Cancel, nullptr, false,
         nullptr, 0},
        {"escape: the IDE goes on", false, "named.qv", QMessageBox::Escape, nullptr, false,
         nullptr, 0},
        {"closed: the IDE goes on", false, "named.qv", QMessageBox::NoButton, nullptr, false,
         nullptr, 0},
        {"unbound, escape: go on editing", true, nullptr, QMessageBox::Escape, nullptr, false,
         nullptr, 0},
        {"unbound, closed: go on editing", true, nullptr, QMessageBox::NoButton, nullptr, false,
         nullptr, 0},
        {"the host's stop while asking, escape", false, "named.qv", QMessageBox::Escape, nullptr,
         true, nullptr, 0},
        {"the host's stop while asking, closed", false, nullptr, QMessageBox::NoButton, nullptr,
         true, nullptr, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        startWithProgram(r.unbound);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (r.fileName)
            window->fileName = path(r.fileName);
        watcher.questions.clear();
        watcher.fileDialogs.clear();
        watcher.answers = {r.answer};
        watcher.fileAnswers.clear();
        if (r.dialog)
            watcher.fileAnswers << (r.dialog[0] ? path(r.dialog) : QString());
        QSignalSpy dead(window.get(), &MainWindow::pluginDead);
        // Posted now, delivered by the question's own event loop.
        if (r.hostStopMeanwhile)
            QMetaObject::invokeMethod(window.get(), "slExit", Qt::QueuedConnection);

        action("action_exit")->trigger();

        ASSERT_EQ(watcher.questions.size(), 1);
        EXPECT_EQ(watcher.questions[0].text,
                  r.unbound ? QString("Программа была изменена, и есть не привязанные параметры.")
                            : QString("Программа была изменена."));
        EXPECT_EQ(watcher.fileDialogs.size(), r.dialog ? 1 : 0);
        EXPECT_TRUE(watcher.fileAnswers.isEmpty());
        EXPECT_EQ(dead.count(), r.deadAnswers);
        if (r.written) {
            EXPECT_EQ(readFile(path(r.written)), SOURCE);
        } else if (r.fileName) {
            EXPECT_FALSE(QFileInfo::exists(path(r.fileName))) << "the program was saved";
        }
        if (r.deadAnswers) {
            EXPECT_EQ(cur_tree, nullptr);
            EXPECT_FALSE(window->isVisible());
        } else {
            ASSERT_NE(cur_tree, nullptr);
            EXPECT_TRUE(cur_tree->modified);
            EXPECT_NE(cur_tree->root->first, &cur_tree->root->end);
            EXPECT_TRUE(window->isVisible());
        }
        clearWork();
    }
}

} // namespace
