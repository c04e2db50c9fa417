// Tests of the bounded-string and conversion library.

#include "st_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets a Str release its string through st_kill. That frees owned strings only, so a Str suits
// what st_crea and st_new return but not an st_mdcb record, which would leak.
struct Killer {
    void operator()(STRDESC *s) const { st_kill(s); }
};
using Str = std::unique_ptr<STRDESC, Killer>;

// Built from the two pointers and not from a C string, so zero bytes inside the text are kept and
// can be compared.
std::string text(const STRDESC *s) { return std::string(s->begin, s->end); }
// Counts text bytes only. The buffer has one more byte, at limit, for the closing zero.
size_t capacity(const STRDESC *s) { return size_t(s->limit - s->begin); }
size_t cursorAt(const STRDESC *s) { return size_t(s->cursor - s->begin); }

// A st_crea string holding t (written directly, not through the routines
// under test) with the cursor at `at`.
Str make(const std::string &t, unsigned cap = 256, size_t at = 0)
{
    Str s(st_crea(cap));
    size_t n = t.size();
    EXPECT_LE(n, capacity(s.get())) << "test text longer than its string";
    // EXPECT_LE reports a text that is too long but does not stop the test, so the length is cut
    // here to keep memcpy inside the buffer.
    if (n > capacity(s.get()))
        n = capacity(s.get());
    memcpy(s->begin, t.data(), n);
    // No closing zero is written, because st_crea has already zeroed the buffer through its limit.
    s->end = s->begin + n;
    s->cursor = s->begin + (at < n ? at : n);
    return s;
}

std::string encode(const std::string &t)
{
    Str src = make(t, unsigned(t.size() + 1));
    // Four characters per byte is more than enough: the longest form is a backslash and two
    // digits, as in \27 for byte 27 or \53 for an escaped digit 5.
    Str dst(st_crea(unsigned(t.size() * 4 + 1)));
    st_dup_extend(dst.get(), src.get());
    return text(dst.get());
}

std::string decode(const std::string &t)
{
    // Decoding never lengthens a text, since an escape of two or more characters becomes one byte.
    // The input size plus one for the zero is therefore enough room.
    std::vector<char> out(t.size() + 1, 'x');
    // The returned count includes the closing zero, so the text itself is n - 1 bytes long.
    int n = _st_dup_compress(t.c_str(), out.data());
    EXPECT_EQ(out[size_t(n - 1)], '\0');
    return std::string(out.data(), size_t(n - 1));
}

// Printable form of a byte string for failure messages.
std::string show(const std::string &t)
{
    std::string r;
    char b[8];
    // The loop variable is unsigned so that bytes from 128 up print as <128> to <255> and not as
    // negative numbers. The longest form takes six bytes with its zero and fits b.
    for (unsigned char c : t) {
        if (c >= 32 && c < 127) {
            r += char(c);
        } else {
            snprintf(b, sizeof b, "<%u>", c);
            r += b;
        }
    }
    return r;
}

// The settings are process-wide: every test starts and ends with defaults.
class StString : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        mode_insert = 0;
        delimers = no_limit;
    }
};

// ---- character classes ----------------------------------------------------

TEST_F(StString, LxDelimitClassifiesByRangeList)
{
    // A range list is a string of byte pairs, low and high bound, both inclusive. The result is 0
    // for a character inside some pair and 1 for a delimiter. In "afkp" the m misses a-f but falls
    // in k-p, so it gives 0; an empty list has no pair, so everything delimits.
    struct Case {
        char c;
        const char *ranges;
        int expected;
    };
    const std::vector<Case> cases = {
        {'5', nullptr, 0},  {'_', nullptr, 1},  {'0', nullptr, 0},
        {'9', nullptr, 0},  {'A', nullptr, 0},  {'z', nullptr, 0},
        {'/', nullptr, 1},  {':', nullptr, 1},  {'@', nullptr, 1},
        {'[', nullptr, 1},  {'`', nullptr, 1},  {'{', nullptr, 1},
        {' ', nullptr, 1},  {'\0', nullptr, 1}, {'\xE0', nullptr, 1},
        // Bounds compare as unsigned bytes.
        {'\xE0', "\xC0\xFF", 0}, {'\xFF', "\xC0\xFF", 0}, {'a', "\xC0\xFF", 1},
        {'_', "__", 0},     {'a', "", 1},       {'m', "af", 1},
        {'m', "afkp", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lx_delimit(c.c, c.ranges), c.expected)
            << "char " << int((unsigned char)c.c) << " list " << (c.ranges ? show(c.ranges) : "null");
}

TEST_F(StString, LxDelimitFollowsDelimersWhenGivenNoList)
{
    // The first check compares the pointers, the second the characters, so delimers must be
    // no_limit itself and not merely an equal text.
    ASSERT_EQ(delimers, no_limit);
    EXPECT_STREQ(no_limit, "09AZaz");
    delimers = "__";
    EXPECT_EQ(lx_delimit('_', nullptr), 0);
    // Setting delimers replaces the default list instead of adding to it, so the digit now
    // delimits. A list passed in the call takes precedence over delimers.
    EXPECT_EQ(lx_delimit('5', nullptr), 1);
    EXPECT_EQ(lx_delimit('5', no_limit), 0);
}

// ---- binding and lifetime -------------------------------------------------

TEST_F(StString, CtoifBindsConstantTextKeepingUpperKindBits)
{
    const char *t = "hello";
    STRDESC s;
    // The kind sits in the two low bits. Here they are 0 and binding sets them to 1, turning 0xA4
    // into 0xA5 while the upper six bits stay.
    s.kind = 0xA4;
    st_ctoif(t, &s);
    EXPECT_EQ(s.kind, 0xA5);
    // The descriptor points at the caller's text without a copy, so that text must outlive it.
    // With limit equal to end there is no room to grow.
    EXPECT_EQ(s.begin, t);
    EXPECT_EQ(s.cursor, t);
    EXPECT_EQ(s.end, t + 5);
    EXPECT_EQ(s.limit, t + 5);
}

TEST_F(StString, MdcbAllocatesAConstantBinding)
{
    const char *t = "abc";
    STRDESC *s = st_mdcb(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, ST_CONST);
    // Only the record is allocated; the text pointer is the caller's own.
    EXPECT_EQ(s->begin, t);
    EXPECT_EQ(s->end, t + 3);
    st_kill(s); // kind 1: left alone, so the caller frees the record
    free(s);
}

TEST_F(StString, NewOwnsACopy)
{
    char t[] = "hello";
    Str s(st_new(t));
    ASSERT_NE(s, nullptr);
    // Changing the source after the call shows that the string has its own bytes.
    t[0] = 'J';
    EXPECT_EQ(text(s.get()), "hello");
    EXPECT_EQ(s->kind, ST_OWNED);
    // The new string is exactly as large as its text, so nothing can be added to it. Its cursor
    // starts at the end, whereas st_crea and st_ctoif leave it at the beginning.
    EXPECT_EQ(s->limit, s->end);
    EXPECT_EQ(s->cursor, s->end);
    EXPECT_EQ(*s->end, '\0');
    EXPECT_EQ(st_new(nullptr), nullptr);
}

TEST_F(StString, CreaCapacityAndZeroedBuffer)
{
    struct Case {
        unsigned size;
        size_t capacity;
    };
    // Size 0 stands for the default of 256. Other sizes are taken as they are, down to 1.
    for (const Case &c : std::vector<Case>{{0, 256}, {256, 256}, {1, 1}, {10, 10}}) {
        Str s(st_crea(c.size));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(capacity(s.get()), c.capacity) << "size " << c.size;
        EXPECT_EQ(s->kind, ST_OWNED);
        EXPECT_EQ(s->end, s->begin);
        EXPECT_EQ(s->cursor, s->begin);
        // The loop runs to capacity inclusive, because the byte at limit is part of the buffer and
        // must be zero as well.
        for (size_t i = 0; i <= c.capacity; i++)
            ASSERT_EQ(s->begin[i], '\0') << "size " << c.size << " byte " << i;
    }
}

// The sanitizers report a free of a stack buffer or a leak, so these check
// that st_kill frees exactly the owned strings.
TEST_F(StString, KillFreesOnlyOwnedStrings)
{
    char buf[8];
    STRDESC bound;
    // The kind is set by hand because st_bind leaves that field as it finds it.
    bound.kind = ST_BOUND;
    st_bind(buf, &bound, sizeof buf);
    st_kill(&bound);
    STRDESC constant;
    // The kind must hold a value before st_ctoif, which keeps the upper bits it finds there.
    constant.kind = 0;
    st_ctoif("x", &constant);
    st_kill(&constant);
    st_kill(nullptr);

    STRDESC *owned = st_crea(4);
    owned->kind |= 0xFC; // upper bits do not change ownership
    st_kill(owned);
}

TEST_F(StString, BindClearsTheBufferThroughTheLimit)
{
    char buf[10];
    memset(buf, 'x', sizeof buf);
    STRDESC s;
    s.kind = 0x40;
    // The size counts the closing zero: 8 bytes give 7 for text and put limit at buf + 7. The
    // buffer is two bytes longer than stated, so a write past the limit would show in buf[8].
    st_bind(buf, &s, 8);
    EXPECT_EQ(s.kind, 0x40);
    EXPECT_EQ(s.begin, buf);
    EXPECT_EQ(s.end, buf);
    EXPECT_EQ(s.cursor, buf);
    EXPECT_EQ(s.limit, buf + 7);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(buf[i], '\0') << i;
    EXPECT_EQ(buf[8], 'x');
}

TEST_F(StString, BindKeepAndFndzer)
{
    char buf[] = "hello";
    STRDESC s;
    s.kind = 0;
    // Unlike st_bind, this keeps the contents and places the end at the zero that closes them. The
    // 6 again includes the zero, so limit is buf + 5.
    st_bind_keep(buf, &s, 6);
    EXPECT_EQ(text(&s), "hello");
    EXPECT_EQ(s.cursor, buf);
    EXPECT_EQ(s.limit, buf + 5);
    EXPECT_EQ(s.kind, 0);

    buf[2] = '\0';
    st_fndzer(&s);
    EXPECT_EQ(s.end, buf + 2);
    // Overwrites the zero at position 2, so none is left before the limit. The search must then
    // stop at the limit.
    memset(buf, 'y', 5);
    st_fndzer(&s);
    EXPECT_EQ(s.end, s.limit);
}

TEST_F(StString, ClearZeroesTextAndTail)
{
    Str s = make("abcdef", 8, 3);
    // Puts a stray byte at the limit, beyond the six characters of text. It is gone afterwards
    // only if clearing covers the whole buffer and not just the text.
    s->limit[0] = 'q';
    st_clear(s.get());
    EXPECT_EQ(s->end, s->begin);
    EXPECT_EQ(s->cursor, s->begin);
    for (size_t i = 0; i <= 8; i++)
        EXPECT_EQ(s->begin[i], '\0') << i;
}

// ---- editing at the cursor ------------------------------------------------

TEST_F(StString, ShiftOpensAndClosesAtTheCursor)
{
    // An open of 1 makes a one-byte gap at the cursor and 0 removes the byte there. Opening "abc"
    // at 1 moves "bc" right and leaves the old b in the gap, hence "abbc". At the end the gap
    // holds the buffer's zero, so that expected text needs an explicit length of 4.
    struct Case {
        const char *name;
        std::string before;
        unsigned cap;
        size_t at;
        int open;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"open middle keeps old byte in gap", "abc", 5, 1, 1, "abbc"},
        {"open at end", "abc", 5, 3, 1, std::string("abc\0", 4)},
        {"open when full does nothing", "abc", 3, 1, 1, "abc"},
        {"close first", "abc", 5, 0, 0, "bc"},
        {"close last", "abc", 5, 2, 0, "ab"},
        {"close at end does nothing", "abc", 5, 3, 0, "abc"},
    };
    for (const Case &c : cases) {
        Str s = make(c.before, c.cap, c.at);
        st_shift(s.get(), c.open);
        EXPECT_EQ(text(s.get()), c.after) << c.name;
        EXPECT_EQ(*s->end, '\0') << c.name;
        // The cursor stays on the gap, so a caller can write the new character there.
        EXPECT_EQ(cursorAt(s.get()), c.at) << c.name;
    }
}

TEST_F(StString, InsCharInsertsOrOverwritesUpToTheLimit)
{
    // In overwrite mode a character at the end is appended if there is room: "abc" at 3 becomes
    // "abcX" with capacity 5 but stays as it is with capacity 3. Insert mode needs a free byte
    // wherever the cursor stands.
    struct Case {
        const char *name;
        int insert;
        std::string before;
        unsigned cap;
        size_t at;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"overwrite middle", 0, "abc", 5, 1, "aXc"},
        {"overwrite at end appends", 0, "abc", 5, 3, "abcX"},
        {"overwrite at limit does nothing", 0, "abc", 3, 3, "abc"},
        {"overwrite last char of full text", 0, "abc", 3, 2, "abX"},
        {"overwrite empty", 0, "", 1, 0, "X"},
        {"insert middle", 1, "abc", 5, 1, "aXbc"},
        {"insert at end", 1, "abc", 5, 3, "abcX"},
        {"insert into full text does nothing", 1, "abc", 3, 0, "abc"},
    };
    for (const Case &c : cases) {
        mode_insert = c.insert;
        Str s = make(c.before, c.cap, c.at);
        st_ins_char(s.get(), 'X');
        EXPECT_EQ(text(s.get()), c.after) << c.name;
        EXPECT_EQ(*s->end, '\0') << c.name;
        // The cursor does not move past the new character; a caller that types on must advance it.
        EXPECT_EQ(cursorAt(s.get()), c.at) << c.name;
    }
}

TEST_F(StString, InsertAndCInsInsertAtTheCursorCutAtTheLimit)
{
    struct Case {
        const char *name;
        std::string before;
        unsigned cap;
        size_t at;
        const char *inserted;
        std::string after;
        size_t cursor;
    };
    // When room runs out, the inserted text is cut and the old tail is kept. "ad" with capacity 3
    // has one free byte, so of "bc" only the b goes in, giving "abd". The cursor ends just behind
    // what was really inserted, here at 2.
    const std::vector<Case> cases = {
        {"middle", "ad", 10, 1, "bc", "abcd", 3},
        {"into empty", "", 256, 0, "xyz", "xyz", 3},
        {"cut at limit", "ad", 3, 1, "bc", "abd", 2},
        {"full", "abc", 3, 0, "x", "abc", 0},
        {"nothing", "abc", 5, 1, "", "abc", 1},
    };
    for (const Case &c : cases) {
        Str viaText = make(c.before, c.cap, c.at);
        st_c_ins(c.inserted, viaText.get());
        EXPECT_EQ(text(viaText.get()), c.after) << "st_c_ins " << c.name;
        EXPECT_EQ(cursorAt(viaText.get()), c.cursor) << "st_c_ins " << c.name;
        EXPECT_EQ(*viaText->end, '\0') << c.name;

        Str viaStr = make(c.before, c.cap, c.at);
        STRDESC src;
        src.kind = 0;
        // Binding sets the source cursor to the beginning, so st_insert takes the whole text and
        // must match st_c_ins.
        st_ctoif(c.inserted, &src);
        st_insert(viaStr.get(), &src);
        EXPECT_EQ(text(viaStr.get()), c.after) << "st_insert " << c.name;
        EXPECT_EQ(cursorAt(viaStr.get()), c.cursor) << "st_insert " << c.name;
    }
}

TEST_F(StString, InsertTakesSourceFromItsCursorAndLeavesItAlone)
{
    // The source cursor at 3 leaves "lo" of "hello" to be inserted between the brackets.
    Str dst = make("[]", 10, 1);
    Str src = make("hello", 10, 3);
    st_insert(dst.get(), src.get());
    EXPECT_EQ(text(dst.get()), "[lo]");
    EXPECT_EQ(text(src.get()), "hello");
    EXPECT_EQ(cursorAt(src.get()), 3u);
}

TEST_F(StString, DupCopiesCutAtTheLimitWithTheCursorOffset)
{
    struct Case {
        const char *name;
        size_t srcLen;
        size_t srcAt;
        unsigned dstCap;
        size_t len;
        size_t cursor;
    };
    // The cursor keeps its offset unless the cut text is shorter. An offset of 10 survives the cut
    // from 300 to 256 bytes, while 257 is brought back to 256. A capacity of 0 asks for the
    // default 256.
    const std::vector<Case> cases = {
        {"300 into 256 keeps 256", 300, 10, 0, 256, 10},
        {"cursor just past the cut is clamped", 300, 257, 256, 256, 256},
        {"fits", 5, 5, 256, 5, 5},
        {"empty", 0, 0, 8, 0, 0},
    };
    for (const Case &c : cases) {
        std::string t;
        for (size_t i = 0; i < c.srcLen; i++)
            t += char('a' + i % 26);
        Str src = make(t, unsigned(c.srcLen + 1), c.srcAt);
        // The target starts with eight marks and its cursor behind them, so an end or cursor left
        // over from the old text would show, above all in the empty case.
        Str dst = make(std::string(8, '#'), c.dstCap, 8); // older, longer text
        st_dup(dst.get(), src.get());
        EXPECT_EQ(text(dst.get()), t.substr(0, c.len)) << c.name;
        EXPECT_EQ(cursorAt(dst.get()), c.cursor) << c.name;
        EXPECT_EQ(*dst->end, '\0') << c.name;
        EXPECT_EQ(*dst->limit, '\0') << c.name;
    }
}

TEST_F(StString, CaseMappingTouchesOnlyAsciiLetters)
{
    // The brace follows z and the at sign precedes A, so a range that is off by one would change
    // them. The two high bytes must stay as they are in both directions.
    const std::string mixed = "aZ09_\xE0\xC0{@";
    Str s = make(mixed);
    st_upr(s.get());
    EXPECT_EQ(text(s.get()), "AZ09_\xE0\xC0{@");
    // Works on the result of st_upr, so the first letter comes back as a small a and the Z, too,
    // is lowered.
    st_lowr(s.get());
    EXPECT_EQ(text(s.get()), "az09_\xE0\xC0{@");
}

TEST_F(StString, FendPadsWithBlanksToTheLimit)
{
    Str s = make("ab", 5);
    st_fend(s.get());
    EXPECT_EQ(text(s.get()), "ab   ");
    EXPECT_EQ(s->end, s->limit);
    EXPECT_EQ(*s->limit, '\0');

    Str full = make("abc", 3);
    st_fend(full.get());
    EXPECT_EQ(text(full.get()), "abc");
}

TEST_F(StString, SetlocStopsAtTheEnd)
{
    struct Case {
        unsigned offset;
        size_t cursor;
    };
    // Offsets count from the beginning and not from the cursor, which starts at 1 here. UINT_MAX
    // covers an offset far beyond the buffer, where a pointer formed before the comparison would
    // be out of bounds.
    for (const Case &c : std::vector<Case>{{0, 0}, {2, 2}, {3, 3}, {4, 3}, {UINT_MAX, 3}}) {
        Str s = make("abc", 10, 1);
        st_setloc(s.get(), c.offset);
        EXPECT_EQ(cursorAt(s.get()), c.cursor) << c.offset;
    }
}

// ---- comparing and words --------------------------------------------------

TEST_F(StString, CompOrdersSignedBytesAndPrefixesFirst)
{
    struct Case {
        std::string a, b;
        int expected;
    };
    // Bytes compare as signed, so \xFF is -1 and sorts before a, unlike in lx_delimit. A longer
    // text still follows its own prefix: "ab\xFF" is greater than "ab", although comparing its
    // last byte with the closing zero would say the opposite.
    const std::vector<Case> cases = {
        {"abc", "abc", 0},   {"", "", 0},         {"abc", "abcd", -1},
        {"abcd", "abc", 1},  {"", "a", -1},       {"abd", "abc", 1},
        {"\xFF", "a", -1},   {"a", "\xFF", 1},    {"\x80", "\x7F", -1},
        {"\xE0", "\xFF", -1}, {"ab\xFF", "ab", 1},
    };
    for (const Case &c : cases) {
        Str a = make(c.a), b = make(c.b);
        EXPECT_EQ(st_comp(a.get(), b.get()), c.expected) << show(c.a) << " vs " << show(c.b);
    }
}

TEST_F(StString, GetwordCopiesTheRunAtTheCursor)
{
    struct Case {
        std::string src;
        size_t at;
        const char *ranges;
        unsigned dstCap;
        std::string word;
    };
    // Copying starts right at the cursor and skips nothing, so a cursor on a blank gives an empty
    // word. The word is also cut at the target's capacity, as "hel" shows.
    const std::vector<Case> cases = {
        {"hello world", 0, nullptr, 256, "hello"},
        {"hello world", 2, nullptr, 256, "llo"},
        {"hello world", 5, nullptr, 256, ""},
        {"hello world", 6, nullptr, 256, "world"},
        {"abc123_x", 0, nullptr, 256, "abc123"},
        {"hello", 0, nullptr, 3, "hel"},
        {"a_b-c", 0, "__az", 256, "a_b"},
        {"\xE0\xE1z", 0, "\xE0\xFF", 256, "\xE0\xE1"},
    };
    for (const Case &c : cases) {
        Str src = make(c.src, 256, c.at);
        // The target begins with old text and its cursor at 1, so that both must be replaced. The
        // fill is held to the capacity for the small target.
        Str dst = make(std::string(c.dstCap < 8 ? c.dstCap : 8, '#'), c.dstCap, 1);
        st_getword(src.get(), dst.get(), c.ranges);
        EXPECT_EQ(text(dst.get()), c.word) << c.src << " at " << c.at;
        EXPECT_EQ(*dst->end, '\0');
        EXPECT_EQ(dst->cursor, dst->begin);
        // The source cursor stays in place, so a caller that reads word after word has to move it
        // on, for example with st_wdright.
        EXPECT_EQ(cursorAt(src.get()), c.at);
    }
}

TEST_F(StString, GetwordWithoutListUsesDelimers)
{
    Str src = make("12ab");
    Str dst(st_crea(0));
    // With the default list the word would be "12ab". Once letters delimit, it ends after the
    // digits.
    delimers = "09";
    st_getword(src.get(), dst.get(), nullptr);
    EXPECT_EQ(text(dst.get()), "12");
}

TEST_F(StString, WordMovesLandOnWordStarts)
{
    struct Case {
        const char *name;
        std::string t;
        size_t from;
        size_t right;
        size_t left;
    };
    // A move right leaves the current word, then passes the delimiters, and stops at the end if no
    // word follows. A move left passes delimiters first and then the word before them: from 9 in
    // "one two  " it goes back over the blanks and "two" to 4. With no word before the cursor it
    // stops at the beginning.
    const std::vector<Case> cases = {
        {"word start", "one two", 0, 4, 0},
        {"inside first word", "one two", 1, 4, 0},
        {"on the blank", "one two", 3, 4, 0},
        {"second word start", "one two", 4, 7, 0},
        {"inside second word", "one two", 5, 7, 4},
        {"end", "one two", 7, 7, 4},
        {"run of delimiters", "one, ;two", 3, 6, 0},
        {"after trailing blanks", "one two  ", 9, 9, 4},
        {"leading delimiters", "  one", 0, 2, 0},
        {"before first word", "  one", 2, 5, 0},
        {"empty", "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        Str r = make(c.t, 256, c.from);
        st_wdright(r.get());
        EXPECT_EQ(cursorAt(r.get()), c.right) << "right: " << c.name;
        Str l = make(c.t, 256, c.from);
        st_wdleft(l.get());
        EXPECT_EQ(cursorAt(l.get()), c.left) << "left: " << c.name;
    }
}

// ---- escapes ----------------------------------------------------------------

TEST_F(StString, DecodeEscapes)
{
    struct Case {
        const char *name;
        std::string in;
        std::string out;
    };
    // All digits after a backslash form one number, of which the low byte counts: 321 - 256 is 65,
    // an A, and 1234 - 4 * 256 is 210, or \xD2. A low byte of zero yields the digit 0 instead, as
    // a zero byte would end the text. Letters without a meaning of their own, such as a, stand for
    // themselves.
    const std::vector<Case> cases = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"lone backslash at end dropped", "a\\", "a"},
        {"decimal escapes", "\\65\\66", "AB"},
        {"zero reads as the digit", "\\0", "0"},
        {"256 reads as the digit", "\\256", "0"},
        {"leading zeros", "\\0065", "A"},
        {"low byte of the number", "\\321", "A"},
        {"all digits form one number", "\\1234", "\xD2"},
        {"long digit run keeps its low byte", "\\99999999999999999999", "\xFF"},
        {"decimal then letter", "\\65x", "Ax"},
        {"letters", "\\b\\f\\n\\r\\t\\v", "\b\f\n\r\t\v"},
        {"other bytes stand for themselves", "\\\\\\(\\a\\\"\\\xE0", "\\(a\"\xE0"},
        {"unescaped high bytes", "\xE0\xFF", "\xE0\xFF"},
    };
    for (const Case &c : cases) {
        std::vector<char> out(c.in.size() + 1, 'x');
        int n = _st_dup_compress(c.in.c_str(), out.data());
        // One is added for the closing zero, which the count includes. The empty text therefore
        // gives 1.
        EXPECT_EQ(n, int(c.out.size()) + 1) << c.name;
        EXPECT_EQ(std::string(out.data()), c.out) << c.name;
    }
}

TEST_F(StString, DupCompressSetsEndKeepsCursorAndStopsAtTheLimit)
{
    Str src = make("\\65\\66C");
    Str dst = make("", 256, 0);
    st_dup_compress(src.get(), dst.get());
    EXPECT_EQ(text(dst.get()), "ABC");
    EXPECT_EQ(dst->cursor, dst->begin);

    // Room for two characters: the third is dropped, and the byte at the limit remains the closing
    // zero.
    Str small = make("", 2, 0);
    st_dup_compress(src.get(), small.get());
    EXPECT_EQ(text(small.get()), "AB");
    EXPECT_EQ(*small->limit, '\0');
}

TEST_F(StString, EncodeEscapes)
{
    struct Case {
        const char *name;
        std::string in;
        std::string out;
    };
    // A digit right after a decimal escape has to be escaped too: byte 1 and a 5 written as \15
    // would read back as byte 15, so the 5 becomes \53. That is a decimal escape again, so in the
    // next case the 2 after the 1 is escaped as well. After a letter or character escape the digit
    // is unambiguous and stays plain.
    const std::vector<Case> cases = {
        {"line feed, brace, quote", "\n{\"", "\\n\\{\""},
        {"control letters", "\b\t\n\v\f\r", "\\b\\t\\n\\v\\f\\r"},
        {"other controls in decimal", "\x01\x07\x0E\x1B\x1F", "\\1\\7\\14\\27\\31"},
        {"literal-breaking characters", "()/;\\`{}", "\\(\\)\\/\\;\\\\\\`\\{\\}"},
        {"unchanged", "\" ,az09\x7F\x80\xE0\xFF", "\" ,az09\x7F\x80\xE0\xFF"},
        {"digit after decimal escape", "\x01" "5", "\\1\\53"},
        {"digits after decimal escape", "\x1B" "12", "\\27\\49\\50"},
        {"digit after letter escape", "\n5", "\\n5"},
        {"digit after char escape", "(5", "\\(5"},
        {"letter then digit after decimal", "\x01" "a5", "\\1a5"},
        {"adjacent decimal escapes", "\x01\x02", "\\1\\2"},
    };
    for (const Case &c : cases) {
        Str src = make(c.in);
        // Old text and a cursor at 3 in the target make sure that both are replaced.
        Str dst = make("########", 256, 3);
        st_dup_extend(dst.get(), src.get());
        EXPECT_EQ(text(dst.get()), c.out) << c.name;
        EXPECT_EQ(dst->cursor, dst->begin) << c.name;
        EXPECT_EQ(*dst->end, '\0') << c.name;
        EXPECT_EQ(*dst->limit, '\0') << c.name;
    }
}

TEST_F(StString, EncodeWritesOnlyWholeEscapesBeforeTheLimit)
{
    struct Case {
        std::string in;
        unsigned cap;
        std::string out;
    };
    // An escape that does not fit whole is left out, and output stops there. Byte 1 with a 5 needs
    // two and three characters, so capacity 4 holds only \1. With capacity 1 the bracket does not
    // fit, and the x behind it is not written either, although it would fit alone.
    const std::vector<Case> cases = {
        {"ab\n", 3, "ab"},        {"ab\n", 4, "ab\\n"},
        {"a\x1B", 3, "a"},        {"a\x1B", 4, "a\\27"},
        {"\x01" "5", 4, "\\1"},   {"\x01" "5", 5, "\\1\\53"},
        {"(x", 1, ""},            {"abcdef", 4, "abcd"},
    };
    for (const Case &c : cases) {
        Str src = make(c.in);
        Str dst(st_crea(c.cap));
        st_dup_extend(dst.get(), src.get());
        EXPECT_EQ(text(dst.get()), c.out) << show(c.in) << " cap " << c.cap;
        EXPECT_EQ(*dst->limit, '\0');
    }
}

TEST_F(StString, EveryByteFollowedByADigitSurvivesEncodeDecode)
{
    // Starts at 1 because a zero byte ends a text and has no encoded form that decodes back to it.
    // Digits are the followers that could be drawn into a decimal escape, so each is tried after
    // each byte.
    for (int b = 1; b <= 255; b++)
        for (char d = '0'; d <= '9'; d++) {
            const std::string t = {char(b), d};
            ASSERT_EQ(decode(encode(t)), t) << "byte " << b << " digit " << d << " encoded "
                                            << show(encode(t));
        }
}

TEST_F(StString, MixedTextsSurviveEncodeDecode)
{
    std::string allBytes;
    for (int b = 1; b <= 255; b++)
        allBytes += char(b);
    // Several literals are split because a C++ hex escape takes in all hex digits that follow it.
    // The text beginning with \\65 holds a real backslash, which must be encoded itself so that
    // decoding does not produce an A.
    const std::vector<std::string> texts = {
        allBytes,
        "\n{\"",
        "\x01" "23\x02" "4(5)\\6",
        "text {with} \"quotes\"\n\t\x1B[0m;",
        "\x1F" "9\x80" "0\x1F",
        "\\65 is not an escape here",
        "\x05\x06\x07" "777\x08" "8",
        "/*`back`*/ \xE0\xFF",
    };
    for (const std::string &t : texts) {
        const std::string e = encode(t);
        EXPECT_EQ(decode(e), t) << show(t) << " encoded " << show(e);

        // The same through the descriptor form, decoding in a string of
        // the text's own size.
        Str src = make(e, unsigned(e.size()));
        // The target has exactly the size of the decoded text, so decoding must not need spare
        // room along the way.
        Str dst(st_crea(unsigned(t.size())));
        st_dup_compress(src.get(), dst.get());
        EXPECT_EQ(text(dst.get()), t) << show(t);
    }
}

// ---- numbers to text --------------------------------------------------------

TEST_F(StString, RadixConversion)
{
    using Fn = char *(*)(char *);
    // The table can hold the lambdas as plain function pointers because they capture nothing. Each
    // one fixes the value, radix and digit count and receives only the buffer.
    struct Case {
        const char *name;
        Fn fn;
        const char *expected;
    };
    // Only radix 10 writes a minus sign; other radixes show the 32-bit pattern, so -1 is ffffffff
    // in hex. A positive digit count pads with zeros or keeps the last digits, without counting
    // the sign: -5 with 3 gives -005 and -12345 with 2 gives -45. Zero or a negative count means
    // as many digits as needed. INT_MIN is listed because its magnitude does not fit an int.
    const std::vector<Case> cases = {
        {"-5", [](char *b) { return iitoa(-5, b, 10, 0); }, "-5"},
        {"-1 hex", [](char *b) { return iitoa(-1, b, 16, 0); }, "ffffffff"},
        {"-5 binary", [](char *b) { return iitoa(-5, b, 2, 0); },
         "11111111111111111111111111111011"},
        {"-5 octal", [](char *b) { return iitoa(-5, b, 8, 0); }, "37777777773"},
        {"zero", [](char *b) { return iitoa(0, b, 10, 0); }, "0"},
        {"zero, negative digits", [](char *b) { return iitoa(0, b, 16, -3); }, "0"},
        {"INT_MIN", [](char *b) { return iitoa(INT_MIN, b, 10, 0); }, "-2147483648"},
        {"INT_MIN hex", [](char *b) { return iitoa(INT_MIN, b, 16, 0); }, "80000000"},
        {"INT_MAX", [](char *b) { return iitoa(INT_MAX, b, 10, 0); }, "2147483647"},
        {"-5 padded", [](char *b) { return iitoa(-5, b, 10, 3); }, "-005"},
        {"-12345 cut", [](char *b) { return iitoa(-12345, b, 10, 2); }, "-45"},
        {"5 width 4", [](char *b) { return iuitoa(5, b, 10, 4); }, "0005"},
        {"12345 width 3", [](char *b) { return iuitoa(12345, b, 10, 3); }, "345"},
        {"UINT_MAX", [](char *b) { return iuitoa(UINT_MAX, b, 10, 0); }, "4294967295"},
        {"255 binary", [](char *b) { return iuitoa(255, b, 2, 0); }, "11111111"},
        {"255 octal", [](char *b) { return iuitoa(255, b, 8, 0); }, "377"},
        {"hex letters", [](char *b) { return iuitoa(0xABCDEF, b, 16, 0); }, "abcdef"},
        {"hex width 8", [](char *b) { return iuitoa(0xBEEF, b, 16, 8); }, "0000beef"},
        {"radix 36", [](char *b) { return iuitoa(35, b, 36, 0); }, "z"},
        {"long -5", [](char *b) { return iltoa(-5L, b, 10, 0); }, "-5"},
        {"long -1 hex", [](char *b) { return iltoa(-1L, b, 16, 0); }, "ffffffff"},
        {"ulong", [](char *b) { return iultoa(4294967295UL, b, 10, 0); }, "4294967295"},
        {"bad radix taken as 10", [](char *b) { return iuitoa(42, b, 0, 0); }, "42"},
    };
    for (const Case &c : cases) {
        char buf[300];
        memset(buf, 'x', sizeof buf);
        // The functions return the start of the caller's buffer, even when the text is shorter
        // than the digits an int can take.
        EXPECT_EQ(c.fn(buf), buf) << c.name;
        EXPECT_STREQ(buf, c.expected) << c.name;
    }
}

TEST_F(StString, DecimalTextsOfEveryLength)
{
    // Radix 10 without a digit count: every length, both sides of each
    // power of ten, both signs, against the C library's own text.
    std::vector<uint32_t> values = { 0, 1, 9, 4294967295u, 2147483647u, 2147483648u };
    // The counter has 64 bits because the step after 1000000000 is 10000000000, which ends the
    // loop. In 32 bits it would wrap to a smaller number and the loop would go on.
    for (uint64_t p = 10; p <= 4294967295u; p *= 10) {
        values.push_back((uint32_t)p - 1);
        values.push_back((uint32_t)p);
        values.push_back((uint32_t)p + 1);
    }
    for (uint32_t v : values) {
        char buf[300], want[32];
        memset(buf, 'x', sizeof buf);
        snprintf(want, sizeof want, "%u", v);
        EXPECT_STREQ(iuitoa(v, buf, 10, 0), want);
        EXPECT_STREQ(iultoa(v, buf, 10, -1), want);
        // Filled again because the unsigned text can be longer than the signed one: 4294967295 is
        // -1 as an int, and its leftover digits would upset the check behind the zero.
        memset(buf, 'x', sizeof buf);
        snprintf(want, sizeof want, "%d", (int)v);
        EXPECT_STREQ(iitoa((int)v, buf, 10, 0), want);
        EXPECT_STREQ(iltoa((long)(int)v, buf, 10, -2), want);
        EXPECT_EQ(buf[strlen(want) + 1], 'x') << v; // nothing written past the zero
    }
}

TEST_F(StString, LongConversionsUseTheLow32Bits)
{
    // The constants below need more than 32 bits, so the test makes sense only where long is
    // wider.
    if (sizeof(long) < 8)
        GTEST_SKIP() << "long is 32 bits here";
    char buf[64];
    EXPECT_STREQ(iltoa(0x100000005L, buf, 10, 0), "5");
    // The sign comes from bit 31 of the low half and not from the long itself, which is positive
    // here.
    EXPECT_STREQ(iltoa(0xFFFFFFFFL, buf, 10, 0), "-1");
    EXPECT_STREQ(iltoa(0x80000000L, buf, 10, 0), "-2147483648");
    // Taking away 0x100000000 leaves the low 32 bits unchanged, so they are those of -7.
    EXPECT_STREQ(iltoa(-0x100000000L - 7, buf, 10, 0), "-7");
    EXPECT_STREQ(iultoa(0x1FFFFFFFFUL, buf, 16, 0), "ffffffff");
    EXPECT_STREQ(iultoa(0x100000000UL, buf, 10, 0), "0");
}

TEST_F(StString, DigitCountIsClampedTo256)
{
    char buf[300];
    memset(buf, 'x', sizeof buf);
    // Of the 1000 digits asked for, 256 are written: 255 zeros and the 7. The sign comes on top,
    // which makes 257 characters, and a caller's buffer needs 258 bytes with the zero.
    iitoa(-7, buf, 10, 1000);
    EXPECT_EQ(strlen(buf), 257u);
    EXPECT_EQ(buf[0], '-');
    EXPECT_EQ(std::string(buf + 1, 255), std::string(255, '0'));
    EXPECT_EQ(buf[256], '7');
}

} // namespace
