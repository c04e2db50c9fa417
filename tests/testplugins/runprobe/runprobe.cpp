// The run probe of runprobe.h: requests programs of the runtime module one
// after another (in the IDE mode also starting each run with the IDE's own
// run command), logs what comes back and what the console shows, then
// closes the host's window.
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include "runprobe.h"
#include "segment.h"
#include "virtualdevice/virtualdevice.h"

namespace {

SEGINTERFACE probeRows[3] = {
    // caption, key, signature, connection type, partner, automatic
    {"", "QvStartDebugOrExecuteProgramQString", "2requestRun( QString )", Qt::AutoConnection,
     nullptr, true},
    {"", "RelayEditorMessageQString", "1relay( QString )", Qt::AutoConnection, nullptr, true},
    {"", "QvAddConsoleErrorMsgNumberUnsignedInt", "1errorNumber( unsigned int )",
     Qt::AutoConnection, nullptr, true},
};

SEGINTERFACES probeRecord = {
    "\xCF\xF0\xEE\xE1\xE0\x20\xE7\xE0\xEF\xF3\xF1\xEA\xE0", // Проба запуска
    QV_RUNPROBE_SEGNAME,
    nullptr, // no icon: no palette item
    nullptr, // no callbacks
    probeRows,
    sizeof probeRows / sizeof probeRows[0],
    0,        // instance: the host's
    1,        // maxInstances
    nullptr,  // object: the host fills in the root instance
    nullptr,  // item: the host's
    "1run()", // run slot
    nullptr,  // no stop slot
    nullptr,
    nullptr,
    nullptr, // settings: the host's
};

// How long a run of a module without a run thread child must stay silent
// before it counts as ended.
constexpr int kQuietMs = 1500;

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QWidget *topLevelTitled(const QString &title)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->windowTitle() == title)
            return w;
    return nullptr;
}

QWidget *topLevelNamed(const QString &name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// The thread of a module's runs among an object's QThread children: the
// one of the class named when there are several, else the first.
QThread *runThreadOf(QObject *owner, const char *className)
{
    const QList<QThread *> threads = owner->findChildren<QThread *>();
    QThread *thread = threads.value(0);
    for (QThread *t : threads)
        if (t->inherits(className))
            thread = t;
    return thread;
}

} // namespace

class RunProbe : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    RunProbe()
    {
        quiet.setSingleShot(true);
        quiet.setInterval(kQuietMs);
        connect(&quiet, &QTimer::timeout, this, &RunProbe::runEnded);
    }

    // A host started again in the same process counts instances afresh,
    // fills in the object again and runs the programs again.
    SEGINTERFACES *initSegment() override
    {
        probeRecord.instance = 0;
        probeRecord.object = nullptr;
        programs = qEnvironmentVariable(QV_RUNPROBE_PROGRAMS_ENV).split(QLatin1Char('\n'),
                                                                         Qt::SkipEmptyParts);
        next = 0;
        const QString mode = qEnvironmentVariable(QV_RUNPROBE_MODE_ENV);
        sendOnly = mode == QLatin1String("send");
        ideMode = mode == QLatin1String("ide");
        quitMode = mode == QLatin1String("quit");
        quitHow = qEnvironmentVariable(QV_RUNPROBE_QUIT_ENV);
        closedWhileAsking = false;
        questionsSeen = 0;
        started = false;
        awaitingEnd = false;
        consoleLogged = false;
        if (sendOnly && qApp)
            connect(qApp, &QCoreApplication::aboutToQuit, this, &RunProbe::logConsoleAtEnd,
                    Qt::UniqueConnection);
        return &probeRecord;
    }

signals:
    void requestRun(QString path);

public slots:
    // The host emits run() before it loads the last scheme: the first
    // request waits for the event loop.
    void run()
    {
        if (sendOnly)
            watchHostClose();
        if (started || programs.isEmpty())
            return;
        started = true;
        QTimer::singleShot(0, this, quitMode ? &RunProbe::requestAndQuit : &RunProbe::requestNext);
    }

    void relay(QString text)
    {
        log(QStringLiteral("relay ") + quoted(text));
        // The IDE mode watches the IDE's thread from before each start.
        if (!runThread && !ideMode)
            watchRunThread(sender());
        if (!runThread && awaitingEnd)
            quiet.start();
    }

    void errorNumber(unsigned int number)
    {
        log(QStringLiteral("errorNumber %1").arg(number));
        if (!runThread && awaitingEnd)
            quiet.start();
    }

private slots:
    void requestNext()
    {
        if (sendOnly) {
            sendNext();
            return;
        }
        if (next >= programs.size()) {
            closeHost();
            return;
        }
        if (!isSignalConnected(QMetaMethod::fromSignal(&RunProbe::requestRun))) {
            log(QStringLiteral("noRunner"));
            closeHost();
            return;
        }
        const QString path = programs.at(next++);
        awaitingEnd = true;
        log(QStringLiteral("request ") + quoted(path));
        emit requestRun(path);
        if (ideMode)
            QTimer::singleShot(0, this, &RunProbe::startIdeRun);
    }

    // IDE mode: the window's run command, triggered as a click would.  A
    // run started by it is seen either running afterwards or, when it has
    // ended already, through the started count (started comes before
    // finished, and the queued finished is then still to come).
    void startIdeRun()
    {
        QWidget *window = topLevelNamed(QStringLiteral("WUN_Window"));
        QAction *start =
            window ? window->findChild<QAction *>(QStringLiteral("action_start_debug")) : nullptr;
        if (!start) {
            log(QStringLiteral("ide missing"));
            QTimer::singleShot(0, this, &RunProbe::runEnded);
            return;
        }
        QThread *thread = runThreadOf(window, "DebugThread");
        if (thread && thread != runThread) {
            runThread = thread;
            connect(thread, &QThread::finished, this, &RunProbe::runEnded, Qt::QueuedConnection);
            connect(
                thread, &QThread::started, this, [this] { ++startedRuns; }, Qt::DirectConnection);
        }
        if (!start->isEnabled()) {
            log(QStringLiteral("start disabled"));
            QTimer::singleShot(0, this, &RunProbe::runEnded);
            return;
        }
        const int before = startedRuns;
        log(QStringLiteral("start"));
        start->trigger();
        if (!thread)
            quiet.start(); // no thread to watch: the silence ends the run
        else if (!thread->isRunning() && startedRuns == before)
            QTimer::singleShot(0, this, &RunProbe::runEnded); // nothing started
    }

    // Queued after the module's own handling of its thread's end, so the
    // error number of the run has arrived by now.
    void runEnded()
    {
        if (!awaitingEnd)
            return;
        awaitingEnd = false;
        quiet.stop();
        logConsole();
        if (ideMode)
            logIdeDock();
        QTimer::singleShot(0, this, &RunProbe::requestNext);
    }

    // Quit mode: the first program to the IDE, then the edit and the end.
    void requestAndQuit()
    {
        const QString path = programs.at(0);
        requestedBytes = fileBytes(path);
        log(QStringLiteral("request ") + quoted(path));
        emit requestRun(path);
        QTimer::singleShot(0, this, &RunProbe::editAndQuit);
    }

    void editAndQuit()
    {
        QWidget *window = topLevelNamed(QStringLiteral("WUN_Window"));
        QAction *del = window ? window->findChild<QAction *>(QStringLiteral("action_delete")) : nullptr;
        QAction *exit = window ? window->findChild<QAction *>(QStringLiteral("action_exit")) : nullptr;
        if (!del || !exit) {
            log(QStringLiteral("ide missing"));
            closeHost();
            return;
        }
        qApp->installEventFilter(this);
        del->trigger();
        log(QStringLiteral("edited"));
        endIde();
    }

    // Quit mode: "Выход", or the host's window closed.
    void endIde()
    {
        QWidget *window = topLevelNamed(QStringLiteral("WUN_Window"));
        QAction *exit = window ? window->findChild<QAction *>(QStringLiteral("action_exit")) : nullptr;
        if (quitHow.startsWith(QLatin1String("exit")) && exit) {
            log(QStringLiteral("exit"));
            exit->trigger();
        } else {
            closeHost();
        }
    }

    // Quit mode, once the unanswered question has gone and its caller has
    // returned: what is still there (both windows, the program's file),
    // then the same end again.
    void endAgain()
    {
        const auto shown = [](QWidget *w) {
            return QLatin1String(w && w->isVisible() ? "shown" : "gone");
        };
        log(QStringLiteral("alive host %1 ide %2")
                .arg(shown(topLevelTitled(QStringLiteral("Scheme"))),
                     shown(topLevelNamed(QStringLiteral("WUN_Window")))));
        log(QLatin1String(fileBytes(programs.at(0)) == requestedBytes ? "file unchanged"
                                                                        : "file changed"));
        endIde();
    }

    // Send-only mode: the console once, at the end of the session.
    void logConsoleAtEnd()
    {
        if (consoleLogged)
            return;
        consoleLogged = true;
        logConsole();
    }

protected:
    // Send-only mode: the host's window is about to close (its own
    // handler, which stops the segments, runs after this).
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (quitMode && event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                answerLater(box);
        if (event->type() == QEvent::Close && watched == hostWindow)
            logConsoleAtEnd();
        return QObject::eventFilter(watched, event);
    }

private:
    // Send-only mode: one request a turn of the event loop, and the host's
    // window watched for its close (the console is logged then).
    void sendNext()
    {
        watchHostClose();
        if (next >= programs.size())
            return;
        if (!isSignalConnected(QMetaMethod::fromSignal(&RunProbe::requestRun))) {
            log(QStringLiteral("noRunner"));
            return;
        }
        const QString path = programs.at(next++);
        log(QStringLiteral("request ") + quoted(path));
        emit requestRun(path);
        QTimer::singleShot(0, this, &RunProbe::requestNext);
    }

    // The relaying object's run thread (a QThread child of it; the one of
    // class RunThread when there are several).  The first relay of a run arrives
    // while the run thread waits for it, so the thread's end is still to
    // come; a thread already ended counts as the end of this run.
    void watchRunThread(QObject *relayer)
    {
        if (!relayer)
            return;
        // The module may keep other threads (a helper that relays text
        // printed on the GUI thread): its RunThread first.
        QThread *thread = runThreadOf(relayer, "RunThread");
        if (!thread)
            return;
        runThread = thread;
        quiet.stop();
        connect(thread, &QThread::finished, this, &RunProbe::runEnded, Qt::QueuedConnection);
        if (thread->isFinished() && awaitingEnd)
            QTimer::singleShot(0, this, &RunProbe::runEnded);
    }

    // What the console window shows: its text, then each fragment with
    // its colour.
    void logConsole()
    {
        QWidget *window = topLevelTitled(QStringLiteral("Console"));
        QTextEdit *edit = window ? window->findChild<QTextEdit *>() : nullptr;
        if (!edit) {
            log(QStringLiteral("console missing"));
            return;
        }
        QTextDocument *doc = edit->document();
        log(QStringLiteral("console text ") + quoted(doc->toPlainText()));
        for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid())
                    continue;
                const QString colour = f.charFormat().foreground().color().name();
                log(QStringLiteral("console colour ") + colour + QLatin1Char(' ') +
                    quoted(f.text()));
            }
        }
    }

    // What the IDE's message dock shows.
    void logIdeDock()
    {
        QWidget *window = topLevelNamed(QStringLiteral("WUN_Window"));
        QTextEdit *edit = nullptr;
        const QList<QDockWidget *> docks =
            window ? window->findChildren<QDockWidget *>() : QList<QDockWidget *>();
        for (QDockWidget *d : docks)
            if (d->windowTitle() == QString::fromUtf8("Вывод сообщений и статистика"))
                edit = d->findChild<QTextEdit *>();
        if (!edit) {
            log(QStringLiteral("ide missing"));
            return;
        }
        log(QStringLiteral("ide text ") + quoted(edit->toPlainText()));
    }

    // Send-only mode: the host's window, watched for its close event.
    void watchHostClose()
    {
        if (hostWindow)
            return;
        hostWindow = topLevelTitled(QStringLiteral("Scheme"));
        if (hostWindow)
            hostWindow->installEventFilter(this);
    }

    // Quit mode: the box is logged and answered from its own event loop;
    // with "exit-close-..." the host's window is closed first, while the
    // box is open.  The first box of "...-escape" and "...-shut" is closed
    // without an answer, with the Escape key or as its title-bar button
    // closes it; once it has gone, the probe ends the IDE again.
    void answerLater(QMessageBox *box)
    {
        log(QStringLiteral("question ") + quoted(box->text()));
        const bool first = questionsSeen++ == 0;
        if (quitHow.startsWith(QLatin1String("exit-close")) && !closedWhileAsking) {
            closedWhileAsking = true;
            QMetaObject::invokeMethod(this, &RunProbe::closeHost, Qt::QueuedConnection);
        }
        const bool escape = quitHow.endsWith(QLatin1String("-escape"));
        if (first && (escape || quitHow.endsWith(QLatin1String("-shut")))) {
            QPointer<QMessageBox> shown(box);
            // The box is the asker's own: it goes when the asker returns.
            connect(box, &QObject::destroyed, this,
                    [this] { QTimer::singleShot(0, this, &RunProbe::endAgain); });
            QMetaObject::invokeMethod(
                this,
                [this, shown, escape] {
                    if (!shown)
                        return;
                    log(QLatin1String(escape ? "answer escape" : "answer shut"));
                    if (escape) {
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QCoreApplication::sendEvent(shown, &press);
                    } else {
                        shown->close();
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        const QString text = QString::fromUtf8(quitHow.endsWith(QLatin1String("yes")) ? "Да" : "Нет");
        QPointer<QMessageBox> shown(box);
        QMetaObject::invokeMethod(
            this,
            [this, shown, text] {
                if (!shown)
                    return;
                for (QAbstractButton *b : shown->buttons()) {
                    if (b->text() == text) {
                        log(QStringLiteral("answer ") + quoted(text));
                        b->click();
                        return;
                    }
                }
                log(QStringLiteral("no answer"));
            },
            Qt::QueuedConnection);
    }

    // As a user would: the host then stops its segments and ends.
    void closeHost()
    {
        log(QStringLiteral("close"));
        if (QWidget *window = topLevelTitled(QStringLiteral("Scheme")))
            window->close();
    }

    void log(const QString &entry)
    {
        const bool gui = QCoreApplication::instance() &&
                         QThread::currentThread() == QCoreApplication::instance()->thread();
        const QString line = entry + QLatin1Char(' ') +
                             QLatin1String(gui ? "gui" : "other") + QLatin1Char('\n');
        const QString path = qEnvironmentVariable(QV_VIRTUALDEVICE_LOG_ENV);
        if (path.isEmpty())
            return;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line.toUtf8());
    }

    QStringList programs;
    qsizetype next = 0;
    bool sendOnly = false;
    bool ideMode = false;
    bool quitMode = false;
    bool closedWhileAsking = false;
    int questionsSeen = 0;
    QByteArray requestedBytes; // quit mode: the program's file when requested
    QString quitHow;
    bool consoleLogged = false;
    bool started = false;
    bool awaitingEnd = false;
    QPointer<QThread> runThread;
    QPointer<QWidget> hostWindow;
    std::atomic<int> startedRuns{0};
    QTimer quiet;
};

#include "runprobe.moc"
