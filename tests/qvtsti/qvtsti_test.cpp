// qvtsti end to end, as a user runs it: a scratch directory with source
// files and projects, the command run in it, its output and exit status.
#include <gtest/gtest.h>

#include "../support/qv_command.h"
#include "../support/qv_tempdir.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Outcome of one command run: status is what the test helper reports for the shell line, and out
// holds standard output and standard error in one string, because run() joins them.
struct Result {
    int status;
    std::string out;
};

// Gives each test a scratch directory of its own. The helpers take names relative to dir and run()
// changes into it first, so the command's messages show bare names such as missing.qv and can be
// compared as fixed text.
class Qvtsti : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = qvtest::make_temp_dir("qvtsti");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { qvtest::remove_tree(dir); }
    // Binary mode keeps "\r\n" and tabs exactly as given, which the project and caret tests depend
    // on. The temporary stream closes at the end of the statement, so the text is on disk before
    // the next run(). A folder in the name must exist already, since ofstream creates none.
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    // True for anything stat finds under that name, a folder as well as a file.
    bool exists(const std::string &name)
    {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0;
    }
    // A missing file reads as an empty string, so comparing with non-empty text also checks that
    // the file was made.
    std::string read(const std::string &name)
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // args goes into the shell line unquoted, so it can carry several arguments and redirections
    // such as "< /dev/null". The && keeps the command from running anywhere but in dir should the
    // cd fail.
    Result run(const std::string &args)
    {
        qvtest::CommandResult c =
            qvtest::run_command("cd '" + dir + "' && " QVTSTI_PATH " " + args + " 2>&1");
        return Result{ c.status, c.out };
    }
};

TEST_F(Qvtsti, UsageAndOperationList)
{
    Result r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Qv R1 with compiler\n\nUsage: QVTSTI FILENAME.EXT\n\nWhere FILENAME.EXT should "
                     "be right QV program\n");
    r = run("-ops");
    EXPECT_EQ(r.status, 1);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
    // result is 0 or npos.
    EXPECT_EQ(r.out.rfind("Operations list\n1. block returns block", 0), 0u);
    // The leading newline ties the number to the start of a line, so that an entry such as 1130
    // could not match.
    EXPECT_NE(r.out.find("\n130. stdout"), std::string::npos);
}

TEST_F(Qvtsti, RunsAProgramWithStatistics)
{
    // The output 1, 2, 3 shows that the loop includes its end value 3. The int, for and puts are
    // the 3 operations the report counts.
    write("p.qv", "int i;\nfor i 1 3 1 { puts i; };\n");
    Result r = run("p.qv");
    EXPECT_EQ(r.status, 0);
    // Sizes, free slots and times are left as number patterns because they vary; the remaining
    // text is fixed. The last alternative accepts the wording used when no call speed is reported.
    std::regex expected(
        "\nCompiling... \n3 operations compiled\nCode used [0-9]+ bytes \\(about [0-9]+ byte/op\\), "
        "[0-9]+ bytes in code page free\nSlots left free - vars: 32767, returns [0-9]+, constants "
        "[0-9]+\nRunning...\n1 \n2 \n3 \n\nProgram successfully finished\n\nExecution time "
        "[0-9]+\\.[0-9]{2} sec, \n\n[0-9]+ calls, average call speed ([0-9.]+ op/sec|is huge "
        "value, cannot report)\n\n");
    // regex_match must cover the whole output, so a single extra or missing line fails here.
    EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

TEST_F(Qvtsti, CompileErrorsNameTheFileAndLine)
{
    write("a.qv", "int x;\nx = 1;\nputs x;");
    write("b.qv", "puts 2;\n  x = y;\nputs 3;\n\n");
    Result r = run("a.qv b.qv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nIn line #2 of file b.qv\nError 16: Variable not found OR missing ; in "
                         "previous operation OR operation call without ()\n\n  x = y;\n      ^\n"),
              std::string::npos)
        << r.out;
    // The caret line keeps the line's tabs (a blank for every other
    // character), so the caret stands under the token whatever a tab's
    // width.
    write("t.qv", "int x;\n\tx =\ty;\n");
    r = run("t.qv");
    EXPECT_NE(r.out.find("Error 16: "), std::string::npos) << r.out;
    // The source line is tab, "x =", tab, "y;". The caret line therefore holds a tab, three blanks
    // for "x =", a tab, and then the caret under y.
    EXPECT_NE(r.out.find("\n\tx =\ty;\n\t   \t^\n"), std::string::npos) << r.out;
    // On the first line the caret stands one column left of the token.
    write("c.qv", "puts zz;");
    r = run("c.qv");
    EXPECT_NE(r.out.find("Error 16: "), std::string::npos);
    EXPECT_NE(r.out.find("\nputs zz;\n    ^\n"), std::string::npos) << r.out;
}

TEST_F(Qvtsti, RunTimeErrorsAndStops)
{
    write("e.qv", "int x;\nputs 1;\n  x = (1 / 0);\n");
    Result r = run("e.qv");
    EXPECT_EQ(r.status, 1);
    // Counting columns from 0, the caret is at 6, the opening parenthesis of the failing
    // expression, not at the start of the statement or at the zero.
    EXPECT_NE(r.out.find("\nRUN-TIME error 35 (line 3): Division by zero\n\n  x = (1 / 0);\n      ^\n"),
              std::string::npos)
        << r.out;
    // The caret line keeps the line's tabs.
    write("t.qv", "int x;\nputs 1;\n\tx = (1 / 0);\n");
    r = run("t.qv");
    EXPECT_NE(r.out.find("\nRUN-TIME error 35 (line 3): Division by zero\n\n\tx = (1 / 0);\n\t    ^\n"),
              std::string::npos)
        << r.out;
    // An index out of range is placed at the index expression.
    write("i.qv", "int a[2];\nint k 5;\nputs a[k];");
    r = run("i.qv");
    // The array has 2 elements and k is 5. The caret is at column 6, the opening bracket after a.
    EXPECT_NE(r.out.find("\nRUN-TIME error 45 (line 3): Array subscript out off range\n\nputs "
                         "a[k];\n      ^\n"),
              std::string::npos)
        << r.out;
    // A comment before the failing statement does not move the report.
    write("c.qv", "int x;\n`` a comment\n`and another`\nx = (2 / 0);\n");
    r = run("c.qv");
    EXPECT_NE(r.out.find("\nRUN-TIME error 35 (line 4): Division by zero\n\nx = (2 / 0);\n"),
              std::string::npos)
        << r.out;
    write("s.qv", "puts 1; stop; puts 2;");
    r = run("s.qv");
    EXPECT_EQ(r.status, 1);
    // Nothing may stand between the output of the first puts and the message, which shows that
    // puts 2 never ran. A program ended by stop gives status 1, as an error does.
    EXPECT_NE(r.out.find("1 \n\nProgram terminated\n"), std::string::npos) << r.out;
}

TEST_F(Qvtsti, SaveCheckAndCodeFiles)
{
    write("p.qv", "str s \"saved\"; puts s (2 + 3);");
    Result r = run("-check -save p.qv");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nProgram ready to run\n"), std::string::npos);
    EXPECT_FALSE(exists("p.qp")); // -check wins over -save

    r = run("-save -varnams -strfile p.qv");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Saving... Code saved."), std::string::npos) << r.out;
    EXPECT_TRUE(exists("p.qp"));
    // The side files take the base name of the source: p.vn lists the variable names and p.st the
    // string constant, each ended by a newline.
    EXPECT_EQ(read("p.vn"), "s\n");
    EXPECT_EQ(read("p.st"), "saved\n");

    // A code file runs without statistics and without trace, whatever the
    // other arguments say.
    r = run("-trace p.qp");
    EXPECT_EQ(r.status, 0) << r.out;
    // Comparing the whole output is what proves that no statistics and no trace were added, even
    // with -trace given. The sum 2 + 3 prints as 5.00.
    EXPECT_EQ(r.out, "\nLoading... Running...\nsaved 5.00 \n\nProgram successfully finished\n");

    write("bad.qp", "not a code file");
    r = run("bad.qp");
    EXPECT_EQ(r.status, 1);
    // The text is matched only up to the bracket, so the test does not depend on which error
    // number follows.
    EXPECT_NE(r.out.find("\nError while loading code ("), std::string::npos) << r.out;
}

TEST_F(Qvtsti, TraceListsEveryOperation)
{
    write("t.qv", "trace TRUE; exec { puts 7; };");
    Result r = run("-trace t.qv");
    EXPECT_EQ(r.status, 0);
    // The order matters here: the source text, the slots before the call, the program's own output
    // 7, then the slots after it. The after listing is indented by one more tab.
    EXPECT_NE(r.out.find("Running...\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("puts 7; };\n    before: \n\t00: result str 7\n7 \n    after: \n\t\t00: "
                         "result str 7\n\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Qvtsti, FileNameProblems)
{
    Result r = run("missing.qv");
    EXPECT_EQ(r.status, 1);
    // The number and text are the system's errno 2 and its message.
    EXPECT_NE(r.out.find("\nError while opening source (2): No such file or directory\nFile: "
                         "missing.qv\n"),
              std::string::npos)
        << r.out;
    write("notes.txt", "puts 1;");
    r = run("notes.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Improper source code name - name must have .qv extension"),
              std::string::npos);
    // A directory is not a source file.
    mkdir((dir + "/folder.qv").c_str(), 0755);
    r = run("folder.qv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error while opening source"), std::string::npos) << r.out;
    // An argument holding "-save" is that option, not a file.
    write("x-save.qv", "puts 1;");
    r = run("x-save.qv");
    EXPECT_EQ(r.status, 1);
    // With its name taken as an option, no source file is left to work on, so compilation must not
    // even start.
    EXPECT_EQ(r.out.find("Compiling"), std::string::npos) << r.out;
    // Extensions count in the file name only: a source file in a folder
    // whose name holds ".qp" is still a source file.
    mkdir((dir + "/d.qpx").c_str(), 0755);
    // The folder has to be made before this, because write() would not create it.
    write("d.qpx/u.qv", "puts 5;");
    r = run("d.qpx/u.qv");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Running...\n5 \n"), std::string::npos) << r.out;
    // An empty source file cannot be read.
    write("empty.qv", "");
    r = run("empty.qv");
    EXPECT_EQ(r.status, 1);
    // The message speaks of reading, not of opening as for a missing file or a folder: the empty
    // file opens, and the failure comes after that.
    EXPECT_NE(r.out.find("Error while reading source"), std::string::npos) << r.out;
}

TEST_F(Qvtsti, Projects)
{
    write("one.qv", "int v 4;");
    write("two.qv", "puts v;");
    // Covers a comment line and both line endings; the carriage return must not become part of the
    // name one.qv. The second source prints v from the first, so a project's sources also form one
    // program.
    write("p.qvp", "` a project\none.qv\r\ntwo.qv\n");
    Result r = run("p.qvp");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Running...\n4 \n"), std::string::npos) << r.out;

    std::string many;
    // Options in a project count towards its limit just as sources do. Thirty -check lines and one
    // source make 31 entries, which are accepted; one more -check makes 32, which are refused.
    for (int i = 0; i < 30; ++i)
        many += "-check\n";
    write("ok.qvp", many + "one.qv\n");
    r = run("ok.qvp");
    EXPECT_EQ(r.status, 0) << r.out;
    write("toomany.qvp", many + "-check\none.qv\n");
    r = run("toomany.qvp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Too many source files in project");

    // A project naming a project is refused instead of looping.
    write("self.qvp", "self.qvp\n");
    r = run("self.qvp");
    EXPECT_EQ(r.status, 1);
    write("none.qvp", "` nothing\n");
    r = run("none.qvp");
    EXPECT_EQ(r.status, 1);
    // A project holding nothing but a comment fails silently: only the exit status tells.
    EXPECT_EQ(r.out, "");
}

TEST_F(Qvtsti, UnboundParametersAreNotRun)
{
    // The program compiles, but the ... leaves one parameter without a value, so the command must
    // refuse it before it prints Running.
    write("u.qv", "puts ...;");
    Result r = run("u.qv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot run: the program has 1 unbound parameters"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Running"), std::string::npos);
}

TEST_F(Qvtsti, DorvaneProgramsSaveLoadAndRun)
{
    // dorvane.so lies in the qvext folder beside the command.
    write("d.qv", "int n -7; int m 42; dorvane a; dorvane b (dorvane n); dorvane c 1; a = (dorvane m);\n"
                  "puts a b c (a == c);");
    // The conversion keeps only the sign of these ints: n is -7 and gives b the value -1, m is 42
    // and gives a the value 1. As c is 1 too, a == c prints TRUE. The constant 2 in bad.qv below
    // is refused instead of being converted.
    Result r = run("d.qv");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Running...\n1 -1 1 TRUE \n"), std::string::npos) << r.out;
    r = run("-save d.qv");
    EXPECT_EQ(r.status, 0) << r.out;
    r = run("d.qp");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "\nLoading... Running...\n1 -1 1 TRUE \n\nProgram successfully finished\n");

    write("bad.qv", "dorvane x 2;");
    r = run("bad.qv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error 39: Unavailable value given to operation"), std::string::npos)
        << r.out;
    r = run("-ops");
    EXPECT_NE(r.out.find(". dorvane returns dorvane, infix form not available"), std::string::npos);
}

} // namespace

// Front-end cases, each a few files, a command line and what the user
// sees: the exit status, texts that must appear and texts that must not.
struct FrontEndCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name, text ("/" ending: a folder)
    // It runs in the same directory once the files are written, and must end with status 0. Its
    // output is not compared.
    std::string prepare;                                     // command line run first, or ""
    std::string args;
    int status;
    // Each text is searched for on its own in the whole output, so their order in the list proves
    // nothing about their order in the output.
    std::vector<std::string> shown;
    std::vector<std::string> absent;
};

// For n = 2 this gives "s0.qv\ns1.qv\n".
static std::string many_sources(int n)
{
    std::string project;
    for (int i = 0; i < n; ++i)
        project += "s" + std::to_string(i) + ".qv\n";
    return project;
}

// Each source declares a variable of its own, v0, v1 and so on, since all of them compile into one
// program and must not clash. The project big.qvp naming them comes last.
static std::vector<std::pair<std::string, std::string>> project_files(int n)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < n; ++i)
        files.push_back({ "s" + std::to_string(i) + ".qv", "int v" + std::to_string(i) + ";\n" });
    files.push_back({ "big.qvp", many_sources(n) });
    return files;
}

TEST_F(Qvtsti, FrontEndCases)
{
    // A folder called p.qp blocks the name that the save needs, which gives the system's error 21.
    // The first case also requires that the failing statement is not quoted when the program comes
    // from a code file.
    const FrontEndCase cases[] = {
        { "run-time error in a loaded program has no location",
          { { "e.qv", "int x;\nputs 1;\nx = (1 / 0);\n" } }, "-save e.qv", "e.qp", 1,
          { "\nLoading... Running...\n1 \n", "\nRUN-TIME error 35 (line no location): Division by zero\n" },
          { "Program successfully finished", "x = (1 / 0)" } },
        { "a save whose code file cannot be written fails",
          { { "p.qv", "puts 1;" }, { "p.qp/", "" } }, "", "-save p.qv", 1,
          { "Saving... ", "\nError while saving code (21): Is a directory\nFile: p.qp\n" },
          { "Code saved", "Program ready to run", "Running" } },
        { "a project of 31 sources compiles",
          project_files(31), "", "-check big.qvp", 0, { "Program ready to run" }, {} },
        { "a project of 33 sources is refused",
          project_files(33), "", "-check big.qvp", 1, { "Too many source files in project" },
          { "Compiling" } },
        { "the pause prompt does not wait without a terminal",
          { { "t.qv", "trace TRUE FALSE TRUE; exec { puts 3; puts 4; };" } }, "", "-trace t.qv", 0,
          { "\n...PAUSED... Space - next step, Enter - trace off and run, Esc - terminate with "
            "onstop\n",
            "3 \n", "4 \n", "Program successfully finished" },
          {} },
        { "a verbose trace lists a conversion's converter as no slot",
          { { "v.qv", "trace TRUE FALSE FALSE TRUE; exec { int x 5; puts x; };" } }, "", "-trace v.qv",
          0, { "type convertion", "\t00: ***\n", "5 \n", "Program successfully finished" }, {} },
    };
    for (const FrontEndCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case in an empty directory, so that files of an earlier case, such as the
        // p.qp folder, cannot affect it. TearDown must come first because SetUp overwrites dir,
        // and the old directory could then no longer be removed. The fixture's own TearDown
        // removes the last one.
        TearDown();
        SetUp();
        for (const auto &f : c.files) {
            // Entries are created in list order, so a folder has to be listed before the files
            // inside it.
            if (!f.first.empty() && f.first.back() == '/')
                mkdir((dir + "/" + f.first).c_str(), 0755);
            else
                write(f.first, f.second);
        }
        if (!c.prepare.empty()) {
            // A failed preparation ends the whole test, later cases included, while the checks
            // below only record a failure and go on.
            ASSERT_EQ(run(c.prepare).status, 0);
        }
        // Input from /dev/null means that the pause case has no terminal to wait for, even when
        // the tests are started from one.
        Result r = run(c.args + " < /dev/null");
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string &s : c.shown)
            EXPECT_NE(r.out.find(s), std::string::npos) << "missing: " << s << "\n" << r.out;
        for (const std::string &s : c.absent)
            EXPECT_EQ(r.out.find(s), std::string::npos) << "unexpected: " << s << "\n" << r.out;
    }
}

// A pipe or a device named as a file is refused at once: nothing waits for
// a writer, and the report is the one for a file that cannot be opened.
TEST_F(Qvtsti, PipesAndDevicesAreNotFiles)
{
    // A plain blocking open of a pipe for reading waits until some process opens it for writing,
    // and none does here. A command that opened it that way would hang instead of failing this
    // check.
    ASSERT_EQ(mkfifo((dir + "/pipe.qv").c_str(), 0644), 0);
    Result r = run("pipe.qv < /dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nError while opening source (22): Invalid argument\nFile: pipe.qv\n"),
              std::string::npos)
        << r.out;
    ASSERT_EQ(mkfifo((dir + "/p.qvp").c_str(), 0644), 0);
    r = run("p.qvp < /dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error while opening project file"), std::string::npos) << r.out;
    write("ok.qv", "puts 1;");
    r = run("-save ok.qv");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(mkfifo((dir + "/fifo.qp").c_str(), 0644), 0);
    r = run("fifo.qp < /dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nError while loading code ("), std::string::npos) << r.out;
}

// qv_console and qv_wavedeck lie in the qvext folder beside the command,
// with dorvane, and no segment publishes a callback table: their seven
// operations end the operation list, right after dorvane's, and a program
// using them runs with nothing but its own output.
TEST_F(Qvtsti, ConsoleAndGeneratorOperationsWithoutSegments)
{
    Result r = run("-ops");
    const std::string dorvane = ". dorvane returns dorvane, infix form not available, returned "
                                "value can be ignored, params number from 1 to 32\n";
    const size_t at = r.out.find(dorvane);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The entry's number is read from the output, so the test does not fix how many operations
    // come before dorvane. In a line starting "131. dorvane", at is the position of the dot and
    // line that of the first digit, so the text between them is 131.
    const size_t line = r.out.rfind('\n', at) + 1;
    const int number = std::stoi(r.out.substr(line, at - line));
    auto param0 = [](const char *type) {
        return "param 0, type " + std::string(type) +
               ", available variable, constant, operation, array not available\n";
    };
    struct Entry {
        const char *name;
        const char *counts;
        // The parameter lines that follow the entry's heading; empty for an operation without
        // parameters.
        std::string params;
    };
    // The order is part of the check, because the numbers are given out in this sequence. Names
    // must be spelled just as the command prints them.
    const Entry entries[] = {
        { "color", "1 to 1", param0("int") },
        { "outwin", "1 to 32",
          param0("str") + "param 1..N, type as previous, available variable as previous, array "
                          "as previous\n" },
        { "clearwin", "0 to 0", "" },
        { "simpleGenSetFrequncy", "1 to 1", param0("float") },
        { "simpleGenSetAmplitude", "1 to 1", param0("float") },
        { "simpleGenSetPhase", "1 to 1", param0("float") },
        { "simpleGenSetForm", "1 to 1", param0("int") },
    };
    std::string expected;
    int n = number;
    // Numbering goes on from dorvane's, hence the increment before use. The leading newline makes
    // the blank line between entries, as the text before it already ends its own line.
    for (const Entry &e : entries)
        expected += "\n" + std::to_string(++n) + ". " + e.name +
                    " returns  nothing, infix form not available, params number from " + e.counts +
                    "\n" + e.params;
    // Compares everything up to the end of the output, so an operation listed after these also
    // fails the test.
    EXPECT_EQ(r.out.substr(at + dorvane.size()), expected);

    write("seg.qv", "puts \"first\";\ncolor RED;\noutwin \"a\" \"b\";\nclearwin;\n"
                    "simpleGenSetFrequncy 440.0;\nsimpleGenSetAmplitude 1.5;\n"
                    "simpleGenSetPhase 0.25;\nsimpleGenSetForm 3;\nputs \"last\";\n");
    r = run("seg.qv < /dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    // Two puts and the seven operations under test, one call each, make 9.
    EXPECT_NE(r.out.find("\n9 operations compiled\n"), std::string::npos) << r.out;
    // first and last must be adjacent, which shows that none of the seven calls between them
    // prints anything.
    EXPECT_NE(r.out.find("\nRunning...\nfirst \nlast \n\nProgram successfully finished\n"),
              std::string::npos)
        << r.out;
    // Saved and loaded, the code runs the same.
    ASSERT_EQ(run("-save seg.qv < /dev/null").status, 0);
    r = run("seg.qp < /dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "\nLoading... Running...\nfirst \nlast \n\nProgram successfully finished\n");
}
