// The IDE's settings file "QvWUNini.set": the first start writes every
// default with the marker, a marked file is read as it stands (missing keys
// give empty values, not defaults), an unmarked one is replaced, and
// CharSet chooses the codec of single-byte texts for the whole process.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "settings.h"
#include "textcodec.h"

namespace {

// Each test gets a fresh fixture, so a fresh empty directory made current: the settings file's
// name is relative, and every Settings built in a test therefore finds only what that test put
// there. The current directory and the single-byte codec belong to the whole process, so TearDown
// puts both back.
class SettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString old;
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so no test writes its settings
        // file into the directory the tests were started from.
        ASSERT_TRUE(dir.isValid());
        old = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        // Leave the temporary directory first; dir deletes it in its destructor, which runs after
        // TearDown.
        QDir::setCurrent(old);
        qvcodec::setCodecName("windows-1251");
    }
    // A settings file written by hand before the IDE starts.
    static void writeFile(const QByteArray &text)
    {
        // WriteOnly truncates, so a test may call this repeatedly. The file is flushed and closed
        // when f goes out of scope, before the caller builds its Settings.
        QFile f(QStringLiteral("QvWUNini.set"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// Group prefixes, each ending in a slash so that a bare key can be appended. They are part of the
// stored format, so their spelling must match the file exactly.
const char colours[] = "ViewSettings/ProgramText/FontsAndColors/";
const char distances[] = "ViewSettings/ProgramText/DistanciesAndSizes/";
const char others[] = "ViewSettings/ProgramText/OtherSettings/";
const char shell[] = "ShellSettings/";

// Ties a stored key to its member, so one table checks both the value in memory (s.*field) and the
// value in the file.
struct ColourDefault {
    const char *key;
    QColor Settings::*field;
    QColor rgb;
};

const ColourDefault colourDefaults[] = {
    {"operationTextColor", &Settings::operationTextColor, QColor(127, 0, 0)},
    {"varTextColor", &Settings::varTextColor, QColor(0, 0, 0)},
    {"autocommentTextColor", &Settings::autocommentTextColor, QColor(0, 0, 0)},
    {"commentTextColor", &Settings::commentTextColor, QColor(0, 0, 0)},
    {"intConstTextColor", &Settings::intConstTextColor, QColor(0, 0, 255)},
    {"floatConstTextColor", &Settings::floatConstTextColor, QColor(128, 0, 128)},
    {"textConstTextColor", &Settings::textConstTextColor, QColor(0, 160, 0)},
    {"operationFrameColor", &Settings::operationFrameColor, QColor(0, 0, 0)},
    {"arrayFrameColor", &Settings::arrayFrameColor, QColor(176, 176, 181)},
    {"blockFrameColor", &Settings::blockFrameColor, QColor(160, 160, 164)},
    {"emptyBackgroundColor", &Settings::emptyBackgroundColor, QColor(232, 232, 238)},
    {"fantomColor", &Settings::fantomColor, QColor(212, 212, 212)},
    {"cursorColor", &Settings::cursorColor, QColor(255, 255, 28)},
    {"editColor", &Settings::editColor, QColor(255, 230, 230)},
    {"selectionColor", &Settings::selectionColor, QColor(0, 255, 255)},
    {"breakpointColor", &Settings::breakpointColor, QColor(255, 127, 127)},
    {"breakpointCursorColor", &Settings::breakpointCursorColor, QColor(255, 128, 0)},
    {"arrowStopColor", &Settings::arrowStopColor, QColor(255, 0, 0)},
    {"storedPositionColor", &Settings::storedPositionColor, QColor(0, 255, 0)},
};

} // namespace

TEST_F(SettingsTest, FirstStartWritesEveryDefaultWithTheMarker)
{
    {
        // The inner block destroys the Settings before the file is examined, so the checks below
        // see what a finished start leaves on disk.
        Settings s;
        for (const ColourDefault &c : colourDefaults)
            EXPECT_EQ(s.*c.field, c.rgb) << c.key;
    }
    ASSERT_TRUE(QFile::exists(QStringLiteral("QvWUNini.set")));
    // Read back by a plain QSettings, key by key under its group.
    QSettings file(QStringLiteral("QvWUNini.set"), QSettings::IniFormat);
    // A key without a group lives in the INI file's [General] section, where the hand-written
    // files below put the marker too.
    EXPECT_EQ(file.value("SettingsDefined").toBool(), true);
    for (const ColourDefault &c : colourDefaults)
        EXPECT_EQ(file.value(QLatin1String(colours) + QLatin1String(c.key)).value<QColor>(), c.rgb)
            << c.key;
    struct Number {
        const char *group, *key;
        QVariant value;
    };
    const Number numbers[] = {
        {distances, "leftIndent", 10u}, {distances, "RightMargin", 1000u},
        {distances, "InterLine", 2},    {distances, "HorSpace", 7u},
        {others, "float_precission", 7u}, {others, "float_style", 1},
        {others, "ParsPeriod", true},   {shell, "MRU_max_length", 10u},
        {shell, "CharSet", QStringLiteral("Windows-1251")},
    };
    for (const Number &n : numbers) {
        QVariant v = file.value(QLatin1String(n.group) + QLatin1String(n.key));
        // INI values may come back as text, so both sides are compared as strings: 10u and a
        // stored 10 both give "10", true gives "true".
        EXPECT_EQ(v.toString(), n.value.toString()) << n.key;
    }
    EXPECT_EQ(file.value(QLatin1String(distances) + "scaleFactor").value<QTransform>(),
              QTransform());
    // A missing key would also read as an empty list; only contains() shows that the empty list
    // was really written.
    EXPECT_TRUE(file.contains(QLatin1String(shell) + "MRUlist"));
    EXPECT_TRUE(file.value(QLatin1String(shell) + "MRUlist").toStringList().isEmpty());
}

TEST_F(SettingsTest, FieldsWrittenAreReadAtTheNextStart)
{
    {
        // This first Settings creates the file with the defaults; the edited fields are then
        // stored over them by readWrite(true).
        Settings s;
        s.cursorColor = QColor(1, 2, 3);
        s.RightMargin = 321;
        s.InterLine = -3; // the lowest the dialog offers
        s.ParsPeriod = false;
        s.scaleFactor = QTransform::fromScale(1.5, 1.5);
        s.MRUlist = QStringList{QStringLiteral("/tmp/a.qv"), QStringLiteral("b.qp")};
        s.readWrite(true);
    }
    Settings s;
    EXPECT_EQ(s.cursorColor, QColor(1, 2, 3));
    EXPECT_EQ(s.RightMargin, 321u);
    EXPECT_EQ(s.InterLine, -3);
    EXPECT_FALSE(s.ParsPeriod);
    EXPECT_EQ(s.scaleFactor, QTransform::fromScale(1.5, 1.5));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s.MRUlist, (QStringList{QStringLiteral("/tmp/a.qv"), QStringLiteral("b.qp")}));
    // A field nobody edited must survive the rewrite with its default.
    EXPECT_EQ(s.fantomColor, QColor(212, 212, 212));
}

// A pipe or a directory in the settings file's place: the IDE starts on its
// defaults instead of waiting for ever on the pipe, and neither reads nor
// writes through it, also when its settings are written later.
TEST_F(SettingsTest, APipeOrADirectoryInTheFilesPlaceLeavesTheDefaults)
{
    const struct {
        const char *what;
        bool pipe;
    } cases[] = {{"a pipe", true}, {"a directory", false}};
    // Both cases use the same name, so each round must remove its pipe or directory before the
    // next can create its own.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("QvWUNini.set");
        if (c.pipe)
            ASSERT_EQ(mkfifo("QvWUNini.set", 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(path));
        {
            Settings s;
            for (const ColourDefault &k : colourDefaults)
                EXPECT_EQ(s.*k.field, k.rgb) << k.key;
            EXPECT_EQ(s.RightMargin, 1000u);
            // 321 differs from the default 1000, so the write that follows has a real change to
            // store.
            s.RightMargin = 321;
            s.readWrite(true);
        }
        struct stat st;
        // stat() tells the kind of the entry without opening it; opening a pipe for reading could
        // block until a writer appears. The kind must be unchanged, which also rules out a save
        // that puts a regular file in its place.
        ASSERT_EQ(stat("QvWUNini.set", &st), 0);
        EXPECT_TRUE(c.pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        if (c.pipe)
            ASSERT_TRUE(QFile::remove(path));
        else
            ASSERT_TRUE(QDir().rmdir(path));
    }
}

TEST_F(SettingsTest, AnUnmarkedFileIsReplacedByTheDefaults)
{
    // 44 and 5 differ from the defaults 10 and 1000, so a value leaking in from the unmarked file
    // would show. In INI keys a backslash stands for the slash: the last line is
    // ViewSettings/ProgramText/DistanciesAndSizes/RightMargin.
    writeFile("[General]\nSettingsDefined=false\n\n[ShellSettings]\nMRU_max_length=44\n"
              "MRUlist=x.qv\n\n[ViewSettings]\nProgramText\\DistanciesAndSizes\\RightMargin=5\n");
    Settings s;
    EXPECT_EQ(s.RightMargin, 1000u);
    EXPECT_EQ(s.MRU_max_length, 10u);
    EXPECT_TRUE(s.MRUlist.isEmpty()); // never read from an unmarked file
    // The file itself must be replaced too: the marker turns true and 44 becomes 10, so the next
    // start reads it as a marked file.
    QSettings file(QStringLiteral("QvWUNini.set"), QSettings::IniFormat);
    EXPECT_TRUE(file.value("SettingsDefined").toBool());
    EXPECT_EQ(file.value("ShellSettings/MRU_max_length").toUInt(), 10u);
}

TEST_F(SettingsTest, AMarkedFileWithoutSomeKeysGivesTheirEmptyValues)
{
    // 12 and 9 differ from the defaults 10 and 7, which proves that they come from the file.
    writeFile("[General]\nSettingsDefined=true\n\n[ShellSettings]\nMRU_max_length=12\n\n"
              "[ViewSettings]\nProgramText\\DistanciesAndSizes\\HorSpace=9\n"
              "ProgramText\\FontsAndColors\\cursorColor=not a colour\n");
    Settings s;
    EXPECT_EQ(s.MRU_max_length, 12u);
    EXPECT_EQ(s.HorSpace, 9u);
    EXPECT_EQ(s.RightMargin, 0u);
    EXPECT_EQ(s.float_precission, 0u);
    EXPECT_FALSE(s.ParsPeriod);
    // Text that is no colour and a key that is missing both end as an invalid QColor, not as the
    // default colour.
    EXPECT_FALSE(s.cursorColor.isValid());
    EXPECT_FALSE(s.operationTextColor.isValid());
    EXPECT_EQ(s.scaleFactor, QTransform());
    EXPECT_TRUE(s.CharSet.isEmpty());
    // Nothing is written back by reading.
    QSettings file(QStringLiteral("QvWUNini.set"), QSettings::IniFormat);
    EXPECT_FALSE(file.contains("ViewSettings/ProgramText/DistanciesAndSizes/RightMargin"));
}

TEST_F(SettingsTest, CharSetChoosesTheCodecOfSingleByteTexts)
{
    // One byte, 0xDF, tells the codecs apart: it is ъ in KOI8-R, Я in windows-1251 and U+00DF in
    // Latin-1. An unknown or empty name falls back to Latin-1.
    struct Case {
        const char *charSet;
        QByteArray codec;
        QString textOfDF;
    };
    const Case cases[] = {
        {"KOI8-R", "KOI8-R", QStringLiteral("ъ")},
        {"Windows-1251", "windows-1251", QStringLiteral("Я")},
        {"no-such-set", "ISO-8859-1", QStringLiteral("\u00DF")},
        {"", "ISO-8859-1", QStringLiteral("\u00DF")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charSet);
        writeFile(QByteArray("[General]\nSettingsDefined=true\n\n[ShellSettings]\nCharSet=") +
                  c.charSet + "\n");
        // Building the Settings is enough to switch the process-wide codec; no further call is
        // made here.
        Settings s;
        // The name is kept as the file gives it, even when unknown: "no-such-set" stays in CharSet
        // while the codec in force is ISO-8859-1.
        EXPECT_EQ(s.CharSet, QString::fromLatin1(c.charSet));
        EXPECT_EQ(qvcodec::codecName(), c.codec);
        EXPECT_EQ(qvcodec::toText("\xDF"), c.textOfDF);
    }
}
