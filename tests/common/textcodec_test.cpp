// The single-byte text helpers: Windows-1251 by default, one codec for the
// whole process that can be replaced by name, Latin-1 for a name that names
// no codec, and record texts in Windows-1251 whatever the process uses.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <dlfcn.h>

#include "textcodec.h"

namespace {

class TextCodecTest : public ::testing::Test
{
protected:
    void TearDown() override { qvcodec::setCodecName("windows-1251"); }
};

struct Sample {
    const char *name;
    const char *bytes;
    QString text;
};

// Windows-1251 bytes of texts the system's records hold.
const Sample windows1251[] = {
    {"core display name", "\xDF\xE4\xF0\xEE", QStringLiteral("Ядро")},
    {"console display name", "\xCA\xEE\xED\xF1\xEE\xEB\xFC \xC2\xC5\xCB\xD2",
     QStringLiteral("Консоль ВЕЛТ")},
    {"yo and no-break", "\xA8\xB8\xA0", QStringLiteral("Ёё\u00A0")},
    {"ascii", "quorlcore", QStringLiteral("quorlcore")},
    {"empty", "", QString()},
};

} // namespace

TEST_F(TextCodecTest, DefaultIsWindows1251BothWays)
{
    EXPECT_EQ(qvcodec::codecName(), QByteArray("windows-1251"));
    for (const Sample &s : windows1251) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(qvcodec::toText(s.bytes), s.text);
        EXPECT_EQ(qvcodec::toText(QByteArray(s.bytes)), s.text);
        EXPECT_EQ(qvcodec::toBytes(s.text), QByteArray(s.bytes));
        EXPECT_EQ(qvcodec::recordText(s.bytes), s.text);
    }
}

TEST_F(TextCodecTest, NullBytesGiveAnEmptyText)
{
    EXPECT_TRUE(qvcodec::toText(static_cast<const char *>(nullptr)).isEmpty());
    EXPECT_TRUE(qvcodec::recordText(nullptr).isEmpty());
}

TEST_F(TextCodecTest, TextOutsideTheCodecBecomesItsReplacementByte)
{
    EXPECT_EQ(qvcodec::toBytes(QStringLiteral("a\u4E2Dz")), QByteArray("a?z"));
}

TEST_F(TextCodecTest, ReplacingTheCodecByName)
{
    struct Case {
        const char *name;
        bool known;
        QByteArray codec;   // what codecName reports afterwards
        QString textOfDF;   // what the byte 0xDF reads as
    };
    const Case cases[] = {
        {"KOI8-R", true, "KOI8-R", QStringLiteral("ъ")},
        {"no-such-codec", false, "ISO-8859-1", QStringLiteral("\u00DF")},
        {"", false, "ISO-8859-1", QStringLiteral("\u00DF")},
        {"windows-1251", true, "windows-1251", QStringLiteral("Я")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvcodec::setCodecName(c.name), c.known);
        EXPECT_EQ(qvcodec::codecName(), c.codec);
        EXPECT_EQ(qvcodec::toText("\xDF"), c.textOfDF);
        EXPECT_EQ(qvcodec::toBytes(c.textOfDF), QByteArray("\xDF"));
        // Records stay Windows-1251 whatever the process-wide codec is.
        EXPECT_EQ(qvcodec::recordText("\xDF\xE4\xF0\xEE"), QStringLiteral("Ядро"));
    }
}

TEST_F(TextCodecTest, Latin1KeepsEveryByte)
{
    ASSERT_FALSE(qvcodec::setCodecName("no-such-codec"));
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString text = qvcodec::toText(all);
    ASSERT_EQ(text.size(), 255);
    for (int i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i].unicode(), i + 1);
    EXPECT_EQ(qvcodec::toBytes(text), all);
}

// Every module links its own copy of the helpers; the codec chosen in one
// is the codec of all, in both directions.
TEST_F(TextCodecTest, OneChoiceForEveryModuleOfTheProcess)
{
    void *lib = dlopen(QV_CODECPROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto set = reinterpret_cast<int (*)(const char *)>(dlsym(lib, "codecprobe_set"));
    auto state = reinterpret_cast<const char *(*)()>(dlsym(lib, "codecprobe_state"));
    ASSERT_TRUE(set && state);

    EXPECT_EQ(QString::fromUtf8(state()), QStringLiteral("windows-1251 Я"));
    ASSERT_TRUE(qvcodec::setCodecName("KOI8-R"));
    EXPECT_EQ(QString::fromUtf8(state()), QStringLiteral("KOI8-R ъ"));
    EXPECT_EQ(set("no-such-codec"), 0);
    EXPECT_EQ(qvcodec::codecName(), QByteArray("ISO-8859-1"));
    EXPECT_EQ(qvcodec::toText("\xDF"), QStringLiteral("\u00DF"));
    EXPECT_EQ(set("windows-1251"), 1);
    EXPECT_EQ(qvcodec::toText("\xDF"), QStringLiteral("Я"));
    // The library stays loaded: the codec registered first may be its own.
}

// Engine text naming a file it was handed: the name's bytes (UTF-8 on
// this system) come back as the name, everything else through the
// process-wide codec, whichever that is.
TEST_F(TextCodecTest, EngineTextKeepsTheFileNameAsWritten)
{
    const QString name = QStringLiteral("/tmp/Папка/b.qv");
    const QByteArray bytes = QFile::encodeName(name);
    struct Case {
        const char *what;
        QByteArray codec;
        QByteArray text;
        QByteArray fileName;
        QString shown;
    };
    const Case cases[] = {
        {"the name amid Windows-1251 text", "windows-1251",
         "\xCE\xF8\xE8\xE1\xEA\xE0 " + bytes + "\n" + bytes + " \xEA\xEE\xED\xE5\xF6", bytes,
         "Ошибка " + name + "\n" + name + " конец"},
        {"a name not in the text", "windows-1251", "\xCE\xF8 /tmp/other.qv", bytes,
         QStringLiteral("Ош /tmp/other.qv")},
        {"no name given", "windows-1251", "\xCE\xF8 " + bytes, QByteArray(),
         QStringLiteral("Ош ") + qvcodec::toText(bytes)},
        {"another process-wide codec", "KOI8-R", "\xEF\xDB " + bytes, bytes,
         QStringLiteral("Ош ") + name},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qvcodec::setCodecName(c.codec));
        EXPECT_EQ(qvcodec::engineText(c.text.constData(), c.fileName), c.shown);
    }
    EXPECT_EQ(qvcodec::engineText(nullptr, bytes), QString());
}
