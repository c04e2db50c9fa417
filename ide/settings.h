/*
 * settings.h - Settings, the IDE's settings: view colours, layout
 * distances, zoom, number format, recent programs and the character set,
 * kept in the INI file "QvWUNini.set" of the working directory.
 *
 * There are no getters: the main window, the program view and items, the
 * recent-program list and the settings dialog read and write the public
 * fields of the one instance, theSettings, and call readWrite(true) when a
 * change is to be kept.  The file is read once, at construction; a missing
 * file, or one without the marker "SettingsDefined", is written with the
 * defaults.  A marked file that lacks a key gives that field its empty
 * value (invalid colour, 0, false, empty text or list, identity), not its
 * default.  A distance or number format the file holds outside the range
 * the settings dialog offers for it is brought into that range, and a
 * colour record whose kind byte names no kind of colour is rebuilt from
 * its components
 * (storedColor), so that the view never lays out or paints with values no
 * dialog could have set.
 *
 * CharSet names the codec of the system's single-byte texts (engine texts,
 * Qv strings, typed literals) for the whole process; a name that names no
 * codec means Latin-1.  GUI texts are UTF-8 literals through tr() and do
 * not depend on it.
 *
 * The values live in Settings' base, SettingsValues (settingsvalues.h);
 * Settings adds the file.
 */
#ifndef QV_IDE_SETTINGS_H
#define QV_IDE_SETTINGS_H

#include <QSettings>

#include "settingsvalues.h"

class Settings : public QSettings, public SettingsValues
{
public:
    /* Opens "QvWUNini.set" in the working directory and loads it, or
     * writes it with the defaults; then puts CharSet's codec in force. */
    Settings();

    /* Puts the codec named by CharSet in force for the whole process (none
     * by that name: Latin-1).  Reading the file does not do it; the
     * construction and the settings dialog's apply do. */
    void applyCharSet() const;
    /* write = false: every key into its field; true: every field into the
     * file (with the marker), then the file is synced. */
    void readWrite(bool write);
};

/* The IDE's settings, made when its main window is built. */
extern Settings *theSettings;

#endif
