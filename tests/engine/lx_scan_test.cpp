// Tests of the scanner: tokens, literals, comments, skipping and the
// scanner flags.

#include "test_util.h"

#include "cc.h"

#include <setjmp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qvtest::EngineTest;

struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok &o) const { return kind == o.kind && text == o.text; }
};

std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    os << "(" << t.kind << ", \"";
    for (unsigned char c : t.text) {
        if (c < 0x20 || c >= 0x7F)
            os << "\\x" << std::hex << int(c) << std::dec;
        else
            os << c;
    }
    return os << "\")";
}

// The source under scan, with the end mark appended, and the scanner's
// position in it.  Both are globals so that they keep their values across
// the longjmp of a compile error.
std::string g_src;
char *g_pos;

char *load(const std::string &text)
{
    g_src = text;
    g_src += LX_END_MARK;
    g_pos = &g_src[0];
    return g_pos;
}

long offset(const char *p) { return long(p - g_src.data()); }
long origin_offset() { return offset((const char *)error_origin); }

// Runs f; returns 0 when it completed or the compile error it ended with.
// f must hold no object with a destructor across a scanner call.
template <class F> int guarded(F f)
{
    int code;
    if ((code = setjmp(cc_env)) == 0) {
        f();
        return 0;
    }
    return code;
}

std::vector<Tok> g_toks;

void read_all()
{
    for (;;) {
        int kind = lx_read_token(&g_pos);
        g_toks.push_back(Tok{ kind, std::string(lx_token.begin, lx_token.end) });
        if (kind == TK_END)
            break;
    }
}

// Every token of text up to and including the end mark; the error it
// ended with goes to *error.
std::vector<Tok> scan(const std::string &text, int *error)
{
    load(text);
    g_toks.clear();
    *error = guarded(read_all);
    return g_toks;
}

const Tok W(const char *t) { return Tok{ TK_WORD, t }; }
const Tok C(const std::string &t) { return Tok{ TK_CONST, t }; }
const Tok END{ TK_END, "" };
const Tok SEMI{ TK_SEMI, "" };

// ---- token sequences --------------------------------------------------------

class LxScanTokens : public EngineTest {};

TEST_F(LxScanTokens, Sequences)
{
    struct Case {
        std::string src;
        std::vector<Tok> want;
    };
    const std::vector<Case> cases = {
        // name, block comment, sign, number, ';', line comment without a line feed
        { "a `note` = 12; ``trailing", { W("a"), W("="), C("12"), SEMI, END } },
        { "x ``line\ny", { W("x"), W("y"), END } },
        { "`multi\nline` x", { W("x"), END } },
        { "``a\n``b\n`c``d` x", { W("x"), END } },
        // operation names made of signs are words
        { "+ == != / <> ! | ~ ^", { W("+"), W("=="), W("!="), W("/"), W("<>"), W("!"), W("|"),
                                   W("~"), W("^"), END } },
        // signs before digits, before letters, and followed by a blank
        { "-5 +7 - 5 -a +b", { C("-5"), C("+7"), W("-"), C("5"), W("-a"), W("+b"), END } },
        { "1.5e+3 0x1F 12abc 3-4", { C("1.5e+3"), C("0x1F"), C("12abc"), C("3-4"), END } },
        // names and signs without blanks form one word; a comma is a blank
        { "a+b a=b a/b a,b,,c", { W("a+b"), W("a=b"), W("a/b"), W("a"), W("b"), W("c"), END } },
        // a zero byte is a blank; bytes from 0x7E up are word characters
        { std::string("x\0y", 3), { W("x"), W("y"), END } },
        { "\xC8\xEC\xFF\x7F 12\xE0", { W("\xC8\xEC\xFF\x7F"), C("12\xE0"), END } },
        // punctuation
        { "f(x) { } ; [ ]", { W("f"), Tok{ TK_LPAREN, "" }, W("x"), Tok{ TK_RPAREN, "" },
                              Tok{ TK_LBRACE, "" }, Tok{ TK_RBRACE, "" }, SEMI,
                              Tok{ TK_LBRACKET, "" }, Tok{ TK_RBRACKET, "" }, END } },
        { "a;b)c}d{e(f\"g\"h`c`i", { W("a"), SEMI, W("b"), Tok{ TK_RPAREN, "" }, W("c"),
                                    Tok{ TK_RBRACE, "" }, W("d"), Tok{ TK_LBRACE, "" }, W("e"),
                                    Tok{ TK_LPAREN, "" }, W("f"), C("g"), W("h"), W("i"), END } },
        // a name directly before '[' takes it; the index follows
        { "arr[3]", { W("arr["), C("3"), Tok{ TK_RBRACKET, "" }, END } },
        { "m[i][j] a [1]", { W("m["), W("i"), Tok{ TK_RBRACKET, "" }, Tok{ TK_LBRACKET, "" },
                             W("j"), Tok{ TK_RBRACKET, "" }, W("a"), Tok{ TK_LBRACKET, "" },
                             C("1"), Tok{ TK_RBRACKET, "" }, END } },
        // only blanks and comments
        { "", { END } },
        { std::string(" \t\r\n,\0 `c` ``x\n  ``y", 20), { END } },
    };
    for (const Case &c : cases) {
        int err = 0;
        EXPECT_EQ(scan(c.src, &err), c.want) << "source: " << c.src;
        EXPECT_EQ(err, 0) << "source: " << c.src;
    }
}

TEST_F(LxScanTokens, EveryByteBetweenTwoLetters)
{
    // Blanks are 0x00-0x20 and ','; a word goes on through '!', '#'-'\'',
    // '*'-'+', '-'-'.', '0'-':', '<'-'\\', '^'-'_', 'a'-'z', '|', '~'-0xFF
    // and '/', and a '[' ends it after being taken.  Punctuation and the
    // end mark have their own cases.
    auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    for (unsigned b = 0; b < 256; ++b) {
        if (strchr(";(){}[]\"`", (int)b) && b != 0 && b != '[')
            continue;
        if (b == (unsigned char)LX_END_MARK)
            continue;
        bool blank = b <= 0x20 || b == ',';
        bool word = b == '!' || in(b, '#', '\'') || in(b, '*', '+') || in(b, '-', '.') ||
                    in(b, '0', ':') || in(b, '<', '\\') || in(b, '^', '_') || in(b, 'a', 'z') ||
                    b == '|' || in(b, '~', 0xFF) || b == '/';
        ASSERT_TRUE(blank != word) << b;
        std::string text = std::string("a") + (char)b + "z";
        std::vector<Tok> want;
        if (blank)
            want = { W("a"), W("z"), END };
        else if (b == '[')
            want = { W("a["), W("z"), END };
        else
            want = { Tok{ TK_WORD, text }, END };
        int error = 0;
        EXPECT_EQ(scan(text, &error), want) << b;
        EXPECT_EQ(error, 0) << b;
    }
}

TEST_F(LxScanTokens, Literals)
{
    struct Case {
        std::string src;
        std::string text;
    };
    const std::vector<Case> cases = {
        { "\"abc\"", "abc" },
        { "\"\"", "" },
        { "\"a b,c\"", "a b,c" },
        { "\"line\nfeed\"", "line\nfeed" },
        // continuation with and without blanks around the '/'
        { "\"ab\"/\"cd\"", "abcd" },
        { "\"ab\" / \"cd\"", "abcd" },
        { "\"ab\"\n/\n\"cd\"/\"\"/\"e\"", "abcde" },
        // escapes
        { "\"\\65\"", "A" },
        { "\"\\0\"", "0" },
        { "\"\\256x\"", "0x" },
        { "\"\\3001\"", "\xB9" },
        { "\"\\65\\66\"", "AB" },
        { "\"\\b\\f\\n\\r\\t\\v\"", "\b\f\n\r\t\v" },
        { "\"\\;\\(\\)\\{\\}\\/\\`\\\"\\\\\\q\"", ";(){}/`\"\\q" },
        // a zero byte after the backslash is dropped with it
        { std::string("\"a\\\0;b\"", 7), "a;b" },
        // 256 characters fit, also when joined
        { "\"" + std::string(256, 'x') + "\"", std::string(256, 'x') },
        { "\"" + std::string(200, 'x') + "\"/\"" + std::string(56, 'y') + "\"",
          std::string(200, 'x') + std::string(56, 'y') },
        { "\"" + std::string(255, 'x') + "\\65\"", std::string(255, 'x') + "A" },
    };
    for (const Case &c : cases) {
        int err = 0;
        std::vector<Tok> got = scan(c.src + " x", &err);
        EXPECT_EQ(err, 0) << "source: " << c.src;
        std::vector<Tok> want = { C(c.text), W("x"), END };
        EXPECT_EQ(got, want) << "source: " << c.src;
    }
}

// The 256-character bound of words and numbers.
TEST_F(LxScanTokens, LongWords)
{
    int err = 0;
    std::string w256(256, 'w');
    EXPECT_EQ(scan(w256 + ";", &err), (std::vector<Tok>{ W(w256.c_str()), SEMI, END }));
    EXPECT_EQ(err, 0);
    std::string n256(256, '7');
    EXPECT_EQ(scan(n256, &err), (std::vector<Tok>{ C(n256), END }));
    EXPECT_EQ(err, 0);

    struct Case {
        std::string src;
        long origin;
    };
    const std::vector<Case> cases = {
        { std::string(257, 'w'), 0 },
        { std::string(257, '7'), 0 },
        { "a " + std::string(256, 'w') + "[", 2 }, // the '[' is the 257th
        { "x -" + std::string(5000, '9'), 2 },
        { std::string(5000, '+'), 0 },
    };
    for (const Case &c : cases) {
        scan(c.src, &err);
        EXPECT_EQ(err, E_BADNAME) << c.src.size();
        EXPECT_EQ(origin_offset(), c.origin) << c.src.size();
    }
}

// The bound is the limit of the string given, not of the engine's token.
TEST_F(LxScanTokens, SmallTokenString)
{
    char buf[5];
    STRDESC t;
    st_bind(buf, &t, sizeof buf); // capacity 4
    struct Case {
        const char *src;
        int error;
        Tok want;
    };
    const std::vector<Case> cases = {
        { "abcd", 0, W("abcd") },
        { "abcde", E_BADNAME, {} },
        { "\"abcd\"", 0, C("abcd") },
        { "\"ab\"/\"cde\"", E_STRCONST, {} },
    };
    for (const Case &c : cases) {
        load(c.src);
        static int kind;
        kind = 0;
        int err = guarded([&] { kind = lx_next_token(&g_pos, &t); });
        EXPECT_EQ(err, c.error) << c.src;
        if (!c.error) {
            EXPECT_EQ((Tok{ kind, std::string(t.begin, t.end) }), c.want) << c.src;
        }
        EXPECT_EQ(buf[4], 0) << c.src;
    }
}

// error_origin and the position after each token.
TEST_F(LxScanTokens, OriginAndPosition)
{
    load("  ab  `c` (\"s\" / \"t\" , 5 )  ;");
    struct Step {
        int kind;
        long origin, after;
    };
    const std::vector<Step> steps = {
        { TK_WORD, 2, 6 }, { TK_LPAREN, 10, 11 }, { TK_CONST, 11, 23 },
        { TK_CONST, 23, 25 }, { TK_RPAREN, 25, 28 }, { TK_SEMI, 28, 29 },
    };
    for (const Step &s : steps) {
        EXPECT_EQ(lx_read_token(&g_pos), s.kind);
        EXPECT_EQ(origin_offset(), s.origin);
        EXPECT_EQ(offset(g_pos), s.after);
    }
    // The end mark leaves the position and error_origin alone, every time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lx_read_token(&g_pos), TK_END);
        EXPECT_EQ(offset(g_pos), 29);
        EXPECT_EQ(origin_offset(), 28);
    }
}

// ---- errors while reading tokens ---------------------------------------------

class LxScanErrors : public EngineTest {};

TEST_F(LxScanErrors, Table)
{
    struct Case {
        std::string src;
        int error;
        long origin;
    };
    const std::vector<Case> cases = {
        // comments
        { "`never closed", E_COMMENT, 0 },
        { "a `never\nclosed", E_COMMENT, 2 },
        { "a ``fine\n  `open", E_COMMENT, 11 },
        // literals: forbidden characters, the end mark, the length
        { "x \"a;b\"", E_STRCONST, 2 },
        { "\"a(b\"", E_STRCONST, 0 },
        { "\"a)b\"", E_STRCONST, 0 },
        { "\"a{b\"", E_STRCONST, 0 },
        { "\"a}b\"", E_STRCONST, 0 },
        { "\"a/b\"", E_STRCONST, 0 },
        { "\"a`b\"", E_STRCONST, 0 },
        { std::string("\"a\0b\"", 5), E_STRCONST, 0 },
        { "\"abc", E_STRCONST, 0 },
        { "\"abc\\", E_STRCONST, 0 },
        { std::string("\"abc\\\0", 6), E_STRCONST, 0 },
        // an escaped end mark must not carry the scan past the end of the text
        { "\"abc\\\x1A\" x", E_STRCONST, 0 },
        { std::string("\"abc\\\0\x1A\" x", 10), E_STRCONST, 0 },
        { "\"" + std::string(257, 'x') + "\"", E_STRCONST, 0 },
        { "\"" + std::string(200, 'x') + "\" / \"" + std::string(57, 'y') + "\"", E_STRCONST, 0 },
        // continuation
        { "\"a\"/b", E_STRCONT, 0 },
        { "\"a\" / b", E_STRCONT, 0 },
        { "\"a\" /", E_STRCONT, 0 },
        { "\"a\" / ;", E_STRCONT, 0 },
        { "\"a\"/\"b\"/5", E_STRCONT, 0 },
    };
    for (const Case &c : cases) {
        int err = 0;
        scan(c.src, &err);
        EXPECT_EQ(err, c.error) << "source: " << c.src;
        EXPECT_EQ(origin_offset(), c.origin) << "source: " << c.src;
    }
}

// ---- flags ----------------------------------------------------------------------

class LxScanFlags : public EngineTest {};

TEST_F(LxScanFlags, AfterEachKind)
{
    struct Case {
        const char *src;
        int kind;
        int paren, stmt, block, str;
    };
    const std::vector<Case> cases = {
        { "name", TK_WORD, 0, 0, 0, 0 },
        { "12", TK_CONST, 0, 0, 0, 0 },
        { "\"s\"", TK_CONST, 0, 0, 0, 1 },
        { ";", TK_SEMI, 0, 1, 0, 0 },
        { "(", TK_LPAREN, 0, 0, 0, 0 },
        { ")", TK_RPAREN, 1, 0, 0, 0 },
        { "{", TK_LBRACE, 0, 0, 0, 0 },
        { "}", TK_RBRACE, 0, 1, 1, 0 },
        { "[", TK_LBRACKET, 0, 0, 0, 0 },
        { "]", TK_RBRACKET, 0, 0, 0, 0 },
    };
    for (int preset = 0; preset <= 1; ++preset) {
        for (const Case &c : cases) {
            load(c.src);
            lx_paren_closed = lx_statement_end = lx_block_end = preset;
            lx_string_token = (uint8_t)preset;
            EXPECT_EQ(lx_read_token(&g_pos), c.kind) << c.src;
            EXPECT_EQ(lx_paren_closed, c.paren) << c.src << " preset " << preset;
            EXPECT_EQ(lx_statement_end, c.stmt) << c.src << " preset " << preset;
            EXPECT_EQ(lx_block_end, c.block) << c.src << " preset " << preset;
            EXPECT_EQ(lx_string_token, c.str) << c.src << " preset " << preset;
        }
    }
}

// The end mark sets both end flags, keeps lx_paren_closed, clears
// lx_string_token.
TEST_F(LxScanFlags, EndMark)
{
    for (const char *src : { "", "  ,, ", "`a` ``b", "``only a line comment" }) {
        for (int paren = 0; paren <= 1; ++paren) {
            load(src);
            lx_paren_closed = paren;
            lx_statement_end = lx_block_end = 0;
            lx_string_token = 1;
            EXPECT_EQ(lx_read_token(&g_pos), TK_END) << src;
            EXPECT_EQ(lx_paren_closed, paren) << src;
            EXPECT_EQ(lx_statement_end, 1) << src;
            EXPECT_EQ(lx_block_end, 1) << src;
            EXPECT_EQ(lx_string_token, 0) << src;
            EXPECT_EQ(lx_token.end, lx_token.begin) << src;
        }
    }
    load("x )");
    lx_read_token(&g_pos);
    EXPECT_EQ(lx_read_token(&g_pos), TK_RPAREN);
    EXPECT_EQ(lx_read_token(&g_pos), TK_END);
    EXPECT_EQ(lx_paren_closed, 1);
    EXPECT_EQ(lx_statement_end, 1);
}

// ---- blanks and comments -------------------------------------------------------

class LxScanSkip : public EngineTest {};

TEST_F(LxScanSkip, BlanksAndComments)
{
    struct Case {
        std::string src;
        bool comment; // lx_skip_comment, else lx_skip_blanks
        long after;
    };
    const std::vector<Case> cases = {
        { std::string(" \t,\0\x01\x20x", 7), false, 6 },
        { "x", false, 0 },
        { "  ", false, 2 },              // stops on the end mark
        { std::string(" \x1A  y", 5), false, 1 },
        { "``abc\nx", true, 6 },
        { "``abc", true, 5 },            // the end mark stays
        { "``\n", true, 3 },
        { "`a\nb``", true, 5 },          // the block comment ends at the second backquote
        { "`a``b", true, 3 },
    };
    for (const Case &c : cases) {
        load(c.src);
        if (c.comment)
            lx_skip_comment(&g_pos);
        else
            lx_skip_blanks(&g_pos);
        EXPECT_EQ(offset(g_pos), c.after) << c.src;
        if (c.comment) {
            EXPECT_EQ(origin_offset(), 0) << c.src;
        }
    }
}

// ---- block skipping ---------------------------------------------------------------

// Each source starts after the '{'; the block must end where "NEXT" begins.
TEST_F(LxScanSkip, Block)
{
    struct Case {
        std::string body;
        int error;
        long origin; // for errors
    };
    const std::vector<Case> cases = {
        { "} NEXT", 0, 0 },
        { "a; } NEXT", 0, 0 },
        { "a; { b; { c; } } d; } NEXT", 0, 0 },
        { "s = \"a\\}b\"; { t; } } NEXT", 0, 0 },
        { "s = \"a\\\"b\"; } NEXT", 0, 0 },
        { "s = \"\\\\\"; } NEXT", 0, 0 },
        { "`}` ``} {\n } NEXT", 0, 0 },
        { "{}} NEXT", 0, 0 },
        { "a; {", E_NOEND, 0 },
        { "a; { b; }", E_NOEND, 0 },
        { "a; `c` b;", E_NOEND, 0 },
        { "s = \"abc", E_NOEND, 0 },
        { "s = \"abc\\", E_NOEND, 0 },
        { "s = \"abc\\\x1A\" } NEXT", E_NOEND, 0 },
        { "a; `open", E_COMMENT, 3 },
    };
    for (const Case &c : cases) {
        load(c.body);
        int err = guarded([] { lx_skip_block(&g_pos); });
        EXPECT_EQ(err, c.error) << c.body;
        if (err) {
            EXPECT_EQ(origin_offset(), c.origin) << c.body;
        } else {
            EXPECT_EQ(g_src.substr(size_t(offset(g_pos))), std::string("NEXT\x1A")) << c.body;
        }
    }
}

// As the compiler uses it: after reading a '{' token.
TEST_F(LxScanSkip, BlockAfterBraceToken)
{
    load("f { a { b; } s = \"x\\}y\"; }  ; g");
    EXPECT_EQ(lx_read_token(&g_pos), TK_WORD);
    EXPECT_EQ(lx_read_token(&g_pos), TK_LBRACE);
    long body = offset(g_pos);
    lx_skip_block(&g_pos);
    EXPECT_EQ(origin_offset(), body);
    EXPECT_EQ(lx_read_token(&g_pos), TK_SEMI);
    EXPECT_EQ(lx_read_token(&g_pos), TK_WORD);
    EXPECT_STREQ(lx_token.begin, "g");
}

// ---- item skipping ----------------------------------------------------------------

TEST_F(LxScanSkip, Item)
{
    struct Case {
        std::string src;
        int error;
        long origin; // for errors; -1: not checked
    };
    const std::vector<Case> cases = {
        { "5 NEXT", 0, -1 },
        { "\"s\" / \"t\" NEXT", 0, -1 },
        { "name NEXT", 0, -1 },
        { "a[3] NEXT", 0, -1 },
        { "a[b[1]] NEXT", 0, -1 },
        { "a[(f x)] NEXT", 0, -1 },
        { "(f 1 \"s\" a[2] { b; } (g (h)) ) NEXT", 0, -1 },
        { "() NEXT", 0, -1 },
        { "a[3 ;", E_NOINDEXEND, 4 },
        { "a[3 4]", E_NOINDEXEND, 4 },
        { "a[", E_UNEXPEND, -1 },
        { "a[;]", E_UNEXPEND, 2 },
        { ";", E_UNEXPEND, 0 },
        { "", E_UNEXPEND, -1 },
        { ")", E_MISPLACEDRP, 0 },
        { "{ }", E_NOBLOCK, 0 },
        { "}", E_NOBEGIN, 0 },
        { "]", E_MISPLACEDRB, 0 },
        { "[", E_MISPLACEDLB, 0 },
        { "(f ;", E_UNEXPEND, 3 },
        { "(f x", E_UNEXPEND, -1 },
        { "(f ] )", E_MISPLACEDRB, 3 },
        { "(f [ )", E_MISPLACEDLB, 3 },
        { "(f } )", E_NOBEGIN, 3 },
        { "(f { x", E_NOEND, 5 },
        { "(a[1 )", E_NOINDEXEND, 5 },
        { "(f (g ;", E_UNEXPEND, 6 },
        { "(f (g ] ) )", E_MISPLACEDRB, 6 },
        // deep nesting ends with an error rather than exhausting the stack
        { std::string(100000, '('), E_NESTING, -1 },
        { std::string(100000, '(') + std::string(100000, ')'), E_NESTING, -1 },
        { std::string(3000, '(') + std::string(3000, ')') + " NEXT", 0, -1 },
    };
    for (const Case &c : cases) {
        load(c.src);
        int err = guarded([] { lx_skip_item(&g_pos); });
        std::string shown = c.src.substr(0, 40);
        EXPECT_EQ(err, c.error) << shown;
        if (err && c.origin >= 0) {
            EXPECT_EQ(origin_offset(), c.origin) << shown;
        }
        if (!err) {
            EXPECT_EQ(g_src.substr(size_t(offset(g_pos))), std::string("NEXT\x1A")) << shown;
        }
    }
}

} // namespace
