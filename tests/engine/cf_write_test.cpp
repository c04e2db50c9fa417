// The code-file writer: the byte format of a known program, the same bytes
// in every state of a program, origins, and what the writer refuses.
#include "cf_test_util.h"

using namespace qvtest;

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
