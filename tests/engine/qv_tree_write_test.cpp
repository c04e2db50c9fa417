// The program object's source writer and its saves.  Trees built with the
// tree primitives are written and the text is checked piece by piece; the
// text-compiled run of what was written prints what the tree-compiled run
// of the tree prints.  The corpus of fixtures goes round trips through
// the loader: written, read back, written again, saved as code.  A save
// that fails leaves the previous file as it was.
#include "tree_builder.h"
#include "tree_test_util.h"

#include "cf_file.h"
#include "const_table.h"
#include "fl_file.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SourceWriter : public TreeTest {
protected:
    ScratchCwd cwd;
    void SetUp() override
    {
        TreeTest::SetUp();
        cwd.enter();
    }
    void TearDown() override
    {
        cwd.leave();
        TreeTest::TearDown();
    }

    // The tree's source text, through save_source.
    std::string write(QvTree *t, const char *name = "w.qv")
    {
        t->save_source(name);
        EXPECT_EQ(if_c_error, 0) << name;
        return slurp(name);
    }

    // What the tree prints compiled by the tree compiler.
    std::string tree_run(QvTree *t)
    {
        EXPECT_TRUE(t->compile()) << "compile error " << if_c_error;
        flt_set_style(0, 0);
        captured().clear();
        EXPECT_EQ(run_program(0), 0) << captured();
        return captured();
    }

    // What a source text prints compiled by the text compiler; the
    // program's values are deleted afterwards (no program object lives
    // meanwhile: the text compiler takes the pages).
    std::string text_run(const std::string &text)
    {
        flt_set_style(0, 0); // as a program object leaves it
        Outcome o = compile_run(text);
        EXPECT_EQ(o.compile, 0) << text;
        EXPECT_EQ(o.run, 0) << text;
        env_clear_values();
        return o.out;
    }

    void drop()
    {
        delete tree;
        tree = nullptr;
    }
};

// ---- the text of built trees ------------------------------------------------------

TEST_F(SourceWriter, EmptyProgramIsOneLineFeed)
{
    EXPECT_EQ(write(tree), "\n");
    EXPECT_EQ(tree->out, nullptr);
}

// Statements, a declaration with an initial value and an array, an element
// in infix position, nested calls of kinds 0 and 2 (one pair of
// parentheses each), a bound block at depth 1 and an unbound position.
TEST_F(SourceWriter, Layout)
{
    TreeBuilder b(tree);
    b.op("int", { D("a"), L("5"), A("v", L("3")) });
    b.op("=", { E("v", L("1")), C("+", { V("a"), L("2") }) });
    OperationCall *cond = b.op("if", { C(">", { V("a"), L("0") }), B([&] {
                                           b.op("puts", { U(), C("float", { E("v", V("a")) }) });
                                       }) });
    ASSERT_NE(cond, nullptr);
    OperationCall *conversion = cond->first->next->block->first->first->next->call;
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(conversion->kind, (uint32_t)PT_DECL);
    std::string text = write(tree);
    EXPECT_EQ(text, "    int a 5 v[ 3 ] ;\n"
                    "    v[ 1 ] = ( a + 2 ) ;\n"
                    "    if ( a > 0 ) \n"
                    "    {\n"
                    "        puts ... ( float v[ a ] ) ;\n"
                    "    } ;\n");
    drop();
    EXPECT_EQ(compile_only(text).compile, 0);
    EXPECT_EQ(cc_unbound, 1u);
}

// Every constant reads back in its own type with its own value: the
// text-compiled run of the written text prints what the tree prints.
TEST_F(SourceWriter, ConstantsReadBackInTheirOwnType)
{
    std::string specials = "q\"x;(){}/`\\\t\n\x01"
                           "5\x1A\xC8";
    std::string specialsText = "\"q\\\"x\\;\\(\\)\\{\\}\\/\\`\\\\\\t\\n\\1\\53\\26\xC8\"";
    std::string longText(256, '\x1F'), longEscaped;
    for (int i = 0; i < 256; ++i)
        longEscaped += "\\31";
    std::string quotes(256, '"'), quotesEscaped;
    for (int i = 0; i < 256; ++i)
        quotesEscaped += "\\\"";
    // The constant where any type goes (the first operand of +), and as
    // the initial value of a declaration of a type.
    // Values are made as each case is built, in that case's program.
    typedef std::function<Arg()> Make;
    auto any = [](Make a) {
        return [a](TreeBuilder &b) { b.op("puts", { C("+", { a(), L("1") }) }); };
    };
    auto own = [](const char *type, Make a) {
        return [type, a](TreeBuilder &b) {
            b.op(type, { D("g"), a() });
            b.op("puts", { V("g") });
        };
    };
    struct Case {
        const char *what;
        std::function<void(TreeBuilder &)> build;
        std::string text;
    } cases[] = {
        { "uint named where any type goes", any([] { return N("RED"); }),
          "    puts ( RED + 1 ) ;\n" },
        { "uint named where str is required",
          [](TreeBuilder &b) { b.op("puts", { N("RED") }); }, "    puts RED ;\n" },
        { "bool where any type goes",
          [](TreeBuilder &b) {
              b.op("puts", { C("?", { N("TRUE"), P(bool_value(true)), N("FALSE") }) });
          },
          "    puts ( TRUE ? TRUE FALSE ) ;\n" },
        { "int where any type goes", any([] { return P(int_value(123457)); }),
          "    puts ( ( int \"123457\" ) + 1 ) ;\n" },
        { "uint without a name where any type goes",
          any([] { return P(uint_value(4000000000u)); }),
          "    puts ( ( uint \"4000000000\" ) + 1 ) ;\n" },
        { "float of nine digits", any([] { return P(float_value(12.3918085f)); }),
          "    puts ( 12.3918085 + 1 ) ;\n" },
        { "float of eight digits", any([] { return P(float_value(1.00000012f)); }),
          "    puts ( 1.0000001 + 1 ) ;\n" },
        { "float of one digit", any([] { return P(float_value(0.1f)); }),
          "    puts ( 0.1 + 1 ) ;\n" },
        { "largest float", any([] { return P(float_value(FLT_MAX)); }),
          "    puts ( 3.4028235e+38 + 1 ) ;\n" },
        { "whole float", own("float", [] { return P(float_value(16777216.0f)); }),
          "    float g 16777216 ;\n    puts g ;\n" },
        { "negative zero", own("float", [] { return P(float_value(-0.0f)); }),
          "    float g -0 ;\n    puts g ;\n" },
        { "float where str is required",
          [](TreeBuilder &b) { b.op("puts", { P(float_value(0.1f)) }); },
          "    puts ( float \"0.1\" ) ;\n" },
        { "float where int is required",
          [](TreeBuilder &b) {
              b.op("int", { D("x") });
              b.op("=", { V("x"), P(float_value(2.5f)) });
              b.op("puts", { V("x") });
          },
          "    int x ;\n    x = ( float \"2.5\" ) ;\n    puts x ;\n" },
        { "named float where int is required",
          [](TreeBuilder &b) {
              b.op("int", { D("x"), N("PI") });
              b.op("puts", { V("x") });
          },
          "    int x PI ;\n    puts x ;\n" },
        { "int where float is required",
          [](TreeBuilder &b) {
              b.op("float", { D("g") });
              b.op("=", { V("g"), P(int_value(-7)) });
              b.op("puts", { V("g") });
          },
          "    float g ;\n    g = ( int \"-7\" ) ;\n    puts g ;\n" },
        { "int in its own position",
          [](TreeBuilder &b) {
              b.op("int", { D("x"), L("-2147483648") });
              b.op("puts", { V("x") });
          },
          "    int x -2147483648 ;\n    puts x ;\n" },
        { "bool in its own position",
          [](TreeBuilder &b) {
              b.op("bool", { D("t"), P(bool_value(false)) });
              b.op("puts", { V("t") });
          },
          "    bool t FALSE ;\n    puts t ;\n" },
        { "every special byte and a quote",
          [&](TreeBuilder &b) { b.op("puts", { P(make_value(TY_STR, specials.c_str())) }); },
          "    puts " + specialsText + " ;\n" },
        { "256 characters escaping to 768",
          [&](TreeBuilder &b) { b.op("puts", { P(make_value(TY_STR, longText.c_str())) }); },
          "    puts \"" + longEscaped + "\" ;\n" },
        { "256 quotes",
          [&](TreeBuilder &b) { b.op("puts", { P(make_value(TY_STR, quotes.c_str())) }); },
          "    puts \"" + quotesEscaped + "\" ;\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        delete tree;
        tree = new QvTree(nullptr, nullptr);
        ASSERT_NE(tree->root, nullptr);
        TreeBuilder b(tree);
        c.build(b);
        std::string text = write(tree);
        EXPECT_EQ(text, c.text);
        std::string printed = tree_run(tree);
        drop();
        EXPECT_EQ(text_run(text), printed) << text;
    }
}

// Operation names, never aliases; parameter labels as comments around
// the value, except those a comment cannot hold.
TEST_F(SourceWriter, WritesNamesAndLabelsThatReadBack)
{
    OPERDESC *puts = OP("puts"), *gt = OP(">");
    ASSERT_TRUE(puts && gt && gt->params);
    puts->alias = strdup("zz_print");
    gt->params[0].name = strdup("left");
    gt->params[0].descr = strdup("with `backquote`");
    gt->params[1].name = strdup("");
    gt->params[1].descr = strdup("right side");
    TreeBuilder b(tree);
    OperationCall *c = b.op("puts", { C(">", { L("2.5"), L("1") }) });
    ASSERT_NE(c, nullptr);
    std::string text = write(tree);
    EXPECT_EQ(text, "    puts ( `left` 2.5 > 1 `right side` ) ;\n");
    std::string printed = tree_run(tree);
    drop();
    EXPECT_EQ(text_run(text), printed);
}

// ---- the sink and failed saves -------------------------------------------------------

TEST_F(SourceWriter, SaveSourceOnUnopenablePath)
{
    TreeBuilder b(tree);
    b.op("puts", { L("1") });
    tree->save_source("no-such-dir/x.qv");
    EXPECT_EQ(if_c_error, E_FILEOPEN);
    EXPECT_EQ(tree->out, nullptr);
    EXPECT_EQ(captured(), std::string(strerror(ENOENT)) + "\n");
    EXPECT_FALSE(fs::exists("no-such-dir"));
}

// A failed write sets writeError, prints the system's text once, and
// nothing more is written.
TEST_F(SourceWriter, SinkStopsAfterAFailedWrite)
{
    FILE *full = fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    setvbuf(full, nullptr, _IONBF, 0);
    tree->out = full;
    tree->put("abc");
    EXPECT_EQ(tree->writeError, 1);
    EXPECT_EQ(captured(), std::string(strerror(ENOSPC)) + "\n");
    tree->put("def");
    EXPECT_EQ(captured(), std::string(strerror(ENOSPC)) + "\n");
    tree->out = nullptr;
    fclose(full);
}

// Files written beyond this size fail (EFBIG) while it holds.
struct FileSizeLimit {
    rlimit old;
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }
};

// Both saves, each failing in three ways: a directory where the file
// goes, a write that fails part way (the file grows too large), and a
// directory that cannot be written; the code save also when its side
// file cannot be written (a directory in its place).  The previous file (and for code its
// side file) stays byte for byte, the number is 78, and no new file is
// left behind.  A save that works replaces the file and keeps its mode.
TEST_F(SourceWriter, FailedSaveKeepsPreviousFile)
{
    TreeBuilder b(tree);
    b.op("int", { D("n"), L("1") });
    for (int i = 0; i < 40; ++i)
        b.op("puts", { V("n"), S("some text to make the file grow") });
    enum How { DIRECTORY, TOO_LARGE, READONLY_DIR, SIDE_DIRECTORY };
    for (int code = 0; code < 2; ++code) {
        for (How how : { DIRECTORY, TOO_LARGE, READONLY_DIR, SIDE_DIRECTORY }) {
            if (how == SIDE_DIRECTORY && !code)
                continue;
            SCOPED_TRACE(std::string(code ? "code" : "source") + " case " + std::to_string(how));
            fs::remove_all("d");
            fs::create_directory("d");
            std::string target = code ? "d/p.qp" : "d/p.qv";
            if (how == DIRECTORY) {
                fs::create_directory(target);
            } else {
                spit(target, "previous");
                if (how == SIDE_DIRECTORY)
                    fs::create_directory("d/p.vn");
                else if (code)
                    spit("d/p.vn", "previous names");
            }
            std::vector<std::string> before = entries("d");
            if (how == READONLY_DIR) {
                if (geteuid() == 0)
                    continue; // permissions do not bind the superuser
                fs::permissions("d", fs::perms::owner_read | fs::perms::owner_exec);
            }
            captured().clear();
            if_c_error = 0;
            {
                FileSizeLimit limit(how == TOO_LARGE ? 64 : RLIM_INFINITY);
                if (code) {
                    EXPECT_FALSE(tree->save_code(target.c_str()));
                } else {
                    tree->save_source(target.c_str());
                }
            }
            fs::permissions("d", fs::perms::owner_all);
            EXPECT_EQ(if_c_error, E_FILEOPEN);
            EXPECT_EQ(entries("d"), before);
            if (how == DIRECTORY) {
                EXPECT_TRUE(fs::is_directory(target));
            } else {
                EXPECT_EQ(slurp(target), "previous");
                if (how == SIDE_DIRECTORY) {
                    EXPECT_TRUE(fs::is_directory("d/p.vn"));
                } else if (code) {
                    EXPECT_EQ(slurp("d/p.vn"), "previous names");
                }
            }
            if (!code) {
                EXPECT_FALSE(captured().empty());
            }
        }
        // The save that works replaces the file and keeps its permissions.
        fs::remove_all("d");
        fs::create_directory("d");
        std::string target = code ? "d/p.qp" : "d/p.qv";
        spit(target, "previous");
        chmod(target.c_str(), 0640);
        if (code) {
            EXPECT_TRUE(tree->save_code(target.c_str()));
        } else {
            tree->save_source(target.c_str());
        }
        EXPECT_EQ(if_c_error, 0);
        EXPECT_NE(slurp(target), "previous");
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        std::vector<std::string> made = { "p.qv" };
        if (code)
            made = { "p.qp", "p.vn" };
        EXPECT_EQ(entries("d"), made);
    }
}

// ---- round trips over the corpus ---------------------------------------------------------

// The fixtures of the writer, and the corpus programs that run the same
// every time (no clock, no randomness, no files).
std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(std::string(QV_FIXTURES) + "/tree"))
        if (e.path().extension() == ".qv")
            files.push_back(e.path().string());
    std::string programs = std::string(QV_FIXTURES) + "/../../corpus/programs/";
    for (const char *name : { "arith", "arrays", "calls", "logic", "loops", "math",
                              "names_scopes", "strings", "switch_exec", "types" })
        files.push_back(programs + name + ".qv");
    std::sort(files.begin(), files.end());
    return files;
}

// Aliases for operations the corpus uses: the writer must not write them.
const char *const kAliases = "puts\nzz_puts\n\n\n"
                             "+\nzz_plus\n\n\n"
                             "=\nzz_set\n\n\n"
                             "int\nzz_int\n\n\n"
                             "if\nzz_if\n\n\n"
                             "&\nzz_and\n\n\n"
                             "~\nzz_not\n\n\n"
                             "call\nzz_call\n\n\n"
                             "floatstyle\nzz_fs\n\n\n";

// For each program S0 (L = open as a program object, W = save_source):
// S1 = W(L(S0)) opens without error and W(L(S1)) == S1; the text-compiled
// runs of S0 and S1 print the same, and so does the tree-compiled run of
// L(S0), after which W writes S1 again whatever float format the run
// left; W(L(save_code(L(S0)))) == S1; W(L(S0)) with an operation names
// file giving aliases == S1.
TEST_F(SourceWriter, CorpusRoundTrips)
{
    drop();
    spit("names.fn", kAliases);
    for (const std::string &file : corpus()) {
        SCOPED_TRACE(file);
        std::string s0 = slurp(file);
        ASSERT_FALSE(s0.empty());
        bool runs = s0.find("...") == std::string::npos;
        spit("p.qv", s0);

        QvTree *t = new QvTree("p.qv", nullptr);
        if (if_c_error) {
            ADD_FAILURE() << "cannot open, error " << if_c_error << "\n" << captured();
            delete t;
            continue;
        }
        std::string s1 = write(t, "s1.qv");
        std::string treeOut;
        if (runs) {
            treeOut = tree_run(t);
            EXPECT_EQ(write(t, "again.qv"), s1) << "after the tree-compiled run";
        }
        delete t;

        t = new QvTree("s1.qv", nullptr);
        EXPECT_EQ(if_c_error, 0) << captured() << s1;
        EXPECT_EQ(write(t, "s2.qv"), s1);
        delete t;

        t = new QvTree("p.qv", nullptr);
        EXPECT_TRUE(t->save_code("c.qp")) << if_c_error;
        delete t;
        t = new QvTree("c.qp", nullptr);
        EXPECT_EQ(if_c_error, 0);
        EXPECT_EQ(write(t, "s3.qv"), s1) << "through the code file";
        delete t;

        t = new QvTree("p.qv", "names.fn");
        EXPECT_EQ(if_c_error, 0);
        EXPECT_NE(op_find("zz_puts"), nullptr) << "the aliases are in force";
        EXPECT_EQ(write(t, "s4.qv"), s1) << "with aliases";
        delete t;

        if (runs) {
            std::string out0 = text_run(s0);
            EXPECT_EQ(text_run(s1), out0) << s1;
            EXPECT_EQ(treeOut, out0);
        }
        if (file.find("empty") != std::string::npos) {
            EXPECT_EQ(s1, "\n");
            t = new QvTree("s1.qv", nullptr);
            EXPECT_EQ(if_c_error, 0);
            EXPECT_EQ(t->root->first, &t->root->end) << "reopens empty";
            delete t;
        }
    }
}

} // namespace
