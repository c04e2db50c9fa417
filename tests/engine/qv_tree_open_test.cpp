// The program object opened from a file: a ".qv" source is compiled and
// saved as code beside it, the code file is loaded and the tree rebuilt;
// failed opens leave a number and an empty program that works; trees
// saved as code (finished and unfinished) open again as the same tree;
// run reports how the program ended.
#include "cf_file.h"
#include "cf_test_util.h"
#include "cw_walk.h"
#include "tree_builder.h"
#include "tree_dump.h"
#include "tree_test_util.h"

#include <sys/stat.h>

using namespace qvtest;

namespace {

class ProgramOpen : public EngineTest {
protected:
    ScratchCwd cwd;
    QvTree *tree = nullptr;
    void SetUp() override
    {
        EngineTest::SetUp();
        cwd.enter();
    }
    void TearDown() override
    {
        delete tree;
        tree = nullptr;
        cwd.leave();
        EngineTest::TearDown();
    }
    QvTree *open(const char *name, const char *names = nullptr)
    {
        delete tree;
        tree = nullptr;
        captured().clear();
        tree = new QvTree(name, names);
        return tree;
    }
    // What the program prints when the tree is compiled and run.
    std::string run_tree()
    {
        EXPECT_TRUE(tree->compile()) << if_c_error;
        captured().clear();
        EXPECT_FALSE(tree->run()) << if_c_error;
        return captured();
    }
    // What the text compiler's run of the source prints (no tree left).
    std::string run_text(const std::string &src)
    {
        delete tree;
        tree = nullptr;
        EXPECT_EQ(env_init_default(), 1);
        main_block_init();
        Outcome o = compile_run(src);
        EXPECT_EQ(o.compile, 0);
        EXPECT_EQ(o.run, 0);
        env_clear_values(); // what the run left in the pages
        return o.out;
    }
};

// A file's bytes; none for a directory or a missing file.
Bytes file_bytes(const char *name)
{
    return std::filesystem::is_regular_file(name) ? read_bytes(name) : Bytes();
}

const char program[] =
    "int a 6 b; float f 1.5; uint v[3]; str s \"q\\\"x\";\n"
    "b = ( a + 1 );\n"
    "v[1] = 7;\n"
    "if ( b > a ) {\n"
    "    f = ( f * b );\n"
    "    if ( f > 2 ) { puts s; };\n"
    "};\n"
    "puts a b f v[1] ( hex v[1] );\n"
    "int r; r = ( call { return ( 2 * 3 ); } ); puts r;\n";

const char program_tree[] =
    "{int(a:int, int'6', b:int); float(f:float, float'1.5000000E+000'); "
    "uint([](v[]:uint, uint'3')); str(s:str, str'q\"x'); "
    "=/i(b:int, +/i(a:int, int'1')); =/i([](v[]:uint, uint'1'), uint'7'); "
    "if(>/i(b:int, a:int), {=/i(f:float, */i(f:float, b:int)); "
    "if(>/i(f:float, float'2.0000000E+000'), {puts(s:str)})}); "
    "puts(a:int, b:int, f:float, [](v[]:uint, uint'1'), hex([](v[]:uint, uint'1'))); "
    "int(r:int); =/i(r:int, call({return(*/i(float'2.0000000E+000', float'3.0000000E+000'))})); puts(r:int)}";

TEST_F(ProgramOpen, SourceOpensAsTreeAndRunsAsTheText)
{
    write_text("prog.qv", program);
    open("prog.qv");
    ASSERT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(read_text("prog.qv"), program); // the source is only read
    EXPECT_FALSE(read_bytes("prog.qp").empty());
    EXPECT_FALSE(read_text("prog.vn").empty()); // names are saved with the code
    EXPECT_EQ(dump_block(tree->root), program_tree);
    EXPECT_EQ(tree->curBlock, tree->root);
    EXPECT_EQ(tree->curOp, &tree->root->end);
    EXPECT_EQ(tree->curPar, &tree->root->end.endPar);
    EXPECT_TRUE(tree->checks);
    EXPECT_FALSE(tree->modified);
    EXPECT_FALSE(tree->compiled);
    EXPECT_EQ(cur_tree, tree);
    std::string out = run_tree();
    EXPECT_EQ(out, run_text(program));
}

TEST_F(ProgramOpen, TheCallersNameIsNeverChanged)
{
    write_text("lit.qv", "puts 1;");
    open("lit.qv"); // a literal: read-only memory
    EXPECT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(dump_block(tree->root), "{puts(str'1')}");
    char name[] = "lit.qv.old";
    write_text("lit.qv.old", "puts 2;");
    open(name);
    EXPECT_STREQ(name, "lit.qv.old");
    // The name is read up to its ".qv", as the console front end does.
    EXPECT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(dump_block(tree->root), "{puts(str'1')}");
}

// Every failed open: a number, the user's files untouched, and an empty
// program that the walker, the compiler and the run all take.
TEST_F(ProgramOpen, FailedOpensLeaveANumberAndAnEmptyUsableProgram)
{
    const int compileError = compile_only("int a; a = ;").compile;
    ASSERT_NE(compileError, 0);
    write_text("good.qv", "puts 1;");
    open("good.qv");
    ASSERT_EQ(if_c_error, 0);
    Bytes good = read_bytes("good.qp");
    Bytes damaged = good;
    damaged.back() ^= 0x01; // the results page's checksum

    struct Case {
        const char *name;
        std::function<void()> setup;
        int error;
    } cases[] = {
        { "bad.qv", [] { write_text("bad.qv", "int a; a = ;"); }, compileError },
        { "dir.qv",
          [] {
              write_text("dir.qv", "puts 1;");
              mkdir("dir.qp", 0755);
          },
          E_FILEOPEN },
        { "missing.qv", [] {}, E_FILEOPEN },
        { "missing.qp", [] {}, E_FILEOPEN },
        { "folder.qp", [] { mkdir("folder.qp", 0755); }, E_FILEOPEN },
        { "damaged.qp", [&] { write_bytes("damaged.qp", damaged); }, E_DATASUM },
        { "text.qp", [] { write_text("text.qp", "puts 1;"); }, E_LABEL },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        Bytes before = file_bytes(c.name);
        open(c.name);
        EXPECT_EQ(if_c_error, c.error) << captured();
        EXPECT_EQ(file_bytes(c.name), before);
        ASSERT_NE(tree->root, nullptr);
        EXPECT_EQ(tree->root->first, &tree->root->end);
        EXPECT_EQ(tree->curOp, &tree->root->end);
        EXPECT_TRUE(tree->checks);
        // The empty program: its main block is set up, nothing is compiled.
        VARDESC *main_block = AR_BEGIN(const_page, VARDESC);
        EXPECT_EQ(main_block->type, TY(TY_BLOCK));
        EXPECT_EQ(code_page->mark, code_page->begin);
        EXPECT_EQ(cw_walk_code(), 1);
        EXPECT_EQ(tree->root->first, &tree->root->end);
        // It takes statements, compiles and runs.
        TreeBuilder b(tree);
        b.op("puts", { S("ok") });
        EXPECT_EQ(run_tree(), "ok \n");
    }
    EXPECT_EQ(read_bytes("good.qp"), good);
}

TEST_F(ProgramOpen, NamesFileIsRead)
{
    write_text("names.fn", "puts\nshow\n");
    write_text("p.qv", "puts 1;");
    open("p.qv", "names.fn");
    EXPECT_EQ(if_c_error, 0);
    ASSERT_NE(op_find("puts")->alias, nullptr);
    EXPECT_STREQ(op_find("puts")->alias, "show");
    // Read also when the open fails.
    open("nothing.qp", "names.fn");
    EXPECT_EQ(if_c_error, E_FILEOPEN);
    ASSERT_NE(op_find("puts")->alias, nullptr);
    EXPECT_STREQ(op_find("puts")->alias, "show");
}

// Names from a ".vn" file are taken only when the source written with them
// reopens as the same tree: each a valid name, no two of one name visible
// in one block as the text compiler sees names (variables of sibling
// blocks may share one).  A file that does not suit the program is
// reported and the program opens with generated names.
TEST_F(ProgramOpen, NamesFileIsUsedOnlyWhenItsNamesSuitTheProgram)
{
    const std::string dir = std::string(QV_FIXTURES) + "/vn/";
    write_text("scopes.qv", read_text(dir + "scopes.qv"));
    open("scopes.qv");
    ASSERT_EQ(if_c_error, 0) << captured();
    const std::string named = dump_block(tree->root);
    std::filesystem::remove("scopes.vn");
    open("scopes.qp");
    ASSERT_EQ(if_c_error, 0) << captured();
    const std::string generated = dump_block(tree->root);
    ASSERT_NE(generated, named);

    struct Case {
        const char *file;
        bool used;
    };
    const Case cases[] = {
        { "siblings", true },          { "empty", false },
        { "blank", false },            { "same-block", false },
        { "enclosing-block", false },  { "root-name-in-block", false },
        { "earlier-block", false },    { "use-finds-another", false },
        { "type-name", false },        { "operation-name", false },
        { "constant-name", false },    { "number", false },
        { "punctuation", false },      { "two-words", false },
        { "tab", false },              { "too-few", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        write_text("scopes.vn", read_text(dir + c.file + ".vn"));
        open("scopes.qp");
        ASSERT_EQ(if_c_error, 0) << captured();
        const std::string tree_text = dump_block(tree->root);
        EXPECT_EQ(tree_text, c.used ? named : generated);
        EXPECT_EQ(captured().find("not valid distinct names") != std::string::npos, !c.used)
            << captured();
        // Its source reopens as the same tree.
        tree->save_source("again.qv");
        open("again.qv");
        ASSERT_EQ(if_c_error, 0) << captured() << read_text("again.qv");
        EXPECT_EQ(dump_block(tree->root), tree_text);
    }
}

// A tree saved as code reopens as the same tree: finished, and unfinished
// (unbound positions, an indexing without its array, a breakpoint).
TEST_F(ProgramOpen, TreeSavedAsCodeOpensAsTheSameTree)
{
    write_text("prog.qv", program);
    open("prog.qv");
    ASSERT_EQ(if_c_error, 0);
    std::string before = dump_block(tree->root);
    ASSERT_TRUE(tree->compile());
    ASSERT_EQ(cf_write("nonames.qp", nullptr), 1); // no ".vn"
    save_names = 1;
    ASSERT_EQ(cf_write("tree.qp", nullptr), 1);
    save_names = 0;
    open("nonames.qp");
    ASSERT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(dump_block(tree->root).substr(0, 42), "{int(var_0:int, int'6', var_1:int); float(");
    EXPECT_EQ(vd_names_known, 1);
    open("tree.qp");
    ASSERT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(dump_block(tree->root), before);
    std::string out = run_tree();
    EXPECT_EQ(out, run_text(program));

    open(nullptr);
    {
        TreeBuilder b(tree);
        b.op("int", { D("n"), L("2"), A("arr", L("4")) });
        b.op("=", { V("n"), C("+", { V("n"), U() }) });
        OperationCall *put = b.op("puts", { E("arr", U()), U(), S("x") });
        put->breakpoint = 1;
        OperationCall *set = b.op("=", { E("arr", L("1")), V("n") });
        pt_par_clear(set->first->call->first); // the indexing loses its array
        b.op("if", { U(), B([&] { b.op("puts", { U() }); }) });
    }
    before = dump_block(tree->root);
    ASSERT_TRUE(tree->compile());
    EXPECT_TRUE(tree->unbound);
    save_names = 1;
    ASSERT_EQ(cf_write("unfinished.qp", nullptr), 1);
    save_names = 0;
    // The reader takes tree-compiled code as it is (exit records, infix
    // value 1, breakpoint flags, its result numbering); unbound positions
    // only when the caller accepts them.
    ASSERT_EQ(cf_accept_unbound, 0);
    EXPECT_EQ(cf_read("tree.qp", nullptr), 1) << if_c_error;
    EXPECT_EQ(cf_read("unfinished.qp", nullptr), 0);
    EXPECT_EQ(if_c_error, E_BADPARAM);
    open("unfinished.qp");
    ASSERT_EQ(if_c_error, 0) << captured();
    EXPECT_EQ(dump_block(tree->root), before);
    EXPECT_EQ(before,
              "{int(n:int, int'2', [](arr[]:int, uint'4')); =/i(n:int, +/i(n:int, ...)); "
              "puts!([](arr[]:int, ...), ..., str'x'); =/i([](..., uint'1'), n:int); "
              "if(..., {puts(...)})}");
    EXPECT_TRUE(tree->compile());
    EXPECT_TRUE(tree->unbound);
    EXPECT_FALSE(tree->run()); // not run: unbound positions
}

// The same over the corpus: every program that compiles here opens, and
// its tree saved as code opens again as the same tree.
TEST_F(ProgramOpen, CorpusTreesSavedAsCodeOpenAsTheSameTree)
{
    int opened = 0;
    for (const auto &e : std::filesystem::directory_iterator(std::string(QV_FIXTURES) +
                                                             "/../../corpus/programs")) {
        if (e.path().extension() != ".qv")
            continue;
        SCOPED_TRACE(e.path().string());
        std::string src = read_text(e.path().string());
        delete tree;
        tree = nullptr;
        int expected = compile_only(src).compile; // extension types, named constants
        env_clear_values();
        write_text("p.qv", src);
        open("p.qv");
        ASSERT_EQ(if_c_error, expected) << captured();
        if (expected)
            continue;
        ++opened;
        std::string before = dump_block(tree->root);
        ASSERT_TRUE(tree->compile()) << if_c_error;
        save_names = 1;
        ASSERT_EQ(cf_write("tree.qp", nullptr), 1);
        save_names = 0;
        open("tree.qp");
        ASSERT_EQ(if_c_error, 0) << captured();
        EXPECT_EQ(dump_block(tree->root), before);
    }
    EXPECT_GE(opened, 20);
}

TEST_F(ProgramOpen, RunTellsHowTheProgramEnded)
{
    write_text("div.qv", "int a 1 b 0; puts \"before\"; a = ( a / b ); puts \"after\";");
    open("div.qv");
    ASSERT_EQ(if_c_error, 0);
    EXPECT_FALSE(tree->run()); // not compiled
    ASSERT_TRUE(tree->compile());
    captured().clear();
    EXPECT_TRUE(tree->run());
    EXPECT_NE(if_c_error, 0);
    EXPECT_EQ(captured(), "before \n");

    write_text("ok.qv", "puts \"fine\";");
    open("ok.qv");
    EXPECT_EQ(run_tree(), "fine \n");
    EXPECT_EQ(if_c_error, 0);
}

} // namespace
