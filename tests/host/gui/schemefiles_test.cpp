// The host's scheme files in a running host: what the writer puts in a
// file, what the reader refuses and with which message, a save - clear -
// load round trip with working connections, the schemes list, the save
// question, save as, delete, the reopening of the last scheme at start-up,
// and the faults mended on the way (the name of a canvas after a failed
// load, items on the zero lines, segments without a palette item, a write
// that fails).
//
// The host runs with probe.so ("_probe"), probe3.so ("_probe3") and the
// item-less runtime module ("_qvfake", runtime_good.so as qvstudio.so).
// The fixture's watcher answers critical boxes with OK and questions
// (Yes/No/Cancel) with the answers a test gives it.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "connectableitem.h"
#include "connectionlist.h"
#include "drag_util.h"
#include "host_fixture.h"
#include "host_test_util.h"
#include "mainscene.h"
#include "namerequest.h"

using namespace hostgui;

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString warning = QStringLiteral("ВНИМАНИЕ!");
const QString noName = QStringLiteral("Нет имени");
const QString saveQuestion = QStringLiteral("Схема была изменена.\n\nСохранить изменения?");
const QString alreadyExists = QStringLiteral(
    "Схема с таким именем уже существует.\n\nПри сохранении она будет заменена.\n"
    "Поэтому, если Вы уверены в необходимости ее замены, сначала\n"
    "удалите ее в списке схем и повторите попытку.");
const QString nameNeeded =
    QStringLiteral("Необходимо задать имя схемы\nПовторите попытку и задайте уникальное имя.");

// A comparable text of an XML document: the document type, then one line
// per node, elements with their attributes sorted (their order in a file
// varies from run to run), other nodes by kind and value.
QString canonical(const QByteArray &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("(not well-formed)");
    QString out = QStringLiteral("doctype ") + doc.doctype().name() + QLatin1Char('\n');
    std::function<void(const QDomNode &, int)> walk = [&](const QDomNode &parent, int depth) {
        for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isDocumentType())
                continue;
            QString line(depth, QLatin1Char(' '));
            if (n.isElement()) {
                const QDomNamedNodeMap attributes = n.attributes();
                QStringList pairs;
                for (int i = 0; i < attributes.count(); ++i) {
                    const QDomAttr a = attributes.item(i).toAttr();
                    pairs << a.name() + QStringLiteral("=\"") + a.value() + QLatin1Char('"');
                }
                pairs.sort();
                line += QLatin1Char('<') + n.nodeName() + QLatin1Char(' ') + pairs.join(' ') +
                        QLatin1Char('>');
            } else {
                line += n.nodeName() + QLatin1Char(' ') + n.nodeValue();
            }
            out += line + QLatin1Char('\n');
            walk(n, depth + 1);
        }
    };
    walk(doc, 0);
    return out;
}

QByteArray schemeFixture(const char *name)
{
    return hosttest::readAll(hosttest::fixture((QStringLiteral("schemes/") + name).toUtf8()));
}

// A scheme document around body.
QByteArray scheme(const char *body)
{
    return QByteArray("<!DOCTYPE quorlscheme>\n<quorlscheme>\n") + body + "</quorlscheme>\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class SchemeFilesTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The desktop's trash, where a delete puts a scheme, is the test's
        // own: HOME (whose file system decides which trash Qt takes) and
        // XDG_DATA_HOME (where the home trash is) in its directory.
        for (const char *variable : {"HOME", "XDG_DATA_HOME"})
            savedEnvironment.append(
                {variable, qgetenv(variable), qEnvironmentVariableIsSet(variable)});
        qputenv("HOME", root.toUtf8());
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        addSegments();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(watcher.boxes.isEmpty());
    }

    void TearDown() override
    {
        HostFixture::TearDown();
        for (const SavedVariable &v : std::as_const(savedEnvironment)) {
            if (v.set)
                qputenv(v.name, v.value);
            else
                qunsetenv(v.name);
        }
    }

    virtual void addSegments()
    {
        addPlugin("probe.so");
        addPlugin("probe3.so");
        addRuntime("runtime_good.so", "qvstudio.so");
    }

    // Starts the host (again) and finds what the tests use.
    void start()
    {
        startHost();
        probe = segment("_probe");
        probe3 = segment("_probe3");
        runtime = segment("_qvfake");
        ASSERT_TRUE(probe && probe->item && probe3 && probe3->item && runtime);
        ASSERT_EQ(runtime->item, nullptr);
        canvas = window->mainScene;
        combo = window->findChild<QComboBox *>(QStringLiteral("schemesCombo"));
        opened = window->findChild<QLineEdit *>(QStringLiteral("openedScheme"));
        ASSERT_TRUE(combo && opened);
    }

    void click(const char *button)
    {
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        b->click();
    }

    // The scheme of the writer fixture, built as a user would get it:
    // both probes on the canvas, the probe's data output to probe3's
    // input and to the runtime module's relay (a segment without an item),
    // and its request to probe3's request input.
    void buildTwoProbes()
    {
        window->placeOnCanvas(probe->item, QPointF(120, 80));
        window->placeOnCanvas(probe3->item, QPointF(300.5, 200.25));
        ASSERT_TRUE(window->connections->connectRows(probe, 0, probe3, 1));
        ASSERT_TRUE(window->connections->connectRows(probe, 0, runtime, 0));
        ASSERT_TRUE(window->connections->connectRows(probe, 2, probe3, 3));
        window->drawAllConnections();
    }

    // The connections recorded, "segname:row>segname:row", in list order.
    QStringList records() const
    {
        QStringList out;
        for (const CONNECTION &c : window->connections->records())
            out << QStringLiteral("%1:%2>%3:%4")
                       .arg(QString::fromLatin1(c.sender->segname))
                       .arg(c.signal - c.sender->interfaces)
                       .arg(QString::fromLatin1(c.receiver->segname))
                       .arg(c.slot - c.receiver->interfaces);
        return out;
    }

    // The records whose sender is segname.
    QStringList recordsFrom(const char *segname) const
    {
        QStringList out;
        for (const QString &r : records())
            if (r.startsWith(QString::fromLatin1(segname) + QLatin1Char(':')))
                out << r;
        return out;
    }

    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    // Chooses an entry of the schemes list with the keyboard.
    void choose(const QString &name)
    {
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentText() != name; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), name);
    }

    // Lets the directory watcher's signals of earlier file changes arrive,
    // so that no refresh of the list falls into what the test does next.
    void settle()
    {
        QSignalSpy changes(&window->watcher, &QFileSystemWatcher::directoryChanged);
        int seen = -1;
        for (int i = 0; i < 30 && changes.size() != seen; ++i) {
            seen = changes.size();
            QTest::qWait(100);
        }
    }

    // The visible name dialog, or null.
    NameRequest *nameRequest() const
    {
        const QList<NameRequest *> dialogs = window->findChildren<NameRequest *>();
        for (NameRequest *d : dialogs)
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Answers the visible name dialog with OK and text.
    void answerName(const QString &text)
    {
        NameRequest *dialog = nameRequest();
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(text);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }

    QString path(const QString &name) const { return work + QLatin1Char('/') + name + ".qrs"; }

    void putScheme(const QString &name, const QByteArray &bytes) { writeFile(path(name), bytes); }

    // A probe's dynamic property, as text.
    static QString seen(const SEGINTERFACES *s, const char *property)
    {
        return s->object->property(property).toString();
    }

    SEGINTERFACES *probe = nullptr;
    SEGINTERFACES *probe3 = nullptr;
    SEGINTERFACES *runtime = nullptr;
    MainScene *canvas = nullptr;
    QComboBox *combo = nullptr;
    QLineEdit *opened = nullptr;

    struct SavedVariable {
        const char *name;
        QByteArray value;
        bool set;
    };
    QList<SavedVariable> savedEnvironment;
};

// ---- the writer --------------------------------------------------------------

TEST_F(SchemeFilesTest, WriterPutsItemsRowsAndConnectionsInTheFile)
{
    buildTwoProbes();
    ASSERT_TRUE(canvas->modified);
    ASSERT_TRUE(window->writeScheme("two"));
    EXPECT_FALSE(canvas->modified);
    EXPECT_TRUE(watcher.boxes.isEmpty());

    const QByteArray written = hosttest::readAll(path("two"));
    EXPECT_EQ(canonical(written), canonical(schemeFixture("two_probes.qrs")));
    // Document type first, no XML declaration, one blank per level, ASCII.
    EXPECT_TRUE(written.startsWith("<!DOCTYPE quorlscheme>\n<quorlscheme>\n <interfaces "))
        << written.constData();
    EXPECT_TRUE(written.contains("\n  <signal ") && written.contains("\n   <receiver "));
    EXPECT_TRUE(std::all_of(written.begin(), written.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(SchemeFilesTest, AnEmptyCanvasIsAnEmptyScheme)
{
    ASSERT_TRUE(window->writeScheme("empty"));
    EXPECT_EQ(canonical(hosttest::readAll(path("empty"))),
              QStringLiteral("doctype quorlscheme\n<quorlscheme >\n"));
}

// ---- the reader's refusals -------------------------------------------------------

TEST_F(SchemeFilesTest, EachBadSchemeIsRefusedWithItsMessage)
{
    enum Kind { Text, Missing, Directory, Fifo };
    struct Case {
        const char *what;
        Kind kind;
        QByteArray content;
        QString message;
        int itemsLeft; // what was placed before the failing element
    };
    const QString notScheme =
        QStringLiteral("Файл bad не является схемой соединений.\nЕго загрузка невозможна.");
    const QString noInterfaceTag =
        QStringLiteral("Ошибка в файле схемы bad\nНет метки интерфейса.");
    const QString senderPlace =
        QStringLiteral("Ошибка в файле схемы\nНет координаты передатчика на схеме.");
    const QString notLoaded =
        QStringLiteral("Схема не совместима с имеющимися плагинами\n"
                       "В схеме используется интерфейс не загруженного плагина ");
    const QString noSlot = QStringLiteral("Схема не совместима с имеющимися плагинами\n"
                                          "В схеме есть подключение к слоту,\n"
                                          "отсутствующему у плагина _probe3");
    const QString noSignal = QStringLiteral("Схема не совместима с имеющимися плагинами\n"
                                            "В схеме используется сигнал %1,\n"
                                            "отсутствующий у плагина _probe");
#define PROBE_AT(x, y) "<interfaces segname='_probe' instance='0' xpos='" x "' ypos='" y "'>"
#define TO_PROBE3(slot, x) \
    "<receiver recname='_probe3' instance='0' slot='" slot "' xpos='" x "' ypos='9'/>"
    const Case cases[] = {
        {"no file", Missing, {}, "Ошибка чтения схемы bad\nNo such file or directory", 0},
        {"a directory", Directory, {}, "Ошибка чтения схемы bad\nfile to open is a directory", 0},
        {"a pipe", Fifo, {}, "Ошибка чтения схемы bad\nЭто не обычный файл", 0},
        {"empty file", Text, "", notScheme, 0},
        // Qt would keep the well-formed part, a root with a good element.
        {"not well-formed", Text,
         "<quorlscheme>\n <interfaces segname='_probe' instance='0' xpos='5' ypos='5'/>\n"
         " <interfaces segname=",
         notScheme, 0},
        {"another root", Text, "<!DOCTYPE quorlscheme>\n<scheme/>\n", notScheme, 0},
        {"a comment under the root", Text, scheme("<!-- a note -->\n"), noInterfaceTag, 0},
        {"text under the root", Text, scheme("words\n"), noInterfaceTag, 0},
        {"another element under the root", Text, scheme("<signal name='2dataOut(QString)'/>"),
         noInterfaceTag, 0},
        {"interfaces without segname", Text, scheme("<interfaces instance='0' xpos='5' ypos='5'/>"),
         "Ошибка в файле схемы\nНет имени сегмента интерфейса.", 0},
        {"x = 0", Text, scheme(PROBE_AT("0", "5") "</interfaces>"), senderPlace, 0},
        {"y missing", Text, scheme("<interfaces segname='_probe' instance='0' xpos='5'/>"),
         senderPlace, 0},
        {"x unreadable", Text, scheme(PROBE_AT("five", "5") "</interfaces>"), senderPlace, 0},
        {"x not finite", Text, scheme(PROBE_AT("nan", "5") "</interfaces>"), senderPlace, 0},
        {"y out of range", Text, scheme(PROBE_AT("5", "1e99") "</interfaces>"), senderPlace, 0},
        {"instance 1 of a single segment", Text,
         scheme("<interfaces segname='_probe' instance='1' xpos='5' ypos='5'/>"),
         notLoaded + "_probe", 0},
        {"an unknown segment", Text,
         scheme("<interfaces segname='_nosuch' instance='0' xpos='5' ypos='5'/>"),
         notLoaded + "_nosuch", 0},
        {"the core", Text,
         scheme("<interfaces segname='quorlcore' instance='0' xpos='5' ypos='5'/>"),
         notLoaded + "quorlcore", 0},
        {"the runtime module (no item)", Text,
         scheme("<interfaces segname='_qvfake' instance='0' xpos='5' ypos='5'/>"),
         notLoaded + "_qvfake", 0},
        {"no signal tag", Text, scheme(PROBE_AT("5", "5") "<receiver/></interfaces>"),
         "Ошибка в файле схемы \nНет метки сигнала у интерфейса.", 1},
        {"signal without name", Text, scheme(PROBE_AT("5", "5") "<signal/></interfaces>"),
         "Ошибка в файле схемы. Нет имени сигнала.", 1},
        {"an unknown signal", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2noSuch(QString)'/></interfaces>"),
         noSignal.arg("2noSuch(QString)"), 1},
        {"a signal with other blanks", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut( QString )'/></interfaces>"),
         noSignal.arg("2dataOut( QString )"), 1},
        {"no receiver tag", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'><!-- r --></signal>"
                                   "</interfaces>"),
         "Ошибка в файле схемы Нет метки приемника сигнала.", 1},
        {"receiver without recname", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'>"
                                   "<receiver instance='0' slot='dataIn(QString)' xpos='9' "
                                   "ypos='9'/></signal></interfaces>"),
         "Ошибка в файле схемы\nНет имени приемника сигнала.", 1},
        {"receiver at x = 0", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'>" TO_PROBE3(
             "dataIn(QString)", "0") "</signal></interfaces>"),
         "Ошибка в файле схемы\nНет координаты приемника на схеме.", 1},
        {"an unknown receiver", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'>"
                                   "<receiver recname='_probe3' instance='2' "
                                   "slot='dataIn(QString)' xpos='9' ypos='9'/>"
                                   "</signal></interfaces>"),
         "Схема не совместима с имеющимися плагинами\n"
         "В схеме используется интерфейс не загруженного плагина.",
         1},
        {"an unknown slot", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'>" TO_PROBE3(
             "noSuch(QString)", "9") "</signal></interfaces>"),
         noSlot, 1},
        {"a connection listed twice", Text,
         scheme(PROBE_AT("5", "5") "<signal name='2dataOut(QString)'>" TO_PROBE3(
             "dataIn(QString)", "9") TO_PROBE3("dataIn(QString)", "9") "</signal></interfaces>"),
         noSlot, 2},
    };
#undef PROBE_AT
#undef TO_PROBE3
    putScheme("good", schemeFixture("two_probes.qrs"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A good scheme is open when the bad one is chosen.
        canvas->modified = false;
        ASSERT_TRUE(window->loadMainScene("good"));
        ASSERT_EQ(opened->text(), QStringLiteral("good"));
        watcher.boxes.clear();

        QDir(work).rmdir("bad.qrs");
        QFile::remove(path("bad"));
        if (k.kind == Text) {
            writeFile(path("bad"), k.content);
        } else if (k.kind == Directory) {
            ASSERT_TRUE(QDir(work).mkdir("bad.qrs"));
        } else if (k.kind == Fifo) {
            ASSERT_EQ(mkfifo(path("bad").toUtf8().constData(), 0600), 0);
        }

        EXPECT_FALSE(window->loadMainScene("bad"));
        EXPECT_EQ(watcher.boxes, QList<Box>({{warning, k.message}}));
        EXPECT_TRUE(watcher.questions.isEmpty());
        EXPECT_EQ(canvas->connectableItems().size(), k.itemsLeft);
        // Whatever is left is not "good": it must not be saved under that name.
        EXPECT_EQ(canvas->objectName(), noName);
        EXPECT_EQ(opened->text(), noName);
        EXPECT_EQ(window->lastSceneLoaded, QStringLiteral("good"));
    }
    QDir(work).rmdir("bad.qrs");
}

// ---- round trip ---------------------------------------------------------------------

TEST_F(SchemeFilesTest, SavedSchemeComesBackWithWorkingConnections)
{
    const QString trip = QStringLiteral("Схема 1"); // names are the user's, in any script
    buildTwoProbes();
    EXPECT_EQ(canvas->connectionLines().size(), 2); // the runtime module has no item

    // Save as, through the name dialog.
    click("saveSchemeAs");
    NameRequest *dialog = nameRequest();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("lineEdit")->text(), QString());
    answerName(trip);
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(canonical(hosttest::readAll(path(trip))),
              canonical(schemeFixture("two_probes.qrs")));
    EXPECT_EQ(opened->text(), trip);
    EXPECT_EQ(canvas->objectName(), trip);
    EXPECT_FALSE(canvas->modified);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{trip}; }, 5000));

    // Clear: nothing to ask, everything back on the palette.
    click("clearScheme");
    EXPECT_TRUE(watcher.questions.isEmpty());
    EXPECT_TRUE(canvas->connectableItems().isEmpty());
    EXPECT_TRUE(canvas->connectionLines().isEmpty());
    EXPECT_EQ(opened->text(), noName);
    EXPECT_FALSE(canvas->modified);
    EXPECT_TRUE(recordsFrom("_probe").isEmpty());

    // Open it again, chosen in the list.
    settle();
    choose(trip);
    click("testLoad");
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(probe->item->scene(), canvas);
    EXPECT_EQ(probe->item->pos(), QPointF(120, 80));
    EXPECT_EQ(probe3->item->pos(), QPointF(300.5, 200.25));
    // The automatic relays of start-up stayed through Clear; the scheme's
    // own connections came back after them.
    EXPECT_EQ(records(), QStringList({"_qvfake:0>_probe:6", "_qvfake:0>_probe3:6",
                                      "_probe:0>_probe3:1", "_probe:0>_qvfake:0",
                                      "_probe:2>_probe3:3"}));
    EXPECT_EQ(canvas->connectionLines().size(), 2);
    EXPECT_FALSE(canvas->modified);
    EXPECT_EQ(opened->text(), trip);
    EXPECT_EQ(window->lastSceneLoaded, trip);
    EXPECT_EQ(hosttest::rawValue(work + "/coresettings.pst", "lastSceneLoaded"), trip.toUtf8());

    // The connections deliver: data to probe3 and to the runtime module's
    // relay, a request to probe3 and its answer back.
    QSignalSpy relay(runtime->object, SIGNAL(relay(QString)));
    QMetaObject::invokeMethod(probe->object, "sendData", Q_ARG(QString, "hello"));
    EXPECT_EQ(seen(probe3, "dataIn"), QStringLiteral("hello"));
    ASSERT_EQ(relay.size(), 1);
    EXPECT_EQ(relay[0][0].toString(), QStringLiteral("hello"));
    QMetaObject::invokeMethod(probe->object, "sendRequest", Q_ARG(QString, "q"));
    EXPECT_EQ(probe3->object->property("requestsTaken").toInt(), 1);
    EXPECT_EQ(seen(probe, "answer"), QStringLiteral("q!"));
}

// ---- the schemes list --------------------------------------------------------------

TEST_F(SchemeFilesTest, TheListHoldsTheSchemeFilesOfTheWorkingDirectory)
{
    for (const char *file : {"b.qrs", "B.QRS", "a.Qrs", "c.qrs.qrs", "Z.qrs", ".dot.qrs",
                             "x.qrs.bak", "y.qrsx", "notes.txt", "qrs", "щ.qrs"})
        writeFile(work + "/" + file, "x");
    ASSERT_TRUE(QDir(work).mkdir("d.qrs"));
    ASSERT_TRUE(QFile::link(work + "/b.qrs", work + "/e.qrs"));
    window->loadSchemesCombo();
    // Case-sensitive order; everything from the last ".qrs" on removed.
    EXPECT_EQ(listed(), QStringList({".dot", "B", "Z", "a", "b", "c.qrs", "щ"}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(window->selectedScheme, QStringLiteral(".dot"));

    // Choosing an entry sets selectedScheme; a change of the directory
    // fills the list again and selects the first entry.
    settle();
    choose("a");
    EXPECT_EQ(window->selectedScheme, QStringLiteral("a"));
    writeFile(work + "/A.qrs", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains("A"); }, 5000));
    EXPECT_EQ(listed(), QStringList({".dot", "A", "B", "Z", "a", "b", "c.qrs", "щ"}));
    EXPECT_EQ(window->selectedScheme, QStringLiteral(".dot"));

    // An empty directory: an empty list and no choice.
    for (const QString &f : QDir(work).entryList({"*"}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(work + "/" + f);
    window->loadSchemesCombo();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(window->selectedScheme, QString());
}

// ---- the save question ----------------------------------------------------------------

class SaveQuestionTest : public SchemeFilesTest
{
protected:
    // s1 open, s2 beside it, the probe moved by a drop: modified.
    void SetUp() override
    {
        SchemeFilesTest::SetUp();
        original = schemeFixture("two_probes.qrs");
        putScheme("s1", original);
        putScheme("s2", original);
        ASSERT_TRUE(window->loadMainScene("s1"));
        ASSERT_TRUE(dragtest::dropItem(canvas, probe->item, QPointF(400, 410), window.get()));
        ASSERT_TRUE(canvas->modified);
        settle();
        choose("s2");
    }

    QByteArray original;
};

TEST_F(SaveQuestionTest, YesSavesTheOpenSchemeThenGoesOn)
{
    watcher.answers = {QMessageBox::Yes};
    click("testLoad");
    EXPECT_EQ(watcher.questions, QList<Box>({{warning, saveQuestion}}));
    EXPECT_TRUE(canonical(hosttest::readAll(path("s1")))
                    .contains("<interfaces instance=\"0\" segname=\"_probe\" xpos=\"400\" "
                              "ypos=\"410\">"));
    EXPECT_EQ(opened->text(), QStringLiteral("s2"));
    EXPECT_EQ(probe->item->pos(), QPointF(120, 80));
    EXPECT_TRUE(watcher.boxes.isEmpty());
}

TEST_F(SaveQuestionTest, NoGoesOnWithoutSaving)
{
    watcher.answers = {QMessageBox::No};
    click("testLoad");
    EXPECT_EQ(watcher.questions.size(), 1);
    EXPECT_EQ(hosttest::readAll(path("s1")), original);
    EXPECT_EQ(opened->text(), QStringLiteral("s2"));
    EXPECT_FALSE(canvas->modified);
}

TEST_F(SaveQuestionTest, CancelPutsTheListBackOnTheOpenScheme)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Escape}) {
        SCOPED_TRACE(answer == QMessageBox::Cancel ? "Cancel" : "box closed");
        choose("s2");
        watcher.answers = {answer};
        click("testLoad");
        EXPECT_EQ(watcher.questions.size(), 1);
        watcher.questions.clear();
        EXPECT_EQ(combo->currentText(), QStringLiteral("s1"));
        EXPECT_EQ(window->selectedScheme, QStringLiteral("s2"));
        EXPECT_EQ(opened->text(), QStringLiteral("s1"));
        EXPECT_TRUE(canvas->modified);
        EXPECT_EQ(probe->item->pos(), QPointF(400, 410));
        EXPECT_EQ(hosttest::readAll(path("s1")), original);
    }

    // Clearing and closing stop there too; the window stays.
    watcher.answers = {QMessageBox::Cancel, QMessageBox::Cancel};
    click("clearScheme");
    EXPECT_EQ(probe->item->scene(), canvas);
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(watcher.questions.size(), 2);
}

TEST_F(SaveQuestionTest, YesOnAnUnnamedSchemeAsksForANameAndStops)
{
    for (const QString &name : {QString(), noName}) {
        SCOPED_TRACE(name.toStdString());
        canvas->setObjectName(name);
        watcher.answers = {QMessageBox::Yes};
        click("testLoad");
        EXPECT_EQ(watcher.questions.size(), 1);
        watcher.questions.clear();
        NameRequest *dialog = nameRequest();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLineEdit *>("lineEdit")->text(), name);
        dialog->close();
        // Nothing saved, nothing loaded.
        EXPECT_EQ(probe->item->pos(), QPointF(400, 410));
        EXPECT_TRUE(canvas->modified);
        EXPECT_EQ(hosttest::readAll(path("s1")), original);
        EXPECT_EQ(QDir(work).entryList({"*.qrs"}).size(), 2);
    }
}

// ---- save, save as ------------------------------------------------------------------

TEST_F(SchemeFilesTest, TheNameDialogIsTheFormOfTheText)
{
    canvas->setObjectName("proposed");
    click("saveSchemeAs");
    QPointer<NameRequest> dialog = nameRequest();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(dialog->size(), QSize(432, 90));
    auto *label = dialog->findChild<QLabel *>("label");
    auto *line = dialog->findChild<QLineEdit *>("lineEdit");
    auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_TRUE(label && line && box);
    EXPECT_EQ(label->text(), QStringLiteral("С каким именем сохранить схему?"));
    EXPECT_EQ(label->font().pointSize(), 9);
    EXPECT_EQ(label->geometry(), QRect(30, 10, 301, 21));
    EXPECT_EQ(line->geometry(), QRect(20, 50, 291, 21));
    EXPECT_EQ(box->geometry(), QRect(330, 10, 81, 241));
    EXPECT_EQ(box->orientation(), Qt::Vertical);
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The proposed name, selected, in the focused line.
    EXPECT_EQ(line->text(), QStringLiteral("proposed"));
    EXPECT_EQ(line->selectedText(), QStringLiteral("proposed"));
    EXPECT_EQ(dialog->focusWidget(), line);

    // Cancel sends nothing and the dialog goes.
    QSignalSpy sent(dialog.data(), &NameRequest::sendName);
    box->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_TRUE(QDir(work).entryList({"*.qrs"}).isEmpty());
}

TEST_F(SchemeFilesTest, SaveAsRefusesAnExistingOrEmptyName)
{
    const QByteArray original = schemeFixture("two_probes.qrs");
    putScheme("s1", original);
    window->placeOnCanvas(probe->item, QPointF(50, 60));
    canvas->modified = true;

    // An existing name: refused, nothing written, no new dialog.
    click("saveSchemeAs");
    answerName("s1");
    EXPECT_EQ(watcher.boxes, QList<Box>({{QStringLiteral("ВНИМАНИЕ"), alreadyExists}}));
    EXPECT_EQ(hosttest::readAll(path("s1")), original);
    EXPECT_EQ(canvas->objectName(), QString());
    EXPECT_TRUE(canvas->modified);
    QTest::qWait(0);
    EXPECT_EQ(nameRequest(), nullptr);

    // No name: refused, and the dialog comes again.
    for (const QString &name : {QString(), noName}) {
        SCOPED_TRACE(name.toStdString());
        watcher.boxes.clear();
        click("saveSchemeAs");
        QPointer<NameRequest> first = nameRequest();
        answerName(name);
        EXPECT_EQ(watcher.boxes, QList<Box>({{QStringLiteral("ВНИМАНИЕ"), nameNeeded}}));
        NameRequest *again = nameRequest();
        ASSERT_TRUE(again);
        EXPECT_NE(again, first.data());
        again->close();
        EXPECT_EQ(QDir(work).entryList({"*.qrs"}), QStringList{"s1.qrs"});
        EXPECT_TRUE(canvas->modified);
    }

    // Save under the current name replaces its file.
    canvas->setObjectName("s1");
    click("saveScheme");
    EXPECT_EQ(canonical(hosttest::readAll(path("s1"))),
              QStringLiteral("doctype quorlscheme\n<quorlscheme >\n"
                             " <interfaces instance=\"0\" segname=\"_probe\" xpos=\"50\" "
                             "ypos=\"60\">\n"
                             "  <signal name=\"2dataOut(QString)\">\n"
                             "  <signal name=\"2request(QString)\">\n"
                             "  <signal name=\"2reply(QString)\">\n"));
    EXPECT_FALSE(canvas->modified);
}

// ---- delete ----------------------------------------------------------------------------

TEST_F(SchemeFilesTest, DeleteRemovesTheChosenScheme)
{
    for (const char *name : {"a", "b", "c"})
        putScheme(name, schemeFixture("two_probes.qrs"));
    ASSERT_TRUE(window->loadMainScene("a"));
    settle();
    ASSERT_EQ(listed(), QStringList({"a", "b", "c"}));
    choose("b");

    const Box asked{QStringLiteral("ВНИМАНИЕ!!!"),
                    QStringLiteral("Из-за удаления схемы могут перестать функционировать все "
                                   "программы.\nВосстановление удаленной схемы возможно средствами "
                                   "операционной системы\n\nУдалить схему b ?")};
    watcher.answers = {QMessageBox::No};
    click("deleteScheme");
    EXPECT_EQ(watcher.questions, QList<Box>({asked}));
    EXPECT_TRUE(QFile::exists(path("b")));

    watcher.answers = {QMessageBox::Yes};
    click("deleteScheme");
    EXPECT_FALSE(QFile::exists(path("b")));
    EXPECT_TRUE(QFile::exists(path("a")) && QFile::exists(path("c")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList({"a", "c"}); }, 5000));

    // The open scheme may go too; the canvas keeps it.
    choose("a");
    watcher.answers = {QMessageBox::Yes};
    click("deleteScheme");
    EXPECT_FALSE(QFile::exists(path("a")));
    EXPECT_EQ(opened->text(), QStringLiteral("a"));
    EXPECT_EQ(canvas->connectableItems().size(), 2);
    EXPECT_TRUE(watcher.boxes.isEmpty());
}

// ---- start-up -------------------------------------------------------------------------------

TEST_F(SchemeFilesTest, TheLastSchemeReopensAtStartAndAMissingOneIsReportedEachTime)
{
    putScheme("s1", schemeFixture("two_probes.qrs"));
    ASSERT_TRUE(window->loadMainScene("s1"));
    EXPECT_EQ(hosttest::rawValue(work + "/coresettings.pst", "lastSceneLoaded"), QByteArray("s1"));

    window.reset();
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(opened->text(), QStringLiteral("s1"));
    EXPECT_EQ(probe->item->scene(), canvas);
    EXPECT_EQ(probe->item->pos(), QPointF(120, 80));
    EXPECT_EQ(recordsFrom("_probe").size(), 3);
    EXPECT_FALSE(canvas->modified);

    ASSERT_TRUE(QFile::remove(path("s1")));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        window.reset();
        watcher.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(watcher.boxes,
                  QList<Box>({{warning, QStringLiteral("Ошибка чтения схемы s1\n"
                                                       "No such file or directory")}}));
        EXPECT_TRUE(canvas->connectableItems().isEmpty());
        EXPECT_EQ(opened->text(), noName);
        EXPECT_EQ(window->lastSceneLoaded, QStringLiteral("s1"));
        EXPECT_EQ(hosttest::rawValue(work + "/coresettings.pst", "lastSceneLoaded"),
                  QByteArray("s1"));
    }
}

// ---- faults mended -------------------------------------------------------------------------

// A failed load used to keep the canvas's old name: Save then wrote the
// part that was read over the scheme of that name.
TEST_F(SchemeFilesTest, AFailedLoadCannotBeSavedOverTheSchemeThatWasOpen)
{
    const QByteArray original = schemeFixture("two_probes.qrs");
    putScheme("s1", original);
    putScheme("bad", scheme("<interfaces segname='_probe' instance='0' xpos='5' ypos='5'>"
                            "<signal name='2noSuch(QString)'/></interfaces>"));
    ASSERT_TRUE(window->loadMainScene("s1"));
    EXPECT_FALSE(window->loadMainScene("bad"));
    ASSERT_EQ(canvas->connectableItems().size(), 1);
    canvas->modified = true;

    click("saveScheme");
    EXPECT_TRUE(nameRequest());
    EXPECT_EQ(hosttest::readAll(path("s1")), original);
    EXPECT_EQ(window->lastSceneLoaded, QStringLiteral("s1"));
}

// A drop exactly on x = 0 or y = 0 used to stay there, and the scheme
// saved with it could not be opened again.
TEST_F(SchemeFilesTest, ADropOnTheZeroLinesLandsOffThemAndTheSchemeReopens)
{
    ASSERT_TRUE(dragtest::dropItem(canvas, probe->item, QPointF(0, 0), window.get()));
    EXPECT_EQ(probe->item->pos(), QPointF(1, 1));
    ASSERT_TRUE(dragtest::dropItem(canvas, probe3->item, QPointF(0, 70), window.get()));
    EXPECT_EQ(probe3->item->pos(), QPointF(1, 70));
    ASSERT_TRUE(dragtest::dropItem(canvas, probe3->item, QPointF(70, 0), window.get()));
    EXPECT_EQ(probe3->item->pos(), QPointF(70, 1));
    // Anywhere else a drop lands where it is made.
    ASSERT_TRUE(dragtest::dropItem(canvas, probe3->item, QPointF(-3.5, 0.25), window.get()));
    EXPECT_EQ(probe3->item->pos(), QPointF(-3.5, 0.25));

    window->checkAndSave("zero");
    canvas->modified = false;
    ASSERT_TRUE(window->loadMainScene("zero"));
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(probe->item->pos(), QPointF(1, 1));
    EXPECT_EQ(probe3->item->pos(), QPointF(-3.5, 0.25));
}

// The writer took a receiver's position from its item and the reader
// placed it: a connection to a segment without an item crashed the one
// and the other.  It is written at (1, 1) and made again at load, with
// nothing placed.
TEST_F(SchemeFilesTest, AConnectionToASegmentWithoutAnItemIsWrittenAndReadBack)
{
    window->placeOnCanvas(probe->item, QPointF(20, 30));
    ASSERT_TRUE(window->connections->connectRows(probe, 0, runtime, 0));
    ASSERT_TRUE(window->writeScheme("itemless"));
    EXPECT_TRUE(canonical(hosttest::readAll(path("itemless")))
                    .contains("<receiver instance=\"0\" recname=\"_qvfake\" "
                              "slot=\"relay(QString)\" xpos=\"1\" ypos=\"1\">"));

    ASSERT_TRUE(window->loadMainScene("itemless"));
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(canvas->connectableItems().size(), 1);
    EXPECT_EQ(recordsFrom("_probe"), QStringList{"_probe:0>_qvfake:0"});
    QSignalSpy relay(runtime->object, SIGNAL(relay(QString)));
    QMetaObject::invokeMethod(probe->object, "sendData", Q_ARG(QString, "up"));
    EXPECT_EQ(relay.size(), 1);
}

// A failed write used to have emptied the old file first.
TEST_F(SchemeFilesTest, AFailedWriteKeepsTheOldFileWhole)
{
    const QByteArray original = schemeFixture("two_probes.qrs");
    putScheme("s1", original);
    ASSERT_TRUE(window->loadMainScene("s1"));
    ASSERT_TRUE(dragtest::dropItem(canvas, probe->item, QPointF(400, 410), window.get()));
    ASSERT_TRUE(canvas->modified);

    // The process may write no file past 64 bytes: the new scheme cannot
    // be written whole.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = window->writeScheme("s1");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(watcher.boxes, QList<Box>({{QStringLiteral("Ошибка записи схемы s1"),
                                          QStringLiteral("File too large")}}));
    EXPECT_EQ(hosttest::readAll(path("s1")), original);
    EXPECT_TRUE(canvas->modified);
    EXPECT_EQ(QDir(work).entryList({"s1*"}), QStringList{"s1.qrs"}); // no temporary left

    // A file that cannot be opened for writing is reported the same way.
    watcher.boxes.clear();
    ASSERT_TRUE(QDir(work).mkdir("d.qrs"));
    EXPECT_FALSE(window->writeScheme("d"));
    EXPECT_EQ(watcher.boxes, QList<Box>({{QStringLiteral("Ошибка записи схемы d"),
                                          QStringLiteral("Filename refers to a directory")}}));
    EXPECT_TRUE(canvas->modified);
}

// ---- hostile files --------------------------------------------------------------------

// Files no scheme looks like, met as a user meets them: the regular ones
// are listed and opened from the list; a pipe or a directory named "x.qrs"
// is not listed and is reached as a remembered last scheme would be.  A
// file nested deeper than a scheme used to take minutes in the DOM parser
// and then overflow the stack freeing the tree; one far larger than a
// scheme was read whole; one with its suffix in capitals was listed but
// could not be opened.
TEST_F(SchemeFilesTest, HostileFilesGetTheirReportOrTheirLoad)
{
    enum Kind { Text, Directory, Fifo };
    struct Case {
        const char *what;
        QString file;
        Kind kind;
        QByteArray content;
        QString listedAs; // the name in the list and the one opened
        QList<Box> boxes;
        int items; // on the canvas after the open
    };
    const auto notScheme = [](const char *name) {
        return Box{warning, QStringLiteral("Файл %1 не является схемой соединений.\n"
                                           "Его загрузка невозможна.")
                                .arg(QString::fromLatin1(name))};
    };
    const QByteArray deep = "<!DOCTYPE quorlscheme>\n<quorlscheme>" +
                            QByteArray("<interfaces>").repeated(100000);
    // Well-formed, and a good (empty) scheme but for its 8 MiB of blanks.
    QByteArray big = scheme("");
    big.insert(big.indexOf("</quorlscheme>"), QByteArray(8 << 20, ' '));
    const Case cases[] = {
        {"nested far deeper than a scheme", "deep.qrs", Text, deep, "deep", {notScheme("deep")},
         0},
        {"larger than any scheme", "big.qrs", Text, big, "big", {notScheme("big")}, 0},
        {"a pipe named x.qrs", "x.qrs", Fifo, {}, "x",
         {{warning, QStringLiteral("Ошибка чтения схемы x\nЭто не обычный файл")}}, 0},
        {"a directory named x.qrs", "x.qrs", Directory, {}, "x",
         {{warning, QStringLiteral("Ошибка чтения схемы x\nfile to open is a directory")}}, 0},
        {"the suffix in capitals", "Upper.QRS", Text, schemeFixture("two_probes.qrs"), "Upper",
         {}, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        click("clearScheme");
        watcher.boxes.clear();
        const QString file = work + QLatin1Char('/') + k.file;
        if (k.kind == Text)
            writeFile(file, k.content);
        else if (k.kind == Directory)
            ASSERT_TRUE(QDir(work).mkdir(k.file));
        else
            ASSERT_EQ(mkfifo(file.toUtf8().constData(), 0600), 0);

        if (k.kind == Text) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return listed().contains(k.listedAs); }, 5000));
            settle();
            choose(k.listedAs);
            click("testLoad");
        } else {
            settle();
            EXPECT_FALSE(listed().contains(k.listedAs));
            window->loadMainScene(k.listedAs);
        }
        EXPECT_EQ(watcher.boxes, k.boxes);
        EXPECT_EQ(canvas->connectableItems().size(), k.items);
        EXPECT_EQ(opened->text(), k.boxes.isEmpty() ? k.listedAs : noName);
        EXPECT_EQ(window->lastSceneLoaded, k.boxes.isEmpty() ? k.listedAs : QString());

        if (k.kind == Directory)
            QDir(work).rmdir(k.file);
        else
            QFile::remove(file);
    }
}

// ---- names and deleting ---------------------------------------------------------------

// A scheme is a file of the working directory: a name that is a path
// ("../escape" wrote outside it, "a/b" failed with a system message) or a
// dot file is refused in the name dialog, which stays, and nothing is
// written anywhere.
TEST_F(SchemeFilesTest, TheNameDialogRefusesNamesThatLeaveTheWorkingDirectory)
{
    const Box refused{QStringLiteral("ВНИМАНИЕ"),
                      QStringLiteral("Недопустимое имя схемы.\n\nИмя не может содержать символ "
                                     "\"/\" и начинаться с точки.\nЗадайте другое имя.")};
    window->placeOnCanvas(probe->item, QPointF(50, 60));
    canvas->modified = true;
    const auto everything = [this] {
        QStringList out;
        for (const QString &dir : {root, work})
            for (const QString &entry : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot))
                out << dir + QLatin1Char('/') + entry;
        return out;
    };
    const QStringList before = everything();
    const QString names[] = {QStringLiteral("a/b"),        QStringLiteral("../escape"),
                             root + QStringLiteral("/abs"), QStringLiteral("./s"),
                             QStringLiteral("."),          QStringLiteral(".."),
                             QStringLiteral(".hidden"),    QStringLiteral("s/")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        watcher.boxes.clear();
        click("saveSchemeAs");
        QPointer<NameRequest> dialog = nameRequest();
        ASSERT_TRUE(dialog);
        answerName(name);
        EXPECT_EQ(watcher.boxes, QList<Box>({refused}));
        QTest::qWait(0);
        EXPECT_EQ(nameRequest(), dialog.data()); // still open, with the name
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLineEdit *>("lineEdit")->text(), name);
        dialog->close();
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(canvas->objectName(), QString());
        EXPECT_TRUE(canvas->modified);
    }

    // Dots inside a name are the user's.
    watcher.boxes.clear();
    click("saveSchemeAs");
    answerName(QStringLiteral("v1.2"));
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_TRUE(QFileInfo(path("v1.2")).isFile());
    EXPECT_EQ(opened->text(), QStringLiteral("v1.2"));
}

// The delete question says the scheme can be restored with the system's
// means: it goes to the desktop's trash (the test's own) - the file that
// was listed, also with its suffix in capitals, which a delete used to
// miss without a word - and the trash is made where it is missing, also
// when the data directory itself is not there yet (a fresh account).
TEST_F(SchemeFilesTest, DeleteMovesTheListedFileToTheTrash)
{
    const QByteArray bytes = schemeFixture("two_probes.qrs");
    ASSERT_TRUE(QDir().mkpath(root + "/data")); // a desktop's data directory
    writeFile(work + "/Upper.QRS", bytes);
    putScheme("b", bytes);
    settle();
    ASSERT_EQ(listed(), QStringList({"Upper", "b"}));

    for (const QString &name : {QStringLiteral("Upper"), QStringLiteral("b")}) {
        SCOPED_TRACE(name.toStdString());
        choose(name);
        watcher.answers = {QMessageBox::Yes};
        click("deleteScheme");
    }
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_TRUE(QDir(work).entryList({"*.qrs", "*.QRS"}).isEmpty());
    const QString trash = root + "/data/Trash";
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::Files, QDir::Name),
              QStringList({"Upper.QRS", "b.qrs"}));
    EXPECT_EQ(hosttest::readAll(trash + "/files/Upper.QRS"), bytes);
    EXPECT_EQ(QDir(trash + "/info").entryList(QDir::Files, QDir::Name),
              QStringList({"Upper.QRS.trashinfo", "b.qrs.trashinfo"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().isEmpty(); }, 5000));

    // A scheme put in the folder, listed, chosen and deleted with the
    // data directory that XDG_DATA_HOME names.
    auto deleteWithDataAt = [&](const char *name, const QString &data) {
        settle();
        qputenv("XDG_DATA_HOME", data.toUtf8());
        putScheme(name, bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{name}; }, 5000));
        settle();
        choose(name);
        watcher.answers = {QMessageBox::Yes};
        click("deleteScheme");
    };

    // No data directory yet (no ~/.local/share): it is made with the
    // trash in it, the trash, its "files" and "info" owner-only.
    const QString fresh = root + "/fresh/.local/share";
    ASSERT_NO_FATAL_FAILURE(deleteWithDataAt("d", fresh));
    EXPECT_FALSE(QFile::exists(path("d")));
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(hosttest::readAll(fresh + "/Trash/files/d.qrs"), bytes);
    EXPECT_EQ(QDir(fresh + "/Trash/info").entryList(QDir::Files),
              QStringList{"d.qrs.trashinfo"});
    for (const char *made : {"/Trash", "/Trash/files", "/Trash/info"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fresh + made).constData(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().isEmpty(); }, 5000));

    // Where no trash can be made (the data directory is a file), the
    // scheme is removed as before, and nothing is made in its place.
    writeFile(root + "/nodata", "x");
    ASSERT_NO_FATAL_FAILURE(deleteWithDataAt("c", root + "/nodata"));
    EXPECT_FALSE(QFile::exists(path("c")));
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"coresettings.pst"});
}

// ---- automatic rows ---------------------------------------------------------------------

// A segment's automatic output is connected at start-up and stays when the
// segment leaves the canvas; the writer lists it like any connection.  Its
// scheme used to be refused at load, as a connection to a slot the
// plug-in lacks, since the pair was connected already.
class AutoRowSchemeTest : public SchemeFilesTest
{
protected:
    void addSegments() override
    {
        SchemeFilesTest::addSegments();
        addPlugin("probe_autosignal.so");
    }
};

TEST_F(AutoRowSchemeTest, ASchemeWithAnAutomaticRowIsSavedAndReopened)
{
    SEGINTERFACES *automatic = segment("_autosignal");
    ASSERT_TRUE(automatic && automatic->item);
    const QStringList automaticRecords{"_autosignal:0>_probe:1", "_autosignal:0>_probe3:1"};
    ASSERT_EQ(recordsFrom("_autosignal"), automaticRecords);

    window->placeOnCanvas(automatic->item, QPointF(40, 50));
    click("saveSchemeAs");
    answerName(QStringLiteral("auto"));
    ASSERT_TRUE(watcher.boxes.isEmpty());
    const QString written = canonical(hosttest::readAll(path("auto")));
    EXPECT_TRUE(written.contains("<interfaces instance=\"0\" segname=\"_autosignal\" xpos=\"40\" "
                                 "ypos=\"50\">\n  <signal name=\"2dataOut(QString)\">\n"
                                 "   <receiver instance=\"0\" recname=\"_probe\" "
                                 "slot=\"dataIn(QString)\""))
        << written.toStdString();

    const auto reopened = [&] {
        EXPECT_TRUE(watcher.boxes.isEmpty());
        EXPECT_EQ(opened->text(), QStringLiteral("auto"));
        EXPECT_EQ(automatic->item->scene(), canvas);
        EXPECT_EQ(automatic->item->pos(), QPointF(40, 50));
        EXPECT_EQ(probe->item->scene(), canvas); // placed as the receiver
        EXPECT_EQ(recordsFrom("_autosignal"), automaticRecords);
    };
    // From the list, then as the last scheme at the next start.
    click("clearScheme");
    settle();
    choose(QStringLiteral("auto"));
    click("testLoad");
    reopened();
    // One connection, not a second one over it.  (Only here: the plug-in
    // objects outlive a host of this process, with its connections.)
    QMetaObject::invokeMethod(automatic->object, "sendData", Q_ARG(QString, "once"));
    EXPECT_EQ(probe->object->property("dataCount").toInt(), 1);
    window.reset();
    ASSERT_NO_FATAL_FAILURE(start());
    automatic = segment("_autosignal");
    reopened();

    // Listed twice, it is taken once: the second listing is refused as
    // any connection listed twice is.
    watcher.boxes.clear();
    putScheme("twice",
              scheme("<interfaces segname='_autosignal' instance='0' xpos='5' ypos='5'>"
                     "<signal name='2dataOut(QString)'>"
                     "<receiver recname='_probe' instance='0' slot='dataIn(QString)' "
                     "xpos='9' ypos='9'/>"
                     "<receiver recname='_probe' instance='0' slot='dataIn(QString)' "
                     "xpos='9' ypos='9'/></signal></interfaces>"));
    EXPECT_FALSE(window->loadMainScene("twice"));
    EXPECT_EQ(watcher.boxes,
              QList<Box>({{warning, QStringLiteral("Схема не совместима с имеющимися плагинами\n"
                                                   "В схеме есть подключение к слоту,\n"
                                                   "отсутствующему у плагина _probe")}}));
    EXPECT_EQ(recordsFrom("_autosignal"), automaticRecords);
}

} // namespace
