// The IDE's settings (see settings.h).
#include "settings.h"

#include "appdir.h"
#include "colorpicker.h"
#include "textcodec.h"

#include <cmath>

Settings *theSettings = nullptr;

namespace {

const char settingsFile[] = "QvWUNini.set";
const char marker[] = "SettingsDefined";

// One field and its key: reading converts the stored value to the field's
// type without a default, writing stores the field as it is.
template <class T> void exchange(QSettings &s, bool write, const char *key, T &field)
{
    if (write)
        s.setValue(QLatin1String(key), QVariant::fromValue(field));
    else
        field = s.value(QLatin1String(key)).value<T>();
}

// A colour read from the file is made safe to use (see storedColor).
template <> void exchange(QSettings &s, bool write, const char *key, QColor &field)
{
    if (write)
        s.setValue(QLatin1String(key), QVariant::fromValue(field));
    else
        field = storedColor(s.value(QLatin1String(key)).value<QColor>());
}

// A number read from the file is brought into the range the settings
// dialog offers for it, so that the view's layout never works with sizes
// no dialog could have set.  A missing key keeps its empty value.  (The
// recent-program list's length is taken as it stands: the list gives 0 a
// meaning of its own, no bound, and any length is safe there.)
template <class T>
void exchangeInRange(QSettings &s, bool write, const char *key, T &field, T low, T high)
{
    exchange(s, write, key, field);
    const QString k = QLatin1String(key);
    if (write || !s.contains(k))
        return;
    bool ok = false;
    const double read = s.value(k).toDouble(&ok);
    const double v = ok && !std::isnan(read) ? read : double(field);
    field = v < double(low) ? low : v > double(high) ? high : T(v);
}

} // namespace

#define QV_SETTING(s, write, field) exchange(s, write, #field, field)
#define QV_SETTING_IN(s, write, field, low, high)                                                  \
    exchangeInRange<decltype(field)>(s, write, #field, field, low, high)

/* A settings file is read and written only where it is a regular file or
 * none yet: with a pipe, a directory or a device in its place the IDE runs
 * on its defaults and its QSettings base opens no file at all. */
static QString settingsPath()
{
    const QString path = QLatin1String(settingsFile);
    return qvpaths::isRegularOrAbsent(path) ? path : QString();
}

Settings::Settings() : QSettings(settingsPath(), QSettings::IniFormat)
{
    if (value(QLatin1String(marker)).toBool()) {
        readWrite(false);
    } else {
        setDefaults();
        readWrite(true);
    }
    applyCharSet();
}

void Settings::applyCharSet() const
{
    qvcodec::setCodecName(CharSet.toLatin1());
}

void Settings::readWrite(bool write)
{
    if (write)
        setValue(QLatin1String(marker), true);
    beginGroup(QStringLiteral("ViewSettings"));
    beginGroup(QStringLiteral("ProgramText"));
    beginGroup(QStringLiteral("FontsAndColors"));
    QV_SETTING(*this, write, operationTextColor);
    QV_SETTING(*this, write, varTextColor);
    QV_SETTING(*this, write, autocommentTextColor);
    QV_SETTING(*this, write, commentTextColor);
    QV_SETTING(*this, write, intConstTextColor);
    QV_SETTING(*this, write, floatConstTextColor);
    QV_SETTING(*this, write, textConstTextColor);
    QV_SETTING(*this, write, operationFrameColor);
    QV_SETTING(*this, write, arrayFrameColor);
    QV_SETTING(*this, write, blockFrameColor);
    QV_SETTING(*this, write, emptyBackgroundColor);
    QV_SETTING(*this, write, fantomColor);
    QV_SETTING(*this, write, cursorColor);
    QV_SETTING(*this, write, editColor);
    QV_SETTING(*this, write, selectionColor);
    QV_SETTING(*this, write, breakpointColor);
    QV_SETTING(*this, write, breakpointCursorColor);
    QV_SETTING(*this, write, arrowStopColor);
    QV_SETTING(*this, write, storedPositionColor);
    endGroup();
    beginGroup(QStringLiteral("DistanciesAndSizes"));
    QV_SETTING_IN(*this, write, leftIndent, 1u, 40u);
    QV_SETTING_IN(*this, write, RightMargin, 100u, 2000u);
    QV_SETTING_IN(*this, write, InterLine, -3, 3);
    QV_SETTING_IN(*this, write, HorSpace, 3u, 10u);
    QV_SETTING(*this, write, scaleFactor);
    endGroup();
    beginGroup(QStringLiteral("OtherSettings"));
    QV_SETTING_IN(*this, write, float_precission, 0u, 7u);
    QV_SETTING_IN(*this, write, float_style, 0, 1);
    QV_SETTING(*this, write, ParsPeriod);
    endGroup();
    endGroup();
    endGroup();
    beginGroup(QStringLiteral("ShellSettings"));
    QV_SETTING(*this, write, MRUlist);
    QV_SETTING(*this, write, MRU_max_length);
    QV_SETTING(*this, write, CharSet);
    endGroup();
    if (write)
        sync();
}
