// A segment plug-in that refuses to work: initSegment() returns null, but
// only after it has started a timer whose handler is code of this library.
// A host that unloads such a library while the timer is pending would run
// unmapped code; one that keeps it loaded sees the handler run.  The
// exported qvtest_nullinit_ticked() tells a test, through QLibrary on the
// same path, whether the handler ran in this copy of the library.
#include <QObject>
#include <QTimer>

#include "segment.h"

namespace {
int ticks = 0; // timer handler runs in this copy of the library
}

extern "C" __attribute__((visibility("default"))) int qvtest_nullinit_ticked(void)
{
    return ticks;
}

class NullInitPlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    NullInitPlugin()
    {
        setObjectName("nullinit");
        setProperty("initCalls", 0);
        setProperty("ticked", false);
    }

    SEGINTERFACES *initSegment() override
    {
        setProperty("initCalls", property("initCalls").toInt() + 1);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, &NullInitPlugin::tick);
        connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
        timer->start();
        return nullptr;
    }

private:
    void tick()
    {
        ++ticks;
        setProperty("ticked", true);
    }
};

#include "nullinit.moc"
