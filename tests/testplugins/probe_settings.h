// The settings a probe segment declares, with their defaults, in the order
// it declares them: one setting of every type code the settings store
// knows, and one ("Zlist") of a code without an editor.  Shared by the
// probe plug-in library and the in-process probe of the host's settings
// tests, so both declare the same list.
#ifndef QV_TEST_PROBE_SETTINGS_H
#define QV_TEST_PROBE_SETTINGS_H

#include <QColor>
#include <QStringList>
#include <QVariantList>

#include "segment.h"

inline SettingsList probeSettingDefinitions()
{
    const QVariantList range01{0.0, 1.0};
    return {
        {"enabled", true, SettingType::Bool, "Включено", 0, 0, "switch", ""},
        {"count", 5, SettingType::Int, "Число", QVariantList{0, 10}, 1, "", ""},
        {"ratio", 0.25, SettingType::Double, "Доля", range01, 0.05, "", "doc#ratio"},
        {"title", QStringLiteral("Пробный сегмент"), SettingType::String, "Заголовок", 0, 0, "",
         ""},
        {"color", QColor(10, 20, 30), SettingType::Color, "Цвет", 0, 0, "", ""},
        {"folder", QStringLiteral("/tmp/пробный каталог"), SettingType::DirPath, "Каталог",
         QStringLiteral("Изменение вступит в силу после перезапуска"), 0, "", ""},
        {"mode", 1, SettingType::Choice, "Режим", QStringList{"один", "два", "три"}, 0, "", ""},
        {"Zlist", QStringList{"a", "b"}, SettingType::Invalid, "", 0, 0, "", ""},
    };
}

#endif
