// A runtime module that cannot start: initSegment returns null.
#include <QObject>

#include "segment.h"

class RuntimeNullPlugin : public QObject, public QV_WUN_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QV_WUN_interface_iid)
    Q_INTERFACES(QV_WUN_interface)

public:
    SEGINTERFACES *initSegment(QApplication *, SEGLOOKUP) override { return nullptr; }
};

#include "runtime_null.moc"
