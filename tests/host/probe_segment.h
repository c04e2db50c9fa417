// A segment plug-in object for the settings tests, used in process: one
// setting of every type code, defined in place on the list the host hands
// over (keys already there keep their place and value), and the run-time
// changeVariant signal.
#ifndef QV_TEST_PROBE_SEGMENT_H
#define QV_TEST_PROBE_SEGMENT_H

#include <QColor>
#include <QHash>
#include <QObject>
#include <QStringList>

#include "segment.h"

class ProbeSegment : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginInterface)

public:
    // The settings the probe declares, with their defaults, in the order
    // it declares them.
    static SettingsList definitions()
    {
        const QVariantList range01{0.0, 1.0};
        return {
            {"enabled", true, SettingType::Bool, "Включено", 0, 0, "switch", ""},
            {"count", 5, SettingType::Int, "Число", QVariantList{0, 10}, 1, "", ""},
            {"ratio", 0.25, SettingType::Double, "Доля", range01, 0.05, "", "doc#ratio"},
            {"title", QStringLiteral("Пробный сегмент"), SettingType::String, "Заголовок", 0, 0,
             "", ""},
            {"color", QColor(10, 20, 30), SettingType::Color, "Цвет", 0, 0, "", ""},
            {"folder", QStringLiteral("/tmp/пробный каталог"), SettingType::DirPath, "Каталог",
             QStringLiteral("Изменение вступит в силу после перезапуска"), 0, "", ""},
            {"mode", 1, SettingType::Choice, "Режим", QStringList{"один", "два", "три"}, 0, "",
             ""},
            {"Zlist", QStringList{"a", "b"}, SettingType::Invalid, "", 0, 0, "", ""},
        };
    }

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
