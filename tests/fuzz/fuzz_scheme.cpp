/*
 * fuzz_scheme - one input is a scheme file (".qrs").  The host's main
 * window, in an offscreen application, reads it onto its canvas as the
 * host opens a scheme; two test segments with palette items ("_probe" and
 * "_probe3", each with a data output and input and a request/reply pair)
 * stand for the plug-ins a scheme names.  Message boxes are answered as
 * soon as they show.  A scheme that loads is written, loaded again and
 * written again.  Faults besides the sanitizers' reports (each aborts with
 * a line on standard error): a loaded scheme that is not written, a
 * written one that does not load, and a second writing that says another
 * thing than the first (the order of the items' elements follows the
 * canvas, and that of attributes Qt's, so neither is compared).
 *
 * The window lives on the main thread for the whole run, with a scratch
 * folder of its own as its application directory (an empty plug-ins
 * folder, no runtime module) and, while an input is read, as the working
 * directory.
 */
#include "fuzz_common.h"
#include "fuzz_qt.h"

#include "appdir.h"
#include "connectableitem.h"
#include "collectionscene.h"
#include "mainscene.h"
#include "mainwindow.h"
#include "segment.h"
#include "segments.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QMessageBox>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

class FuzzSegment : public QObject
{
    Q_OBJECT
signals:
    void dataOut(QString);
    void request(QString);
    void reply(QString);
public slots:
    void dataIn(QString) {}
    void takeRequest(QString) {}
    void takeReply(QString) {}
};

namespace {

SEGINTERFACE rows[] = {
    {"out", "ProbeData", "2dataOut(QString)", Qt::AutoConnection, nullptr, false},
    {"in", "ProbeData", "1dataIn(QString)", Qt::AutoConnection, nullptr, false},
    {"ask", "ProbeAsk", "2request(QString)", Qt::AutoConnection, &rows[4], false},
    {"answer", "ProbeAsk", "1takeRequest(QString)", Qt::AutoConnection, &rows[5], false},
    {"", nullptr, "1takeReply(QString)", Qt::AutoConnection, nullptr, false},
    {"", nullptr, "2reply(QString)", Qt::AutoConnection, nullptr, false},
};

SEGINTERFACES records[] = {
    {"probe", "_probe", ":/fuzz/none.png", nullptr, rows, 6, 0, 1, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {"probe3", "_probe3", ":/fuzz/none.png", nullptr, rows, 6, 0, 1, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};

// Answers every message box as soon as it shows, so that no read blocks.
class BoxCloser : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(o))
                QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        return false;
    }
};

MainWindow *window;
QByteArray scratch, started; // the window's working directory, and the target's

void fault(const char *what)
{
    fprintf(stderr, "fuzz_scheme: %s\n", what);
    abort();
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An element as text with its attributes in name order and its children
// in document order.
QString canonical(const QDomElement &e)
{
    QStringList attributes;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        attributes << a.name() + "=" + a.value();
    }
    attributes.sort();
    QString text = "<" + e.tagName() + " " + attributes.join(' ') + ">";
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        text += canonical(c);
    return text + "</>";
}

// What a written scheme says: its items' elements in name order.
QStringList says(const QString &file)
{
    QDomDocument doc;
    doc.setContent(readFile(file));
    QStringList items;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        items << canonical(e);
    items.sort();
    return items;
}

bool load(const QString &name)
{
    window->mainScene->modified = false; // no question about the canvas
    return window->loadMainScene(name);
}

} // namespace

// The font library keeps a few allocations of its own to the end of a Qt
// program (as the host tests' suppressions say); none of them is the host's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    auto *app = fz_qt_app<QApplication>();
    app->installEventFilter(new BoxCloser);

    started = QDir::currentPath().toLocal8Bit();
    char folder[] = "/tmp/qvfuzzscheme-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        fault("no scratch folder");
    scratch = folder;
    const QString root = QDir::currentPath();
    QDir().mkpath(root + "/plugins");
    qvpaths::setApplicationDir(root);
    window = new MainWindow(app);
    for (SEGINTERFACES &r : records) {
        r.object = new FuzzSegment;
        theSegments->append(&r);
        auto *item = new ConnectableItem(&r);
        r.item = item;
        window->collectionScene->addItem(item);
    }
    window->collectionScene->arrangeItems();
    // libFuzzer reads and writes its corpus relative to where it started.
    if (chdir(started.constData()) != 0)
        fault("the starting folder is gone");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (chdir(scratch.constData()) != 0)
        fault("the scratch folder is gone");
    {
        QFile f(QStringLiteral("s.qrs"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fault("the input was not written");
        f.write((const char *)data, qint64(size));
    }
    if (load(QStringLiteral("s"))) {
        if (!window->writeScheme(QStringLiteral("t")))
            fault("a loaded scheme was not written");
        if (!load(QStringLiteral("t")))
            fault("a written scheme did not load");
        if (!window->writeScheme(QStringLiteral("u")))
            fault("a loaded scheme was not written again");
        if (says(QStringLiteral("t.qrs")) != says(QStringLiteral("u.qrs"))) {
            fprintf(stderr, "%s\n----\n%s\n", readFile(QStringLiteral("t.qrs")).constData(),
                    readFile(QStringLiteral("u.qrs")).constData());
            fault("a scheme written, loaded and written again says another thing");
        }
    }
    for (const char *f : {"s.qrs", "t.qrs", "u.qrs"})
        QFile::remove(QString::fromLatin1(f));
    if (chdir(started.constData()) != 0)
        fault("the starting folder is gone");
    return 0;
}

#include "fuzz_scheme.moc"
