// The probe segment plug-in: a segment with a palette icon, a callback
// table, a run and a stop slot, placed/removed methods, a data pair, a
// request/answer pair and an automatic relay input.  Everything it sees is
// counted in dynamic properties of its root instance (probe.h lists them).
//
// Built five times; the compile definitions choose the segment name
// (PROBE_SEGNAME), the instance limit (PROBE_MAX_INSTANCES) and, with
// PROBE_DEAF, a stop slot that does not exist; PROBE_AUTO_FIRST gives it
// two rows only, the automatic relay input first and the data input second;
// PROBE_AUTO_SIGNAL gives it two rows on the data key, an automatic output
// and an input.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include "probe.h"
#include "probe_settings.h"
#include "segment.h"

#ifndef PROBE_SEGNAME
#define PROBE_SEGNAME "_probe"
#endif
#ifndef PROBE_MAX_INSTANCES
#define PROBE_MAX_INSTANCES 1
#endif
#ifdef PROBE_DEAF
#define PROBE_STOP_SLOT "1noSuchStop()" // the object has no such slot
#else
#define PROBE_STOP_SLOT "1stopProbe()"
#endif

namespace {

int probePing(void) { return QV_PROBE_PING; }

ProbeCallbacks probeCallbacks = {probePing};

// Rows 2/4 and 3/5 are the two halves of the request/answer pair: a
// request sent through row 2 is answered into row 4, a request taken in
// through row 3 is answered out of row 5.
SEGINTERFACE probeRows[7] = {
    // caption, key, signature, connection type, partner, automatic
    {"\xC2\xFB\xF5\xEE\xE4", // Выход
     "ProbeData", "2dataOut(QString)", Qt::AutoConnection, nullptr, false},
    {"\xC2\xF5\xEE\xE4", // Вход
     "ProbeData", "1dataIn(QString)", Qt::AutoConnection, nullptr, false},
    {"\xC7\xE0\xEF\xF0\xEE\xF1", // Запрос
     "ProbeRequest", "2request(QString)", Qt::DirectConnection, &probeRows[4], false},
    {"\xCF\xF0\xE8\xB8\xEC \xE7\xE0\xEF\xF0\xEE\xF1\xE0", // Приём запроса
     "ProbeRequest", "1takeRequest(QString)", Qt::AutoConnection, &probeRows[5], false},
    {"", nullptr, "1answer(QString)", Qt::AutoConnection, &probeRows[2], false},
    {"", nullptr, "2reply(QString)", Qt::AutoConnection, &probeRows[3], false},
    {"\xD0\xE5\xF2\xF0\xE0\xED\xF1\xEB\xFF\xF6\xE8\xFF", // Ретрансляция
     "ProbeRelay", "1relayIn(QString)", Qt::AutoConnection, nullptr, true},
};

#ifdef PROBE_AUTO_FIRST
SEGINTERFACE autoFirstRows[2] = {
    {"\xD0\xE5\xF2\xF0\xE0\xED\xF1\xEB\xFF\xF6\xE8\xFF", // Ретрансляция
     "ProbeRelay", "1relayIn(QString)", Qt::AutoConnection, nullptr, true},
    {"\xC2\xF5\xEE\xE4", // Вход
     "ProbeData", "1dataIn(QString)", Qt::AutoConnection, nullptr, false},
};
#define PROBE_ROWS autoFirstRows
#elif defined(PROBE_AUTO_SIGNAL)
SEGINTERFACE autoSignalRows[2] = {
    {"\xC2\xFB\xF5\xEE\xE4", // Выход
     "ProbeData", "2dataOut(QString)", Qt::AutoConnection, nullptr, true},
    {"\xC2\xF5\xEE\xE4", // Вход
     "ProbeData", "1dataIn(QString)", Qt::AutoConnection, nullptr, false},
};
#define PROBE_ROWS autoSignalRows
#else
#define PROBE_ROWS probeRows
#endif

SEGINTERFACES probeRecord = {
    "\xCF\xF0\xEE\xE1\xE0", // Проба
    PROBE_SEGNAME,
    ":/probe/probe.png",
    &probeCallbacks,
    PROBE_ROWS,
    sizeof PROBE_ROWS / sizeof PROBE_ROWS[0],
    0,                   // instance: the host's
    PROBE_MAX_INSTANCES,
    nullptr,             // object: the host fills in the root instance
    nullptr,             // item: the host's
    "1runProbe()",
    PROBE_STOP_SLOT,
    "placed",
    "removed",
    nullptr,             // settings: the host's
};

} // namespace

class ProbePlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    ProbePlugin()
    {
        registerSettingsListType();
        for (const char *counter :
             {"runs", "stops", "deadSent", "placedCount", "removedCount", "dataCount",
              "requestsTaken", "answerCount", "relayCount", "settingsSeen", "initCalls"})
            setProperty(counter, 0);
        for (const char *text : {"dataIn", "answer", "relayed"})
            setProperty(text, QString());
        setProperty("stopDelayMs", 100);
        setProperty("settingsReceived", QStringList());
        setProperty("settingsInEffect", QVariantMap());
    }

    // The record as published: a host that loads this library again in
    // the same process (a second start) counts instances afresh and fills
    // in the object again.
    SEGINTERFACES *initSegment() override
    {
        bump("initCalls");
        probeRecord.instance = 0;
        probeRecord.object = nullptr;
        return &probeRecord;
    }

    Q_INVOKABLE void placed() { bump("placedCount"); }
    Q_INVOKABLE void removed() { bump("removedCount"); }

signals:
    void dataOut(QString text);
    void request(QString text);
    void reply(QString text);
    void changeVariant(QString key, QVariant value, bool sync);
    void pluginDead();

public slots:
    SettingsList exchangeSettings(SettingsList stored) override
    {
        QStringList receivedKeys;
        for (const SETTINGDESC &s : stored)
            receivedKeys.append(s.key);
        QVariantMap inEffect;
        const SettingsList defs = probeSettingDefinitions();
        for (const SETTINGDESC &d : defs)
            inEffect.insert(d.key, defineSetting(stored, d));
        setProperty("settingsReceived", receivedKeys);
        setProperty("settingsInEffect", inEffect);
        setProperty("count", inEffect.value("count").toInt());
        bump("settingsSeen");
        return stored;
    }

    void runProbe() { bump("runs"); }

    void stopProbe()
    {
        bump("stops");
        const int delay = property("stopDelayMs").toInt();
        if (delay <= 0)
            die();
        else
            QTimer::singleShot(delay, this, &ProbePlugin::die);
    }

    void dataIn(QString text)
    {
        setProperty("dataIn", text);
        bump("dataCount");
    }

    void takeRequest(QString text)
    {
        bump("requestsTaken");
        emit reply(text + "!");
    }

    void answer(QString text)
    {
        setProperty("answer", text);
        bump("answerCount");
    }

    void relayIn(QString text)
    {
        setProperty("relayed", text);
        bump("relayCount");
    }

    void sendData(QString text) { emit dataOut(text); }
    void sendRequest(QString text) { emit request(text); }
    void setSetting(QString key, QVariant value, bool sync) { emit changeVariant(key, value, sync); }

private:
    void bump(const char *counter) { setProperty(counter, property(counter).toInt() + 1); }

    void die()
    {
        bump("deadSent");
        emit pluginDead();
    }
};

#include "probe_plugin.moc"
