// Compiled-code files and their side files: the byte format, loading,
// refusal of damaged files, save -> load -> run, and the ".vn", ".st" and
// ".fn" files.
#include "cf_file.h"
#include "test_util.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace qvtest;

namespace {

typedef std::vector<uint8_t> Bytes;

// A scratch directory of its own, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cf_file_XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        const char *made = mkdtemp(buf.data());
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

Bytes read_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const Bytes &b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char *)b.data(), (std::streamsize)b.size());
}

std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Builds a code file item by item, as the format tables describe it, and
// remembers for every byte how it enters its page's checksum, so that a
// test can change a byte and keep the checksum right.
struct Enc {
    enum { NOSUM = 0, UBYTE = 1, SBYTE = 2, WORD0 = 3 }; // WORD0 + j: byte j of a u32
    Bytes b;
    std::vector<uint8_t> cls;
    std::vector<int> pg;
    std::map<std::string, size_t> at;
    size_t sumAt[3] = { 0, 0, 0 };
    int page = 0;
    uint32_t sum = 0;

    void put(uint8_t x, uint8_t c)
    {
        b.push_back(x);
        cls.push_back(c);
        pg.push_back(page);
    }
    void raw32(uint32_t v)
    {
        for (int j = 0; j < 4; ++j)
            put((uint8_t)(v >> (8 * j)), NOSUM);
    }
    void u32(uint32_t v)
    {
        for (int j = 0; j < 4; ++j)
            put((uint8_t)(v >> (8 * j)), (uint8_t)(WORD0 + j));
        sum += v;
    }
    void byte(uint8_t x)
    {
        put(x, UBYTE);
        sum += x;
    }
    void name(const char *s)
    {
        for (; *s; ++s)
            byte((uint8_t)~(uint8_t)*s);
        byte(0);
    }
    void blob(const Bytes &v, uint32_t len)
    {
        u32(len);
        for (uint8_t x : v) {
            put(x, SBYTE);
            sum += (uint32_t)(int32_t)(int8_t)x;
        }
    }
    void blob(const Bytes &v) { blob(v, (uint32_t)v.size()); }
    void header(int p, uint32_t count)
    {
        static const char *names[3] = { "_CODE_PAGE_", "_DATA_PAGE_", "_RETT_PAGE_" };
        page = p;
        at[std::string("page") + char('0' + p)] = b.size();
        const char marker[16] = "ZaVODOZEDORIR";
        for (char c : marker)
            put((uint8_t)c, NOSUM);
        for (int i = 0; i < 12; ++i)
            put((uint8_t)names[p][i], NOSUM);
        raw32(count);
        sum = 0;
    }
    void checksum()
    {
        sumAt[page] = b.size();
        at[std::string("sum") + char('0' + page)] = b.size();
        raw32(sum);
    }
    void mark(const std::string &n) { at[n] = b.size(); }
    // references
    void ref(uint8_t kind, uint32_t v)
    {
        byte(kind);
        u32(v);
    }
    void conv(const char *from, const char *to)
    {
        byte(11);
        name(from);
        name(to);
    }
    void origin(uint32_t off) { ref(10, off); }
    void internal(uint32_t pos) { ref(0, pos); }
    void op(const char *n)
    {
        byte(1);
        name(n);
    }
    void info(uint32_t v)
    {
        blob({ (uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24) });
    }
    void block_value(uint32_t offset)
    {
        Bytes v(12, 0);
        for (int j = 0; j < 4; ++j)
            v[j] = (uint8_t)(offset >> (8 * j));
        blob(v);
    }
    void int_value(uint32_t x) { blob({ (uint8_t)x, (uint8_t)(x >> 8), (uint8_t)(x >> 16), (uint8_t)(x >> 24) }); }
    void str_value(const std::string &s)
    {
        Bytes v(s.begin(), s.end());
        v.push_back(0);
        blob(v);
    }

    // Sets byte i to x; with fix, the page's checksum follows the change.
    void set(Bytes &file, size_t i, uint8_t x, bool fix) const
    {
        uint8_t old = file[i];
        file[i] = x;
        if (!fix || cls[i] == NOSUM)
            return;
        uint32_t delta = cls[i] == UBYTE   ? (uint32_t)x - old
                         : cls[i] == SBYTE ? (uint32_t)((int32_t)(int8_t)x - (int32_t)(int8_t)old)
                                           : ((uint32_t)x - old) << (8 * (cls[i] - WORD0));
        size_t s = sumAt[pg[i]];
        uint32_t v = file[s] | file[s + 1] << 8 | file[s + 2] << 16 | (uint32_t)file[s + 3] << 24;
        v += delta;
        for (int j = 0; j < 4; ++j)
            file[s + j] = (uint8_t)(v >> (8 * j));
    }
    void set32(Bytes &file, size_t i, uint32_t v, bool fix) const
    {
        for (int j = 0; j < 4; ++j)
            set(file, i + j, (uint8_t)(v >> (8 * j)), fix);
    }
};

// The small program of the byte-exact fixture.
const char small_program[] = "int a 7; int b; b = (a + 1); stdout \"b=\" b \"\\n\";";

// The expected code file of small_program, written without a source base.
// Code words (offset = word x 4):
//   0 head -> 42 (the exit record's handler word)
//   1 int_init_temps   info 0x00020000 (2 temporaries), result res 0
//   5 int a 7          info 2, result -, params var 0, const 1 (int 7)
//  11 int b            info 1, result -, param var 1
//  16 a + 1            info 0x00020002 (infix), result res 0 (int), params var 0, const 2
//  22 b = (a + 1)      info 0x00020002, result -, params var 1, res 0
//  28 int_convert      info 2, result res 1 (str), params conversion, var 1
//  34 stdout           info 3, result -, params const 3 ("b="), res 1, const 4 ("\n")
//  41 int_delete_vars  info 0x00020002 (2 named, 2 temporaries), result res 0,
//                      params var 1, var 0 (last declared first)
//  47 end (the byte 255)        -> 48 words, code size 0xC0
// The conversion int -> str is written under the first type whose list holds
// that function: bool's list (bool, int and uint share one text conversion).
Enc small_expected()
{
    const uint32_t none = 0xFFFFFFFFu;
    Enc e;
    e.header(0, 48 * 4);
    e.mark("head");
    e.ref(6, 42 * 4);
    e.mark("recA"); // int_init_temps
    e.origin(none);
    e.mark("handlerA");
    e.internal(3);
    e.mark("infoA");
    e.info(0x00020000);
    e.ref(4, 0);
    e.mark("recB"); // int a 7
    e.mark("originB");
    e.origin(none);
    e.op("int");
    e.info(2);
    e.ref(9, 0);
    e.mark("varB");
    e.ref(3, 0);
    e.mark("constB");
    e.ref(5, 1);
    e.origin(none); // int b
    e.op("int");
    e.info(1);
    e.ref(9, 0);
    e.ref(3, 1);
    e.mark("recD"); // a + 1
    e.origin(none);
    e.mark("plus");
    e.op("+");
    e.info(0x00020002);
    e.mark("resD");
    e.ref(4, 0);
    e.ref(3, 0);
    e.ref(5, 2);
    e.origin(none); // b = (a + 1)
    e.op("=");
    e.info(0x00020002);
    e.ref(9, 0);
    e.ref(3, 1);
    e.ref(4, 0);
    e.origin(none); // int_convert
    e.internal(0);
    e.info(2);
    e.ref(4, 1);
    e.mark("conv");
    e.conv("bool", "str");
    e.ref(3, 1);
    e.origin(none); // stdout
    e.op("stdout");
    e.info(3);
    e.ref(9, 0);
    e.ref(5, 3);
    e.ref(4, 1);
    e.ref(5, 4);
    e.origin(none); // int_delete_vars
    e.internal(1);
    e.info(0x00020002);
    e.ref(4, 0);
    e.ref(3, 1);
    e.ref(3, 0);
    e.byte(255);
    e.checksum();

    e.header(1, 5);
    e.u32(0); // slot 0: the main block at offset 0
    e.name("block");
    e.mark("mainblock");
    e.block_value(0);
    e.mark("tag1");
    e.u32(0); // slot 1: int 7
    e.mark("type1");
    e.name("int");
    e.mark("int7");
    e.int_value(7);
    e.u32(0); // slot 2: int 1
    e.name("int");
    e.int_value(1);
    e.u32(0); // slot 3: "b=" with its zero
    e.name("str");
    e.mark("str3");
    e.str_value("b=");
    e.u32(0); // slot 4: "\n"
    e.name("str");
    e.str_value("\n");
    e.checksum();

    e.header(2, 2);
    e.mark("restype0");
    e.name("int");
    e.name("str");
    e.checksum();
    return e;
}

std::string fixture(const char *name) { return std::string(QV_FIXTURES) + "/" + name; }

struct Loaded {
    int ok = 0;
    int err = 0;
    int run = -1;
    std::string out;
};

// Loads a code file into fresh pages and runs it when it loaded.
Loaded load_run(const std::string &path, const char *source = nullptr)
{
    env_clear_values();
    env_init_default();
    Loaded l;
    if_c_error = 0;
    l.ok = cf_read(path.c_str(), source);
    l.err = if_c_error;
    captured().clear();
    if (l.ok) {
        l.run = run_program(0);
        l.out = captured();
    }
    return l;
}

// Compiles text and writes its code file (no source base).
void compile_save(const std::string &text, const std::string &path)
{
    Outcome o = compile_only(text);
    ASSERT_EQ(o.compile, 0) << text;
    ASSERT_EQ(cf_write(path.c_str(), nullptr), 1) << text;
}

// The code-page record whose handler is h, at its origin word, or 0.
OPERHEADER *find_record(OP_HANDLER h)
{
    for (CODEWORD *w = AR_BEGIN(code_page, CODEWORD); w + 1 < AR_MARK(code_page, CODEWORD); ++w)
        if ((OP_HANDLER)w[1] == h && w[0] != QV_ALLONES)
            return (OPERHEADER *)w;
    return nullptr;
}

bool contains(const Bytes &hay, const Bytes &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

Bytes op_name_item(const char *name)
{
    Bytes b{ 1 };
    for (; *name; ++name)
        b.push_back((uint8_t)~(uint8_t)*name);
    b.push_back(0);
    return b;
}

class CfFileTest : public EngineTest {
protected:
    void TearDown() override
    {
        save_names = save_strings = cf_accept_unbound = 0;
        vd_names_known = 0;
        EngineTest::TearDown();
    }
};

} // namespace

// ---- the byte format --------------------------------------------------------

class CfFileFormat : public CfFileTest {};

TEST_F(CfFileFormat, SmallProgramIsByteExact)
{
    TempDir dir;
    Bytes expected = small_expected().b;
    compile_save(small_program, dir.file("small.qp"));
    Bytes written = read_bytes(dir.file("small.qp"));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(read_bytes(fixture("cf_small.qp")), expected);
}

TEST_F(CfFileFormat, FixtureLoadsAndRuns)
{
    Loaded l = load_run(fixture("cf_small.qp"));
    ASSERT_EQ(l.ok, 1) << l.err;
    EXPECT_EQ(l.err, 0);
    EXPECT_EQ(l.run, 0);
    EXPECT_EQ(l.out, "b=8\n");
    EXPECT_EQ(cc_unbound, 0u);
    EXPECT_EQ(vd_names_known, 0); // no ".vn" beside it
    // Without a source, origins point at the operation's name, or at an
    // empty text for internal records.
    ASSERT_EQ(cf_read(fixture("cf_small.qp").c_str(), nullptr), 1);
    OPERHEADER *out = find_record(op_find("stdout")->handler);
    OPERHEADER *init = find_record(int_init_temps);
    ASSERT_TRUE(out && init);
    EXPECT_STREQ((const char *)out->origin, "stdout");
    EXPECT_STREQ((const char *)init->origin, "");
    EXPECT_EQ(code_offset(code_page->mark), 48u * 4);
}

TEST_F(CfFileFormat, SameBytesEveryTime)
{
    // Without a source base every origin is 0xFFFFFFFF, so writing again,
    // after loading, and after running gives the same file.
    TempDir dir;
    const std::string prog = "int a[4]; int i; for i 0 3 1 { a[i] = i; }; stdout (str a[2]) \"\\n\";";
    compile_save(prog, dir.file("a.qp"));
    ASSERT_EQ(cf_write(dir.file("b.qp").c_str(), nullptr), 1);
    ASSERT_EQ(run_program(0), 0);
    ASSERT_EQ(cf_write(dir.file("c.qp").c_str(), nullptr), 1);
    Loaded l = load_run(dir.file("a.qp"));
    ASSERT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, "2\n");
    ASSERT_EQ(cf_write(dir.file("d.qp").c_str(), nullptr), 1); // after the loaded run
    ASSERT_EQ(cf_read(dir.file("a.qp").c_str(), nullptr), 1);
    ASSERT_EQ(cf_write(dir.file("e.qp").c_str(), nullptr), 1); // loaded, not run
    Bytes a = read_bytes(dir.file("a.qp"));
    for (const char *n : { "b.qp", "c.qp", "d.qp", "e.qp" })
        EXPECT_EQ(read_bytes(dir.file(n)), a) << n;
}

TEST_F(CfFileFormat, OriginsFollowTheSourceBase)
{
    TempDir dir;
    std::string path = dir.file("o.qp");
    Outcome o = compile_only(small_program);
    ASSERT_EQ(o.compile, 0);
    const char *src = program_source().c_str();
    ASSERT_EQ(cf_write(path.c_str(), src), 1);
    Bytes file = read_bytes(path);
    Enc e = small_expected();
    // Record B's origin is the offset of "int" (0); the stdout record's the
    // offset of "stdout".
    size_t b = e.at["originB"] + 1;
    EXPECT_EQ(file[b] | file[b + 1] << 8 | file[b + 2] << 16 | file[b + 3] << 24, 0);
    EXPECT_FALSE(contains(file, Bytes{ 10, 0xFF, 0xFF, 0xFF, 0xFF }));

    // Loading with the same text gives origins inside it.
    std::string copy = program_source(); // a text at another address
    env_clear_values();
    env_init_default();
    ASSERT_EQ(cf_read(path.c_str(), copy.c_str()), 1);
    OPERHEADER *out = find_record(op_find("stdout")->handler);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ((const char *)out->origin, copy.c_str() + copy.find("stdout"));

    // A text shorter than an origin offset is not the program's source.
    std::string shorter = "int a 7;\x1A";
    env_clear_values();
    env_init_default();
    EXPECT_EQ(cf_read(path.c_str(), shorter.c_str()), 0);
    EXPECT_EQ(if_c_error, E_BADRECORD);
}

// ---- damaged files ------------------------------------------------------------

class CfFileCorrupt : public CfFileTest {
protected:
    // Writes the bytes, loads them (and runs them when they load and run
    // is set) and checks that a refused file leaves nothing behind that
    // could run.
    Loaded load(const Bytes &file, const std::string &what, bool run = true)
    {
        TempDir dir;
        std::string path = dir.file("bad.qp");
        write_bytes(path, file);
        if (!run) {
            env_clear_values();
            env_init_default();
            Loaded l;
            l.ok = cf_read(path.c_str(), nullptr);
            l.err = if_c_error;
            return l;
        }
        Loaded l = load_run(path);
        if (l.ok) {
            EXPECT_EQ(l.run, 0) << what;
            return l;
        }
        EXPECT_EQ(AR_TOP(const_page, VARDESC), AR_BEGIN(const_page, VARDESC)) << what;
        EXPECT_EQ(code_page->mark, code_page->begin) << what;
        captured().clear();
        EXPECT_EQ(run_program(0), 0) << what;
        EXPECT_EQ(captured(), "") << what;
        return l;
    }
    int load_error(const Bytes &file, const std::string &what) { return load(file, what).err; }
};

TEST_F(CfFileCorrupt, DamagedSmallProgram)
{
    Enc e = small_expected();
    enum Op { SET8, SET32, CUT };
    struct Case {
        const char *what;
        const char *mark;
        size_t add;
        Op op;
        uint32_t value;
        bool fix; // keep the checksum right
        int expect;
    };
    const std::vector<Case> cases = {
        { "code page name", "page0", 20, SET8, 'X', false, E_LABEL },
        { "data page name", "page1", 16, SET8, 'x', false, E_LABEL },
        { "results page name", "page2", 27, SET8, 1, false, E_LABEL },
        { "marker (not checked)", "page0", 3, SET8, 'x', false, 0 },
        { "code size beyond the page", "page0", 28, SET32, 0x80004, false, E_CODELARGE },
        { "code size not whole words", "page0", 28, SET32, 48 * 4 + 1, false, E_BADRECORD },
        { "origin value", "originB", 1, SET32, 5, false, E_CODESUM },
        { "slot index, in range", "constB", 1, SET32, 2, false, E_CODESUM },
        { "operation name, another operation", "plus", 1, SET8, (uint8_t)~'-', false, E_CODESUM },
        { "operation name, no operation", "plus", 1, SET8, 1, true, E_BADRECORD },
        { "internal position", "handlerA", 1, SET32, 4, true, E_BADRECORD },
        { "info blob length", "infoA", 0, SET32, 3, true, E_BADRECORD },
        { "temporaries beyond the results", "infoA", 6, SET8, 3, true, E_BADRECORD },
        { "constant index", "constB", 1, SET32, 5, true, E_BADRECORD },
        { "constant index far out", "constB", 1, SET32, 0xFFFFFFF0u, true, E_BADRECORD },
        { "result index", "resD", 1, SET32, 2, true, E_BADRECORD },
        { "variable index", "varB", 1, SET32, 32768, true, E_BADRECORD },
        { "reference kind 7", "varB", 0, SET8, 7, true, E_BADRECORD },
        { "type reference as a parameter", "varB", 0, SET8, 2, true, E_BADRECORD },
        { "head offset not word-aligned", "head", 1, SET32, 42 * 4 + 1, true, E_BADRECORD },
        { "head offset beyond the code", "head", 1, SET32, 48 * 4, true, E_BADRECORD },
        { "head offset at an origin word", "head", 1, SET32, 41 * 4, true, E_BADRECORD },
        { "record kind byte", "recB", 0, SET8, 11, true, E_BADRECORD },
        { "conversion type name", "conv", 1, SET8, 1, true, E_BADRECORD },
        { "data value", "int7", 4, SET8, 8, false, E_DATASUM },
        { "data text", "str3", 4, SET8, 'c', false, E_DATASUM },
        { "data type name", "type1", 0, SET8, 1, false, E_NOTYPEREF },
        { "data type name, sum kept", "type1", 0, SET8, 1, true, E_NOTYPEREF },
        { "slot tag", "tag1", 0, SET32, 5, true, E_DATASUM },
        { "blob length beyond the file", "str3", 0, SET32, 0x7FFFFFFF, true, E_DATASUM },
        { "block offset not a block", "mainblock", 4, SET32, 4, true, E_DATASUM },
        { "block offset unaligned", "mainblock", 4, SET32, 2, true, E_DATASUM },
        { "block offset beyond the code", "mainblock", 4, SET32, 0x1000, true, E_DATASUM },
        { "too many constants", "page1", 28, SET32, 32769, false, E_DATAMANY },
        { "too many results", "page2", 28, SET32, 32769, false, E_DATAMANY },
        { "result type name", "restype0", 1, SET8, 1, false, E_NOTYPEREF },
        { "empty file", "page0", 0, CUT, 0, false, E_LABEL },
        { "cut in the page name", "page0", 20, CUT, 0, false, E_LABEL },
        { "cut in the code", "recD", 3, CUT, 0, false, E_BADRECORD },
        { "cut before the code checksum", "sum0", 0, CUT, 0, false, E_CODESUM },
        { "cut in the constants", "int7", 2, CUT, 0, false, E_DATASUM },
        { "cut in the results", "restype0", 2, CUT, 0, false, E_DATASUM },
    };
    for (const Case &c : cases) {
        Bytes file = e.b;
        ASSERT_TRUE(e.at.count(c.mark)) << c.mark;
        size_t i = e.at[c.mark] + c.add;
        if (c.op == SET8)
            e.set(file, i, (uint8_t)c.value, c.fix);
        else if (c.op == SET32)
            e.set32(file, i, c.value, c.fix);
        else
            file.resize(i);
        EXPECT_EQ(load_error(file, c.what), c.expect) << c.what;
    }
    // One changed scalar with its checksum kept loads and shows it.
    Bytes file = e.b;
    e.set(file, e.at["int7"] + 4, 8, true);
    TempDir dir;
    write_bytes(dir.file("nine.qp"), file);
    EXPECT_EQ(load_run(dir.file("nine.qp")).out, "b=9\n");
}

namespace {

// A reference as the file holds it.
struct R {
    uint8_t kind;
    uint32_t v = 0;
    const char *from = nullptr, *to = nullptr; // kind 11
};

// One record: its handler (internal position, or operation name, or a raw
// kind byte), its info word and its result and parameter references.
struct Rec {
    int internal = -1;
    const char *op = nullptr;
    uint32_t info = 0;
    std::vector<R> refs;
    int rawKind = -1;
    uint32_t infoLen = 4;
    uint8_t originKind = 10;
};

// A one-block program: head (null or the given reference), init_temps
// without temporaries, the records, the end byte; constants: the main block
// (or the given first slot) and the given slots; results: the given types.
struct Mini {
    std::vector<Rec> recs;
    std::vector<std::function<void(Enc &)>> slots;
    std::vector<const char *> results;
    R head{ 9 };
    bool mainBlock = true;

    Bytes bytes() const
    {
        Enc e;
        uint32_t words = 1 + 4 + 1;
        for (const Rec &r : recs)
            words += 4 + (r.info & 0xFF);
        e.header(0, words * 4);
        put_ref(e, head);
        // The entry record creates every result slot.
        e.origin(0xFFFFFFFFu);
        e.internal(3);
        e.info((uint32_t)results.size() << 16);
        e.ref(results.empty() ? 9 : 4, 0);
        for (const Rec &r : recs) {
            e.ref(r.originKind, 0xFFFFFFFFu);
            if (r.rawKind >= 0)
                e.ref((uint8_t)r.rawKind, 0);
            else if (r.op)
                e.op(r.op);
            else
                e.internal((uint32_t)r.internal);
            Bytes info{ (uint8_t)r.info, (uint8_t)(r.info >> 8), (uint8_t)(r.info >> 16),
                        (uint8_t)(r.info >> 24) };
            info.resize(r.infoLen);
            e.blob(info);
            for (const R &x : r.refs)
                put_ref(e, x);
        }
        e.byte(255);
        e.checksum();
        e.header(1, (uint32_t)(slots.size() + 1));
        e.u32(0);
        if (mainBlock) {
            e.name("block");
            e.block_value(0);
        } else {
            e.name("int");
            e.int_value(0);
        }
        for (const auto &s : slots)
            s(e);
        e.checksum();
        e.header(2, (uint32_t)results.size());
        for (const char *t : results)
            e.name(t);
        e.checksum();
        return e.b;
    }
    static void put_ref(Enc &e, const R &x)
    {
        if (x.kind == 11)
            e.conv(x.from, x.to);
        else
            e.ref(x.kind, x.v);
    }
};

std::function<void(Enc &)> str_slot(const std::string &s)
{
    return [s](Enc &e) {
        e.u32(0);
        e.name("str");
        e.str_value(s);
    };
}
std::function<void(Enc &)> typed_slot(const char *type, uint32_t v)
{
    return [type, v](Enc &e) {
        e.u32(0);
        e.name(type);
        e.int_value(v);
    };
}
std::function<void(Enc &)> free_slot()
{
    return [](Enc &e) { e.u32(0xFFFFFFFFu); };
}

const R NUL{ 9 }, ALL{ 8, 0xFFFFFFFFu };
R var(uint32_t i) { return R{ 3, i }; }
R res(uint32_t i) { return R{ 4, i }; }
R cst(uint32_t i) { return R{ 5, i }; }
R code(uint32_t word) { return R{ 6, word * 4 }; }

// stdout "x": the program every case below starts from.
Mini hello()
{
    Mini m;
    m.recs.push_back(Rec{ -1, "stdout", 1, { NUL, cst(1) } });
    m.slots.push_back(str_slot("x"));
    return m;
}

} // namespace

TEST_F(CfFileCorrupt, RecordsAndReferences)
{
    // Code words: 0 head, 1..4 init_temps, records from word 5 on.
    struct Case {
        const char *what;
        std::function<void(Mini &)> change;
        int expect;              // error number, 0 when it loads
        const char *out = "x";   // what it prints when run (0: not run)
    };
    const std::vector<Case> cases = {
        { "the base program", [](Mini &) {}, 0 },
        { "internal position out of the table", [](Mini &m) { m.recs[0] = Rec{ 4, nullptr, 0, { NUL } }; }, E_BADRECORD },
        { "operation name unknown", [](Mini &m) { m.recs[0].op = "nosuchop"; }, E_BADRECORD },
        { "handler kind 7", [](Mini &m) { m.recs[0].rawKind = 7; }, E_BADRECORD },
        { "handler kind 5", [](Mini &m) { m.recs[0].rawKind = 5; }, E_BADRECORD },
        { "info blob of 3 bytes", [](Mini &m) { m.recs[0].infoLen = 3; }, E_BADRECORD },
        { "origin with kind 9", [](Mini &m) { m.recs[0].originKind = 9; }, E_BADRECORD },
        { "too few parameters", [](Mini &m) { m.recs[0] = Rec{ -1, "stdout", 0, { NUL } }; }, E_BADRECORD },
        { "too many for a fixed count",
          [](Mini &m) { m.recs[0] = Rec{ -1, "word", 3, { NUL, cst(1), cst(1), cst(1) } }; }, E_BADRECORD },
        { "a value that must be used, unused",
          [](Mini &m) { m.recs.push_back(Rec{ -1, "==", 2, { NUL, cst(1), cst(1) } }); }, E_BADRECORD },
        { "declaration marker outside a declaration",
          [](Mini &m) { m.recs[0].refs[1] = ALL; }, E_BADRECORD },
        { "array declaration",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 3));
              m.recs.push_back(Rec{ -1, "int", 3, { NUL, ALL, cst(2), var(0) } });
              m.recs.push_back(Rec{ 1, nullptr, 1, { NUL, var(0) } }); // deletes it
          }, 0 },
        { "declaration markers in a row",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 3));
              m.recs.push_back(Rec{ -1, "int", 3, { NUL, ALL, ALL, var(0) } });
          }, E_BADRECORD },
        { "declaration marker without its words",
          [](Mini &m) { m.recs.push_back(Rec{ -1, "int", 2, { NUL, var(1), ALL } }); }, E_BADRECORD },
        { "declaration marker in a conversion call",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 3));
              m.results.push_back("int");
              m.recs.push_back(Rec{ -1, "int", 3, { res(0), ALL, cst(2), var(0) } });
          }, E_BADRECORD },
        { "type reference", [](Mini &m) { m.recs[0].refs[1] = R{ 2, 0 }; }, E_BADRECORD },
        { "code address that no indexing fills", [](Mini &m) { m.recs[0].refs[1] = code(2); }, E_BADRECORD },
        { "kind 9 with data", [](Mini &m) { m.recs[0].refs[0] = R{ 9, 4 }; }, E_BADRECORD },
        { "kind 8 with other data",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 3));
              m.recs.push_back(Rec{ -1, "int", 3, { NUL, R{ 8, 0 }, cst(2), var(0) } });
          }, E_BADRECORD },
        { "head at a parameter word", [](Mini &m) { m.head = code(8); }, E_BADRECORD },
        { "head of kind 5", [](Mini &m) { m.head = cst(1); }, E_BADRECORD },
        { "free constant", [](Mini &m) { m.slots[0] = free_slot(); }, E_BADRECORD },
        { "empty text blob",
          [](Mini &m) {
              m.slots[0] = [](Enc &e) {
                  e.u32(0);
                  e.name("str");
                  e.blob({});
              };
          }, E_DATASUM },
        { "main slot not a block", [](Mini &m) { m.mainBlock = false; }, E_DATASUM },
        { "unknown result type", [](Mini &m) { m.results.push_back("nosuchtype"); }, E_NOTYPEREF },
        { "unbound parameter", [](Mini &m) { m.recs[0].refs[1] = NUL; }, E_BADPARAM },
        { "result without a type",
          [](Mini &m) {
              m.results.push_back("");
              m.recs.insert(m.recs.begin(), Rec{ -1, "+", 2, { res(0), cst(1), cst(1) } });
          }, E_BADPARAM },
        // Conversions: a function named by two types of this process.
        { "conversion",
          [](Mini &m) {
              m.slots.push_back(typed_slot("int", 5));
              m.results.push_back("str");
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { res(0), R{ 11, 0, "int", "str" }, cst(2) } });
              m.recs.back().refs[1] = res(0);
          }, 0, "5" },
        { "conversion between types without one",
          [](Mini &m) {
              m.slots.push_back(typed_slot("int", 5));
              m.results.push_back("str");
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { res(0), R{ 11, 0, "block", "str" }, cst(2) } });
          }, E_BADRECORD },
        { "conversion with an unknown type",
          [](Mini &m) {
              m.results.push_back("str");
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { res(0), R{ 11, 0, "nosuch", "str" }, cst(1) } });
          }, E_BADRECORD },
        { "conversion without a function",
          [](Mini &m) {
              m.results.push_back("str");
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { res(0), cst(1), cst(1) } });
          }, E_BADRECORD },
        { "conversion without a destination",
          [](Mini &m) {
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { NUL, R{ 11, 0, "int", "str" }, cst(1) } });
          }, E_BADRECORD },
        // Indexing: the record at words 5..10 delivers into a parameter word
        // of a later record; stdout follows at 11..15 (its parameter: 15).
        { "indexing into the consumer",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
              m.recs.back().refs[1] = NUL;
          }, 0, nullptr },
        { "indexing, consumer written as a code address",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
              m.recs.back().refs[1] = code(9);
          }, 0, nullptr },
        { "indexing into a word written as a slot",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
          }, E_BADRECORD },
        { "indexing into its own parameter",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(10), var(0), NUL } });
          }, E_BADRECORD },
        { "indexing into a result word",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(14), var(0), cst(2) } });
          }, E_BADRECORD },
        { "indexing into an earlier record",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(4), var(0), cst(2) } });
          }, E_BADRECORD },
        { "indexing without a destination",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { NUL, var(0), cst(2) } });
          }, E_BADRECORD },
        { "exit record deleting a constant",
          [](Mini &m) { m.recs.push_back(Rec{ 1, nullptr, 1, { NUL, cst(1) } }); }, E_BADRECORD },
        { "entry record with parameters",
          [](Mini &m) { m.recs.push_back(Rec{ 3, nullptr, 1, { NUL, var(0) } }); }, E_BADRECORD },
        { "exit record with temporaries and no slot",
          [](Mini &m) { m.recs.push_back(Rec{ 1, nullptr, 0x00010000, { NUL } }); }, E_BADRECORD },
        { "exit record as the head",
          [](Mini &m) {
              m.results.push_back("str");
              m.recs.push_back(Rec{ 1, nullptr, 0x00010000, { res(0) } });
              m.head = code(11);
          }, 0 },
    };
    for (const Case &c : cases) {
        Mini m = hello();
        c.change(m);
        Loaded l = load(m.bytes(), c.what, c.expect != 0 || c.out);
        EXPECT_EQ(l.err, c.expect) << c.what;
        if (c.expect == 0 && l.ok && c.out) {
            EXPECT_EQ(l.out, c.out) << c.what;
        }
    }
}

TEST_F(CfFileCorrupt, AnyChangedByteIsHandled)
{
    // Every byte of the small program's file changed in four ways, with
    // the checksum kept right: the reader loads the file or refuses it with
    // one of its error numbers, and never reads or writes out of bounds
    // (the sanitizers watch).  Programs that load are not run: the format
    // carries no variable types, so it cannot prove operands well typed.
    Enc e = small_expected();
    TempDir dir;
    std::string path = dir.file("m.qp");
    const std::vector<int> known = { E_NOMEM, E_NOTYPEREF, E_BADPARAM, E_LABEL, E_BADRECORD,
                                     E_CODESUM, E_CODELARGE, E_DATASUM, E_DATAMANY };
    int loaded = 0, refused = 0;
    for (size_t i = 0; i < e.b.size(); ++i) {
        for (uint8_t x : { (uint8_t)(e.b[i] ^ 0x01), (uint8_t)(e.b[i] ^ 0x80), (uint8_t)0x00,
                           (uint8_t)0xFF }) {
            if (x == e.b[i])
                continue;
            Bytes file = e.b;
            e.set(file, i, x, true);
            write_bytes(path, file);
            if_c_error = 0;
            if (cf_read(path.c_str(), nullptr)) {
                ++loaded;
                EXPECT_EQ(if_c_error, 0);
            } else {
                ++refused;
                EXPECT_NE(std::find(known.begin(), known.end(), if_c_error), known.end())
                    << "byte " << i << " error " << if_c_error;
                EXPECT_EQ(AR_TOP(const_page, VARDESC), AR_BEGIN(const_page, VARDESC));
            }
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(CfFileCorrupt, NotARegularFile)
{
    TempDir dir;
    if_c_error = 7;
    EXPECT_EQ(cf_read(dir.path.c_str(), nullptr), 0);
    EXPECT_EQ(if_c_error, 7); // left alone: the file could not be opened
    EXPECT_EQ(cf_read(dir.file("missing.qp").c_str(), nullptr), 0);
    EXPECT_EQ(if_c_error, 7);
}

// ---- save, load, run -------------------------------------------------------------

class CfFileRoundTrip : public CfFileTest {};

TEST_F(CfFileRoundTrip, SameOutputAsCompiled)
{
    struct Prog {
        const char *what;
        std::string text;
    };
    std::vector<Prog> corpus = {
        { "small program", small_program },
        { "primes (nested blocks, loops, named constants)", read_text(fixture("primes.qv")) },
        { "calls (blocks as values, recursion)", read_text(fixture("calls.qv")) },
        { "array elements, nested indexing, element converted",
          "int a[5]; int i; for i 0 4 1 { a[i] = (i * i); }; stdout \"a3=\" a[3] \"\\n\";"
          "int j; j = a[a[2]]; stdout (str j) \"\\n\";" },
        { "arrays of str and float",
          "str t[3]; t[1] = \"mid\"; stdout t[1] \"\\n\"; float g[2]; g[0] = 1; stdout (str g[0]) \"\\n\";" },
        { "str constants with escapes, nested block",
          "str s \"x\\ty\\\\z\"; if TRUE { stdout s \"\\n\"; if TRUE { stdout \"in\\n\"; }; };" },
        { "conversions", "float f 2.5; int k; k = f; uint u 0x10; u = (u + 0b11); stdout (str k) \" \" (str f) \" \" u \"\\n\";" },
        { "named constants", "bool b FALSE; if (b == FALSE) { puts \"no\"; }; b = TRUE; if b { puts \"yes\"; };" },
        { "operations sharing a handler", "int x 5; x =+ 3; x += 2; stdout (str x) \"\\n\";" },
        { "empty program", "" },
    };
    TempDir dir;
    for (const Prog &p : corpus) {
        Outcome ref = compile_run(p.text);
        ASSERT_EQ(ref.compile, 0) << p.what;
        ASSERT_EQ(ref.run, 0) << p.what;
        compile_save(p.text, dir.file("p.qp"));
        Loaded l = load_run(dir.file("p.qp"));
        ASSERT_EQ(l.ok, 1) << p.what << " error " << l.err;
        EXPECT_EQ(l.run, 0) << p.what;
        EXPECT_EQ(l.out, ref.out) << p.what;
    }
}

TEST_F(CfFileRoundTrip, ReferenceKindsOfTheCorpus)
{
    // The corpus above writes every reference kind: find each one's
    // characteristic bytes in the files of two of its programs.
    TempDir dir;
    compile_save("int a[3]; a[1] = 4; stdout (str a[1]) \"\\n\";", dir.file("arr.qp"));
    Bytes arr = read_bytes(dir.file("arr.qp"));
    EXPECT_TRUE(contains(arr, Bytes{ 8, 0xFF, 0xFF, 0xFF, 0xFF })); // array declaration
    EXPECT_TRUE(contains(arr, Bytes{ 10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0, 0 })); // int_index
    compile_save("int x 5; x =+ 3; stdout x;", dir.file("conv.qp"));
    Bytes conv = read_bytes(dir.file("conv.qp"));
    EXPECT_TRUE(contains(conv, op_name_item("+=")));  // the first of two sharing a handler
    EXPECT_FALSE(contains(conv, op_name_item("=+")));
    EXPECT_TRUE(contains(conv, Bytes{ 11, (uint8_t)~'b', (uint8_t)~'o', (uint8_t)~'o', (uint8_t)~'l', 0 }));
    Loaded l = load_run(dir.file("conv.qp"));
    EXPECT_EQ(l.out, "8");
}

TEST_F(CfFileRoundTrip, IndexedParameterPointsAtItsIndexingRecord)
{
    TempDir dir;
    compile_save("int a[3]; int b; b = a[1];", dir.file("i.qp"));
    env_clear_values();
    env_init_default();
    ASSERT_EQ(cf_read(dir.file("i.qp").c_str(), nullptr), 1);
    OPERHEADER *index = find_record(int_index);
    ASSERT_NE(index, nullptr);
    CODEWORD *target = (CODEWORD *)index->result;
    EXPECT_EQ(*target, (uintptr_t)&index->params[0]);
    EXPECT_EQ(index->info >> 16, 1u);
}

TEST_F(CfFileRoundTrip, UnboundPositions)
{
    TempDir dir;
    std::string path = dir.file("u.qp");
    Outcome o = compile_only("stdout ... \"\\n\";");
    ASSERT_EQ(o.compile, 0);
    ASSERT_EQ(cc_unbound, 1u);
    ASSERT_EQ(cf_write(path.c_str(), nullptr), 1); // the IDE keeps unfinished programs so
    Loaded l = load_run(path);
    EXPECT_EQ(l.ok, 0);
    EXPECT_EQ(l.err, E_BADPARAM);
    EXPECT_EQ(cc_unbound, 0u);

    cf_accept_unbound = 1;
    env_clear_values();
    env_init_default();
    ASSERT_EQ(cf_read(path.c_str(), nullptr), 1);
    EXPECT_EQ(cc_unbound, 1u);
    OPERHEADER *out = find_record(op_find("stdout")->handler);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->params[0], nullptr);
}

// ---- the writer's refusals -----------------------------------------------------------

class CfFileWrite : public CfFileTest {};

static int op_unknown(VARDESC *, VARDESC **, uintptr_t) { return 1; }

TEST_F(CfFileWrite, RefusesWhatNoReaderCouldRebuild)
{
    TempDir dir;
    std::string path = dir.file("w.qp");
    // A record whose handler is in no table.
    CodeBuilder cb;
    CODEWORD *blk = cb.begin();
    cb.rec(op_unknown, nullptr, {});
    cb.end();
    AR_BEGIN(const_page, VARDESC)->value.p = blk;
    AR_BEGIN(const_page, VARDESC)->flags = VF_BLOCK | VF_CONST;
    EXPECT_EQ(cf_write(path.c_str(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A type name holding the byte 0xFF would read back cut short.
    compile_only("int a 1;");
    const char *saved = TY(TY_INT)->name;
    TY(TY_INT)->name = "in\xFF";
    EXPECT_EQ(cf_write(path.c_str(), nullptr), 0);
    TY(TY_INT)->name = saved;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(cf_write(path.c_str(), nullptr), 1);

    // A directory cannot be written.
    EXPECT_EQ(cf_write(dir.path.c_str(), nullptr), 0);
}

// ---- side files ------------------------------------------------------------------------

class CfFileSide : public CfFileTest {};

TEST_F(CfFileSide, NamesLookAtTheFileNameOnly)
{
    struct Case {
        const char *code, *ext, *want; // want 0: no side file
    };
    const std::vector<Case> cases = {
        { "prog.qp", ".vn", "prog.vn" },
        { "dir/prog.qp", ".st", "dir/prog.st" },
        { "x.qpdata/prog.qp", ".vn", "x.qpdata/prog.vn" },
        { "x.qpdata/prog", ".vn", nullptr },
        { "a.qp.qp", ".fn", "a.fn.qp" },
        { "prog.qv", ".vn", nullptr },
    };
    for (const Case &c : cases) {
        char out[64];
        int ok = cf_side_name(c.code, c.ext, out, sizeof out);
        EXPECT_EQ(ok, c.want ? 1 : 0) << c.code;
        if (c.want && ok) {
            EXPECT_STREQ(out, c.want) << c.code;
        }
    }
    char tiny[4];
    EXPECT_EQ(cf_side_name("prog.qp", ".vn", tiny, sizeof tiny), 0);
}

TEST_F(CfFileSide, WrittenAndReadBack)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("x.qpdata"));
    std::string path = dir.file("x.qpdata/prog.qp");
    save_names = save_strings = 1;
    compile_save("int alpha 1; str beta \"two\\nlines\"; stdout beta \"|\";", path);
    EXPECT_EQ(read_text(dir.file("x.qpdata/prog.vn")), "alpha\nbeta\n");
    EXPECT_EQ(read_text(dir.file("x.qpdata/prog.st")), "two\\nlines\n|\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.vndata")));

    // A hand-edited ".st" replaces the texts; an escaped line feed comes
    // back as one.
    write_text(dir.file("x.qpdata/prog.st"), "new\\ntext\r\n");
    Loaded l = load_run(path);
    ASSERT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, "new\ntext|");
    EXPECT_EQ(vd_names_known, 1);
    EXPECT_STREQ(AR_AT(name_page, VARNAME, 1)->text, "beta");

    // Without side files the names are generated.
    std::filesystem::remove(dir.file("x.qpdata/prog.vn"));
    std::filesystem::remove(dir.file("x.qpdata/prog.st"));
    l = load_run(path);
    ASSERT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, "two\nlines|");
    EXPECT_EQ(vd_names_known, 0);
    EXPECT_STREQ(vd_name(AR_AT(var_page, VARDESC, 1)), "var_1");
}

TEST_F(CfFileSide, LongStLineIsWholeBothWays)
{
    // 256 bytes that each escape to three characters: one 768-character line.
    TempDir dir;
    std::string path = dir.file("s.st");
    VARDESC *a = make_value(TY_STR);
    VARDESC *b = make_value(TY_STR, "short");
    std::string big(256, '\x1F');
    STRDESC in;
    st_ctoif(big.c_str(), &in);
    st_dup((STRDESC *)a->value.p, &in);
    ASSERT_EQ(cf_write_strings(path.c_str()), 1);
    std::string file = read_text(path);
    size_t nl = file.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(nl, 768u);
    EXPECT_EQ(file.substr(nl + 1), "short\n");

    st_ctoif("", &in);
    st_dup((STRDESC *)a->value.p, &in);
    st_dup((STRDESC *)b->value.p, &in);
    ASSERT_EQ(cf_read_strings(path.c_str()), 1);
    STRDESC *s = (STRDESC *)a->value.p;
    EXPECT_EQ(std::string(s->begin, s->end), big);
    EXPECT_EQ(text(b), "short");
}

TEST_F(CfFileSide, LongLinesAreCutNotSplit)
{
    TempDir dir;
    std::string vn = dir.file("p.vn");
    write_text(vn, std::string(40, 'n') + "\nsecond\n");
    ASSERT_EQ(cf_read_varnames(vn.c_str()), 1);
    EXPECT_EQ(std::string(AR_AT(name_page, VARNAME, 0)->text), std::string(33, 'n'));
    EXPECT_STREQ(AR_AT(name_page, VARNAME, 1)->text, "second");
    EXPECT_EQ(vd_names_known, 1);
    EXPECT_EQ(cf_read_varnames(dir.file("none.vn").c_str()), 0);
    EXPECT_EQ(vd_names_known, 0);

    // A hand-made ".st" line longer than a str value: cut at 256.
    std::string st = dir.file("p.st");
    write_text(st, std::string(300, 'q') + "\n");
    VARDESC *v = make_value(TY_STR, "old");
    ASSERT_EQ(cf_read_strings(st.c_str()), 1);
    EXPECT_EQ(text(v), std::string(256, 'q'));
}

TEST_F(CfFileSide, OperationNamesFile)
{
    TempDir dir;
    std::string fn = dir.file("ops.fn");
    ASSERT_EQ(op_ndesc(op_find("word")), 2u);
    ASSERT_EQ(op_ndesc(op_find("insubs")), 3u);
    std::string longAlias(300, 'L');
    write_text(fn,
               "` operation names\n"
               "no such operation\n"
               "word\r\n"
               "`\n"                 // no alias
               "text\n"
               "the text to search\n"
               "`\n"                 // name left unset
               "which word\n"
               "#Word number n\n"
               "#of a text\n"
               "----\n"              // separator
               "insubs\n"
               "ins\n"
               "what\n"
               "\n"                  // ends the descriptors early
               "#Finds a text\n"
               "puts\n"              // the separator: this entry is lost
               "putsalias\n"
               "\n"
               "fileputs\n" +
                   longAlias + "\n"
                   "file name\n");
    EXPECT_EQ(cf_read_names(fn.c_str()), 0);

    OPERDESC *word = op_find("word");
    EXPECT_EQ(word->alias, nullptr);
    EXPECT_STREQ(word->params[0].name, "text");
    EXPECT_STREQ(word->params[0].descr, "the text to search");
    EXPECT_EQ(word->params[1].name, nullptr);
    EXPECT_STREQ(word->params[1].descr, "which word");
    EXPECT_STREQ(word->help, "Word number n\nof a text");

    OPERDESC *insubs = op_find("insubs");
    EXPECT_STREQ(insubs->alias, "ins");
    EXPECT_EQ(op_find("ins"), insubs);
    EXPECT_STREQ(insubs->params[0].name, "what");
    EXPECT_EQ(insubs->params[0].descr, nullptr);
    EXPECT_STREQ(insubs->help, "Finds a text");

    EXPECT_EQ(op_find("puts")->alias, nullptr);
    OPERDESC *fileputs = op_find("fileputs");
    ASSERT_NE(fileputs->alias, nullptr);
    EXPECT_EQ(std::string(fileputs->alias), std::string(256, 'L'));
    EXPECT_STREQ(fileputs->params[0].name, "file name");

    EXPECT_EQ(cf_read_names(dir.file("missing.fn").c_str()), 1);
}

TEST_F(CfFileSide, NamesFileBesideTheCodeFile)
{
    TempDir dir;
    compile_save("stdout \"x\";", dir.file("p.qp"));
    write_text(dir.file("p.fn"), "stdout\nprint\n");
    Loaded l = load_run(dir.file("p.qp"));
    ASSERT_EQ(l.ok, 1);
    EXPECT_STREQ(op_find("stdout")->alias, "print");
}
