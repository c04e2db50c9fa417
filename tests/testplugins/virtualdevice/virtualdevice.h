/*
 * virtualdevice.h - virtualdevice.so, the test stand-in for a generator
 * device segment (no real device is delivered).
 *
 * A segment plug-in (PluginInterface), root class VirtualDevice, built into
 * the test plug-ins' directory only (never into the application directory,
 * never installed).  Record:
 *   name "Виртуальный генератор", segname "_qvtestvirtualdevice",
 *   icon ":/qvtestvirtualdevice/icon.png" (48 x 48, compiled in), no
 *   callbacks, maxInstances 1, object left null (the host fills in the
 *   root instance), no run or stop slot (the host does not wait for it),
 *   no placed or removed method, no settings.
 * Rows, four slot rows carrying the keys of the generator's signal rows:
 *   0 "Частота"        "VirtualDeviceSetSignalFrequencyDouble"  "1setFrequency( double )"
 *   1 "Амплитуда"      "VirtualDeviceSetSignalAmplitudeDouble"  "1setAmplitude( double )"
 *   2 "Фаза"           "VirtualDeviceSetSignalPhaseDouble"      "1setPhase( double )"
 *   3 "Форма сигнала"  "VirtualDeviceSetSignalFormInt0to4"      "1setForm( int )"
 *   all automatic connection type, no partner, not automatic.
 *
 * Each slot call appends one entry, "<slot> <value> <thread>", for example
 * "setFrequency 440 gui" or "setForm 3 other":
 *   <value>   a double in its shortest exact form ("440", "1.5", "0.25"),
 *             an int in decimal;
 *   <thread>  "gui" when the slot ran on the application's thread, else
 *             "other";
 * to the root instance's property "received" (QStringList, read through
 * QObject::property; safe from any thread) and, when the environment
 * variable QV_TEST_VIRTUALDEVICE_LOG names a file, as one line to the end
 * of that file (opened, appended and closed per call), so a test can read
 * what a device in another process received.
 *
 * Property "handleDelayMs" (int, default 0, writable): each slot first
 * sleeps that long, so a test can tell a caller that waited for the
 * device from one that did not.
 */
#ifndef QV_TEST_VIRTUALDEVICE_H
#define QV_TEST_VIRTUALDEVICE_H

/* The environment variable naming the log file. */
#define QV_VIRTUALDEVICE_LOG_ENV "QV_TEST_VIRTUALDEVICE_LOG"

/* The segment name. */
#define QV_VIRTUALDEVICE_SEGNAME "_qvtestvirtualdevice"

#endif
