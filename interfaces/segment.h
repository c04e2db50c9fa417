/*
 * segment.h - the contract between the scheme host and its segments.
 *
 * A segment is the host itself, a segment plug-in from the host's
 * "plugins" directory, or the language runtime module.  Each publishes one
 * static SEGINTERFACES record with its SEGINTERFACE rows, written as one
 * brace initialiser in the module that owns it; the host reads the record,
 * fills the fields that are its own (instance, object when left null, item,
 * settings) and connects the rows' signals and slots by their signature
 * strings.
 *
 *   PluginInterface    a segment plug-in, "vexil.EmptyPlugin.PluginInterface/1.0"
 *   QV_WUN_interface   the runtime module, "tarvo.QV_WUN.QV_WUN_interface/1.5"
 *   SETTINGDESC        one typed setting; SettingsList is what crosses
 *                      between a segment and its settings store
 *   hostLookup         the host's SEGLOOKUP: segment name -> callback table
 *
 * SEGLOOKUP, and everything else the extension libraries see, is plain C
 * and lives in qv_types.h; this header is C++ and Qt.
 *
 * Row signatures are encoded as Qt's SIGNAL and SLOT macros encode them: a
 * leading '2' for a signal, '1' for a slot, blanks allowed ("2sig( QString )").
 * A row's connection type is a Qt enumerator, never a number: the rows of
 * the system were written for a numbering in which blocking-queued was 4,
 * and Qt 6 reads 4 as an automatic connection.
 */
#ifndef QV_SEGMENT_H
#define QV_SEGMENT_H

#include <stdint.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtPlugin>

#include "qv_types.h"

QT_BEGIN_NAMESPACE
class QApplication;
class QObject;
QT_END_NAMESPACE

class ConnectableItem; // the segment's palette item, made by the host
class VariantSettings; // the segment's settings store, made by the host

/* One interface row: one signal or slot of the segment's object. */
struct SEGINTERFACE {
    const char *caption;               // shown in the interface selector; Windows-1251
    const char *key;                   // interface type key (ASCII); null: answer half of a pair
    const char *signature;             // "2signal(...)" or "1slot(...)"
    Qt::ConnectionType connectionType; // used when this row is the sending row
    SEGINTERFACE *partner;             // row connected in the reverse direction with this one
    bool autoConnect;                  // connected automatically at start-up
};

/* One segment.  "host" marks the fields the host fills; every other field
 * is the segment's, and static. */
struct SEGINTERFACES {
    const char *name;          // display name; Windows-1251
    const char *segname;       // segment name (ASCII), unique per kind of segment
    const char *icon;          // resource path of the palette image, or null
    void *callbacks;           // plain C callback table, what hostLookup returns
    SEGINTERFACE *interfaces;  // first row, or null
    uint32_t interfaceCount;   // number of rows
    int32_t instance;          // host (plug-ins only): number among same segname, from 0
    int32_t maxInstances;      // how many with this segname may be loaded at once
    QObject *object;           // owner of the rows' signals and slots; host fills it when null
    ConnectableItem *item;     // host: palette item, or null
    const char *runSlot;       // "1slot()" connected from the host's run(), or null
    const char *stopSlot;      // "1slot()" connected from the host's stop(), or null
    const char *placedMethod;  // method invoked when the item lands on the canvas, or null
    const char *removedMethod; // method invoked when the item lands on the palette, or null
    VariantSettings *settings; // host: the typed settings store, or null
};

/* ---- typed settings --------------------------------------------------- */

/* How a setting's value is edited.  These are the system's own codes: the
 * first five carry the numbers the file formats and segments were written
 * with, which are not Qt 6's type ids; the last two are the system's own.
 * Any other code is kept and written like these but gets no editor. */
namespace SettingType {
enum : int {
    Invalid = 0,      // no editor
    Bool = 1,         // switch
    Int = 2,          // whole number; extradata1 [min, max] or empty, extradata2 step
    Double = 6,       // real number; extras as for Int
    String = 10,      // text
    Color = 67,       // colour
    DirPath = 0x8000, // directory path; extradata1 free (a note)
    Choice = 0x8001   // index into the list of texts in extradata1
};
}

/* One typed setting.  Only value is ever written to a settings file; the
 * rest comes from the segment at every start. */
struct SETTINGDESC {
    QString key;          // INI key of the value; unique within one store
    QVariant value;       // current value
    int type;             // a SettingType code
    QString displayName;  // first column of the settings dialog
    QVariant extradata1;  // type-specific, see SettingType
    QVariant extradata2;  // type-specific, see SettingType
    QString tooltip;      // tooltip of the value's editor
    QString doclink;      // documentation link, kept and passed on
};

/* Two settings are the same setting when their keys are equal; two lists
 * are equal when they hold the same keys in the same order.  This is what
 * decides whether a store must rewrite its file after an exchange. */
inline bool operator==(const SETTINGDESC &a, const SETTINGDESC &b) { return a.key == b.key; }
inline bool operator!=(const SETTINGDESC &a, const SETTINGDESC &b) { return !(a == b); }

typedef QList<SETTINGDESC> SettingsList;

Q_DECLARE_METATYPE(SETTINGDESC)

/* Makes the name "SettingsList", as signal and slot signatures spell it,
 * known to Qt's meta-type system (queued calls look types up by name).
 * Safe to call any number of times, from any thread. */
inline int registerSettingsListType()
{
    static const int id = qRegisterMetaType<SettingsList>("SettingsList");
    return id;
}

/* Defines one setting in a list received from the host, in place: an entry
 * with def's key keeps its value and takes def's type, display name, extra
 * data, tooltip and link; without one, def is appended with its default
 * value.  Returns the value in effect.  Defining in place keeps the keys of
 * the received list where they were, so a store whose keys did not change
 * is not rewritten. */
inline QVariant defineSetting(SettingsList &list, const SETTINGDESC &def)
{
    for (SETTINGDESC &s : list) {
        if (s.key == def.key) {
            QVariant kept = s.value;
            s = def;
            s.value = kept;
            return kept;
        }
    }
    list.append(def);
    return def.value;
}

/* ---- the plug-in interfaces ---------------------------------------------- */

/* A segment plug-in: its root object derives from QObject and this. */
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    /* The plug-in's static record, or null when the segment cannot work.
     * Called once, right after the host has the root object. */
    virtual SEGINTERFACES *initSegment() = 0;
    /* Receives the values read from the segment's store and returns the
     * settings the segment declares, each with its current value; empty
     * when the segment has no settings. */
    virtual SettingsList exchangeSettings(SettingsList stored) { return stored; }
};

/* The language runtime module (the IDE or the runner build). */
class QV_WUN_interface
{
public:
    virtual ~QV_WUN_interface() = default;
    /* lookup is hostLookup, handed on to every extension library.  The
     * record comes back with object set by the module, or null when the
     * module cannot start. */
    virtual SEGINTERFACES *initSegment(QApplication *app, SEGLOOKUP lookup) = 0;
};

#define PluginInterface_iid "vexil.EmptyPlugin.PluginInterface/1.0"
#define QV_WUN_interface_iid "tarvo.QV_WUN.QV_WUN_interface/1.5"

Q_DECLARE_INTERFACE(PluginInterface, PluginInterface_iid)
Q_DECLARE_INTERFACE(QV_WUN_interface, QV_WUN_interface_iid)

/* The host's SEGLOOKUP: the callback table of the first loaded segment whose
 * segment name equals segname, or null (null name, no such segment, or a
 * segment without a table).  Defined by the host program; meant for the
 * GUI thread. */
extern "C" void *hostLookup(const char *segname);

#endif
