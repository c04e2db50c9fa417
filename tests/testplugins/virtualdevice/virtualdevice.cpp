// The test generator device of virtualdevice.h: four slot rows that log
// every value they receive and the thread they received it on.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "segment.h"
#include "virtualdevice.h"

namespace {

SEGINTERFACE deviceRows[4] = {
    // caption, key, signature, connection type, partner, automatic
    {"\xD7\xE0\xF1\xF2\xEE\xF2\xE0", // Частота
     "VirtualDeviceSetSignalFrequencyDouble", "1setFrequency( double )", Qt::AutoConnection,
     nullptr, false},
    {"\xC0\xEC\xEF\xEB\xE8\xF2\xF3\xE4\xE0", // Амплитуда
     "VirtualDeviceSetSignalAmplitudeDouble", "1setAmplitude( double )", Qt::AutoConnection,
     nullptr, false},
    {"\xD4\xE0\xE7\xE0", // Фаза
     "VirtualDeviceSetSignalPhaseDouble", "1setPhase( double )", Qt::AutoConnection, nullptr,
     false},
    {"\xD4\xEE\xF0\xEC\xE0 \xF1\xE8\xE3\xED\xE0\xEB\xE0", // Форма сигнала
     "VirtualDeviceSetSignalFormInt0to4", "1setForm( int )", Qt::AutoConnection, nullptr, false},
};

SEGINTERFACES deviceRecord = {
    // Виртуальный генератор
    "\xC2\xE8\xF0\xF2\xF3\xE0\xEB\xFC\xED\xFB\xE9 \xE3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0",
    QV_VIRTUALDEVICE_SEGNAME,
    ":/qvtestvirtualdevice/icon.png",
    nullptr, // no callbacks
    deviceRows,
    sizeof deviceRows / sizeof deviceRows[0],
    0,       // instance: the host's
    1,       // maxInstances
    nullptr, // object: the host fills in the root instance
    nullptr, // item: the host's
    nullptr, // no run slot
    nullptr, // no stop slot
    nullptr,
    nullptr,
    nullptr, // settings: the host's
};

} // namespace

class VirtualDevice : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)
    Q_PROPERTY(QStringList received READ received)
    Q_PROPERTY(int handleDelayMs READ handleDelayMs WRITE setHandleDelayMs)

public:
    // A host started again in the same process counts instances afresh
    // and fills in the object again.
    SEGINTERFACES *initSegment() override
    {
        deviceRecord.instance = 0;
        deviceRecord.object = nullptr;
        return &deviceRecord;
    }

    QStringList received() const
    {
        QMutexLocker lock(&mutex);
        return entries;
    }

    int handleDelayMs() const { return delayMs.load(); }
    void setHandleDelayMs(int ms) { delayMs.store(ms); }

public slots:
    void setFrequency(double value) { take("setFrequency", number(value)); }
    void setAmplitude(double value) { take("setAmplitude", number(value)); }
    void setPhase(double value) { take("setPhase", number(value)); }
    void setForm(int form) { take("setForm", QString::number(form)); }

private:
    static QString number(double value)
    {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }

    void take(const char *slot, const QString &value)
    {
        if (const int ms = delayMs.load(); ms > 0)
            QThread::msleep(ms);
        const bool gui = QCoreApplication::instance() &&
                         QThread::currentThread() == QCoreApplication::instance()->thread();
        const QString entry = QString::fromLatin1(slot) + ' ' + value + ' ' +
                              QString::fromLatin1(gui ? "gui" : "other");
        QMutexLocker lock(&mutex);
        entries.append(entry);
        const QString log = qEnvironmentVariable(QV_VIRTUALDEVICE_LOG_ENV);
        if (!log.isEmpty()) {
            QFile f(log);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(entry.toUtf8() + '\n');
        }
    }

    mutable QMutex mutex;
    QStringList entries;
    std::atomic<int> delayMs{0};
};

#include "virtualdevice.moc"
