// The verifier of loaded code: files with right checksums whose records no
// compiler writes are refused (error 65, nothing left loaded); the record
// shapes either compiler writes load and run as compiled; and no change of
// a slot reference gives a file that loads and then faults.
#include "cf_test_util.h"

using namespace qvtest;

namespace {

// The output and run result of the program compiled, and of its code file
// loaded (as saved, or changed by edit).
struct TwoRuns {
    Outcome compiled;
    Loaded loaded;
};

TwoRuns save_edit_load(const std::string &text, const std::function<void(QpFile &)> &edit,
                       const std::string &path)
{
    TwoRuns t;
    t.compiled = compile_run(text);
    EXPECT_EQ(t.compiled.compile, 0) << text;
    compile_save(text, path);
    QpFile q = QpFile::decode(read_bytes(path));
    EXPECT_EQ(q.bytes(), read_bytes(path)) << "the model reads the file whole: " << text;
    if (edit) {
        edit(q);
        EXPECT_NE(q.bytes(), read_bytes(path)) << "the edit changes the file: " << text;
        write_bytes(path, q.bytes());
    }
    t.loaded = load_run(path);
    return t;
}

QpFile::Ref var(uint32_t i) { return ref_of(3, i); }
QpFile::Ref cst(uint32_t i) { return ref_of(5, i); }
QpFile::Ref nul() { return ref_of(9, 0); }

class CfVerify : public CfFileTest {};

} // namespace

TEST_F(CfVerify, RecordsNoCompilerWritesAreRefused)
{
    // Each program runs as compiled and as saved; with the one word changed
    // (checksums kept right) the file is refused.  Without the verifier the
    // first three crash the interpreter.
    struct Case {
        const char *what;
        const char *text;
        std::function<void(QpFile &)> edit;
    };
    const std::vector<Case> cases = {
        { "a block declared from a str constant, then run",
          "str s \"heap\"; block b { puts \"in\"; }; exec b;",
          [](QpFile &q) { q.rec("block").words[2] = cst(q.const_index("str", "heap")); } },
        { "a float written into a str result slot",
          "float f 1.5; puts (f + f);",
          [](QpFile &q) { q.rec("+").words[0] = q.internal_rec(0).words[0]; } },
        { "a block variable given a number",
          "int n 5; block b { puts \"in\"; }; block c { puts \"c\"; }; b = c; exec b;",
          [](QpFile &q) { q.rec("=").words[2] = var(0); } },
        { "a number written into a str result slot",
          "puts (length \"abc\");",
          [](QpFile &q) { q.rec("length").words[0] = q.internal_rec(0).words[0]; } },
        { "a text conversion given a number",
          "str s \"5\"; int i 1; int k; k = s; puts k;",
          [](QpFile &q) { q.internal_rec(0).words[2] = var(1); } },
        { "a whole array given for a value",
          "str t[2]; str u \"x\"; str v; v = u; puts v;",
          [](QpFile &q) { q.rec("=").words[2] = var(0); } },
        { "a variable declared twice", "int a 1; int b 2; puts a b;",
          [](QpFile &q) { q.rec("int", 1).words[1] = var(0); } },
        { "a variable no declaration names", "str s \"x\"; puts s;",
          [](QpFile &q) { q.rec("puts").words[1] = var(1); } },
        { "a constant where a variable is written", "int a 1; a ++; puts a;",
          [](QpFile &q) { q.rec("++").words[1] = cst(q.const_index("int")); } },
        { "an initial value with no variable before it", "int a 1; puts a;",
          [](QpFile &q) { std::swap(q.rec("int").words[1], q.rec("int").words[2]); } },
        { "a parameter of another type than the first", "int a 1; float f 2; puts (a + a);",
          [](QpFile &q) { q.rec("+").words[2] = var(1); } },
        { "a value that must be used, unused", "int a 1; puts (a == a);",
          [](QpFile &q) { q.rec("==").words[0] = nul(); } },
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("v.qp");
        TwoRuns as_saved = save_edit_load(c.text, nullptr, path);
        ASSERT_EQ(as_saved.loaded.ok, 1) << as_saved.loaded.err;
        EXPECT_EQ(as_saved.loaded.out, as_saved.compiled.out);
        EXPECT_EQ(as_saved.loaded.run, as_saved.compiled.run);

        TwoRuns edited = save_edit_load(c.text, c.edit, path);
        EXPECT_EQ(edited.loaded.ok, 0);
        EXPECT_EQ(edited.loaded.err, E_BADRECORD);
        EXPECT_TRUE(nothing_loaded());
    }
}

TEST_F(CfVerify, ShapesOfEitherCompilerLoad)
{
    // The tree compiler writes the same records with its own infix value
    // in the info word's high half, breakpoint flags in its flags byte and
    // its own numbering of the result slots.
    const std::string text =
        "int a 2; int b[3]; b[1] = (a + 3); float f; f = b[1]; str s; s = (str f);"
        "exec { puts s; }; puts (a * 2) (? (a > 1) \"big\" \"small\");";
    struct Case {
        const char *what;
        std::function<void(QpFile &)> edit;
    };
    auto each_record = [](QpFile &q, const std::function<void(QpFile::Record &)> &f) {
        for (QpFile::Block &b : q.blocks)
            for (QpFile::Record &r : b.recs)
                f(r);
    };
    const std::vector<Case> cases = {
        { "an infix value in the high half",
          [&](QpFile &q) {
              each_record(q, [](QpFile::Record &r) {
                  if (r.internal < 0)
                      r.info = (r.info & 0xFFFFu) | (7u << 16);
              });
          } },
        { "breakpoint flags",
          [&](QpFile &q) { each_record(q, [](QpFile::Record &r) { r.info |= 0x8100u; }); } },
        { "results numbered backwards",
          [&](QpFile &q) {
              // Every result slot but the starts of the blocks' ranges; the
              // nested block takes none of its own.
              uint32_t n = (uint32_t)q.results.size();
              each_record(q, [n](QpFile::Record &r) {
                  for (size_t k = 0; k < r.words.size(); ++k) {
                      bool range = k == 0 && (r.internal == 1 || r.internal == 3);
                      if (r.words[k].kind == 4 && !range)
                          r.words[k].v = n - 1 - r.words[k].v;
                  }
              });
              std::reverse(q.results.begin(), q.results.end());
          } },
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TwoRuns t = save_edit_load(text, c.edit, dir.file("t.qp"));
        ASSERT_EQ(t.loaded.ok, 1) << t.loaded.err;
        EXPECT_EQ(t.loaded.run, t.compiled.run);
        EXPECT_EQ(t.loaded.out, t.compiled.out);
        EXPECT_EQ(t.compiled.out, "5.00 \n4 big \n");
    }
}

TEST_F(CfVerify, UnboundPositionsOnlyWhereAllowed)
{
    // Unfinished programs: an unbound declaration, an unbound operand, an
    // operand left out of a saved program.  Refused with error 52 unless
    // the caller accepts unbound positions; then loaded with their count.
    struct Case {
        const char *what;
        const char *text;
        std::function<void(QpFile &)> edit;
        unsigned long unbound;
    };
    const std::vector<Case> cases = {
        { "compiled unbound", "int ...; int a ...; puts ... a;", nullptr, 3 },
        { "a word left out", "int a 1; puts a (a + 1);",
          [](QpFile &q) { q.rec("+").words[2] = nul(); }, 1 },
        { "an array left unbound", "int v[2]; puts v[1];",
          [](QpFile &q) { q.internal_rec(2).words[1] = nul(); }, 1 },
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("u.qp");
        Outcome o = compile_only(c.text);
        ASSERT_EQ(o.compile, 0);
        ASSERT_EQ(cf_write(path.c_str(), nullptr), 1);
        if (c.edit) {
            QpFile q = QpFile::decode(read_bytes(path));
            c.edit(q);
            write_bytes(path, q.bytes());
        }
        cf_accept_unbound = 0;
        Loaded l = load_run(path);
        EXPECT_EQ(l.ok, 0);
        EXPECT_EQ(l.err, E_BADPARAM);
        EXPECT_TRUE(nothing_loaded());

        cf_accept_unbound = 1;
        env_clear_values();
        env_init_default();
        EXPECT_EQ(cf_read(path.c_str(), nullptr), 1) << if_c_error;
        EXPECT_EQ(cc_unbound, c.unbound);
    }
}

TEST_F(CfVerify, NoChangedReferenceFaults)
{
    // Every slot reference of a program's records changed to every slot of
    // every page, checksums kept right: the file is refused, or it loads
    // and runs to its end or to an error, never to a fault (the sanitizers
    // watch).  The program has no loops, so every run ends; a block value
    // turned into the main block recurses until the nesting limit.
    ScratchCwd cwd;
    cwd.enter();
    const std::string text =
        "int a 3; float f 2.5; str s \"x\"; bool t TRUE; uint u 7; int v[3]; str w[2];"
        "block b { puts (par# 0) s; return (a + 1); };"
        "v[1] = (a * 2); w[0] = (concat s \"y\"); f = (f + v[1]); int r (call b 5);"
        "if t { puts w[0] (str f) r u; };";
    Outcome ref = compile_run(text);
    ASSERT_EQ(ref.compile, 0);
    ASSERT_EQ(ref.run, 0);
    compile_save(text, "r.qp");
    const QpFile base = QpFile::decode(read_bytes("r.qp"));
    const uint32_t vars = (uint32_t)((var_page->mark - var_page->begin) / sizeof(VARDESC));
    const uint32_t counts[3] = { vars, (uint32_t)base.results.size(), (uint32_t)base.consts.size() };
    int loaded = 0, refused = 0;
    for (size_t bi = 0; bi < base.blocks.size(); ++bi) {
        for (size_t ri = 0; ri < base.blocks[bi].recs.size(); ++ri) {
            for (size_t k = 0; k < base.blocks[bi].recs[ri].words.size(); ++k) {
                uint8_t kind = base.blocks[bi].recs[ri].words[k].kind;
                if (kind < 3 || kind > 5)
                    continue;
                for (uint8_t to = 3; to <= 5; ++to) {
                    for (uint32_t i = 0; i < counts[to - 3]; ++i) {
                        QpFile q = base;
                        q.blocks[bi].recs[ri].words[k] = ref_of(to, i);
                        write_bytes("m.qp", q.bytes());
                        env_clear_values();
                        env_init_default();
                        if (!cf_read("m.qp", nullptr)) {
                            ++refused;
                            continue;
                        }
                        ++loaded;
                        captured().clear();
                        int run = run_big_stack();
                        EXPECT_TRUE(run >= 0 && run <= E_FILEREAD)
                            << "record " << ri << " word " << k << " to " << (int)to << ":" << i;
                    }
                }
            }
        }
    }
    cwd.leave();
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(CfVerify, ARecordFitsAnyOperationWithItsHandler)
{
    // "+=" and "=+" share a handler.  With the first unable to take the
    // record, the second still does; with neither, the file is refused.
    TempDir dir;
    const std::string path = dir.file("shared.qp");
    compile_save("int a 1; a += 2; puts a;", path);
    OPERDESC *first = op_find_name("+="), *second = op_find_name("=+");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->handler, second->handler);
    ASSERT_LT(first, second);
    const uint32_t keep_first = first->minParams, keep_second = second->minParams;
    first->minParams = 5;
    Loaded l = load_run(path);
    EXPECT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, "3 \n");
    second->minParams = 5;
    l = load_run(path);
    EXPECT_EQ(l.ok, 0);
    EXPECT_EQ(l.err, E_BADRECORD);
    EXPECT_TRUE(nothing_loaded());
    first->minParams = keep_first;
    second->minParams = keep_second;
    l = load_run(path);
    EXPECT_EQ(l.ok, 1);
    EXPECT_EQ(l.out, "3 \n");
}
