// A Qt plug-in of some other kind: its root object answers only its own
// interface identifier, neither the segment plug-in's nor the runtime
// module's.
#include <QObject>
#include <QtPlugin>

class OtherInterface
{
public:
    virtual ~OtherInterface() = default;
    virtual int other() = 0;
};

#define OtherInterface_iid "vexil.Other.OtherInterface/1.0"
Q_DECLARE_INTERFACE(OtherInterface, OtherInterface_iid)

class WrongIidPlugin : public QObject, public OtherInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OtherInterface_iid)
    Q_INTERFACES(OtherInterface)

public:
    int other() override { return 0; }
};

#include "wrongiid.moc"
