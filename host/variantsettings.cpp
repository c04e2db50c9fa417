// The typed settings store and its exchange with a segment; the layout and
// the locking rules are in variantsettings.h.
#include "variantsettings.h"

#include "appdir.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>

namespace {

// Marks a file that has been written at least once.
const QString markerKey = QStringLiteral("SettingsDefined");

const char *const changeVariantSignature = "changeVariant(QString,QVariant,bool)";

// What the store's QSettings base opens: the file, or nothing at all when
// something else stands in its place (QSettings reads its file as it is
// made).
QString readablePath(const QString &path)
{
    return qvpaths::isRegularOrAbsent(path) ? path : QString();
}

} // namespace

// A relative name is taken from the working directory of the moment, as
// QSettings takes it.
VariantSettings::VariantSettings(const QString &name, QObject *parent)
    : QSettings(readablePath(name + QStringLiteral(".pst")), QSettings::IniFormat, parent),
      path(QFileInfo(name + QStringLiteral(".pst")).absoluteFilePath())
{
    registerSettingsListType();
    if (!value(markerKey).toBool())
        return;
    const QStringList keys = allKeys();
    for (const QString &key : keys)
        storeVariant(key, value(key));
}

VariantSettings::~VariantSettings()
{
    // Pending changes are written; no signal leaves a store that is going,
    // since its receivers may be going too.
    if (isDirty())
        write(false);
}

QString VariantSettings::settingsFile() const
{
    return path;
}

bool VariantSettings::isDirty() const
{
    QMutexLocker lock(&recordsLock);
    return dirty;
}

void VariantSettings::storeVariant(const QString &key, const QVariant &value, int type,
                                   const QString &displayName, const QVariant &extradata1,
                                   const QVariant &extradata2, const QString &tooltip,
                                   const QString &doclink)
{
    QMutexLocker lock(&recordsLock);
    for (SETTINGDESC &s : records) {
        if (s.key == key) {
            s.value = value;
            return;
        }
    }
    records.append(
        SETTINGDESC{key, value, type, displayName, extradata1, extradata2, tooltip, doclink});
}

bool VariantSettings::syncSettings()
{
    return write(true);
}

bool VariantSettings::write(bool report)
{
    bool ok;
    {
        QMutexLocker serial(&syncLock);
        storeVariant(markerKey, true);
        SettingsList snapshot;
        {
            QMutexLocker lock(&recordsLock);
            snapshot = records;
            dirty = false;
        }
        // Checked at every write: the file may have been replaced since.
        ok = qvpaths::isRegularOrAbsent(path);
        if (ok) {
            // A writer of this write's own, so that its status tells about
            // this write only (see the header).
            QSettings out(path, QSettings::IniFormat);
            for (const SETTINGDESC &s : std::as_const(snapshot))
                out.setValue(s.key, s.value);
            out.sync();
            ok = out.status() == QSettings::NoError;
        }
        if (!ok) {
            QMutexLocker lock(&recordsLock);
            dirty = true;
        }
    }
    if (!ok && report)
        emit writeFailed(path);
    return ok;
}

bool VariantSettings::changeVariant(const QString &key, const QVariant &value, bool sync)
{
    {
        QMutexLocker lock(&recordsLock);
        SETTINGDESC *found = nullptr;
        for (SETTINGDESC &s : records) {
            if (s.key == key) {
                found = &s;
                break;
            }
        }
        if (!found)
            return false;
        found->value = value;
        dirty = true;
    }
    const bool written = !sync || syncSettings();
    emit changeOpenVariant(key);
    return written;
}

SettingsWrite adoptDeclaredSettings(VariantSettings *store, const SettingsList &declared)
{
    const bool same = store->records == declared; // keys, in order
    store->records = declared;
    if (same)
        return SettingsWrite::NotNeeded;
    return store->syncSettings() ? SettingsWrite::Written : SettingsWrite::Failed;
}

VariantSettings *openSegmentSettings(const QString &name, PluginInterface *plugin,
                                     QObject *object, SettingsWrite *write)
{
    if (write)
        *write = SettingsWrite::NotNeeded;
    auto *store = new VariantSettings(name, object);
    const SettingsList declared = plugin->exchangeSettings(store->records);
    if (declared.isEmpty()) {
        delete store;
        return nullptr;
    }
    const SettingsWrite result = adoptDeclaredSettings(store, declared);
    if (write)
        *write = result;
    // A segment without the signal simply never changes its settings itself;
    // looking first spares Qt's warning about a missing signal.
    if (object &&
        object->metaObject()->indexOfSignal(changeVariantSignature) >= 0)
        QObject::connect(object, SIGNAL(changeVariant(QString, QVariant, bool)), store,
                         SLOT(changeVariant(QString, QVariant, bool)));
    return store;
}
