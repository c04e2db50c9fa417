/*
 * variantsettings.h - a segment's typed settings store.
 *
 * The store holds a segment's settings (SETTINGDESC records) in memory and
 * keeps their values in an INI file, name + ".pst".  Only the values reach
 * the file, each under its key in QSettings' own encoding of the variant,
 * plus the marker "SettingsDefined" = true once the file has been written;
 * a file without a true marker is not read at all.  Types, display names,
 * extra data, tooltips and links come from the segment at every start.
 *
 * Records: in the order in which they were first stored.  After the first
 * write the marker is a record too (type 0), and every store loaded from a
 * marked file holds it.  The settings dialog and the host read and write
 * records directly, on the GUI thread.
 *
 * Locks: recordsLock guards records and dirty inside the store's own
 * slots; syncLock makes a write exclusive.  A write takes syncLock, then
 * recordsLock for as long as it copies the records, so a value changed on
 * another thread during the write is either in the copy or leaves the store
 * dirty.  No signal is emitted while a lock is held: a receiver may call the
 * store back.
 *
 * Write failures: QSettings keeps the first error it meets for the life of
 * the object, so a store whose file once could not be written (or parsed)
 * would go on reporting that error after later writes succeeded.  The store
 * therefore writes through a QSettings of its own for each write, opened on
 * the same file (Qt shares the file's parsed data between the two), whose
 * status tells about that write only.  Anything but NoError counts as a
 * failure: a file replaced on disk by an unparsable one since it was read
 * reports a parse error, and the write is then reported failed even if it
 * went through, never the other way round.  A failed write returns false,
 * leaves the store dirty and emits writeFailed(file name); the values stay
 * in memory.  Whoever shows the failure to the user connects writeFailed.
 *
 * Not a regular file: a directory, pipe or device where the ".pst" should
 * be is neither read (the store starts empty, as with a missing file) nor
 * written (every write fails as above); a pipe would otherwise block the
 * host for ever inside QSettings.  The QSettings base is then opened on no
 * file at all: settingsFile() names the ".pst" in every case.
 */
#ifndef QV_VARIANTSETTINGS_H
#define QV_VARIANTSETTINGS_H

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include "segment.h"

class VariantSettings : public QSettings
{
    Q_OBJECT

public:
    /* Opens name + ".pst" (relative names from the working directory) and
     * loads the values of a marked file as records of type 0. */
    VariantSettings(const QString &name, QObject *parent);
    ~VariantSettings() override;

    /* The ".pst" file's absolute path. */
    QString settingsFile() const;

    /* A value changed through changeVariant and not yet written. */
    bool isDirty() const;

    /* The store's settings, in the order in which they were first stored. */
    SettingsList records;

signals:
    /* After changeVariant has changed the value of key. */
    void changeOpenVariant(QString key);
    /* A write of the file failed; the values stay in memory only. */
    void writeFailed(QString fileName);

public slots:
    /* Stores a value: an existing key only takes the new value (its type
     * and descriptions stay); a new key is appended with every argument.
     * Touches neither the file nor dirty, and emits nothing. */
    void storeVariant(const QString &key, const QVariant &value,
                      int type = SettingType::Invalid,
                      const QString &displayName = QString(),
                      const QVariant &extradata1 = QVariant(0),
                      const QVariant &extradata2 = QVariant(0),
                      const QString &tooltip = QString(),
                      const QString &doclink = QString());

    /* Writes the marker and every value; true when the file holds them. */
    bool syncSettings();

    /* Changes the value of a key the store holds (an unknown key changes
     * nothing and emits nothing), writes the file when sync is set, and
     * emits changeOpenVariant(key).  True when the value changed and, with
     * sync, reached the file. */
    bool changeVariant(const QString &key, const QVariant &value, bool sync = false);

private:
    bool write(bool report);

    const QString path; // the ".pst" file, absolute
    mutable QMutex recordsLock;
    QMutex syncLock;
    bool dirty = false;
};

/* What became of the file when a store took a segment's declared list. */
enum class SettingsWrite {
    NotNeeded, // the keys were those of the store: the file was left alone
    Written,   // the keys differed and the file was rewritten
    Failed     // the keys differed and the write failed (writeFailed emitted)
};

/* Gives a store the list that its segment declared: the store's records
 * become the declared list, and the file is written only when the keys
 * differ from the records they replace in number or order. */
SettingsWrite adoptDeclaredSettings(VariantSettings *store, const SettingsList &declared);

/* The start-up exchange with a segment plug-in.  Opens a store on name
 * (".pst" added) parented to object, hands the plug-in a copy of the stored
 * records and takes its declared list.  An empty list means the segment has
 * no settings: the store is deleted and null returned.  Otherwise the store
 * adopts the list and, when object has the signal
 * changeVariant(QString,QVariant,bool), that signal is connected to the
 * store.  *write (when given) tells what became of the file. */
VariantSettings *openSegmentSettings(const QString &name, PluginInterface *plugin,
                                     QObject *object, SettingsWrite *write = nullptr);

#endif
