// The code-file reader: refusal of damaged files (every refused file leaves
// nothing loaded), and save -> load -> run giving what the compiled program
// gives.
#include "cf_test_util.h"

#include <ctype.h>

using namespace qvtest;

// ---- damaged files ------------------------------------------------------------

class CfFileCorrupt : public CfFileTest {
protected:
    // Writes the bytes, loads them (and runs them when they load and run
    // is set) and checks that a refused file leaves nothing behind that
    // could run.
    Loaded load(const Bytes &file, const std::string &what, bool run = true)
    {
        // Loading goes one of two ways. With run set, load_run loads and executes the file, and a
        // refusal goes on to the checks that nothing is left. With run clear, cf_read alone is
        // called and the result is returned at once, so a refusal on that path is seen only
        // through ok and err.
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
        // A damaged file that still loads has to run to the end with result 0. The caller compares
        // the output, because only it knows what the changed file prints.
        Loaded l = load_run(path);
        if (l.ok) {
            EXPECT_EQ(l.run, 0) << what;
            return l;
        }
        // A refusal can come after many records or constants have already been stored, so the
        // pages themselves are checked: the constant page's top and the code page's mark must both
        // be back at the beginning.
        EXPECT_EQ(AR_TOP(const_page, VARDESC), AR_BEGIN(const_page, VARDESC)) << what;
        EXPECT_EQ(code_page->mark, code_page->begin) << what;
        EXPECT_TRUE(nothing_loaded()) << what;
        // The capture buffer is emptied first so that the comparison below sees only this run.
        // Running after a refusal must act like running an empty program: result 0 and no output.
        captured().clear();
        EXPECT_EQ(run_program(0), 0) << what;
        EXPECT_EQ(captured(), "") << what;
        return l;
    }
    int load_error(const Bytes &file, const std::string &what) { return load(file, what).err; }
};

TEST_F(CfFileCorrupt, DamagedSmallProgram)
{
    // The encoder holds the expected bytes of the small program in b and the offset of each named
    // item in at, so a case can name the item it damages instead of giving a bare file offset.
    Enc e = small_expected();
    enum Op { SET8, SET32, CUT };
    // A case damages the file at offset at[mark] + add. SET8 replaces one byte, SET32 four bytes,
    // and CUT drops everything from that offset on, ignoring value and fix.
    struct Case {
        const char *what;
        const char *mark;
        size_t add;
        Op op;
        uint32_t value;
        bool fix; // keep the checksum right
        int expect;
    };
    // The expected numbers also pin the order of the checks. With the checksum left wrong, a value
    // that is valid in itself (a slot index in range, another existing operation) is caught only
    // by the sum, as E_CODESUM. A name that matches no type gives E_NOTYPEREF whether or not the
    // sum is kept. The code is 48 words long, so head offset 48 * 4 is the first one past the end,
    // and word 41 is the origin word in front of the record whose handler is word 42.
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
        // Each case damages a fresh copy, so changes never add up from one case to the next.
        Bytes file = e.b;
        // Without this check a misspelled mark would make the lookup below insert offset 0, and
        // the case would damage the start of the file instead of the item it names.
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
    // The first 4 bytes at int7 are the blob length, so + 4 is the low byte of the value. Changing
    // 7 to 8 with a correct sum gives a valid file of a different program, which prints 9. This
    // shows that the loaded constant is really used.
    e.set(file, e.at["int7"] + 4, 8, true);
    TempDir dir;
    write_bytes(dir.file("nine.qp"), file);
    EXPECT_EQ(load_run(dir.file("nine.qp")).out, "b=9\n");
}

namespace {

// A reference as the file holds it.
struct R {
    // The kinds used here: 3 variable, 4 result slot, 5 constant, 6 byte offset into the code, 8
    // declaration marker, 9 null, 10 origin, 11 conversion named by two types. For kind 11 the
    // names in from and to are written and v is ignored.
    uint8_t kind;
    uint32_t v = 0;
    const char *from = nullptr, *to = nullptr; // kind 11
};

// One record: its handler (internal position, or operation name, or a raw
// kind byte), its info word and its result and parameter references.
struct Rec {
    // The positions used below are 0 for a conversion, 1 for the exit record, 2 for indexing and 3
    // for the entry record; 4 is already outside the table. This field counts only when rawKind is
    // negative and op is null.
    int internal = -1;
    const char *op = nullptr;
    // The low byte is the number of parameters and the upper half a number of temporaries:
    // 0x00010002 means two parameters and one temporary.
    uint32_t info = 0;
    // The result comes first and the parameters follow, so the list needs 1 + (info & 0xFF)
    // entries. Otherwise the code size computed in Mini::bytes no longer matches the records
    // written.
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
    // Each function appends one complete constant slot. The main slot takes index 0, so slots[0]
    // is constant 1 and slots[1] is constant 2.
    std::vector<std::function<void(Enc &)>> slots;
    std::vector<const char *> results;
    R head{ 9 };
    bool mainBlock = true;

    Bytes bytes() const
    {
        Enc e;
        // Counts the head word, the four words of the entry record and the end word. Every further
        // record adds origin, handler, info and result plus its parameters. The hello program has
        // one record with one parameter: 6 + 5 = 11 words, written to the header as 44 bytes.
        uint32_t words = 1 + 4 + 1;
        for (const Rec &r : recs)
            words += 4 + (r.info & 0xFF);
        e.header(0, words * 4);
        put_ref(e, head);
        // The entry record creates every result slot.
        e.origin(0xFFFFFFFFu);
        e.internal(3);
        // The number of result slots goes into the upper half and the parameter count stays 0. The
        // result reference then names slot 0 as the first one to create, or is null (kind 9) when
        // there are none.
        e.info((uint32_t)results.size() << 16);
        e.ref(results.empty() ? 9 : 4, 0);
        for (const Rec &r : recs) {
            e.ref(r.originKind, 0xFFFFFFFFu);
            // A raw kind byte wins over an operation name, and a name over an internal position,
            // so a case can spoil the handler by setting one field and leaving the others as they
            // are.
            if (r.rawKind >= 0)
                e.ref((uint8_t)r.rawKind, 0);
            else if (r.op)
                e.op(r.op);
            else
                e.internal((uint32_t)r.internal);
            // The info word is stored as a blob, low byte first. Resizing it afterwards lets a
            // case write a blob of the wrong length, such as 3 bytes, while the rest of the record
            // stays well formed.
            Bytes info{ (uint8_t)r.info, (uint8_t)(r.info >> 8), (uint8_t)(r.info >> 16),
                        (uint8_t)(r.info >> 24) };
            info.resize(r.infoLen);
            e.blob(info);
            for (const R &x : r.refs)
                put_ref(e, x);
        }
        e.byte(255);
        e.checksum();
        // The count includes the main slot written next, which is why it is one more than
        // slots.size().
        e.header(1, (uint32_t)(slots.size() + 1));
        e.u32(0);
        if (mainBlock) {
            e.name("block");
            // Block value 0 is the code offset of the head word, where the main block starts.
            e.block_value(0);
        } else {
            e.name("int");
            e.int_value(0);
        }
        // The slot functions write straight into the open constants section, so they must all run
        // before its checksum is taken.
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
    // The text is captured by value because the returned function is called later, from
    // Mini::bytes, when the argument may be gone.
    return [s](Enc &e) {
        e.u32(0);
        e.name("str");
        e.str_value(s);
    };
}
std::function<void(Enc &)> typed_slot(const char *type, uint32_t v)
{
    // Only the pointer to the type name is captured, so callers must pass a string that outlives
    // the Mini, such as a literal.
    return [type, v](Enc &e) {
        e.u32(0);
        e.name(type);
        e.int_value(v);
    };
}
std::function<void(Enc &)> free_slot()
{
    // A free slot is the tag 0xFFFFFFFF alone, with no type name or value after it. A used slot
    // begins with tag 0.
    return [](Enc &e) { e.u32(0xFFFFFFFFu); };
}

// Both kinds have one fixed data word: 0 for kind 9 and all ones for kind 8. Cases below write
// other data with these kinds and expect a refusal.
const R NUL{ 9 }, ALL{ 8, 0xFFFFFFFFu };
R var(uint32_t i) { return R{ 3, i }; }
R res(uint32_t i) { return R{ 4, i }; }
R cst(uint32_t i) { return R{ 5, i }; }
// Takes a word number and stores a byte offset, so code(15) is written as 60.
R code(uint32_t word) { return R{ 6, word * 4 }; }

// stdout "x": the program every case below starts from.
Mini hello()
{
    Mini m;
    // The record fills words 5 to 9: origin, handler, info, result and, at word 9, its one
    // parameter, which is constant 1, the text "x".
    m.recs.push_back(Rec{ -1, "stdout", 1, { NUL, cst(1) } });
    m.slots.push_back(str_slot("x"));
    return m;
}

// Declares variable 0 as a str array sized by constant 2 (a uint), in a
// record after every other one: indexes of earlier words stay.
void declare_str_array(Mini &m)
{
    // The marker, the size and the variable count as three parameters, which is why info is 3. The
    // caller must already have added the uint as constant 2.
    m.recs.push_back(Rec{ -1, "str", 3, { NUL, ALL, cst(2), var(0) } });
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
    // Each case changes a copy of the hello program, and every checksum is computed after the
    // change. A refusal therefore comes from the check of that record, reference or slot and not
    // from a wrong sum. Cases that insert a record at the front move stdout to later words; cases
    // that append leave its position alone.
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
              // This becomes constant 2, after the main block and "x", and gives the array its
              // size of 3.
              m.slots.push_back(typed_slot("uint", 3));
              m.recs.push_back(Rec{ -1, "int", 3, { NUL, ALL, cst(2), var(0) } });
              // Internal position 1 is the exit record; its one parameter names the variable to
              // delete.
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
              // The result slot makes this a conversion call to int instead of a declaration, and
              // the marker is allowed only in a declaration.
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
              m.slots.push_back(typed_slot("int", 2));
              m.results.push_back("");
              // The record goes in front of stdout and delivers into result 0, whose type name was
              // left empty. The reference is in range, so the refusal is E_BADPARAM and not
              // E_BADRECORD.
              m.recs.insert(m.recs.begin(), Rec{ -1, "+", 2, { res(0), cst(2), cst(2) } });
          }, E_BADPARAM },
        // Conversions: a function named by two types of this process.
        { "conversion",
          [](Mini &m) {
              m.slots.push_back(typed_slot("int", 5));
              m.results.push_back("str");
              // The conversion's first parameter is the function, named by its source and target
              // types, and the second is the value. The int 5 becomes the str "5" in result 0.
              m.recs.insert(m.recs.begin(), Rec{ 0, nullptr, 2, { res(0), R{ 11, 0, "int", "str" }, cst(2) } });
              // After the insertion at the front, back() is still the stdout record. It now prints
              // the converted text instead of "x".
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
              // The result of an indexing record is the code address of the parameter word it
              // fills. Word 15 is the parameter of stdout, which this six-word record has moved
              // from words 5..9 to 11..15.
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
              // The word to be filled must be null here, or the address used in the next case. A
              // constant left in it is refused, as the case after that shows.
              m.recs.back().refs[1] = NUL;
              declare_str_array(m);
          }, 0, nullptr },
        { "indexing, consumer written as a code address",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
              // Word 9 is the first parameter of the indexing record (5 origin, 6 handler, 7 info,
              // 8 result). This is the form a loaded program has in memory, where the waiting word
              // points back at the record that fills it.
              m.recs.back().refs[1] = code(9);
              declare_str_array(m);
          }, 0, nullptr },
        { "indexing into a word written as a slot",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(15), var(0), cst(2) } });
          }, E_BADRECORD },
        { "indexing into its own parameter",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              // Words 9 and 10 are this record's own parameters, so it would overwrite its own
              // index. The word is null here, so only its place can be the reason for the refusal.
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(10), var(0), NUL } });
          }, E_BADRECORD },
        { "indexing into a result word",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              // Word 14 is the result word of stdout, one before its parameter, and an indexing
              // record may deliver only into a parameter word.
              m.recs.insert(m.recs.begin(), Rec{ 2, nullptr, 0x00010002, { code(14), var(0), cst(2) } });
          }, E_BADRECORD },
        { "indexing into an earlier record",
          [](Mini &m) {
              m.slots.push_back(typed_slot("uint", 0));
              // Word 4 belongs to the entry record, which lies before the indexing record; the
              // consumer has to come later in the code.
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
              // The stdout record ends at word 9, so the appended exit record has its origin at
              // word 10 and its handler at word 11. The head points at the handler word, not at
              // the origin.
              m.head = code(11);
          }, 0 },
    };
    for (const Case &c : cases) {
        Mini m = hello();
        c.change(m);
        // The program is run unless the case is expected to load and gives no output to compare. A
        // case that expects an error passes true, so that the checks for an empty state after a
        // refusal take place.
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
    // (the sanitizers watch).  A file that loads runs without fault: the
    // verifier holds every record to the compilers' rules.
    Enc e = small_expected();
    TempDir dir;
    std::string path = dir.file("m.qp");
    const std::vector<int> known = { E_NOMEM, E_NOTYPEREF, E_BADPARAM, E_LABEL, E_BADRECORD,
                                     E_CODESUM, E_CODELARGE, E_DATASUM, E_DATAMANY };
    int loaded = 0, refused = 0;
    for (size_t i = 0; i < e.b.size(); ++i) {
        for (uint8_t x : { (uint8_t)(e.b[i] ^ 0x01), (uint8_t)(e.b[i] ^ 0x80), (uint8_t)0x00,
                           (uint8_t)0xFF }) {
            // A byte that is already 0x00 or 0xFF would give the undamaged file, so that variant
            // is skipped.
            if (x == e.b[i])
                continue;
            Bytes file = e.b;
            e.set(file, i, x, true);
            write_bytes(path, file);
            // Cleared before each load so that the error seen afterwards belongs to this file and
            // not to the previous one.
            if_c_error = 0;
            if (cf_read(path.c_str(), nullptr)) {
                ++loaded;
                EXPECT_EQ(if_c_error, 0);
                int run = run_big_stack();
                // A changed program may well end in a run-time error, so any number from 0 to
                // E_FILEREAD is accepted; a result outside that range is a failure.
                EXPECT_TRUE(run >= 0 && run <= E_FILEREAD) << "byte " << i << " run " << run;
            } else {
                ++refused;
                EXPECT_NE(std::find(known.begin(), known.end(), if_c_error), known.end())
                    << "byte " << i << " error " << if_c_error;
                EXPECT_TRUE(nothing_loaded()) << "byte " << i;
            }
        }
    }
    // These two guard the loop itself: if every file were refused, or every one loaded, half of
    // the checks above would never have run.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(CfFileCorrupt, NotARegularFile)
{
    TempDir dir;
    // An arbitrary nonzero value. If cf_read cleared the error or set its own, the 7 would be
    // gone.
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
        // The reference is compiled and run from the text first; the file is then saved and loaded
        // on its own. Both runs must succeed, since the test compares finished output.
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
    // An origin reference of all ones, followed by kind 0 with position 2, which is the handler of
    // the indexing record.
    EXPECT_TRUE(contains(arr, Bytes{ 10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0, 0 })); // int_index
    compile_save("int x 5; x =+ 3; stdout x;", dir.file("conv.qp"));
    Bytes conv = read_bytes(dir.file("conv.qp"));
    // Two operation names lead to the same handler, and the file holds only one of them: the
    // source says =+ and the file says +=. The run below still gives 5 + 3 = 8.
    EXPECT_TRUE(contains(conv, op_name_item("+=")));  // the first of two sharing a handler
    EXPECT_FALSE(contains(conv, op_name_item("=+")));
    // Type names are stored with each character inverted and end in a plain 0 byte.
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
    // The result of the indexing record is the address of a parameter word in the record that uses
    // the element. Until the program runs, that word holds the address of the indexing record's
    // first parameter.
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
    // By default a file with an unbound parameter is refused, and the count of unbound positions
    // has to be back at 0 afterwards.
    Loaded l = load_run(path);
    EXPECT_EQ(l.ok, 0);
    EXPECT_EQ(l.err, E_BADPARAM);
    EXPECT_EQ(cc_unbound, 0u);

    // With this flag set the same file loads. The open position stays a null parameter and is
    // counted, and the program is only inspected here, not run.
    cf_accept_unbound = 1;
    env_clear_values();
    env_init_default();
    ASSERT_EQ(cf_read(path.c_str(), nullptr), 1);
    EXPECT_EQ(cc_unbound, 1u);
    OPERHEADER *out = find_record(op_find("stdout")->handler);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->params[0], nullptr);
}

namespace {

// A variable slot as a program finds it before it runs.
struct SlotState {
    const TYPEDESC *type;
    uint8_t flags;
    // Kept as a raw word, so a pointer compares by its address. Equal text at two addresses would
    // count as a difference.
    uintptr_t value;
    bool operator==(const SlotState &o) const
    {
        return type == o.type && flags == o.flags && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &os, const SlotState &s)
{
    return os << (s.type ? s.type->name : "(none)") << " flags " << (unsigned)s.flags << " value "
              << s.value;
}

// The variable slots up to the page's mark, and the mark.
std::vector<SlotState> var_slots()
{
    std::vector<SlotState> slots;
    // Only slots below the mark belong to the program. Since the vector's length follows the mark,
    // comparing two vectors also compares the two marks.
    for (VARDESC *v = AR_BEGIN(var_page, VARDESC); v < AR_MARK(var_page, VARDESC); ++v)
        slots.push_back(SlotState{ v->type, v->flags, v->value.w });
    return slots;
}

// Compiles and runs text; the variable slots as compiling left them.
Outcome compiled_run(const std::string &text, std::vector<SlotState> *slots)
{
    Outcome o = compile_only(text);
    if (o.compile)
        return o;
    *slots = var_slots();
    captured().clear();
    o.run = run_program(0);
    o.out = captured();
    return o;
}

// Loads a code file, as load_run, and gives the variable slots as loading
// left them.
Loaded loaded_run(const std::string &path, std::vector<SlotState> *slots)
{
    return load_run(path, nullptr, [slots] { *slots = var_slots(); });
}

// Saves text, loads it, and expects what compiling it gives: the same
// variable slots before the run, the same output and run result.
void expect_loaded_as_compiled(const std::string &what, const std::string &text,
                               const std::string &path,
                               const std::function<void()> &before = nullptr)
{
    // The checks sit in a helper shared by many programs, so the trace is what tells which one
    // failed. A failed ASSERT returns only from this function, and the calling test goes on.
    SCOPED_TRACE(what);
    std::vector<SlotState> compiled, loaded;
    Outcome ref = compiled_run(text, &compiled);
    ASSERT_EQ(ref.compile, 0);
    compile_save(text, path);
    // Called after the save, because compile_save compiles into the same pages and would wipe out
    // what another program left there. The load then starts from that program's leftovers.
    if (before)
        before();
    Loaded l = loaded_run(path, &loaded);
    ASSERT_EQ(l.ok, 1) << l.err;
    EXPECT_EQ(loaded, compiled);
    // Compared with the reference and not with 0, so programs that end in a run-time error can be
    // checked too.
    EXPECT_EQ(l.run, ref.run);
    EXPECT_EQ(l.out, ref.out);
}

// A program that runs end to end: a name (letters, digits and '_') and
// its text.
struct Program {
    std::string name, text;
};

// googletest calls this to print a parameter; the name is enough, where the default would print
// the contents.
void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }

// The sources of the engine fixtures, the examples and the benchmarks, and
// the programs the qvtsti tests save as code.
std::vector<Program> end_to_end_programs()
{
    const std::string root = std::string(QV_FIXTURES) + "/../../..";
    std::vector<Program> programs;
    const std::pair<const char *, std::string> dirs[] = {
        { "fixtures", QV_FIXTURES }, { "examples", root + "/examples" }, { "bench", root + "/bench" }
    };
    for (const auto &dir : dirs) {
        std::vector<std::filesystem::path> files;
        // The iterator throws when the folder cannot be opened. A folder that exists but holds no
        // .qv file adds nothing and raises no error.
        for (const auto &entry : std::filesystem::directory_iterator(dir.second))
            if (entry.path().extension() == ".qv")
                files.push_back(entry.path());
        // Directory order is not specified; sorting gives the test instances the same order on
        // every machine.
        std::sort(files.begin(), files.end());
        for (const auto &f : files) {
            std::string name = std::string(dir.first) + "_" + f.stem().string();
            // googletest accepts only letters, digits and '_' in these names, and they must be
            // unique. Two files in one folder that differ only in a replaced character, such as
            // a-b.qv and a_b.qv, would clash.
            for (char &c : name)
                if (!isalnum((unsigned char)c))
                    c = '_';
            programs.push_back({ name, read_text(f.string()) });
        }
    }
    programs.push_back({ "qvtsti_saved_with_side_files", "str s \"saved\"; puts s (2 + 3);" });
    // Ends in a division by zero after printing, so the loaded program must give the same partial
    // output and the same error.
    programs.push_back({ "qvtsti_run_time_error", "int x;\nputs 1;\nx = (1 / 0);\n" });
    programs.push_back({ "qvtsti_one_statement", "puts 1;" });
    return programs;
}

} // namespace

TEST_F(CfFileRoundTrip, LoadedVariablesAreAsCompiled)
{
    // Variables used by a block before their declaration runs: compiled,
    // they have their type and are empty; loaded, they had no type (a crash
    // converting "b" to str; error 32 for "b ++"), or the type the previous
    // program gave the slot.
    const std::vector<std::pair<const char *, const char *>> programs = {
        { "read before its declaration runs", "int a 1; exec { puts a b; }; int b 2;" },
        { "changed before its declaration runs", "exec { b ++; }; int b 2; puts b;" },
        { "an array and a block before their declarations",
          "exec { puts (sizeof-1 v); exec k; }; int v[4]; block k { puts 5; };" },
        { "slots of every type", "str s \"t\"; bool b; uint u[2]; float f 0.5; block k {}; int i;"
                                 "exec k; puts s b u[1] f i;" },
    };
    // The slots are left typed by another program first (str and float
    // where these have other types), as in the runner and the IDE.
    const char *other = "str x \"p\"; str y \"q\"; float z 1; str w[3]; puts x y z;";
    TempDir dir;
    for (const auto &p : programs) {
        expect_loaded_as_compiled(p.first, p.second, dir.file("v.qp"));
        // The other program is run just before the load, so the variable slots still carry its
        // types when the file is read.
        expect_loaded_as_compiled(std::string(p.first) + ", after another program", p.second,
                                  dir.file("v.qp"), [other] { compile_run(other); });
        expect_loaded_as_compiled(std::string(p.first) + ", after another code file", p.second,
                                  dir.file("v.qp"), [&dir, other] {
                                      compile_save(other, dir.file("o.qp"));
                                      load_run(dir.file("o.qp"));
                                  });
    }
    // Loaded twice, run twice in one process: the same each time.
    compile_save(programs[0].second, dir.file("twice.qp"));
    // The block reads b before the declaration has given it the value 2, so an empty int is
    // printed as 0. The second load must not find the 2 that the first run left behind.
    EXPECT_EQ(load_run(dir.file("twice.qp")).out, "1 0 \n");
    EXPECT_EQ(load_run(dir.file("twice.qp")).out, "1 0 \n");
}

class CfEndToEnd : public CfFileTest, public ::testing::WithParamInterface<Program> {};

TEST_P(CfEndToEnd, RunsAsCompiled)
{
    TempDir dir;
    expect_loaded_as_compiled(GetParam().name, GetParam().text, dir.file("e.qp"));
}

INSTANTIATE_TEST_SUITE_P(Programs, CfEndToEnd, ::testing::ValuesIn(end_to_end_programs()),
                         [](const ::testing::TestParamInfo<Program> &p) { return p.param.name; });

TEST_F(CfFileRoundTrip, EndToEndProgramsComeFromEveryFolder)
{
    for (const char *folder : { "fixtures_", "examples_", "bench_" }) {
        std::vector<Program> all = end_to_end_programs();
        // rfind with position 0 looks only at the start of the name, so it is a prefix test. It
        // catches a folder whose programs have silently dropped out of the list.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                [folder](const Program &p) { return p.name.rfind(folder, 0) == 0; }))
            << folder;
    }
}

// The dorvane extension loaded, as qvtsti loads it from its qvext folder.
class CfDorvane : public CfFileTest {
protected:
    void SetUp() override
    {
        // The environment and the extension tables are released and the folder is set before the
        // base SetUp, which builds the environment again. The check after it stops the test if the
        // type was not registered.
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_DORVANE_TEST_DIR);
        CfFileTest::SetUp();
        ASSERT_NE(ty_find("dorvane"), nullptr);
    }
    void TearDown() override
    {
        // The environment is taken down while the folder is still set; the folder is then reset so
        // that it does not carry over into later tests.
        CfFileTest::TearDown();
        ext_set_dir(nullptr);
    }
};

TEST_F(CfDorvane, ProgramsOfAnExtensionTypeRunAsCompiled)
{
    TempDir dir;
    expect_loaded_as_compiled(
        "qvtsti: dorvane",
        "int n -7; int m 42; dorvane a; dorvane b (dorvane n); dorvane c 1; a = (dorvane m);\n"
        "puts a b c (a == c);",
        dir.file("d.qp"));
}
