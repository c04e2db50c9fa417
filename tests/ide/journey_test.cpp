// A user's whole journey with the keyboard alone: a program typed into a
// new window (the keys go to whichever widget has the focus, as a user's
// would), saved as Qv source with Ctrl+S and a name from the save dialog;
// the file is exact, the command-line front end runs it, and the program
// opened again and saved with Ctrl+S gives the same bytes.
#include <QApplication>
#include <QFile>
#include <QProcess>

#include <vector>

#include "child_process.h"
#include "ide_fixture.h"

namespace {

// One step of typing: a text, character by character, or one key.
struct Keystroke {
    const char *text; // null: the key below
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

inline Keystroke T(const char *text) { return {text, Qt::Key_unknown, Qt::NoModifier}; }
inline Keystroke K(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { return {nullptr, key, m}; }

// The journey's keys up to the save: "int a; a = 0; if (a < 1) { fileputs
// "out.txt" "x\ty"; }" as the choice list takes it (a blank accepts an
// entry, Right leaves a position).
inline std::vector<Keystroke> journeyKeys()
{
    return {T("int"), T(" "), T("a"), T(" "), K(Qt::Key_Return), T("="), T(" "), T("a"), T(" "),
            K(Qt::Key_Right), T("0"), T(" "), T("if"), T(" "), T("("), T("<"), T(" "), T("a"),
            T(" "), K(Qt::Key_Right), T("1"), T(" "), T("{"), T(" "), T("fileputs"), T(" "),
            T("\"out.txt\""), T("\"x\\ty\"")};
}

// The source the journey's program is saved as.
inline QByteArray journeySource()
{
    return "    int a ;\n"
           "    a = 0 ;\n"
           "    if ( a < 1 ) \n"
           "    {\n"
           "        fileputs \"out.txt\" \"x\\ty\" ;\n"
           "    } ;\n";
}

using idetest::IdeFixture;

class JourneyTest : public IdeFixture
{
public:
    QWidget *focus() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w : window.get();
    }

    // Each character or key goes to the widget that has the focus then.
    void type(const Keystroke &k)
    {
        if (k.text) {
            for (const char *c = k.text; *c; ++c) {
                QTest::keyClick(focus(), *c);
                QCoreApplication::processEvents();
            }
        } else {
            QTest::keyClick(focus(), k.key, k.modifiers);
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(JourneyTest, ProgramTypedSavedRunReopenedAndSavedAgain)
{
    startWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(window->windowTitle(), QString("Ворсел: "));

    for (const Keystroke &k : journeyKeys())
        type(k);
    EXPECT_TRUE(consoleText().isEmpty()) << consoleText().toStdString();
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));

    // Ctrl+S on a new program asks for the name.
    const QString file = work + "/journey.qv";
    watcher.fileAnswers = {file};
    type({nullptr, Qt::Key_S, Qt::ControlModifier});
    ASSERT_EQ(watcher.fileDialogs.size(), 1);
    EXPECT_EQ(watcher.fileDialogs[0].caption, QString("Сохранить .qp или .qv file"));
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: ") + file);
    EXPECT_EQ(window->fileName, file);
    const QByteArray saved = readFile(file);
    EXPECT_EQ(saved, journeySource());

    // The front end runs the saved file.
    QProcess qvtsti;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    hostgui::addChildSanitizerOptions(env);
    qvtsti.setProcessEnvironment(env);
    qvtsti.setWorkingDirectory(work);
    qvtsti.setProcessChannelMode(QProcess::MergedChannels);
    qvtsti.start(QStringLiteral(QV_QVTSTI_PATH), {"journey.qv"});
    ASSERT_TRUE(qvtsti.waitForFinished(60000));
    const QByteArray output = qvtsti.readAll();
    EXPECT_EQ(qvtsti.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(readFile(work + "/out.txt"), QByteArray("x\ty ")) << output.toStdString();

    // Opened again with the open command, Ctrl+O (no question: it is
    // saved), and saved again with Ctrl+S under its name (no dialog): the
    // same bytes.
    watcher.fileAnswers = {file};
    // (After a dialog the offscreen platform gives the focus back to no
    // window; a window manager would give it to this one.)
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    type({nullptr, Qt::Key_O, Qt::ControlModifier});
    EXPECT_TRUE(watcher.questions.isEmpty());
    ASSERT_EQ(watcher.fileDialogs.size(), 2);
    EXPECT_EQ(watcher.fileDialogs[1].caption, QString("Загрузить QP или Qv файл"));
    EXPECT_EQ(window->fileName, file);
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: ") + file);
    EXPECT_FALSE(consoleText().contains("Ошибка")) << consoleText().toStdString();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QFile::remove(file);
    type({nullptr, Qt::Key_S, Qt::ControlModifier});
    EXPECT_EQ(watcher.fileDialogs.size(), 2);
    EXPECT_TRUE(watcher.questions.isEmpty());
    EXPECT_EQ(readFile(file), saved);
}

} // namespace
