// The console and generator extension libraries, qv_console and
// qv_wavedeck, in process: loaded with dorvane from a directory of their
// own, handed the host's lookup through theHostLookup, and driven by
// programs that run on a thread of their own, as a runtime module runs
// them.  The fake lookup hands out callback tables that record every call
// with the thread it came from.
#include <gtest/gtest.h>

#include <QLibrary>

#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "../support/qv_command.h"
#include "cc.h"
#include "test_util.h"

namespace {

using namespace qvtest;

// One call of a segment's callback: which entry, its argument.
struct Call {
    std::string entry;
    std::string text; // text: the bytes sent
    int i = 0;        // color, form
    double d = 0;     // frequency, amplitude, phase: compared exactly
    std::thread::id thread;

    bool operator==(const Call &o) const
    {
        return entry == o.entry && text == o.text && i == o.i && d == o.d;
    }
};

std::ostream &operator<<(std::ostream &os, const Call &c)
{
    os << c.entry;
    if (c.entry == "text")
        os << "(\"" << c.text << "\")";
    else if (c.entry == "color" || c.entry == "form")
        os << "(" << c.i << ")";
    else if (c.entry != "clear")
        os << "(" << std::hexfloat << c.d << std::defaultfloat << ")";
    return os;
}

Call text_call(const std::string &t) { return { "text", t, 0, 0, {} }; }
Call color_call(int rgb) { return { "color", "", rgb, 0, {} }; }
Call clear_call() { return { "clear", "", 0, 0, {} }; }
Call form_call(int f) { return { "form", "", f, 0, {} }; }
Call double_call(const char *entry, double v) { return { entry, "", 0, v, {} }; }

std::mutex calls_lock;
std::vector<Call> calls;

void record(Call c)
{
    c.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(calls_lock);
    calls.push_back(c);
}

std::vector<Call> recorded()
{
    std::lock_guard<std::mutex> hold(calls_lock);
    return calls;
}

void forget_calls()
{
    std::lock_guard<std::mutex> hold(calls_lock);
    calls.clear();
}

void on_color(int rgb) { record(color_call(rgb)); }
void on_clear() { record(clear_call()); }
void on_text(const char *t) { record(text_call(t ? t : "(null)")); }
void on_frequency(double v) { record(double_call("frequency", v)); }
void on_amplitude(double v) { record(double_call("amplitude", v)); }
void on_phase(double v) { record(double_call("phase", v)); }
void on_form(int f) { record(form_call(f)); }

CONSOLECALLBACKS console_table = { on_color, on_clear, on_text };
GENERATORCALLBACKS generator_table = { on_frequency, on_amplitude, on_phase, on_form };
// Tables with some entries unset.
CONSOLECALLBACKS text_only_table = { nullptr, nullptr, on_text };
GENERATORCALLBACKS form_only_table = { nullptr, nullptr, nullptr, on_form };

const char *const console_segment = "_qvdynusrinterface";
const char *const generator_segment = "_qvsimplewavedeck";

std::vector<std::string> asked;

void *both_segments(const char *name)
{
    asked.push_back(name ? name : "(null)");
    if (name && strcmp(name, console_segment) == 0)
        return &console_table;
    if (name && strcmp(name, generator_segment) == 0)
        return &generator_table;
    return nullptr;
}

void *no_segment(const char *name)
{
    asked.push_back(name ? name : "(null)");
    return nullptr;
}

void *console_segment_only(const char *name)
{
    return name && strcmp(name, console_segment) == 0 ? &console_table : nullptr;
}

void *partial_tables(const char *name)
{
    if (name && strcmp(name, console_segment) == 0)
        return &text_only_table;
    if (name && strcmp(name, generator_segment) == 0)
        return &form_only_table;
    return nullptr;
}

// A program of all seven operations between two puts.
const char *const all_seven = "puts \"first\";\n"
                              "color RED;\n"
                              "outwin \"a\" \"b\";\n"
                              "clearwin;\n"
                              "simpleGenSetFrequncy 440.0;\n"
                              "simpleGenSetAmplitude 1.5;\n"
                              "simpleGenSetPhase 0.25;\n"
                              "simpleGenSetForm 3;\n"
                              "puts \"last\";\n";

// A program compiled on the test's thread and run on a thread of its own.
struct ThreadRun {
    Outcome o;
    std::thread::id interpreter;
};

ThreadRun run_on_thread(const std::string &src)
{
    ThreadRun r;
    r.o = compile_only(src);
    if (r.o.compile)
        return r;
    forget_calls();
    std::thread t([&r] {
        r.interpreter = std::this_thread::get_id();
        captured().clear();
        r.o.run = run_program(0);
        r.o.out = captured();
    });
    t.join();
    return r;
}

class SegmentOps : public EngineTest {
protected:
    void SetUp() override
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_SEGMENTS_TEST_DIR);
        theHostLookup = both_segments;
        asked.clear();
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        ext_set_dir(nullptr);
        theHostLookup = nullptr;
    }
    // The tables built again, the libraries initialised with this lookup.
    void rebuild(SEGLOOKUP lookup, const char *dir = QV_SEGMENTS_TEST_DIR)
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(dir);
        theHostLookup = lookup;
        ASSERT_EQ(env_init_default(), 1);
        main_block_init();
    }
    // An entry point of a library loaded from the test directory.
    template <typename F> static F entry(const char *file, const char *name)
    {
        QLibrary lib(QString(QV_SEGMENTS_TEST_DIR) + "/" + file);
        return reinterpret_cast<F>(lib.resolve(name));
    }
};

TEST_F(SegmentOps, EachLibraryAsksForItsSegmentAndAddsItsGroup)
{
    // Scan order: dorvane, qv_console, qv_wavedeck.
    EXPECT_EQ(asked, (std::vector<std::string>{ "_dorvanedemo", console_segment, generator_segment }));

    struct Record {
        const char *name;
        uint32_t min, max, flags;
        int param; // built-in type of the first descriptor, -1 none
    };
    const Record records[] = {
        { "color", 1, 0, 0x00, TY_INT },
        { "outwin", 1, 0, 0x18, TY_STR },
        { "clearwin", 0, 0, 0x00, -1 },
        { "simpleGenSetFrequncy", 1, 0, 0x00, TY_FLOAT },
        { "simpleGenSetAmplitude", 1, 0, 0x00, TY_FLOAT },
        { "simpleGenSetPhase", 1, 0, 0x00, TY_FLOAT },
        { "simpleGenSetForm", 1, 0, 0x00, TY_INT },
    };
    // The seven records end the table, right after dorvane's.
    OPERDESC *op = AR_TOP(&op_table, OPERDESC) - 7;
    EXPECT_STREQ(op[-1].name, "dorvane");
    for (const Record &r : records) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(op->name, r.name);
        EXPECT_EQ(op_find(r.name), op);
        EXPECT_EQ(op->retType, nullptr);
        EXPECT_EQ(op->minParams, r.min);
        EXPECT_EQ(op->maxParams, r.max);
        EXPECT_EQ(op->flags, r.flags);
        EXPECT_EQ(op->alias, nullptr);
        EXPECT_EQ(op->help, nullptr);
        if (r.param < 0) {
            EXPECT_EQ(op->params, nullptr);
        } else {
            ASSERT_NE(op->params, nullptr);
            EXPECT_EQ(op->params[0].type, TY(r.param));
            EXPECT_EQ(op->params[0].flags, 0u);
        }
        ++op;
    }
}

TEST_F(SegmentOps, CallsReachTheSegmentsInOrderOnTheInterpretersThread)
{
    struct Case {
        std::string src;
        std::vector<Call> expected;
    };
    const std::vector<Case> cases = {
        { "outwin \"a\" \"b\";",
          { text_call("a"), text_call(" "), text_call("b"), text_call(" "), text_call("\n") } },
        { "outwin \"x\";", { text_call("x"), text_call(" "), text_call("\n") } },
        // Other types reach the console as their texts; an empty text is sent.
        { "int n -7;\noutwin n \"\";",
          { text_call("-7"), text_call(" "), text_call(""), text_call(" "), text_call("\n") } },
        // Qv strings are bytes: Windows-1251 goes out unchanged.
        { "outwin \"\xCF\xF0\xE8\xE2\xE5\xF2\";",
          { text_call("\xCF\xF0\xE8\xE2\xE5\xF2"), text_call(" "), text_call("\n") } },
        { "color RED;", { color_call(0xFF0000) } },
        { "int c -1;\ncolor c;\ncolor 65280;", { color_call(-1), color_call(0x00FF00) } },
        { "clearwin;", { clear_call() } },
        { "simpleGenSetFrequncy 440.0;", { double_call("frequency", 440.0) } },
        { "simpleGenSetAmplitude 1.5;", { double_call("amplitude", 1.5) } },
        { "simpleGenSetPhase 0.25;", { double_call("phase", 0.25) } },
        // The float value widened, not the literal read again as a double.
        { "simpleGenSetPhase 0.1;", { double_call("phase", (double)0.1f) } },
        { "simpleGenSetFrequncy 440;", { double_call("frequency", 440.0) } },
        { "simpleGenSetForm 3;", { form_call(3) } },
        { "int i;\nfor i 0 4 1 { simpleGenSetForm i; };",
          { form_call(0), form_call(1), form_call(2), form_call(3), form_call(4) } },
        { all_seven,
          { color_call(0xFF0000), text_call("a"), text_call(" "), text_call("b"), text_call(" "),
            text_call("\n"), clear_call(), double_call("frequency", 440.0),
            double_call("amplitude", 1.5), double_call("phase", 0.25), form_call(3) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        ThreadRun r = run_on_thread(c.src);
        ASSERT_EQ(r.o.compile, 0);
        EXPECT_EQ(r.o.run, 0);
        EXPECT_EQ(r.o.out, c.src == all_seven ? "first \nlast \n" : "");
        const std::vector<Call> got = recorded();
        EXPECT_EQ(got, c.expected);
        ASSERT_NE(r.interpreter, std::this_thread::get_id());
        for (const Call &call : got)
            EXPECT_EQ(call.thread, r.interpreter) << call;
    }
}

// Without a table, or with entries unset, the operations concerned do
// nothing and succeed; a table an earlier build found is not used again.
TEST_F(SegmentOps, WithoutSegmentsTheProgramRunsOn)
{
    struct Case {
        const char *what;
        SEGLOOKUP lookup;
        std::vector<Call> expected;
    };
    const std::vector<Call> console_calls = { color_call(0xFF0000), text_call("a"), text_call(" "),
                                              text_call("b"), text_call(" "), text_call("\n"),
                                              clear_call() };
    const std::vector<Case> cases = {
        { "no lookup", nullptr, {} },
        { "the lookup finds nothing", no_segment, {} },
        { "a console and no generator", console_segment_only, console_calls },
        { "tables with entries unset", partial_tables,
          { text_call("a"), text_call(" "), text_call("b"), text_call(" "), text_call("\n"),
            form_call(3) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rebuild(both_segments); // the libraries hold full tables first
        rebuild(c.lookup);
        ThreadRun r = run_on_thread(all_seven);
        ASSERT_EQ(r.o.compile, 0);
        EXPECT_EQ(r.o.run, 0);
        EXPECT_EQ(r.o.out, "first \nlast \n");
        EXPECT_EQ(recorded(), c.expected);
    }
}

TEST_F(SegmentOps, SpecseginitSetsTheTablesAndNullKeepsThem)
{
    auto console_init = entry<QV_SPECSEGINIT>("qv_console.so", "_qv_specseginit");
    auto generator_init = entry<QV_SPECSEGINIT>("qv_wavedeck.so", "_qv_specseginit");
    ASSERT_TRUE(console_init && generator_init);

    rebuild(nullptr);
    console_init(&console_table);
    generator_init(&generator_table);
    console_init(nullptr);
    generator_init(nullptr);
    ThreadRun r = run_on_thread("outwin \"s\";\nsimpleGenSetForm 2;");
    EXPECT_EQ(r.o.run, 0);
    EXPECT_EQ(recorded(), (std::vector<Call>{ text_call("s"), text_call(" "), text_call("\n"),
                                              form_call(2) }));

    // The entries are copied: a table changed afterwards is not followed.
    CONSOLECALLBACKS changing = console_table;
    console_init(&changing);
    changing.text = nullptr;
    r = run_on_thread("outwin \"t\";");
    EXPECT_EQ(recorded(), (std::vector<Call>{ text_call("t"), text_call(" "), text_call("\n") }));

    // The next build starts again from what the lookup finds.
    rebuild(no_segment);
    r = run_on_thread(all_seven);
    EXPECT_EQ(r.o.run, 0);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(SegmentOps, TypentrySearchesTheEngineTypeTable)
{
    for (const char *file : { "qv_console.so", "qv_wavedeck.so" }) {
        SCOPED_TRACE(file);
        auto find = entry<QV_TYPENTRY>(file, "typentry");
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find("str"), ty_find("str"));
        EXPECT_EQ(find("float"), ty_find("float"));
        EXPECT_EQ(find("dorvane"), ty_find("dorvane")); // extension types too
        ASSERT_NE(find("dorvane"), nullptr);
        EXPECT_EQ(find("nosuchtype"), nullptr);
        EXPECT_EQ(find(nullptr), nullptr);
    }
}

// A text parameter without a live string fails the call with error 60
// before anything is sent, with or without a console.
TEST_F(SegmentOps, OutwinRefusesAMissingString)
{
    for (SEGLOOKUP lookup : { (SEGLOOKUP)both_segments, (SEGLOOKUP)nullptr }) {
        SCOPED_TRACE(lookup ? "console" : "no console");
        rebuild(lookup);
        VARDESC *live = make_value(TY_STR, "x");
        VARDESC *gone = make_value(TY_STR, "y");
        gone->flags |= VF_EMPTY;
        forget_calls();
        EXPECT_EQ(call_op("outwin", nullptr, { live, gone }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        EXPECT_TRUE(recorded().empty());
        gone->flags &= (uint8_t)~VF_EMPTY; // its string is released with the page
        EXPECT_EQ(call_op("outwin", nullptr, { live }), 1);
        EXPECT_EQ(recorded().size(), lookup ? 3u : 0u);
    }
}

// The libraries as the build lays them out: plain files in the
// application's qvext that export exactly their entry points, and load
// from there.
TEST_F(SegmentOps, DeliveredLibrariesExportTheirEntryPointsOnly)
{
    const std::set<std::string> common = { "_qv_dynseginit", "_qv_specseginit", "typentry" };
    std::set<std::string> console = common;
    console.insert("_l_out_win");
    const std::pair<const char *, std::set<std::string>> libs[] = {
        { "qv_console.so", console },
        { "qv_wavedeck.so", common },
    };
    for (const auto &lib : libs) {
        SCOPED_TRACE(lib.first);
        const std::string path = std::string(QV_APP_EXT_DIR) + "/" + lib.first;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        CommandResult nm = run_command(std::string(QV_NM) + " -D --defined-only --format=posix '" +
                                       path + "'");
        ASSERT_EQ(nm.status, 0) << nm.out;
        std::set<std::string> names;
        std::istringstream lines(nm.out);
        for (std::string line; std::getline(lines, line);)
            names.insert(line.substr(0, line.find(' ')));
        EXPECT_EQ(names, lib.second) << nm.out;
    }

    rebuild(both_segments, QV_APP_EXT_DIR);
    ThreadRun r = run_on_thread("clearwin;\nsimpleGenSetAmplitude 2.0;");
    EXPECT_EQ(r.o.run, 0);
    EXPECT_EQ(recorded(), (std::vector<Call>{ clear_call(), double_call("amplitude", 2.0) }));
}

} // namespace
