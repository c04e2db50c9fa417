/*
 * probe.h - the scheme host's test plug-ins, and the probe's callback table.
 *
 * Every library here is built into ${CMAKE_BINARY_DIR}/tests/testplugins
 * (QV_TEST_PLUGIN_DIR) and nowhere else; tests copy the files they need
 * into a scratch application directory, renaming them where a test wants
 * a particular scan order or a runtime module's name ("qvstudio.so").
 * They include only interfaces/segment.h and never link the host.
 *
 * Record texts (names, captions) are Windows-1251 bytes.  Tests observe
 * the plug-ins through dynamic properties of their objects
 * (QObject::property), so they need none of these sources.
 *
 * probe.so, probe3.so, probe_deaf.so, probe_autofirst.so,
 *   probe_autosignal.so - one source (probe_plugin.cpp) built five times; a
 *   segment plug-in (PluginInterface), root class ProbePlugin.  Record:
 *     name "Проба", icon ":/probe/probe.png" (48 x 48, compiled in),
 *     callbacks &ProbeCallbacks (ping() returns 42), object left null (the
 *     host fills in the root instance), runSlot "1runProbe()",
 *     placedMethod "placed", removedMethod "removed";
 *     probe.so       segname "_probe",  maxInstances 1, stopSlot "1stopProbe()"
 *     probe3.so      segname "_probe3", maxInstances 3, stopSlot "1stopProbe()"
 *     probe_deaf.so  segname "_deaf",   maxInstances 1, stopSlot "1noSuchStop()"
 *                    (no such slot: the host's stop connection fails)
 *     probe_autofirst.so  segname "_autofirst", maxInstances 1, two rows
 *                    only: 0 the automatic relay input (row 6 below),
 *                    1 "Вход" "ProbeData" "1dataIn(QString)"
 *     probe_autosignal.so  segname "_autosignal", maxInstances 1, two rows
 *                    only: 0 "Выход" "ProbeData" "2dataOut(QString)"
 *                    auto, autoConnect; 1 "Вход" "ProbeData"
 *                    "1dataIn(QString)"
 *   Rows:
 *     0 "Выход"          "ProbeData"    "2dataOut(QString)"      auto
 *     1 "Вход"           "ProbeData"    "1dataIn(QString)"       auto
 *     2 "Запрос"         "ProbeRequest" "2request(QString)"      direct, partner 4
 *     3 "Приём запроса"  "ProbeRequest" "1takeRequest(QString)"  auto,   partner 5
 *     4 ""               null           "1answer(QString)"       auto,   partner 2
 *     5 ""               null           "2reply(QString)"        auto,   partner 3
 *     6 "Ретрансляция"   "ProbeRelay"   "1relayIn(QString)"      auto, autoConnect
 *   Slots: runProbe(); stopProbe(); dataIn, takeRequest (emits
 *     reply(text + "!")), answer, relayIn (all QString); sendData(QString)
 *     emits dataOut; sendRequest(QString) emits request;
 *     setSetting(QString key, QVariant value, bool sync) emits
 *     changeVariant(key, value, sync); exchangeSettings(SettingsList).
 *     Invokable: placed(), removed().  Signals: dataOut, request, reply
 *     (QString), changeVariant(QString,QVariant,bool), pluginDead().
 *   stopProbe() counts the stop, then emits pluginDead() after
 *     "stopDelayMs" milliseconds (0 or less: at once, inside the slot).
 *   exchangeSettings defines in place the settings of probe_settings.h,
 *     one of every type code.
 *   Properties of the root instance (all set from the start):
 *     runs, stops, deadSent         int   runProbe calls, stop calls, pluginDead emissions
 *     stopDelayMs                   int   delay of pluginDead after a stop (default 100)
 *     placedCount, removedCount     int   placed()/removed() calls
 *     dataIn, dataCount             text of the last dataIn, number of them
 *     requestsTaken                 int   takeRequest calls
 *     answer, answerCount           text of the last answer, number of them
 *     relayed, relayCount           text of the last relayIn, number of them
 *     settingsSeen                  int   exchangeSettings calls
 *     settingsReceived              QStringList  keys of the list last handed over
 *     settingsInEffect              QVariantMap  key -> value in effect after the last exchange
 *     count                         int   value in effect of the setting "count"
 *     initCalls                     int   initSegment calls
 *
 * notplugin.so - an ordinary shared library (one exported C function), no
 *   Qt plug-in: QPluginLoader::instance() gives null.
 *
 * wrongiid.so - a Qt plug-in whose root object answers only
 *   "vexil.Other.OtherInterface/1.0": neither PluginInterface nor
 *   QV_WUN_interface.
 *
 * nullinit.so - PluginInterface; initSegment() returns null after
 *   starting a 50 ms single-shot QTimer parented to the root instance.  Its
 *   handler, code of this library, sets "ticked" = true on the root
 *   instance; "initCalls" counts initSegment calls.  The exported C
 *   function qvtest_nullinit_ticked() returns how often the timer fired in
 *   this copy of the library: a host that keeps the refused library loaded
 *   shows 1 through QLibrary on the same path, one that unloaded it 0 (a
 *   fresh copy is mapped).  Root object name "nullinit".
 *
 * runtime_good.so - QV_WUN_interface.  initSegment(app, lookup) creates
 *   the segment's object (a child of the root instance, a new one at every
 *   call) and returns the record:
 *     name "Исполнитель", segname "_qvfake", no icon, no callbacks,
 *     maxInstances 1, stopSlot "1slExit()", no run slot, object set;
 *     row 0 "Ретрансляция" "ProbeRelay" "2relay(QString)" auto, autoConnect
 *   During initSegment it looks up "_probe", null and "quorlcore" and keeps
 *   on its object:
 *     probeLookup  qulonglong  the pointer returned for "_probe"
 *     probePing    int         ping() of that table, -1 when none was found
 *     nullLookup   bool        the lookup of null gave null
 *     coreLookup   bool        the lookup of "quorlcore" gave null
 *     stops, deadSent  int     slExit calls, pluginDead emissions
 *     stopDelayMs  int         delay of pluginDead after slExit (default 0: at once)
 *     relaySent    int         sendRelay calls
 *   Slots: slExit(), sendRelay(QString) (emits relay).  With the
 *   environment variable QV_FAKE_RUNTIME_CLOSE_MS set to a number, it
 *   closes every visible top-level widget after that many milliseconds and
 *   again every 200 ms until the process ends, so a test that runs the
 *   real program can end it.
 *
 * runtime_null.so - QV_WUN_interface whose initSegment returns null.
 */
#ifndef QV_TEST_PROBE_H
#define QV_TEST_PROBE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The probe's plain C callback table, what hostLookup("_probe") returns. */
struct ProbeCallbacks {
    int (*ping)(void); /* returns 42 */
};

#ifdef __cplusplus
}
#endif

/* What ProbeCallbacks::ping answers. */
#define QV_PROBE_PING 42

#endif
