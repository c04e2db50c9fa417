// Shared helpers of the code-file tests (cf_write_test, cf_read_test,
// cf_verify_test, cf_side_test): scratch directories, file bytes, an
// encoder that knows how every byte enters its page's checksum, a model of
// a whole code file that tests edit and write back with right checksums,
// and loading and running programs.
#ifndef QV_CF_TEST_UTIL_H
#define QV_CF_TEST_UTIL_H

#include "cf_file.h"
#include "test_util.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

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

inline Bytes read_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string &path, const Bytes &b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char *)b.data(), (std::streamsize)b.size());
}

inline std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string &path, const std::string &text)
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
inline Enc small_expected()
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


// ---- a code file as a model ---------------------------------------------------

// A whole code file, item by item: decode a saved file, change what a test
// needs, encode it again (counts and checksums follow).
struct QpFile {
    struct Ref {
        uint8_t kind = 9;
        uint32_t v = 0;
        std::string from, to; // kind 11
    };
    struct Record {
        uint32_t origin = 0xFFFFFFFFu;
        int internal = -1; // internal position, or -1 with op
        std::string op;
        uint32_t info = 0;
        std::vector<Ref> words; // result, then the parameters
    };
    struct Block {
        Ref head;
        std::vector<Record> recs;
    };
    struct Slot {
        bool free = false;
        std::string type;
        Bytes value;
    };
    std::vector<Block> blocks;
    std::vector<Slot> consts;
    std::vector<std::string> results;

    static Ref put_back(Enc &e, const Ref &r)
    {
        if (r.kind == 11)
            e.conv(r.from.c_str(), r.to.c_str());
        else
            e.ref(r.kind, r.v);
        return r;
    }
    Enc encode() const
    {
        uint32_t words = 0;
        for (const Block &b : blocks) {
            words += 2;
            for (const Record &r : b.recs)
                words += 4 + (r.info & 0xFFu);
        }
        Enc e;
        e.header(0, words * 4);
        for (const Block &b : blocks) {
            put_back(e, b.head);
            for (const Record &r : b.recs) {
                e.origin(r.origin);
                if (r.internal >= 0)
                    e.internal((uint32_t)r.internal);
                else
                    e.op(r.op.c_str());
                e.info(r.info);
                for (const Ref &w : r.words)
                    put_back(e, w);
            }
            e.byte(255);
        }
        e.checksum();
        e.header(1, (uint32_t)consts.size());
        for (const Slot &s : consts) {
            if (s.free) {
                e.u32(0xFFFFFFFFu);
                continue;
            }
            e.u32(0);
            e.name(s.type.c_str());
            e.blob(s.value);
        }
        e.checksum();
        e.header(2, (uint32_t)results.size());
        for (const std::string &t : results)
            e.name(t.c_str());
        e.checksum();
        return e;
    }
    Bytes bytes() const { return encode().b; }

    // Reads a file written by cf_write (no checks beyond what it needs).
    static QpFile decode(const Bytes &f)
    {
        QpFile q;
        size_t p = 0;
        auto u32 = [&]() {
            uint32_t v = f.at(p) | f.at(p + 1) << 8 | f.at(p + 2) << 16 | (uint32_t)f.at(p + 3) << 24;
            p += 4;
            return v;
        };
        auto name = [&]() {
            std::string s;
            while (f.at(p))
                s += (char)(uint8_t)~f[p++];
            ++p;
            return s;
        };
        auto ref = [&]() {
            Ref r;
            r.kind = f.at(p++);
            if (r.kind == 11) {
                r.from = name();
                r.to = name();
            } else {
                r.v = u32();
            }
            return r;
        };
        p = 28;
        uint32_t words = u32() / 4, w = 0;
        while (w < words) {
            Block b;
            b.head = ref();
            ++w;
            for (;;) {
                uint8_t kind = f.at(p++);
                if (kind == 255) {
                    ++w;
                    break;
                }
                Record r;
                r.origin = u32();
                uint8_t hk = f.at(p++);
                if (hk == 0)
                    r.internal = (int)u32();
                else
                    r.op = name();
                u32(); // the info blob's length: 4
                r.info = u32();
                for (uint32_t k = 0; k <= (r.info & 0xFFu); ++k)
                    r.words.push_back(ref());
                w += 4 + (r.info & 0xFFu);
                b.recs.push_back(r);
            }
            q.blocks.push_back(b);
        }
        p += 4 + 28; // the checksum, the next page's marker and name
        for (uint32_t n = u32(), i = 0; i < n; ++i) {
            Slot s;
            if (u32() == 0xFFFFFFFFu) {
                s.free = true;
            } else {
                s.type = name();
                uint32_t len = u32();
                s.value.assign(f.begin() + (long)p, f.begin() + (long)(p + len));
                p += len;
            }
            q.consts.push_back(s);
        }
        p += 4 + 28;
        for (uint32_t n = u32(), i = 0; i < n; ++i)
            q.results.push_back(name());
        return q;
    }

    // The nth record (in page order) of the operation of that name, or of
    // the internal operation at that position.
    Record &rec(const std::string &op, int nth = 0)
    {
        for (Block &b : blocks)
            for (Record &r : b.recs)
                if (r.internal < 0 && r.op == op && nth-- == 0)
                    return r;
        ADD_FAILURE() << "no record " << op;
        static Record none;
        return none;
    }
    Record &internal_rec(int pos, int nth = 0)
    {
        for (Block &b : blocks)
            for (Record &r : b.recs)
                if (r.internal == pos && nth-- == 0)
                    return r;
        ADD_FAILURE() << "no internal record " << pos;
        static Record none;
        return none;
    }
    // The first constant of that type whose value bytes start with text.
    uint32_t const_index(const std::string &type, const std::string &text = "") const
    {
        for (size_t i = 0; i < consts.size(); ++i)
            if (!consts[i].free && consts[i].type == type &&
                std::string(consts[i].value.begin(), consts[i].value.end()).rfind(text, 0) == 0)
                return (uint32_t)i;
        ADD_FAILURE() << "no constant " << type << " " << text;
        return 0;
    }
};

inline QpFile::Ref ref_of(uint8_t kind, uint32_t v)
{
    QpFile::Ref r;
    r.kind = kind;
    r.v = v;
    return r;
}

// ---- programs -----------------------------------------------------------------

inline std::string fixture(const char *name) { return std::string(QV_FIXTURES) + "/" + name; }

struct Loaded {
    int ok = 0;
    int err = 0;
    int run = -1;
    std::string out;
};

// Loads a code file into fresh pages and runs it when it loaded;
// afterLoad, when given, looks at the pages between the load and the run.
inline Loaded load_run(const std::string &path, const char *source = nullptr,
                       const std::function<void()> &afterLoad = {})
{
    env_clear_values();
    env_init_default();
    Loaded l;
    if_c_error = 0;
    l.ok = cf_read(path.c_str(), source);
    l.err = if_c_error;
    if (afterLoad)
        afterLoad();
    captured().clear();
    if (l.ok) {
        l.run = run_program(0);
        l.out = captured();
    }
    return l;
}

// Compiles text and writes its code file (no source base).
inline void compile_save(const std::string &text, const std::string &path)
{
    Outcome o = compile_only(text);
    ASSERT_EQ(o.compile, 0) << text;
    ASSERT_EQ(cf_write(path.c_str(), nullptr), 1) << text;
}

// The code-page record whose handler is h, at its origin word, or 0.
inline OPERHEADER *find_record(OP_HANDLER h)
{
    for (CODEWORD *w = AR_BEGIN(code_page, CODEWORD); w + 1 < AR_MARK(code_page, CODEWORD); ++w)
        if ((OP_HANDLER)w[1] == h && w[0] != QV_ALLONES)
            return (OPERHEADER *)w;
    return nullptr;
}

inline bool contains(const Bytes &hay, const Bytes &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

inline Bytes op_name_item(const char *name)
{
    Bytes b{ 1 };
    for (; *name; ++name)
        b.push_back((uint8_t)~(uint8_t)*name);
    b.push_back(0);
    return b;
}

// Nothing of a refused file stays loaded: no constant, no code, no
// variable type.
inline bool nothing_loaded()
{
    if (AR_TOP(const_page, VARDESC) != AR_BEGIN(const_page, VARDESC) ||
        code_page->mark != code_page->begin)
        return false;
    // Below the high water every slot is untyped and marked empty; above
    // it every slot is blank (marked as the page grows over it).
    VARDESC *high = (VARDESC *)env_high(var_page);
    for (VARDESC *v = AR_BEGIN(var_page, VARDESC); v < AR_LIMIT(var_page, VARDESC); ++v) {
        if (v->type || v->value.w || v->refs)
            return false;
        if (v < high ? !(v->flags & VF_EMPTY) : (v->flags & ~VF_EMPTY) != 0)
            return false;
    }
    return true;
}

// Runs the loaded program on a thread with the interpreter's large stack,
// as the front ends do (nested blocks are nested C calls).
inline int run_big_stack(int traced = 0)
{
    struct Job {
        int traced, result;
    } job{ traced, -1 };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, RUN_STACK_BYTES);
    pthread_t t;
    int made = pthread_create(
        &t, &attr,
        [](void *p) -> void * {
            Job *j = (Job *)p;
            j->result = run_program(j->traced);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (made != 0)
        return -1;
    pthread_join(t, nullptr);
    return job.result;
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

} // namespace qvtest

#endif
