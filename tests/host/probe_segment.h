// A segment plug-in object for the settings tests, used in process: one
// setting of every type code, defined in place on the list the host hands
// over (keys already there keep their place and value), and the run-time
// changeVariant signal.
#ifndef QV_TEST_PROBE_SEGMENT_H
#define QV_TEST_PROBE_SEGMENT_H

#include <QHash>
#include <QObject>
#include <QStringList>

#include "segment.h"
#include "../testplugins/probe_settings.h"

class ProbeSegment : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginInterface)

public:
    // The settings the probe declares, with their defaults, in the order
    // it declares them (the same list as the probe plug-in library's).
    static SettingsList definitions() { return probeSettingDefinitions(); }

    SEGINTERFACES *initSegment() override { return nullptr; }

    // What the host handed over at the last exchange, how often it asked,
    // and the values the probe took.
    SettingsList received;
    int exchanges = 0;
    QHash<QString, QVariant> inEffect;

    void emitChange(const QString &key, const QVariant &value, bool sync)
    {
        emit changeVariant(key, value, sync);
    }

signals:
    void changeVariant(QString key, QVariant value, bool sync);

public slots:
    SettingsList exchangeSettings(SettingsList stored) override
    {
        received = stored;
        ++exchanges;
        const SettingsList defs = definitions();
        for (const SETTINGDESC &d : defs)
            inEffect.insert(d.key, defineSetting(stored, d));
        return stored;
    }
};

// A plug-in that keeps the interface's own exchange and has no
// changeVariant signal.
class PlainSegment : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginInterface)

public:
    SEGINTERFACES *initSegment() override { return nullptr; }
};

#endif
