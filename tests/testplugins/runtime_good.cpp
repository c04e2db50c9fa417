// A runtime module that starts: it makes its own segment object, looks up
// the probe's callback table and two names that yield nothing, the way the
// real module hands the lookup to its extension libraries, and answers the
// host's stop request with pluginDead().  It offers one automatic relay
// output, which the host connects to every "ProbeRelay" input at start-up.
//
// With QV_FAKE_RUNTIME_CLOSE_MS set to a number it also closes every
// visible top-level window after that many milliseconds and again every
// 200 ms, so a test that runs the real program can make it end.
#include <QApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "probe.h"
#include "segment.h"

namespace {

SEGINTERFACE runtimeRows[1] = {
    {"\xD0\xE5\xF2\xF0\xE0\xED\xF1\xEB\xFF\xF6\xE8\xFF", // Ретрансляция
     "ProbeRelay", "2relay(QString)", Qt::AutoConnection, nullptr, true},
};

SEGINTERFACES runtimeRecord = {
    "\xC8\xF1\xEF\xEE\xEB\xED\xE8\xF2\xE5\xEB\xFC", // Исполнитель
    "_qvfake",
    nullptr, // no icon
    nullptr, // no callbacks
    runtimeRows,
    sizeof runtimeRows / sizeof runtimeRows[0],
    0,
    1,
    nullptr, // object: made by initSegment
    nullptr,
    nullptr, // no run slot
    "1slExit()",
    nullptr,
    nullptr,
    nullptr,
};

// Closes the visible top-level windows, then comes back in 200 ms.
void closeTopLevels()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->isVisible())
            w->close();
    QTimer::singleShot(200, qApp, closeTopLevels);
}

} // namespace

// The runtime segment's object: the relay output and the stop slot.
class FakeRuntime : public QObject
{
    Q_OBJECT

public:
    explicit FakeRuntime(QObject *parent) : QObject(parent)
    {
        setProperty("stops", 0);
        setProperty("deadSent", 0);
        setProperty("relaySent", 0);
        setProperty("stopDelayMs", 0);
    }

signals:
    void relay(QString text);
    void pluginDead();

public slots:
    void slExit()
    {
        bump("stops");
        const int delay = property("stopDelayMs").toInt();
        if (delay <= 0)
            die();
        else
            QTimer::singleShot(delay, this, &FakeRuntime::die);
    }

    void sendRelay(QString text)
    {
        bump("relaySent");
        emit relay(text);
    }

private:
    void bump(const char *counter) { setProperty(counter, property(counter).toInt() + 1); }

    void die()
    {
        bump("deadSent");
        emit pluginDead();
    }
};

class RuntimeGoodPlugin : public QObject, public QV_WUN_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QV_WUN_interface_iid)
    Q_INTERFACES(QV_WUN_interface)

public:
    // A new object at every call, so a host started again in the same
    // process sees fresh counters and fresh lookups; earlier objects stay
    // alive as children of the root instance, since an earlier host may
    // still hold them.
    SEGINTERFACES *initSegment(QApplication *app, SEGLOOKUP lookup) override
    {
        auto *object = new FakeRuntime(this);
        void *probe = lookup ? lookup("_probe") : nullptr;
        const bool nullGivesNull = lookup ? lookup(nullptr) == nullptr : true;
        const bool coreGivesNull = lookup ? lookup("quorlcore") == nullptr : true;
        object->setProperty("lookupGiven", lookup != nullptr);
        object->setProperty("probeLookup",
                            qulonglong(reinterpret_cast<quintptr>(probe)));
        object->setProperty("probePing",
                            probe ? static_cast<ProbeCallbacks *>(probe)->ping() : -1);
        object->setProperty("nullLookup", nullGivesNull);
        object->setProperty("coreLookup", coreGivesNull);

        bool timed = false;
        const int closeMs = qEnvironmentVariable("QV_FAKE_RUNTIME_CLOSE_MS").toInt(&timed);
        if (timed && app)
            QTimer::singleShot(closeMs < 0 ? 0 : closeMs, app, closeTopLevels);

        runtimeRecord.object = object;
        return &runtimeRecord;
    }
};

#include "runtime_good.moc"
