// The shared segment header as plug-ins use it: a record and its rows as
// one static brace initialiser, the interface identifiers the host asks
// for, and hostLookup fitting SEGLOOKUP.
#include <QObject>

#include <gtest/gtest.h>

#include <type_traits>

#include "probe_segment.h"
#include "segment.h"

// is_same_v compares the exact function pointer types, so a changed parameter or return type of
// hostLookup stops the build here.
static_assert(std::is_same_v<decltype(&hostLookup), SEGLOOKUP>,
              "hostLookup is handed on as the extensions' SEGLOOKUP");
// A user-declared constructor, a private member or a virtual function in one of these structs
// would end its aggregate status and fail the build here.
static_assert(std::is_aggregate_v<SEGINTERFACES> && std::is_aggregate_v<SEGINTERFACE> &&
                  std::is_aggregate_v<SETTINGDESC>,
              "segments write their records as brace initialisers");

namespace {

// The two rows point at each other, which a static array may do inside its own initialiser. The
// leading 2 and 1 in the signatures are the codes that Qt's SIGNAL and SLOT macros put in front.
SEGINTERFACE rows[] = {
    {"Request", "ProbeRequestKey", "2request( QString )", Qt::BlockingQueuedConnection, &rows[1],
     false},
    {"", nullptr, "1answer(QString)", Qt::AutoConnection, &rows[0], false},
};

// Static storage keeps the record and its rows valid however long a caller holds the pointer.
SEGINTERFACES record = {"Probe", "_probe", ":/probe.png", nullptr, rows, 2, 0, 1,
                        nullptr, nullptr, nullptr, "1stop()", nullptr, nullptr, nullptr};

class Runtime : public QObject, public QV_WUN_interface
{
    Q_OBJECT
    Q_INTERFACES(QV_WUN_interface)

public:
    // Hands out the one shared record and keeps the lookup pointer, so that the test can see that
    // it arrived unchanged.
    SEGINTERFACES *initSegment(QApplication *, SEGLOOKUP lookup) override
    {
        kept = lookup;
        return &record;
    }
    SEGLOOKUP kept = nullptr;
};

void *noLookup(const char *) { return nullptr; }

} // namespace

TEST(SegmentContract, PluginsAnswerTheirIdentifiers)
{
    struct Case {
        const char *name;
        QObject *object;
        const char *iid;
        bool answers;
    };
    ProbeSegment plugin;
    Runtime runtime;
    const Case cases[] = {
        {"plug-in", &plugin, "vexil.EmptyPlugin.PluginInterface/1.0", true},
        {"plug-in asked for the runtime", &plugin, "tarvo.QV_WUN.QV_WUN_interface/1.5", false},
        {"runtime", &runtime, "tarvo.QV_WUN.QV_WUN_interface/1.5", true},
        {"runtime asked for a plug-in", &runtime, "vexil.EmptyPlugin.PluginInterface/1.0", false},
        {"older version", &plugin, "vexil.EmptyPlugin.PluginInterface/0.9", false},
    };
    // qt_metacast compares the whole identifier string, version included, so 0.9 in place of 1.0
    // gives null.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->qt_metacast(c.iid) != nullptr, c.answers);
    }
    // With two base classes the interface part lies at another address than the QObject part; the
    // cast has to return the former.
    EXPECT_EQ(qobject_cast<PluginInterface *>(&plugin), static_cast<PluginInterface *>(&plugin));
    QV_WUN_interface *module = qobject_cast<QV_WUN_interface *>(&runtime);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->initSegment(nullptr, noLookup), &record);
    EXPECT_EQ(runtime.kept, &noLookup);
}

#include "segment_contract_test.moc"
