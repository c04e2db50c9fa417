// The typed settings store: its ".pst" file, the exchange with a segment,
// run-time changes, the round trip of every type code, the record equality
// rules and the behaviour where the file cannot be written.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>
#include <iterator>

#include <unistd.h>

#include "host_test_util.h"
#include "probe_segment.h"
#include "qv_tempdir.h"
#include "variantsettings.h"

using namespace hosttest;

namespace {

// The store adds this key to what it writes. A file in which it is absent or not true counts as no
// file at all, as UnmarkedFileIsIgnored checks.
const QString marker = QStringLiteral("SettingsDefined");

// Keys in list order. The tests compare order as well as content, because the order of the records
// is part of what the store keeps.
QStringList keysOf(const SettingsList &list)
{
    QStringList keys;
    for (const SETTINGDESC &s : list)
        keys << s.key;
    return keys;
}

// The result points into the list itself, so it holds only while the list is neither changed nor
// destroyed. An unknown key gives nullptr, and the comparison is case-sensitive.
const SETTINGDESC *find(const SettingsList &list, const QString &key)
{
    for (const SETTINGDESC &s : list)
        if (s.key == key)
            return &s;
    return nullptr;
}

// Runs the event loop until done() holds or a second has passed.
template <typename Pred> bool waitFor(Pred done)
{
    // Queued calls to objects of this thread are delivered only while its events are processed, so
    // a plain sleep would never see them arrive.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so that a condition met during the last round of events
    // still counts when the second is over.
    return done();
}

// Gives each test a directory of its own, so that a ".pst" file left by one test can't become the
// stored values of the next.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = QString::fromStdString(qvtest::make_temp_dir("qvhost"));
        ASSERT_FALSE(dir.isEmpty());
    }
    void TearDown() override { qvtest::remove_tree(dir.toStdString()); }

    // Joins without adding an extension: openSegmentSettings and VariantSettings take the base
    // name and append ".pst", while the checks on the file name it in full.
    QString path(const char *name) const { return dir + "/" + QString::fromUtf8(name); }

    QString dir;
};

} // namespace

// ---- the file and the exchange at start-up ---------------------------------

TEST_F(SettingsTest, FirstExchangeWritesEveryDefinitionAndTheMarker)
{
    ProbeSegment probe;
    // Starts with a result the test does not expect, so that Written can only come from the call.
    SettingsWrite write = SettingsWrite::Failed;
    VariantSettings *store = openSegmentSettings(path("probe"), &probe, &probe, &write);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(write, SettingsWrite::Written);
    // With no file there is nothing to hand over, so the probe sees an empty list and its own
    // defaults become the records.
    EXPECT_TRUE(probe.received.isEmpty());
    EXPECT_EQ(readAll(path("probe.pst")), readAll(fixture("first_exchange.pst")));

    // The definitions in the probe's order, then the marker of type 0.
    QStringList expected = keysOf(ProbeSegment::definitions());
    // On a first start the marker is added behind the definitions. After a reload it stands where
    // QSettings lists it, which is the first place in the next test.
    expected << marker;
    EXPECT_EQ(keysOf(store->records), expected);
    EXPECT_EQ(store->records.last().type, SettingType::Invalid);
    EXPECT_EQ(store->records.last().value, QVariant(true));
    EXPECT_EQ(find(store->records, "mode")->type, SettingType::Choice);
    EXPECT_EQ(find(store->records, "title")->displayName, QStringLiteral("Заголовок"));
    EXPECT_FALSE(store->isDirty());
}

TEST_F(SettingsTest, SecondStartWithTheSameKeysLeavesTheFileAlone)
{
    {
        // The inner block ends the first probe, and with it the store it owns, before the file is
        // read; a write left to the store's destruction would already be in the bytes compared
        // below.
        ProbeSegment first;
        openSegmentSettings(path("probe"), &first, &first);
    }
    const QByteArray written = readAll(path("probe.pst"));
    // Comparing the bytes alone would miss a rewrite with the same content, and two writes close
    // together could share a time stamp. Moving the time into the past makes a rewrite show.
    setOldMtime(path("probe.pst"));
    const auto before = mtime(path("probe.pst"));

    ProbeSegment second;
    SettingsWrite write = SettingsWrite::Failed;
    VariantSettings *store = openSegmentSettings(path("probe"), &second, &second, &write);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(write, SettingsWrite::NotNeeded);
    EXPECT_EQ(mtime(path("probe.pst")), before);
    EXPECT_EQ(readAll(path("probe.pst")), written);

    // The segment was handed every stored key with type 0, the marker
    // included, in the order in which QSettings lists the file; the store
    // took its definitions back with their types.
    EXPECT_EQ(keysOf(second.received),
              QStringList({"SettingsDefined", "Zlist", "color", "count", "enabled", "folder",
                           "mode", "ratio", "title"}));
    // The file holds values but no types or descriptions. These have to come from the segment at
    // each start, which is why the exchange also takes place when nothing needs writing.
    for (const SETTINGDESC &s : std::as_const(second.received))
        EXPECT_EQ(s.type, SettingType::Invalid) << s.key.toStdString();
    // The probe fills in entries that are already in the list instead of appending them, so the
    // order is still that of the file and not that of its definitions.
    EXPECT_EQ(keysOf(store->records), keysOf(second.received));
    EXPECT_EQ(find(store->records, "ratio")->type, SettingType::Double);
    EXPECT_EQ(find(store->records, "ratio")->doclink, QStringLiteral("doc#ratio"));
}

TEST_F(SettingsTest, StoredValuesWinOverDefaults)
{
    ASSERT_TRUE(copyFile(fixture("stored_values.pst"), path("probe.pst")));
    ProbeSegment probe;
    VariantSettings *store = openSegmentSettings(path("probe"), &probe, &probe);
    ASSERT_NE(store, nullptr);

    EXPECT_FALSE(probe.inEffect["enabled"].toBool());
    // The probe's own default for this key is 5; the 9 can only come from the fixture.
    EXPECT_EQ(probe.inEffect["count"].toInt(), 9);
    EXPECT_DOUBLE_EQ(probe.inEffect["ratio"].toDouble(), 0.75);
    EXPECT_EQ(probe.inEffect["title"].toString(), QStringLiteral("Сохранённый заголовок"));
    EXPECT_EQ(probe.inEffect["color"].value<QColor>(), QColor(200, 100, 50));
    EXPECT_EQ(probe.inEffect["mode"].toInt(), 2);
    // The store shows the stored values with the probe's descriptions.
    EXPECT_EQ(find(store->records, "count")->value.toInt(), 9);
    // Value and description have different sources: the 9 was read from the file, the type Int was
    // supplied by the probe during the exchange.
    EXPECT_EQ(find(store->records, "count")->type, SettingType::Int);
    EXPECT_EQ(find(store->records, "mode")->extradata1.toStringList(),
              QStringList({"один", "два", "три"}));
    // "stale" is not one of the probe's settings: defined in place, the
    // list keeps it, so the keys are unchanged and nothing is written.
    EXPECT_NE(find(store->records, "stale"), nullptr);
    // The exchange added types and texts to the records, but the keys stayed the same, and only a
    // change in the keys calls for a write at start-up.
    EXPECT_EQ(readAll(path("probe.pst")), readAll(fixture("stored_values.pst")));
}

TEST_F(SettingsTest, UnmarkedFileIsIgnored)
{
    // Both files hold values for the probe's keys, but no true marker.
    for (const char *name : {"unmarked_absent.pst", "unmarked_false.pst"}) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        ASSERT_TRUE(copyFile(fixture(name), file));
        // Cuts off the four characters of ".pst", because the store appends them again.
        const QString base = file.chopped(4);

        ProbeSegment probe;
        SettingsWrite write = SettingsWrite::Failed;
        VariantSettings *store = openSegmentSettings(base, &probe, &probe, &write);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(probe.received.isEmpty());
        // The probe's default, although the file has a value for this key: without a true marker
        // none of its values reach the segment.
        EXPECT_EQ(probe.inEffect["count"].toInt(), 5);
        EXPECT_EQ(probe.inEffect["title"].toString(), QStringLiteral("Пробный сегмент"));
        // The defaults differ from the empty store: they are written, marked.
        EXPECT_EQ(write, SettingsWrite::Written);
        // Read from the file itself: the write has made it a marked one, so the next start would
        // take its values.
        EXPECT_EQ(rawValue(file, "SettingsDefined"), QByteArray("true"));
        EXPECT_EQ(rawValue(file, "count"), QByteArray("5"));
    }
}

TEST_F(SettingsTest, PluginWithTheDefaultExchange)
{
    // No file: the empty list comes back, so no store is kept.
    {
        PlainSegment plain;
        SettingsWrite write = SettingsWrite::Failed;
        // The inherited exchange returns the list it was given. Empty in means empty out, and with
        // no record to keep the caller gets nullptr; code that uses the result has to allow for
        // that.
        EXPECT_EQ(openSegmentSettings(path("plain"), &plain, &plain, &write), nullptr);
        EXPECT_EQ(write, SettingsWrite::NotNeeded);
        // A store serving a segment is its child object, so a store created on the way and then
        // dropped must not be left among the children.
        EXPECT_TRUE(plain.findChildren<VariantSettings *>().isEmpty());
        EXPECT_FALSE(QFile::exists(path("plain.pst")));
    }
    // A marked file: the stored records come back unchanged, all of type 0,
    // and the file is not rewritten.
    {
        ASSERT_TRUE(copyFile(fixture("stored_values.pst"), path("plain.pst")));
        PlainSegment plain;
        SettingsWrite write = SettingsWrite::Failed;
        // The same segment class now gets a store, because the file supplies records to hand over.
        // Whether a store exists depends on the list that comes back and not on the kind of
        // plug-in.
        VariantSettings *store = openSegmentSettings(path("plain"), &plain, &plain, &write);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(write, SettingsWrite::NotNeeded);
        EXPECT_FALSE(store->records.isEmpty());
        for (const SETTINGDESC &s : std::as_const(store->records))
            EXPECT_EQ(s.type, SettingType::Invalid) << s.key.toStdString();
        EXPECT_EQ(readAll(path("plain.pst")), readAll(fixture("stored_values.pst")));
    }
}

TEST_F(SettingsTest, SegmentWithoutChangeVariantSignalIsNotConnected)
{
    // A Qt message handler is a plain function pointer, so the lambda can't capture a local list;
    // a static one needs no capture. It outlives the test, hence the clear() for repeated runs.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &msg) { warnings << msg; });
    ASSERT_TRUE(copyFile(fixture("stored_values.pst"), path("plain.pst")));
    PlainSegment plain;
    // Connecting by signature string to a signal that does not exist makes Qt print a warning. An
    // empty list therefore shows that the missing signal was noticed before a connection was
    // tried.
    VariantSettings *store = openSegmentSettings(path("plain"), &plain, &plain);
    qInstallMessageHandler(old);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(SettingsTest, RelativeNameIsTakenFromTheWorkingDirectory)
{
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    {
        // The store lives in a block of its own and is gone before the directory changes back. The
        // check inside is an EXPECT, since a failing ASSERT would return without restoring the
        // directory.
        VariantSettings store("coresettings", nullptr);
        store.storeVariant("lastSceneLoaded", QString());
        EXPECT_TRUE(store.syncSettings());
    }
    QDir::setCurrent(home);
    EXPECT_EQ(rawValue(path("coresettings.pst"), "SettingsDefined"), QByteArray("true"));
}

// ---- run-time changes -----------------------------------------------------------

TEST_F(SettingsTest, ChangeVariantWithAndWithoutSync)
{
    // The two cases differ only in when the file follows. The record in memory changes at once in
    // both: without sync the file still says 5, the default written at the first exchange, and the
    // store is dirty; with sync it says 7 and the store is clean.
    struct Case {
        const char *name;
        bool sync;
        QByteArray fileAfterChange; // "count" in the file right after the change
        bool dirtyAfterChange;
    };
    const Case cases[] = {
        {"without sync", false, "5", true},
        {"with sync", true, "7", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = path(c.name);
        const QString file = base + ".pst";
        {
            // The probe owns the store, so the end of this block destroys both. That is what
            // brings the pending 7 into the file in the case without sync.
            ProbeSegment probe;
            VariantSettings *store = openSegmentSettings(base, &probe, &probe);
            ASSERT_NE(store, nullptr);
            QStringList changed;
            QObject::connect(store, &VariantSettings::changeOpenVariant,
                             [&](const QString &key) { changed << key; });

            EXPECT_TRUE(store->changeVariant("count", 7, c.sync));
            EXPECT_EQ(changed, QStringList{"count"});
            EXPECT_EQ(find(store->records, "count")->value, QVariant(7));
            // A change replaces the value only; the type the probe declared stays with the record.
            EXPECT_EQ(find(store->records, "count")->type, SettingType::Int);
            EXPECT_EQ(store->isDirty(), c.dirtyAfterChange);
            EXPECT_EQ(rawValue(file, "count"), c.fileAfterChange);
        }
        // Destroying the store writes what was pending.
        EXPECT_EQ(rawValue(file, "count"), QByteArray("7"));
    }

    // Without sync the value reaches the file at the next write.
    ProbeSegment probe;
    // A fresh base name, so that neither file from the loop above supplies stored values here.
    VariantSettings *store = openSegmentSettings(path("next"), &probe, &probe);
    ASSERT_NE(store, nullptr);
    // Without the third argument the change stays in memory, which the old title in the file
    // confirms until syncSettings is called.
    store->changeVariant("title", QStringLiteral("Новый"));
    EXPECT_EQ(rawValue(path("next.pst"), "title"), QByteArray("Пробный сегмент"));
    EXPECT_TRUE(store->syncSettings());
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(rawValue(path("next.pst"), "title"), QByteArray("Новый"));
}

TEST_F(SettingsTest, ChangeVariantOfAnUnknownKeyChangesNothing)
{
    ProbeSegment probe;
    VariantSettings *store = openSegmentSettings(path("probe"), &probe, &probe);
    ASSERT_NE(store, nullptr);
    const QByteArray file = readAll(path("probe.pst"));
    const QStringList keys = keysOf(store->records);
    int emitted = 0;
    QObject::connect(store, &VariantSettings::changeOpenVariant, [&] { ++emitted; });

    // Both modes are tried because a sync request must not cause a write either when the key is
    // unknown: no record is added, no signal is sent and the file keeps its bytes.
    for (bool sync : {false, true}) {
        EXPECT_FALSE(store->changeVariant("nosuchkey", 1, sync));
        EXPECT_FALSE(store->changeVariant("Count", 1, sync)); // keys are case-sensitive
    }
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(keysOf(store->records), keys);
    EXPECT_EQ(readAll(path("probe.pst")), file);
}

TEST_F(SettingsTest, SegmentSignalFromAnotherThreadReachesTheStore)
{
    ProbeSegment probe;
    VariantSettings *store = openSegmentSettings(path("probe"), &probe, &probe);
    ASSERT_NE(store, nullptr);
    QStringList changed;
    QObject::connect(store, &VariantSettings::changeOpenVariant,
                     [&](const QString &key) { changed << key; });

    // The signal is emitted in the worker thread while the store lives in this one, so the change
    // is queued here. The records and the list of changed keys are then touched by this thread
    // alone.
    QThread *worker = QThread::create([&] { probe.emitChange("ratio", 0.5, true); });
    worker->start();
    // wait() blocks without processing events. The worker can finish only because the emission
    // does not wait for the store; a blocking connection would hold both threads until the
    // timeout.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;

    // The queued change runs inside this loop. By the time the loop returns the whole slot has
    // finished, including the write asked for by sync, so the file can be checked straight away.
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(changed, QStringList{"ratio"});
    EXPECT_EQ(find(store->records, "ratio")->value, QVariant(0.5));
    EXPECT_EQ(rawValue(path("probe.pst"), "ratio"), QByteArray("0.5"));
}

// ---- storing ---------------------------------------------------------------------

TEST_F(SettingsTest, StoreVariantOfAnExistingKeyChangesOnlyTheValue)
{
    VariantSettings store(path("s"), nullptr);
    store.storeVariant("k", 1, SettingType::Int, "Имя", QVariantList{0, 9}, 2, "tip", "link");
    // Each argument differs from the first call, so anything beyond the value that was overwritten
    // would show below.
    store.storeVariant("k", "text", SettingType::String, "Другое", 5, 6, "x", "y");
    ASSERT_EQ(store.records.size(), 1);
    const SETTINGDESC &s = store.records[0];
    EXPECT_EQ(s.value, QVariant("text"));
    EXPECT_EQ(s.type, SettingType::Int);
    EXPECT_EQ(s.displayName, QStringLiteral("Имя"));
    EXPECT_EQ(s.extradata1, QVariant(QVariantList{0, 9}));
    EXPECT_EQ(s.extradata2, QVariant(2));
    EXPECT_EQ(s.tooltip, QStringLiteral("tip"));
    EXPECT_EQ(s.doclink, QStringLiteral("link"));
    // storeVariant neither writes nor marks the store dirty, unlike changeVariant. Whoever fills a
    // store this way has to call syncSettings to get a file.
    EXPECT_FALSE(store.isDirty());
    EXPECT_FALSE(QFile::exists(path("s.pst")));
}

TEST_F(SettingsTest, SlotsAnswerTheirSignatures)
{
    // Segments, the dialog and the host reach these by signature strings.
    VariantSettings store(path("s"), nullptr);
    // moc registers one further, shorter form for each default argument. storeVariant has eight
    // parameters, six of them with defaults, which makes seven forms; removing a default removes a
    // signature that callers use by name.
    const char *const signatures[] = {
        "storeVariant(QString,QVariant,int,QString,QVariant,QVariant,QString,QString)",
        "storeVariant(QString,QVariant,int,QString,QVariant,QVariant,QString)",
        "storeVariant(QString,QVariant,int,QString,QVariant,QVariant)",
        "storeVariant(QString,QVariant,int,QString,QVariant)",
        "storeVariant(QString,QVariant,int,QString)",
        "storeVariant(QString,QVariant,int)",
        "storeVariant(QString,QVariant)",
        "syncSettings()",
        "changeVariant(QString,QVariant,bool)",
        "changeVariant(QString,QVariant)",
    };
    // indexOfSlot compares with the normalised signature, without spaces, const or references, and
    // answers -1 when there is none.
    for (const char *slot : signatures)
        EXPECT_GE(store.metaObject()->indexOfSlot(slot), 0) << slot;
    EXPECT_GE(store.metaObject()->indexOfSignal("changeOpenVariant(QString)"), 0);

    // The shortest form takes the defaults.
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "storeVariant", Q_ARG(QString, "k"),
                                          Q_ARG(QVariant, QVariant(3))));
    ASSERT_EQ(store.records.size(), 1);
    const SETTINGDESC &s = store.records[0];
    EXPECT_EQ(s.type, SettingType::Invalid);
    EXPECT_TRUE(s.displayName.isEmpty());
    EXPECT_EQ(s.extradata1, QVariant(0));
    EXPECT_EQ(s.extradata2, QVariant(0));
    // Comparing values alone could hide a conversion, so the type is checked too: the default is
    // an int 0 and not an invalid QVariant.
    EXPECT_EQ(s.extradata1.typeId(), QMetaType::Int);
    EXPECT_TRUE(s.tooltip.isEmpty());
    EXPECT_TRUE(s.doclink.isEmpty());
}

TEST_F(SettingsTest, SettingsListCrossesAQueuedCallByName)
{
    // The dialog hands edited values to a segment's exchangeSettings slot
    // by signature; queued calls look the argument type up by its name.
    VariantSettings store(path("s"), nullptr);
    EXPECT_TRUE(QMetaType::fromName("SettingsList").isValid());
    ProbeSegment probe;
    // Holds one key only, with a value other than the probe's default of 5, so that the 3 seen at
    // the end must have travelled with the call.
    const SettingsList list{{"count", 3, SettingType::Int, "", 0, 0, "", ""}};
    // A queued call copies its arguments into an event and returns before the slot runs; the list
    // the slot returns is dropped. The probe's exchange counter tells when it has run.
    ASSERT_TRUE(QMetaObject::invokeMethod(&probe, "exchangeSettings", Qt::QueuedConnection,
                                          Q_ARG(SettingsList, list)));
    ASSERT_TRUE(waitFor([&] { return probe.exchanges == 1; }));
    EXPECT_EQ(probe.inEffect["count"].toInt(), 3);
}

// ---- every type code comes back with its meaning ----------------------------------

TEST_F(SettingsTest, EveryTypeCodeRoundTrips)
{
    // How each kind of value is compared once it is back: the dialog and
    // the segments read values through these conversions.
    auto meaning = [](int type, const QVariant &v) -> QVariant {
        // Values come back from text, so they are compared after conversion and not as they are.
        // For example, the check state 2 returns as "2", which toBool reads as true, while "0"
        // reads as false. Codes without a case of their own, such as Invalid and 99, are compared
        // as string lists.
        switch (type) {
        case SettingType::Bool: return v.toBool();
        case SettingType::Int:
        case SettingType::Choice: return v.toInt();
        case SettingType::Double: return v.toDouble();
        case SettingType::String:
        case SettingType::DirPath: return v.toString();
        case SettingType::Color: return v.value<QColor>();
        default: return v.toStringList();
        }
    };
    struct Case {
        const char *key;
        int type;
        QVariant value;
    };
    // Values that are easily damaged on the way through text: the largest int, a fraction with no
    // exact binary form, quotes, a backslash and a trailing space, a leading @ as QSettings uses
    // for its own encodings, and a comma inside a list item, which must not split "b,c" in two.
    const Case cases[] = {
        {"boolTrue", SettingType::Bool, true},
        {"boolFalse", SettingType::Bool, false},
        {"boolCheckState", SettingType::Bool, 2}, // the dialog writes check states
        {"boolUnchecked", SettingType::Bool, 0},
        {"intNegative", SettingType::Int, -7},
        {"intLarge", SettingType::Int, 2147483647},
        {"doubleTenth", SettingType::Double, 0.1},
        {"doubleHuge", SettingType::Double, -1.5e300},
        {"textCyrillic", SettingType::String, QStringLiteral("Привет, мир")},
        {"textSpecial", SettingType::String, QStringLiteral("@Variant; a=b \"q\" \\ ")},
        {"textEmpty", SettingType::String, QString()},
        {"color", SettingType::Color, QColor(1, 2, 3, 4)},
        {"path", SettingType::DirPath, QStringLiteral("/home/пользователь/мой каталог")},
        {"choice", SettingType::Choice, 2},
        {"list", SettingType::Invalid, QStringList{"a", "b,c", "д"}},
        {"emptyList", SettingType::Invalid, QStringList{}},
        {"otherCode", 99, QStringList{"x"}},
    };
    {
        // The block ends this store before its file is copied, so nothing can be written to it
        // afterwards.
        VariantSettings out(path("out"), nullptr);
        for (const Case &c : cases)
            out.storeVariant(c.key, c.value, c.type);
        ASSERT_TRUE(out.syncSettings());
    }
    // A copy under another name is read from its text, as after a restart
    // of the process.
    ASSERT_TRUE(copyFile(path("out.pst"), path("back.pst")));
    // QSettings shares what it has parsed between objects of the same process that name the same
    // file. Opening "out" again could return the original QVariants without reading any text.
    VariantSettings back(path("back"), nullptr);
    // The 17 cases and the marker make 18 records. An entry lost, or split in two by a special
    // character in its value, would change the number.
    ASSERT_EQ(back.records.size(), int(std::size(cases)) + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const SETTINGDESC *s = find(back.records, c.key);
        ASSERT_NE(s, nullptr);
        // Whatever type a case was stored with, the file does not carry it; this store has had no
        // exchange with a segment that could supply it again.
        EXPECT_EQ(s->type, SettingType::Invalid);
        EXPECT_EQ(meaning(c.type, s->value), meaning(c.type, c.value));
    }
}

// ---- record equality ------------------------------------------------------------

TEST(SettingsRecords, RecordsAreEqualWhenTheirKeysAre)
{
    // Equality looks at the key alone. Code that needs to know whether a value, type or text has
    // changed can't find out with == on records.
    const SETTINGDESC base{"key", 1, SettingType::Int, "name", 0, 0, "tip", "link"};
    struct Case {
        const char *name;
        SETTINGDESC other;
        bool equal;
    };
    const Case cases[] = {
        {"identical", base, true},
        {"other value", {"key", "x", SettingType::Int, "name", 0, 0, "tip", "link"}, true},
        {"other type and texts", {"key", 1, SettingType::Color, "n", 5, 6, "t", "l"}, true},
        {"other key", {"key2", 1, SettingType::Int, "name", 0, 0, "tip", "link"}, false},
        {"key in other case", {"Key", 1, SettingType::Int, "name", 0, 0, "tip", "link"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
        // Checked separately, so that the two operators can't come to disagree.
        EXPECT_EQ(base != c.other, !c.equal);
    }
}

TEST(SettingsRecords, ListsAreEqualWithTheSameKeysInTheSameOrder)
{
    // Builds records that differ in key and value only, since the list comparison is meant to
    // depend on the keys and their order and to ignore the values.
    auto list = [](std::initializer_list<const char *> keys, int value) {
        SettingsList l;
        for (const char *k : keys)
            l.append({k, value, SettingType::Int, "", 0, 0, "", ""});
        return l;
    };
    struct Case {
        const char *name;
        SettingsList a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same keys, other values", list({"a", "b"}, 1), list({"a", "b"}, 2), true},
        {"both empty", {}, {}, true},
        {"other order", list({"a", "b"}, 1), list({"b", "a"}, 1), false},
        {"longer", list({"a", "b"}, 1), list({"a", "b", "c"}, 1), false},
        {"one empty", list({"a"}, 1), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order counts although the keys are the same: a, b is not b, a. Values don't: the
        // first case has 1 against 2 and is still equal.
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

// ---- where the file cannot be written ------------------------------------------

TEST_F(SettingsTest, UnwritableLocationIsReportedAndTheValuesStayInMemory)
{
    // prepare is a plain function pointer, so the lambdas capture nothing and get the test's
    // directory as an argument. They return void, as the ASSERT macros inside them require.
    struct Case {
        const char *name;
        bool needsPermissions; // root writes whatever the permissions say
        void (*prepare)(const QString &dir);
        const char *storeName;
        int count; // the probe's "count" in effect
    };
    // The first case needs no permissions: a path can't lead through a regular file, whoever asks.
    // The expected count is the default 5 where no stored values can be used, and 4 where the
    // malformed file still yields its own.
    const Case cases[] = {
        {"directory below a regular file", false,
         [](const QString &d) {
             QFile f(d + "/notadir");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "notadir/sub/probe", 5},
        {"read-only directory", true,
         [](const QString &d) {
             QDir().mkdir(d + "/ro");
             // Without the write bit no file can be created in the directory; the execute bit
             // stays so that paths through it can still be looked up.
             QFile::setPermissions(d + "/ro", QFile::ReadOwner | QFile::ExeOwner);
         },
         "ro/probe", 5},
        {"read-only file", true,
         [](const QString &d) {
             // An unmarked file is ignored, so the defaults have to be written and the write meets
             // the read-only file. Its own values must not appear in effect.
             ASSERT_TRUE(copyFile(fixture("unmarked_false.pst"), d + "/rofile.pst"));
             QFile::setPermissions(d + "/rofile.pst", QFile::ReadOwner);
         },
         "rofile", 5},
        {"unparsable file in a read-only directory", true,
         [](const QString &d) {
             QDir().mkdir(d + "/robad");
             ASSERT_TRUE(copyFile(fixture("malformed.pst"), d + "/robad/probe.pst"));
             // Taken away after the copy, which itself needs to write here. The file stays
             // readable, so its values still reach the probe.
             QFile::setPermissions(d + "/robad", QFile::ReadOwner | QFile::ExeOwner);
         },
         "robad/probe", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && geteuid() == 0) {
            // Leaves out this case only. GTEST_SKIP would return from the test and drop the first
            // case's successors along with it.
            std::cout << "[ skipped case ] " << c.name << " (running as root)\n";
            continue;
        }
        c.prepare(dir);
        const QString base = path(c.storeName);
        const QByteArray before = readAll(base + ".pst");

        ProbeSegment probe;
        // The opposite of the expected result, so that Failed has to be set by the call.
        SettingsWrite write = SettingsWrite::Written;
        VariantSettings *store = openSegmentSettings(base, &probe, &probe, &write);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(write, SettingsWrite::Failed);
        // The segment runs with its values all the same.
        EXPECT_EQ(probe.inEffect["count"].toInt(), c.count);
        EXPECT_NE(find(store->records, "count"), nullptr);

        QStringList failures;
        QObject::connect(store, &VariantSettings::writeFailed,
                         [&](const QString &name) { failures << name; });
        EXPECT_TRUE(store->changeVariant("count", 8)); // in memory: done
        // The result speaks of the write, not of the value: it is false, yet the record holds 9
        // and the store stays dirty, so that a later write can still save it.
        EXPECT_FALSE(store->changeVariant("count", 9, true));
        EXPECT_EQ(find(store->records, "count")->value, QVariant(9));
        EXPECT_TRUE(store->isDirty());
        EXPECT_FALSE(store->syncSettings());
        // One report for each failed attempt after the connection: the change with sync and the
        // explicit syncSettings. The change to 8 tried no write, and the failure at opening came
        // before anyone was connected.
        EXPECT_EQ(failures, QStringList({base + ".pst", base + ".pst"}));
        // Deleting a child object by hand is allowed: QObject takes it off its parent's list, so
        // the probe won't delete it again.
        delete store; // tries once more, quietly
        EXPECT_EQ(readAll(base + ".pst"), before);
    }
    // Let remove_tree clean up whatever was made read-only.
}

TEST_F(SettingsTest, EachWriteIsJudgedByItself)
{
    // QSettings keeps the first error it meets; neither an earlier write
    // failure nor a file that could not be parsed may make a later good
    // write count as failed.
    {
        SCOPED_TRACE("location made writable after a failure");
        // A regular file under the name the store needs as a directory makes the first write fail,
        // for root as well.
        QFile blocker(path("later"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ProbeSegment probe;
        SettingsWrite write = SettingsWrite::Written;
        VariantSettings *store =
            openSegmentSettings(path("later/probe"), &probe, &probe, &write);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(write, SettingsWrite::Failed);

        // Once the file has given way to a directory, the same store object has to succeed; the
        // earlier failure must not stick to it.
        ASSERT_TRUE(QFile::remove(path("later")));
        ASSERT_TRUE(QDir().mkdir(path("later")));
        EXPECT_TRUE(store->changeVariant("count", 6, true));
        EXPECT_FALSE(store->isDirty());
        EXPECT_EQ(rawValue(path("later/probe.pst"), "count"), QByteArray("6"));
        // The first write that succeeds also brings the marker, without which the next start would
        // ignore the 6.
        EXPECT_EQ(rawValue(path("later/probe.pst"), "SettingsDefined"), QByteArray("true"));
    }
    {
        SCOPED_TRACE("unparsable marked file");
        ASSERT_TRUE(copyFile(fixture("malformed.pst"), path("bad.pst")));
        ProbeSegment probe;
        SettingsWrite write = SettingsWrite::Failed;
        VariantSettings *store = openSegmentSettings(path("bad"), &probe, &probe, &write);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(probe.inEffect["count"].toInt(), 4); // what could be read is used
        // Reading ran into a parse error, but the result describes the write alone, and that
        // succeeded.
        EXPECT_EQ(write, SettingsWrite::Written);
        EXPECT_EQ(rawValue(path("bad.pst"), "title"), QByteArray("Пробный сегмент"));
        // A second write through the same store, to show that the parse error doesn't come back to
        // spoil later results either.
        EXPECT_TRUE(store->changeVariant("count", 3, true));
        EXPECT_EQ(rawValue(path("bad.pst"), "count"), QByteArray("3"));
    }
}

TEST_F(SettingsTest, AReceiverOfWriteFailedMayCallTheStoreBack)
{
    // The one who reports the failure may mend the location and write at
    // once: the store holds none of its locks while it signals.
    QFile blocker(path("later"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VariantSettings store(path("later/probe"), nullptr);
    store.storeVariant("count", 2, SettingType::Int);
    int failures = 0;
    bool retried = false;
    // Store and receiver share a thread, so the lambda runs inside the failing syncSettings,
    // before that call returns. The retry is therefore a nested call on the same store.
    QObject::connect(&store, &VariantSettings::writeFailed, [&] {
        // Ends the recursion: should the retry fail too, the nested signal raises the count to 2
        // and returns here, where it would otherwise retry without end.
        if (++failures > 1)
            return;
        QFile::remove(path("later"));
        QDir().mkdir(path("later"));
        retried = store.syncSettings();
    });
    // Reports the outer attempt, which did fail, even though the nested one has put the values
    // into the file by then.
    EXPECT_FALSE(store.syncSettings());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(retried);
    // The nested success clears the mark, and the outer call must not set it again after its
    // signal returns.
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(rawValue(path("later/probe.pst"), "count"), QByteArray("2"));
}
