// The string, output and file operations: results cut at their limits,
// cursors, output through the hook, slots without a live value, and the
// files written and read.
#include "test_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace qvtest;

namespace {

// ---- strings ------------------------------------------------------------------------

// Every case runs in a working directory of its own: some name files.
class OpText : public EngineTest {
protected:
    ScratchCwd cwd_;
    void SetUp() override
    {
        EngineTest::SetUp();
        cwd_.enter();
    }
    void TearDown() override
    {
        cwd_.leave();
        EngineTest::TearDown();
    }
    VARDESC *U(uint32_t x) { return uint_value(x); }
    VARDESC *S(const char *t) { return make_value(TY_STR, t); }
};

// Takes the bytes from begin to end, whatever the cursor says, so zero bytes inside the text are
// kept. v must be a string slot with a live descriptor.
std::string str_of(VARDESC *v)
{
    STRDESC *s = (STRDESC *)v->value.p;
    return std::string(s->begin, s->end);
}

struct Arg {
    bool isStr;
    std::string s;
    uint32_t u;
};
Arg As(std::string s) { return { true, std::move(s), 0 }; }
Arg Au(uint32_t u) { return { false, "", u }; }

TEST_F(OpText, StringOperations)
{
    struct Case { const char *op; std::vector<Arg> args; bool strResult; std::string want; uint32_t wantU; };
    // The case changes leave the bytes E9 and C9 alone. substr without a count takes one
    // character, and a range past the end is clipped; the two 0xFFFFFFFF would wrap if added in 32
    // bits. char gives the byte sign-extended, E0 as 0xFFFFFFE0, and 0 past the end. word starts
    // exactly at the position, so a blank there gives an empty text. ascii keeps the low byte,
    // 0x169 becoming 0x69 or 'i', and a zero is kept as a character.
    const std::vector<Case> cases = {
        { "upr", { As("aBz1\xE9-q") }, true, "ABZ1\xE9-Q", 0 },
        { "lowr", { As("AbZ1\xC9-Q") }, true, "abz1\xC9-q", 0 },
        { "concat", { As("ab"), As("cd") }, true, "abcd", 0 },
        { "concat", { As("ab"), As(""), As("cd"), As("ef") }, true, "abcdef", 0 },
        { "length", { As("hello") }, false, "", 5 },
        { "length", { As("") }, false, "", 0 },
        { "substr", { As("hello"), Au(1), Au(3) }, true, "ell", 0 },
        { "substr", { As("hello"), Au(2) }, true, "l", 0 },
        { "substr", { As("hello"), Au(3), Au(10) }, true, "lo", 0 },
        { "substr", { As("hello"), Au(1), Au(0) }, true, "", 0 },
        { "substr", { As("hello"), Au(5), Au(2) }, true, "", 0 },
        { "substr", { As("hello"), Au(0xFFFFFFFFu), Au(0xFFFFFFFFu) }, true, "", 0 },
        { "char", { As("a\xE0"), Au(1) }, false, "", 0xFFFFFFE0u },
        { "char", { As("\x80\x7F"), Au(0) }, false, "", 0xFFFFFF80u },
        { "char", { As("\x80\x7F"), Au(1) }, false, "", 0x7Fu },
        { "char", { As("abc"), Au(3) }, false, "", 0 },
        { "word", { As("ab  cd\xF0x!  z"), Au(4) }, true, "cd\xF0x!", 0 },
        { "word", { As("ab cd"), Au(2) }, true, "", 0 },
        { "word", { As("ab cd"), Au(99) }, true, "", 0 },
        { "ascii", { Au(72), Au(0), Au(0x169) }, true, std::string("H\0i", 3), 0 },
    };
    for (const Case &c : cases) {
        std::vector<VARDESC *> p;
        for (const Arg &a : c.args)
            p.push_back(a.isStr ? S(a.s.c_str()) : U(a.u));
        VARDESC *r = make_var(c.strResult ? TY_STR : TY_UINT);
        if (c.strResult) // a result left over from an earlier round
            st_c_ins("previous text that is long", (STRDESC *)r->value.p);
        ASSERT_EQ(call_op(c.op, r, p), 1) << c.op;
        if (c.strResult) {
            EXPECT_EQ(str_of(r), c.want) << c.op;
            STRDESC *s = (STRDESC *)r->value.p;
            // A zero byte must also stand at end, outside the length; the ascii row has one inside
            // its text as well.
            EXPECT_EQ(*s->end, 0) << c.op;
        } else {
            EXPECT_EQ(vw_u(r), c.wantU) << c.op << " " << c.args[0].s;
        }
    }
}

TEST_F(OpText, ResultsAreCutAtTheirLimit)
{
    std::string a(200, 'a'), b(200, 'b');
    VARDESC *r = make_var(TY_STR);
    STRDESC *d = (STRDESC *)r->value.p;
    size_t cap = (size_t)(d->limit - d->begin);
    // Besides stating the least capacity, this keeps cap - a.size() below from wrapping. With a
    // cap of 255 the result is 200 a and 55 b.
    ASSERT_GE(cap, 255u);
    ASSERT_EQ(call_op("concat", r, { S(a.c_str()), S(b.c_str()) }), 1);
    EXPECT_EQ(str_of(r), a + b.substr(0, cap - a.size()));
    ASSERT_EQ(call_op("concat", r, { S(a.c_str()), S(b.c_str()), S("more") }), 1);
    EXPECT_EQ(str_of(r), a + b.substr(0, cap - a.size()));
}

TEST_F(OpText, ConcatAppendsWholeStringsAndWordMovesTheCursor)
{
    VARDESC *s = S("hello world");
    VARDESC *w = make_var(TY_STR);
    ASSERT_EQ(call_op("word", w, { s, U(6) }), 1);
    EXPECT_EQ(str_of(w), "world");
    STRDESC *sd = (STRDESC *)s->value.p;
    // word leaves the cursor of its source at the position it was given, not behind the word it
    // took.
    EXPECT_EQ(sd->cursor - sd->begin, 6);

    // s's cursor is no longer at its start: concat still takes all of it
    VARDESC *r = make_var(TY_STR);
    ASSERT_EQ(call_op("concat", r, { S("<"), s, S(">") }), 1);
    EXPECT_EQ(str_of(r), "<hello world>");
}

TEST_F(OpText, InsubsOverwritesInPlace)
{
    struct Case { const char *s, *sub; uint32_t pos; const char *want; };
    // The length of s never changes: bytes are replaced from pos on and whatever would pass the
    // end is dropped, so XYZ at 4 leaves only its X. A position at the end, or an empty s, changes
    // nothing.
    const std::vector<Case> cases = {
        { "hello", "XY", 3, "helXY" }, { "hello", "XYZ", 4, "hellX" }, { "hello", "XY", 0, "XYllo" },
        { "hello", "XY", 5, "hello" }, { "hello", "", 0, "hello" },     { "", "XY", 0, "" },
    };
    for (const Case &c : cases) {
        VARDESC *s = make_var(TY_STR, c.s);
        ASSERT_EQ(call_op("insubs", nullptr, { s, S(c.sub), U(c.pos) }), 1);
        EXPECT_EQ(str_of(s), c.want) << c.s << " " << c.sub << " " << c.pos;
    }
    VARDESC *s = make_var(TY_STR, "abcdef"); // sub is s itself
    // Source and target overlap here. The result must come from the old text: abcd moved to
    // position 2 gives ababcd, while a bytewise forward copy would reread its own output and give
    // ababab.
    ASSERT_EQ(call_op("insubs", nullptr, { s, s, U(2) }), 1);
    EXPECT_EQ(str_of(s), "ababcd");
}

TEST_F(OpText, OutputGoesThroughTheHook)
{
    EXPECT_EQ(call_op("stdout", nullptr, { S("a"), S("b") }), 1);
    EXPECT_EQ(captured(), "ab");
    captured().clear();
    EXPECT_EQ(call_op("puts", nullptr, { S("a"), S("b") }), 1);
    // puts writes a blank after each text, the last one included, and then a line end; stdout adds
    // nothing.
    EXPECT_EQ(captured(), "a b \n");
}

TEST_F(OpText, SlotsWithoutALiveValueFailWith60)
{
    struct Dead { uint8_t flags; };
    // Both kinds have a null value pointer after the memset and differ only in whether VF_EMPTY is
    // set, so an operation that tested the flag alone would follow the null pointer in the second
    // round.
    for (Dead d : std::vector<Dead>{ { VF_EMPTY }, { 0 } }) {
        VARDESC ds;
        memset(&ds, 0, sizeof ds);
        ds.type = TY(TY_STR);
        ds.flags = d.flags;
        VARDESC da = ds;
        da.flags |= VF_ARRAY;
        VARDESC *sr = make_var(TY_STR), *ur = make_var(TY_UINT);
        VARDESC *ok = S("x"), *arr = make_array(TY_STR, 3), *path = S("op_text_dead.txt");
        struct Case { const char *op; VARDESC *result; std::vector<VARDESC *> params; };
        // The dead slot is a parameter in some rows and the result in others. In the stdout and
        // puts rows and the second fileputs row a good text comes before it, so an operation that
        // checked each parameter only when writing it would leave output behind.
        const std::vector<Case> cases = {
            { "upr", sr, { &ds } },          { "lowr", sr, { &ds } },
            { "upr", &ds, { ok } },          // the result itself
            { "concat", sr, { ok, &ds } },   { "concat", &ds, { ok, ok } },
            { "length", ur, { &ds } },       { "substr", sr, { &ds, U(0) } },
            { "substr", &ds, { ok, U(0) } }, { "char", ur, { &ds, U(0) } },
            { "word", sr, { &ds, U(0) } },   { "word", &ds, { ok, U(0) } },
            { "ascii", &ds, { U(65) } },
            { "insubs", nullptr, { &ds, ok, U(0) } }, { "insubs", nullptr, { ok, &ds, U(0) } },
            { "stdout", nullptr, { ok, &ds } },       { "puts", nullptr, { ok, &ds } },
            { "fileputs", nullptr, { &ds, ok } },     { "fileputs", nullptr, { path, ok, &ds } },
            { "filereads", nullptr, { &ds, arr } },   { "filereads", nullptr, { path, &da } },
        };
        for (const Case &c : cases) {
            captured().clear();
            EXPECT_EQ(call_op(c.op, c.result, c.params), 0) << c.op;
            EXPECT_EQ(if_c_error, E_NOTINIT) << c.op;
            EXPECT_EQ(captured(), "") << c.op; // nothing half printed
        }
        // remove succeeds only if the file exists, so its failure shows that fileputs had not
        // created it.
        EXPECT_NE(remove("op_text_dead.txt"), 0); // nothing half written
    }
}

// ---- files --------------------------------------------------------------------------

class OpTextFile : public OpText {
protected:
    const char *path_ = "op_text_file.txt";
    // Binary mode keeps carriage returns and line ends as given, opening discards the old content,
    // and the stream closes on return, so the bytes are flushed before an operation opens the
    // file.
    void write(const std::string &bytes)
    {
        std::ofstream f(path_, std::ios::binary);
        f << bytes;
    }
    std::string read()
    {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Reads the file into a new array and returns all n elements, filled or not. Without rc the
    // call must succeed; with it the caller judges the return value. EXPECT is used because a
    // fatal ASSERT needs a void function.
    std::vector<std::string> reads(unsigned n, int *rc = nullptr)
    {
        VARDESC *arr = make_array(TY_STR, n);
        int r = call_op("filereads", nullptr, { S(path_), arr });
        if (rc)
            *rc = r;
        else
            EXPECT_EQ(r, 1);
        std::vector<std::string> out;
        for (unsigned k = 0; k < n; ++k)
            out.push_back(str_of(elem(arr, k)));
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(OpTextFile, FileputsAppendsTextsWithBlanks)
{
    ASSERT_EQ(call_op("fileputs", nullptr, { S(path_), S("alpha"), S("beta") }), 1);
    ASSERT_EQ(call_op("fileputs", nullptr, { S(path_), S("gamma") }), 1);
    EXPECT_EQ(read(), "alpha beta gamma ");
    EXPECT_EQ(reads(3), (Lines{ "alpha beta gamma ", "", "" }));
}

TEST_F(OpTextFile, FilereadsLinesIntoElements)
{
    std::string longLine(300, 'x');
    struct Case { std::string file; unsigned n; Lines want; };
    // The last element never receives a line, so n = 2 takes one line of three and n = 1 takes
    // none. A carriage return is dropped only directly before the line end: after the 254 y it is
    // the 255th character and still goes, whereas after the 254 w more text follows, so it stays
    // as content.
    const std::vector<Case> cases = {
        { "l1\nl2\n", 5, { "l1", "l2", "", "", "" } },
        { "a\r\nb\r\n", 3, { "a", "b", "" } },
        { "p\nq", 3, { "p", "q", "" } },          // last line without a line end
        { "\n\nz\n", 4, { "", "", "z", "" } },    // empty lines count
        { "l1\nl2\nl3\n", 2, { "l1", "" } },      // n - 1 lines at most
        { "l1\n", 1, { "" } },
        { "", 3, { "", "", "" } },
        { "a\rb\r\n", 2, { "a\rb", "" } },        // a carriage return inside a line stays
        // a line longer than 255 characters keeps its first 255; the rest
        // is dropped, so the next line still lands in the next element
        { longLine + "\nnext\n", 3, { std::string(255, 'x'), "next", "" } },
        { std::string(254, 'y') + "\r\nend\n", 3, { std::string(254, 'y'), "end", "" } },
        // a carriage return kept as the 255th character is not a line end
        { std::string(254, 'w') + "\rtail\nend\n", 3, { std::string(254, 'w') + "\r", "end", "" } },
    };
    for (const Case &c : cases) {
        write(c.file);
        EXPECT_EQ(reads(c.n), c.want) << c.file.substr(0, 20);
    }

    // each line is inserted at the element's cursor
    write("mid\n");
    VARDESC *arr = make_array(TY_STR, 2);
    STRDESC *e0 = (STRDESC *)elem(arr, 0)->value.p;
    st_c_ins("<>", e0);
    // The cursor is set between the two characters, so the line must land there and push the
    // closing one behind it.
    e0->cursor = e0->begin + 1;
    ASSERT_EQ(call_op("filereads", nullptr, { S(path_), arr }), 1);
    EXPECT_EQ(str_of(elem(arr, 0)), "<mid>");
}

TEST_F(OpTextFile, UnopenableFilesFailWith78)
{
    VARDESC *arr = make_array(TY_STR, 3);
    // The zero byte is put in afterwards, since a C string would end at it. The descriptor keeps
    // its full length; read as a C string the name would be op_tex.
    VARDESC *withZero = S("op_text_zXfile.txt");
    ((STRDESC *)withZero->value.p)->begin[6] = 0; // "op_tex" + zero + ...
    struct Case { const char *op; std::vector<VARDESC *> params; std::string message; };
    // Each message is the system's text for an errno value. On Linux a directory can be opened for
    // reading and fails only when read, so the filereads row for "." needs more than a failed
    // open.
    const std::vector<Case> cases = {
        { "filereads", { S("no_such_dir_qv/missing.txt"), arr }, strerror(ENOENT) },
        { "filereads", { S("."), arr }, strerror(EISDIR) },
        { "fileputs", { S("."), S("x") }, strerror(EISDIR) },
        { "fileputs", { S("no_such_dir_qv/f.txt"), S("x") }, strerror(ENOENT) },
        { "fileputs", { withZero, S("x") }, strerror(EINVAL) },
        { "filereads", { S(""), arr }, strerror(ENOENT) },
    };
    for (const Case &c : cases) {
        captured().clear();
        EXPECT_EQ(call_op(c.op, nullptr, c.params), 0) << c.op;
        EXPECT_EQ(if_c_error, E_FILEOPEN) << c.op;
        EXPECT_EQ(captured(), c.message + "\n") << c.op;
    }
    EXPECT_NE(remove("op_tex"), 0); // the cut name was not created
    // The filereads rows share arr, and a failed call must leave its elements empty as they were.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(str_of(elem(arr, k)), "");
}

} // namespace
