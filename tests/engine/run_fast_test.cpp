// The run loop's fast paths: for bodies run in place from a decoded plan,
// steps done without their handlers, scalar temporaries made and deleted
// in place, the exit record, and sort's key sort.  Each program runs
// twice: with run_block, where the fast paths apply, and with the
// debugger's loop (run_block_debug), where none does; what the user sees
// and the statistics must be the same.
#include "test_util.h"
#include "op_groups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <random>
#include <thread>

using namespace qvtest;

namespace {

// What one run left behind.
struct RunResult {
    int compile = 0;
    int run = 0;
    std::string out;
    uint32_t calls = 0;
    long origin = -1; // error_origin as an offset in the source, -1 outside it
};

bool operator==(const RunResult &a, const RunResult &b)
{
    return a.compile == b.compile && a.run == b.run && a.out == b.out && a.calls == b.calls &&
           a.origin == b.origin;
}

std::ostream &operator<<(std::ostream &os, const RunResult &r)
{
    return os << "{compile " << r.compile << ", run " << r.run << ", calls " << r.calls
              << ", origin " << r.origin << ", out \"" << r.out << "\"}";
}

// debug: 0 run_block, 1 run_block_debug (no hook unless one is set).
RunResult run_text(const std::string &text, int debug)
{
    RunResult r;
    Outcome o = compile_only(text);
    r.compile = o.compile;
    if (o.compile)
        return r;
    call_count = 0;
    error_origin = 0;
    captured().clear();
    r.run = run_program(debug);
    r.out = captured();
    r.calls = call_count;
    const std::string &src = program_source();
    const char *at = (const char *)error_origin;
    if (r.run && at >= src.data() && at < src.data() + src.size())
        r.origin = (long)(at - src.data());
    return r;
}

// Runs fn on a thread with the stack every program thread gets.
void on_big_stack(void (*fn)(void *), void *arg)
{
    struct Call {
        void (*fn)(void *);
        void *arg;
    } call = { fn, arg };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, RUN_STACK_BYTES);
    pthread_t t;
    auto body = [](void *p) -> void * {
        Call *c = (Call *)p;
        c->fn(c->arg);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, &call), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

class RunFast : public EngineTest {
protected:
    void TearDown() override
    {
        debug_hook = nullptr;
        stop_request = 0;
        EngineTest::TearDown();
    }
};

// ---- the same program through both loops -------------------------------------

struct Case {
    const char *what;
    const char *text;
    const char *want; // expected output, or nullptr: only the two loops compared
    int run;          // expected run result
};

const std::vector<Case> &loop_cases()
{
    static const std::vector<Case> cases = {
        { "a one-record body run in place",
          "int i; int s 0; for i 1 100 1 { s += i; }; puts s i;", "5050 101 \n", 0 },
        { "int arithmetic wraps",
          "int i; int s 2147483000; for i 1 3 1 { s += 1000; s -= 1; }; puts s;",
          "-2147481299 \n", 0 },
        { "uint arithmetic wraps",
          "int i; uint u 5; for i 1 3 1 { u -= 3; u = (u * 3); }; puts u;", nullptr, 0 },
        { "float steps round as single precision, -0.0 + -0.0 is +0.0",
          "float x 0.5; float z -0.0; float y; int i; floatstyle 6;"
          " for i 1 50 1 { x += (sin (x + 1)); x -= 0.001; y = (z + z); };"
          " puts x y (x * 3) (1.5 - x);",
          nullptr, 0 },
        { "infinities and NaNs in float steps",
          "float big 3.0E+038; float inf; float x; float y; float w 1.0; int i;"
          " for i 1 2 1 { inf = (big * big); x = (inf - inf); y = (x + w); y -= inf;"
          " w = (inf + inf); w -= x; }; puts inf x y w;",
          nullptr, 0 },
        { "the body changes i", "int i; for i 1 10 1 { i += 2; stdout i \",\"; }; puts i;",
          "3,6,9,12,13 \n", 0 },
        { "the body changes to", "int i; int t 5; for i 1 t 1 { t -= 1; }; puts i t;",
          "4 2 \n", 0 },
        { "the body changes the step",
          "int i; int st 1; for i 1 20 st { st += 1; stdout i \",\"; }; puts \"\";",
          "1,3,6,10,15, \n", 0 },
        { "a step past the int range ends the loop",
          "int i; int n 0; for i 2147483640 2147483647 5 { n += 1; }; puts n i;", nullptr, 0 },
        { "downwards past the int range",
          "int i; int n 0; for i -2147483640 -2147483648 -7 { n += 1; }; puts n;", "2 \n", 0 },
        { "the body moves i below from: error 73",
          "int i; int s 0; for i 5 10 1 { s += 1; i -= 9; }; puts \"never\";", nullptr, 73 },
        { "break in a body with temporaries runs the exit record once",
          "int i; int s 0; for i 1 10 1 { s += (i * 2); breakif (i == 4); s += 100; }; puts s i;",
          "320 4 \n", 0 },
        { "continue skips the rest of the round",
          "int i; int s 0; for i 1 6 1 { continueif ((i % 2) == 0); s += (i + 0); }; puts s;",
          "9 \n", 0 },
        { "a return from inside a for body inside a call",
          "block f { int i; for i 1 100 1 { if (i == 7) { return (i * 10); }; }; return 0; };"
          " int r; r = (call f); puts r;",
          "70 \n", 0 },
        { "nested loops: the inner loop is a record of the outer body",
          "int i; int j; int s 0; for i 1 5 1 { for j 1 i 1 { s += j; }; s = (s + 0); }; puts s;",
          "35 \n", 0 },
        { "a str assignment in the body goes through its type",
          "int i; str s \"a\"; str t; for i 1 3 1 { t = s; s = (concat s \"b\"); }; puts s t;",
          "abbb abb \n", 0 },
        { "bool and block variables assigned in a body",
          "int i; bool b FALSE; bool c TRUE; block k { puts \"k\"; }; block m;"
          " for i 1 2 1 { b = c; m = k; }; puts b; exec m;",
          "TRUE \nk \n", 0 },
        { "a str temporary in the body", "int i; for i 1 3 1 { stdout (str (i + 1)); }; puts \"\";",
          "234 \n", 0 },
        { "stop inside a body: acted on after its record, then onstop",
          "int i; int s 0; onstop { puts \"onstop\" s i; };"
          " for i 1 10 1 { s += i; if (i == 3) { stop; s += 1000; }; s += 1; };",
          "onstop 8 3 \n", 38 },
        { "an error in a body keeps its origin",
          "int i; int s 0; for i 1 5 1 { s += (10 / (3 - i)); };", nullptr, 35 },
        { "onerror runs after a failing body record",
          "int i; int s 0; onerror { puts \"onerror\" (errorcode) s i; };"
          " for i 1 5 1 { s += 1; s += (10 / (3 - i)); };",
          "onerror 35 18 3 \n", 35 },
        { "a body block replaced while the loop runs",
          "int i; block b { puts \"one\"; code b c; }; block c { puts \"two\"; };"
          " for i 1 3 1 { exec b; };",
          "one \ntwo \ntwo \n", 0 },
        { "an empty body", "int i; for i 1 5 1 { }; puts i;", "6 \n", 0 },
        { "a long body is walked", "int i; int s 0; for i 1 3 1 { s += 1; s += 1; s += 1; s += 1;"
          " s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1;"
          " s += 1; s += 1; s += 1; s += 1; }; puts s;",
          "54 \n", 0 },
        { "a call result in the body",
          "block inc { int p; p = (par# 0); return (p + 1); }; int i; int r 0;"
          " for i 1 1000 1 { r = (call inc r); }; puts r;",
          "1000 \n", 0 },
        { "declarations in a called block start from 0 every call, initial values after them",
          "block f { int a b 5; uint u; float x 1.5; bool t TRUE; a += (par# 0); b += 1;"
          " u -= 1; x += 1.0; puts a b u x t; }; call f 1; call f 2;",
          "1 6 4294967295 2.500000 TRUE \n2 6 4294967295 2.500000 TRUE \n", 0 },
        { "an array declared in a called block goes through the handler",
          "block f { int n; int a[3]; n = (par# 0); a[1] = n; puts a[1]; }; call f 4; call f 5;",
          "4 \n5 \n", 0 },
        { "a variable and an array in one declaration: the handler makes both",
          "block f { int b 3 c[2]; c[0] = (b + 1); puts b c[0]; b = 9; }; call f; call f;"
          " int i; for i 1 2 1 { float x 1.5 y; y += 1.0; puts x y; };",
          nullptr, 0 },
        { "par# of a parameter of another type converts through the handler",
          "block f { float x; x = (par# 0); puts x; }; int i; for i 1 2 1 { call f i; };",
          nullptr, 0 },
        { "par# past the parameters takes its default, or fails",
          "block f { int x; x = (par# 1 7); puts x; x = (par# 2); puts \"never\"; }; call f 1;",
          nullptr, 4 },
        { "return without a value, without a result slot and at the top level",
          "block g { puts \"g\"; return; puts \"never\"; }; block h { return 5; };"
          " call g; call h; int r 0; r = (call h); puts r; return 1; puts \"never\";",
          nullptr, 30 },
        { "return of another type than the caller's result slot",
          "block h { float y 2.5; return y; }; int r; float f; r = (call h); f = (call h); puts r f;",
          nullptr, 0 },
        { "recursion runs one stored plan inside itself",
          "int d 0; int p 1; block f { int n; n = (par# 0); d += 1; p = (p * n);"
          " if (n > 1) { call f (n - 1); }; return d; }; int r; r = (call f 10); puts r p;",
          "10 3628800 \n", 0 },
        { "a long called block is walked",
          "block f { int s 0; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1;"
          " s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; s += 1; return s; };"
          " int i; int r 0; for i 1 3 1 { r += (call f); }; puts r;",
          "51 \n", 0 },
        { "an exit record with live scalars before a str leaves them to the handler",
          "int i; for i 1 2 1 { int a 1; float f; str s \"x\"; stdout a s; }; puts \"\";"
          " block g { str t \"y\"; int b 2; stdout b t; }; call g; call g; puts \"\";"
          " for i 1 2 1 { int c (i + 1); stdout (str c) c; }; puts \"\";",
          "1x1x \n2y2y \n2233 \n", 0 },
        { "a call in a called block and a call of the same block from a loop",
          "block g { int p; p = (par# 0); return (p * 2); };"
          " block f { int a; int q; q = (par# 0); a = (call g q); return (a + 1); };"
          " int i; int s 0; int t; for i 1 5 1 { s += (call f i); }; t = (call f 10); puts s t;",
          "35 21 \n", 0 },
        { "a break or continue inside a called block ends with the call",
          "block f { break; puts \"never\"; }; block g { continue; puts \"never\"; };"
          " int i; int n 0; for i 1 3 1 { call f; call g; n += 1; }; puts n;",
          "3 \n", 0 },
        { "a called block that returns nothing leaves the result slot as made",
          "block f { }; block g { return 7; }; int i; int r 5; int s 0;"
          " for i 1 3 1 { r = (call f); s += r; r = (call g); s += r; }; puts r s;",
          "7 21 \n", 0 },
        { "stop inside a called block: after its record, then onstop",
          "int n 0; int c 0; onstop { puts \"onstop\" n c; }; block f { c += 1; if (c == 2) { stop;"
          " n += 100; }; n += 10; }; int i; for i 1 5 1 { call f; };",
          "onstop 10 2 \n", 38 },
        { "an error inside a called block keeps its origin and count",
          "block f { int x; x = (10 / (par# 0)); }; int i; for i 1 5 1 { call f (2 - i); };",
          nullptr, 35 },
        { "calling a block variable declared without a block",
          "block m; int i; int n 0; for i 1 2 1 { call m; n += 1; }; puts n;", "2 \n", 0 },
        { "a call whose parameters no longer fit: error 3 from the handler",
          "int d 0; onerror { puts \"onerror\" (errorcode) d; };"
          " block f { d += 1; call f 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1;"
          " };"
          " int i; for i 1 2 1 { call f; };",
          nullptr, 3 },
        { "the called block replaced between calls",
          "block f { puts \"one\"; code f g; }; block g { puts \"two\"; }; int i;"
          " for i 1 3 1 { call f; };",
          "one \ntwo \ntwo \n", 0 },
        { "while-style loop and switch beside for",
          "int i; int n 0; loop { n += 1; breakif (n == 5); }; switch 1 { n = 0; } { n += 10; };"
          " for i 1 2 1 { switch 0 { n += 1; } { n = 0; }; }; puts n;",
          "17 \n", 0 },
    };
    return cases;
}

TEST_F(RunFast, ForBodiesGiveWhatTheDebuggerLoopGives)
{
    for (const Case &c : loop_cases()) {
        SCOPED_TRACE(c.what);
        RunResult fast = run_text(c.text, 0);
        ASSERT_EQ(fast.compile, 0) << c.text;
        RunResult general = run_text(c.text, 1);
        EXPECT_EQ(fast, general);
        EXPECT_EQ(fast.run, c.run);
        if (c.want) {
            EXPECT_EQ(fast.out, c.want);
        }
        EXPECT_EQ(stop_request.load(), 0);
    }
}

// More blocks than the plan store has places: blocks whose place another
// block took run through the walk, and every block runs its own records.
TEST_F(RunFast, ManyCalledBlocksEachRunTheirOwnRecords)
{
    std::string text = "int s 0; int i;";
    std::string want;
    long sum = 0;
    for (int k = 0; k < 150; ++k)
        text += " block b" + std::to_string(k) + " { int v; v = (par# 0); s += (v + " +
                std::to_string(k) + "); };";
    text += " for i 1 3 1 {";
    for (int k = 0; k < 150; ++k) {
        text += " call b" + std::to_string(k) + " i;";
        sum += 3 * k + 6;
    }
    text += " }; puts s;";
    RunResult fast = run_text(text, 0);
    ASSERT_EQ(fast.compile, 0);
    EXPECT_EQ(fast, run_text(text, 1));
    EXPECT_EQ(fast.out, std::to_string(sum) + " \n");
}

// Blocks are decoded once a run: the next program, whose blocks lie at the
// same addresses with other operations in them, runs its own.
TEST_F(RunFast, ANewProgramAtTheSameAddressesRunsItsOwnRecords)
{
    const char *add = "block f { int v; v = (par# 0); return (v + 1); }; int r 5;"
                      " r = (call f r); r = (call f r); puts r;";
    const char *sub = "block f { int v; v = (par# 0); return (v - 1); }; int r 5;"
                      " r = (call f r); r = (call f r); puts r;";
    EXPECT_EQ(run_text(add, 0).out, "7 \n");
    EXPECT_EQ(run_text(sub, 0).out, "3 \n");
    EXPECT_EQ(run_text(add, 0).out, "7 \n");
}

// The debugger stops at every operation of a body, internal records aside,
// although run_block would run that body in place.
int g_hooks;
void count_hook(OPERHEADER *) { ++g_hooks; }

TEST_F(RunFast, DebugHookSeesEveryOperationOfAForBody)
{
    debug_hook = count_hook;
    g_hooks = 0;
    RunResult r = run_text("int i; int s 0; for i 1 3 1 { s += i; }; puts s;", 1);
    EXPECT_EQ(r.out, "6 \n");
    // int i, int s 0, for, 3 x "s += i", puts; the init and exit records not
    EXPECT_EQ(g_hooks, 7);
    debug_hook = nullptr;
}

// ---- extension types keep their own functions ---------------------------------

class RunFastDorvane : public RunFast {
protected:
    void SetUp() override
    {
        env_release(1);
        ext_free_tables();
        ext_set_dir(QV_DORVANE_TEST_DIR);
        RunFast::SetUp();
        ASSERT_NE(ty_find("dorvane"), nullptr);
    }
    void TearDown() override
    {
        RunFast::TearDown();
        ext_set_dir(nullptr);
    }
};

TEST_F(RunFastDorvane, OneWordExtensionScalarsGoThroughTheirType)
{
    const std::vector<Case> cases = {
        { "dorvane temporaries and variables in a body",
          "int i; dorvane d; for i -2 2 1 { dorvane e; e = (dorvane i); d = e; stdout d \",\"; };"
          " puts \"\";",
          "-1,-1,0,1,1, \n", 0 },
        { "+= on a dorvane fails with 32 at its record",
          "int i; dorvane d 1; for i 1 3 1 { d += (dorvane i); };", nullptr, 32 },
        { "a dorvane call result", "block f { dorvane r; r = (par# 0); setret r; };"
          " int i; dorvane g; dorvane q;"
          " for i -1 1 1 { q = (dorvane i); g = (call f q); stdout g; };"
          " puts \"\";",
          "-101 \n", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult fast = run_text(c.text, 0);
        ASSERT_EQ(fast.compile, 0) << c.text;
        RunResult general = run_text(c.text, 1);
        EXPECT_EQ(fast, general);
        EXPECT_EQ(fast.run, c.run);
        if (c.want) {
            EXPECT_EQ(fast.out, c.want);
        }
    }
}

// ---- limits ------------------------------------------------------------------------

struct DepthRuns {
    RunResult fast, general;
};

void depth_runs(void *p)
{
    DepthRuns *d = (DepthRuns *)p;
    // Every level enters three for bodies and an exec block: the bodies'
    // levels count as run_block would count them, so error 53 comes at
    // the same depth (before the parameter stack is full).
    const char *text = "int depth 0; int i; int j; int k; onerror { puts \"onerror\"; };"
                       " block climb { depth ++; for i 1 1 1 { for j 1 1 1 { for k 1 1 1 {"
                       " exec { call climb; }; }; }; }; };"
                       " exec { call climb; }; puts \"never\";";
    d->fast = run_text(text, 0);
    int reached = vw_i(AR_BEGIN(var_page, VARDESC)); // depth is the first variable
    d->general = run_text(text, 1);
    int reached_general = vw_i(AR_BEGIN(var_page, VARDESC));
    d->fast.out += " depth " + std::to_string(reached);
    d->general.out += " depth " + std::to_string(reached_general);
}

TEST_F(RunFast, NestingLimitInsideForBodies)
{
    DepthRuns d;
    on_big_stack(depth_runs, &d);
    EXPECT_EQ(d.fast.run, E_NESTING);
    EXPECT_EQ(d.fast, d.general);
    // main and exec, then five levels a call: the climb block, three
    // bodies and the exec block; level 65536 is refused
    EXPECT_EQ(d.fast.out, " depth 13107");
}

// The block refused at the nesting limit is not entered: the error names
// the record that would have entered it, in both loops.  The wrappers
// around the recursive call set which record that is: main is level 1,
// climb's first round level 2, and each round takes one level for climb
// and one a wrapper, so level 65536 is refused at wrapper 65534 % rounds
// (0: climb's block, entered by call).  At least four wrappers, or the
// call frames fill the parameter stack first.  at: the text the record
// starts with.
struct NestingCase {
    const char *what;
    const char *text;
    const char *at;
};

struct NestingRuns {
    const NestingCase *c;
    RunResult fast, general;
};

void nesting_runs(void *p)
{
    NestingRuns *d = (NestingRuns *)p;
    d->fast = run_text(d->c->text, 0);
    d->general = run_text(d->c->text, 1);
}

TEST_F(RunFast, NestingLimitNamesTheRecordThatEnteredTheBlock)
{
    const NestingCase cases[] = {
        // 65534 % 7 == 0: climb's block, entered by call (in place under
        // run_block)
        { "call",
          "block climb { exec { exec { exec { exec { exec { exec { call climb; }; }; }; }; }; }; };"
          " call climb; puts \"never\";",
          "call climb; }" },
        // 65534 % 5 == 4
        { "if",
          "block climb { exec { exec { exec { if TRUE { call climb; }; }; }; }; };"
          " call climb; block other { puts \"x\"; };",
          "if TRUE" },
        // 65534 % 6 == 2 for the rest
        { "exec",
          "block climb { if TRUE { exec { if TRUE { if TRUE { if TRUE { call climb; };"
          " }; }; }; }; }; call climb;",
          "exec {" },
        { "loop",
          "block climb { exec { loop { exec { exec { exec { call climb; }; }; }; } 1; }; };"
          " call climb;",
          "loop {" },
        { "for in place",
          "int i; block climb { exec { for i 1 1 1 { exec { exec { exec { call climb; };"
          " }; }; }; }; }; call climb;",
          "for i" },
    };
    for (const NestingCase &c : cases) {
        SCOPED_TRACE(c.what);
        NestingRuns d;
        d.c = &c;
        on_big_stack(nesting_runs, &d);
        EXPECT_EQ(d.fast.run, E_NESTING);
        EXPECT_EQ(d.fast, d.general);
        EXPECT_EQ(d.fast.origin, (long)std::string(c.text).find(c.at));
    }
}

// A stop request from another thread ends a loop that runs in place after
// some record; the onstop block sees a state that some round left.
TEST_F(RunFast, StopRequestFromAnotherThreadEndsAnInPlaceLoop)
{
    Outcome o = compile_only("int i; int s 0; int t 0;"
                             " onstop { puts \"onstop\"; };"
                             " for i 1 2000000000 1 { s += i; t += 1; };");
    ASSERT_EQ(o.compile, 0);
    std::thread asker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop_request = 1;
    });
    captured().clear();
    int rc = run_program(0);
    asker.join();
    EXPECT_EQ(rc, E_STOPPED);
    EXPECT_EQ(captured(), "onstop \n");
    EXPECT_EQ(stop_request.load(), 0);
    int32_t i = vw_i(AR_AT(var_page, VARDESC, 0));
    uint32_t s = vw_u(AR_AT(var_page, VARDESC, 1));
    int32_t t = vw_i(AR_AT(var_page, VARDESC, 2));
    EXPECT_LT(i, 2000000000);
    // t counts the rounds whose body ran to "t += 1"; s was added to once
    // more when the stop came between the two.
    uint64_t n = (uint64_t)t;
    uint32_t sum = (uint32_t)(n * (n + 1) / 2);
    EXPECT_TRUE(s == sum || s == (uint32_t)(sum + (uint32_t)(n + 1))) << s << " " << t;
    EXPECT_TRUE(i == t || i == t + 1) << i << " " << t;
}

// ---- steps in place against their handlers ------------------------------------

// A record in a local buffer: origin, handler, info, result, parameters.
struct Record {
    std::vector<uintptr_t> w;
    Record(OP_HANDLER h, VARDESC *result, std::vector<VARDESC *> params, uint32_t extra = 0)
    {
        w = { 1, (uintptr_t)h, (uintptr_t)(params.size() | (extra << 16)), (uintptr_t)result };
        for (VARDESC *p : params)
            w.push_back((uintptr_t)p);
    }
    OPERHEADER *rec() { return (OPERHEADER *)w.data(); }
};

// A copy of a slot in a plain struct, so that the two paths start alike.
VARDESC *slot(int ty, uint32_t bits, bool live = true)
{
    VARDESC *v = make_var(ty);
    if (ty != TY_STR)
        vw_set_u(v, bits);
    if (!live)
        v->flags |= VF_EMPTY;
    return v;
}

uint32_t fbits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

TEST_F(RunFast, StepsInPlaceDoWhatTheirHandlersDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct StepCase {
        const char *op;
        int step;
        int rty;                // result type, -1 none
        int ty0, ty1;           // parameter types
        uint32_t a, b;          // parameter bits
        int applies;            // the step does it in place (NaN operands: the handler)
    };
    const uint32_t big = 0x7FFFFFFFu, neg = 0x80000000u;
    const std::vector<StepCase> cases = {
        { "+", RUN_STEP_ADD, TY_INT, TY_INT, TY_INT, big, 1, 1 },
        { "+", RUN_STEP_ADD, -1, TY_UINT, TY_UINT, 0xFFFFFFFFu, 2, 1 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(-0.0f), fbits(-0.0f), 1 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(1e30f), fbits(1e30f), 1 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(16777216.0f), fbits(1.0f), 1 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(nan), fbits(1.0f), 0 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0x7F800001u, fbits(1.0f), 0 }, // sNaN
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0xFFC00123u, 0x7FC00456u, 0 },
        { "+", RUN_STEP_ADD, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0x00000001u, 0x80000003u, 1 }, // denormals
        { "+", RUN_STEP_ADD, TY_BOOL, TY_BOOL, TY_BOOL, 1, 1, 0 },
        { "+", RUN_STEP_ADD, TY_STR, TY_STR, TY_STR, 0, 0, 0 },
        { "-", RUN_STEP_SUB, TY_INT, TY_INT, TY_INT, neg, 1, 1 },
        { "-", RUN_STEP_SUB, TY_UINT, TY_UINT, TY_UINT, 0, 1, 1 },
        { "-", RUN_STEP_SUB, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(inf), fbits(inf), 1 },
        { "-", RUN_STEP_SUB, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(0.1f), fbits(0.3f), 1 },
        { "*", RUN_STEP_MUL, TY_INT, TY_INT, TY_INT, 65536, 65536, 1 },
        { "*", RUN_STEP_MUL, TY_INT, TY_INT, TY_INT, neg, 0xFFFFFFFFu, 1 },
        { "*", RUN_STEP_MUL, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(3.4e38f), fbits(10.0f), 1 },
        { "*", RUN_STEP_MUL, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(-0.0f), fbits(5.0f), 1 },
        { "*", RUN_STEP_MUL, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0x7F800001u, fbits(2.0f), 0 },
        { "*", RUN_STEP_MUL, TY_FLOAT, TY_FLOAT, TY_FLOAT, fbits(1.1f), fbits(3.3f), 1 },
        { "-", RUN_STEP_SUB, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0x7F800001u, 0xFFC00001u, 0 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_FLOAT, TY_FLOAT, 0x7F800001u, fbits(1.0f), 0 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_INT, TY_INT, big, 1, 1 },
        { "+=", RUN_STEP_ADD_ASSIGN, TY_INT, TY_INT, TY_INT, 5, 0xFFFFFFFFu, 1 },
        { "+=", RUN_STEP_ADD_ASSIGN, TY_UINT, TY_UINT, TY_UINT, 0xFFFFFFFFu, 1, 1 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_FLOAT, TY_FLOAT, fbits(0.1f), fbits(0.2f), 1 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_FLOAT, TY_FLOAT, fbits(-0.0f), fbits(-0.0f), 1 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_BOOL, TY_BOOL, 1, 1, 0 },
        { "+=", RUN_STEP_ADD_ASSIGN, -1, TY_STR, TY_STR, 0, 0, 0 },
        { "-=", RUN_STEP_SUB_ASSIGN, TY_INT, TY_INT, TY_INT, neg, 1, 1 },
        { "-=", RUN_STEP_SUB_ASSIGN, -1, TY_FLOAT, TY_FLOAT, fbits(nan), fbits(1.0f), 0 },
        { "=", RUN_STEP_ASSIGN, -1, TY_INT, TY_INT, 1, 0xFFFFFFFFu, 1 },
        { "=", RUN_STEP_ASSIGN, TY_BOOL, TY_BOOL, TY_BOOL, 0, 1, 1 },
        { "=", RUN_STEP_ASSIGN, TY_FLOAT, TY_FLOAT, TY_FLOAT, 0, fbits(nan), 1 },
        { "=", RUN_STEP_ASSIGN, -1, TY_STR, TY_STR, 0, 0, 0 },
        { "sin", RUN_STEP_SIN, TY_FLOAT, TY_FLOAT, -1, fbits(3.14159f), 0, 1 },
        { "sin", RUN_STEP_SIN, TY_FLOAT, TY_FLOAT, -1, fbits(1e20f), 0, 1 },
        { "sin", RUN_STEP_SIN, -1, TY_FLOAT, -1, fbits(1.0f), 0, 1 },
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.ty0) + " " + std::to_string(c.a) +
                     " " + std::to_string(c.b));
        OPERDESC *op = op_find(c.op);
        ASSERT_NE(op, nullptr);
        VARDESC *out[2] = { nullptr, nullptr }, *p0[2], *p1[2] = { nullptr, nullptr };
        int rc[2];
        for (int path = 0; path < 2; ++path) {
            out[path] = c.rty >= 0 ? slot(c.rty, 0) : nullptr;
            p0[path] = slot(c.ty0, c.a);
            std::vector<VARDESC *> params = { p0[path] };
            if (c.ty1 >= 0) {
                p1[path] = slot(c.ty1, c.b);
                params.push_back(p1[path]);
            }
            Record r(op->handler, out[path], params);
            if_c_error = 0;
            if (path == 0) {
                rc[0] = run_step(r.rec(), c.step);
                EXPECT_EQ(rc[0], c.applies);
                if (!rc[0]) { // not applied: nothing was touched
                    EXPECT_EQ(vw_u(p0[0]), c.ty0 == TY_STR ? vw_u(p0[0]) : c.a);
                    break;
                }
            } else {
                rc[1] = op->handler(out[1], r.rec()->params, r.rec()->info);
                EXPECT_EQ(rc[1], 1);
            }
        }
        if (!c.applies)
            continue;
        EXPECT_EQ(p0[0]->value.w, p0[1]->value.w);
        EXPECT_EQ(p0[0]->flags, p0[1]->flags);
        if (out[0]) {
            EXPECT_EQ(out[0]->value.w, out[1]->value.w);
            EXPECT_EQ(out[0]->flags, out[1]->flags);
        }
    }
}

// A step that runs a record and the next in one does what the two
// handlers do, counts what it ran, and leaves a second record it cannot
// do in place to its own step.
TEST_F(RunFast, PairedStepsDoWhatTheirTwoRecordsDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct PairCase {
        const char *what;
        int step;
        const char *first;   // the first record's operation: "+", "*" or "par#"
        int ty;              // its operands' and result's type
        uint32_t a, b;       // operand bits (par#: the parameter's)
        const char *second;  // "=" or "return"
        int target;          // the assigned variable's or the caller's result slot's type
        int rc;              // what run_step gives
        uint32_t counted;    // records counted by the step itself
    };
    const std::vector<PairCase> cases = {
        { "v = (a + b)", RUN_STEP_ADD_SET, "+", TY_INT, 0x7FFFFFFFu, 1, "=", TY_INT, 4, 2 },
        { "v = (a * b), float", RUN_STEP_MUL_SET, "*", TY_FLOAT, fbits(1.5f), fbits(-2.0f), "=",
          TY_FLOAT, 4, 2 },
        { "a str v: the assign runs on its own", RUN_STEP_ADD_SET, "+", TY_INT, 2, 3, "=", TY_STR,
          3, 1 },
        { "a NaN: both records run on their own", RUN_STEP_SUB_SET, "-", TY_FLOAT, fbits(nan),
          fbits(1.0f), "=", TY_FLOAT, 0, 0 },
        { "v = (par# 0)", RUN_STEP_PAR_GET_SET, "par#", TY_UINT, 0xFFFFFFF0u, 0, "=", TY_UINT, 4,
          2 },
        { "par# of a float into an int result: both on their own", RUN_STEP_PAR_GET_SET, "par#",
          TY_FLOAT, fbits(2.5f), 0, "=", TY_INT, 0, 0 },
        { "return (a + b)", RUN_STEP_ADD_RETURN, "+", TY_INT, 40, 2, "return", TY_INT, 2, 1 },
        { "return (a - b) to a float slot: the return on its own", RUN_STEP_SUB_RETURN, "-", TY_INT,
          40, 2, "return", TY_FLOAT, 3, 1 },
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.what);
        bool isPar = std::string(c.first) == "par#";
        uint32_t counts[2];
        VARDESC *temp[2], *target[2];
        int rets[2] = { 0, 0 };
        for (int path = 0; path < 2; ++path) {
            // par# reads its parameter from a call frame: its type is the
            // temporary's, as the compiler gives it
            VARDESC *par = slot(c.ty, c.a);
            temp[path] = slot(isPar ? c.target : c.ty, 0);
            target[path] = slot(c.target, 0);
            VARDESC *block = make_var(TY_BLOCK);
            VARDESC *framed[2] = { block, par };
            bool isReturn = std::string(c.second) == "return";
            uintptr_t *top =
                run_frame_push(isReturn ? target[path] : nullptr, framed, isPar ? 2 : 1);
            std::vector<VARDESC *> firstParams;
            if (isPar)
                firstParams = { slot(TY_UINT, 0) };
            else
                firstParams = { slot(c.ty, c.a), slot(c.ty, c.b) };
            Record one(op_find(c.first)->handler, temp[path], firstParams);
            Record two(op_find(c.second)->handler, nullptr,
                       isReturn ? std::vector<VARDESC *>{ temp[path] }
                                : std::vector<VARDESC *>{ target[path], temp[path] });
            std::vector<uintptr_t> words = one.w;
            words.insert(words.end(), two.w.begin(), two.w.end());
            OPERHEADER *r1 = (OPERHEADER *)words.data();
            OPERHEADER *r2 = run_next(r1);
            call_count = 0;
            break_count = 0;
            if_c_error = 0;
            if (path == 0) {
                rets[0] = run_step(r1, c.step);
                EXPECT_EQ(rets[0], c.rc);
                counts[0] = call_count;
                EXPECT_EQ(counts[0], c.counted);
                // what the step left to the handlers, as run_plan_from runs it
                if (rets[0] == 0)
                    rets[0] = r1->handler(r1->result, r1->params, r1->info);
                if (rets[0] <= 1 || rets[0] == 3)
                    r2->handler(r2->result, r2->params, r2->info);
            } else {
                EXPECT_EQ(r1->handler(r1->result, r1->params, r1->info), 1);
                r2->handler(r2->result, r2->params, r2->info);
            }
            rets[path] = break_count;
            run_frame_pop(top);
        }
        EXPECT_EQ(rets[0], rets[1]); // the return's break_count
        EXPECT_EQ(temp[0]->value.w, temp[1]->value.w);
        EXPECT_EQ(temp[0]->flags, temp[1]->flags);
        if (c.target != TY_STR) {
            EXPECT_EQ(target[0]->value.w, target[1]->value.w);
        } else {
            EXPECT_EQ(text(target[0]), text(target[1]));
        }
    }
}

// The exit record's fast form marks exactly what int_delete_vars marks,
// and leaves anything but live built-in scalars to the handler.
TEST_F(RunFast, ExitRecordInPlace)
{
    struct ExitCase {
        std::vector<int> temps, named; // types; TY_STR and the rest
        bool emptyFirst;               // the first temporary is already empty
        int applies;
    };
    const std::vector<ExitCase> cases = {
        { { TY_INT, TY_FLOAT }, { TY_BOOL, TY_UINT }, false, 1 },
        { {}, { TY_INT }, false, 1 },
        { { TY_INT }, {}, false, 1 },
        { { TY_INT, TY_STR }, { TY_INT }, false, 0 },
        { { TY_INT }, { TY_BLOCK }, false, 0 },
        { { TY_INT, TY_INT }, { TY_INT }, true, 0 },
    };
    for (const ExitCase &c : cases) {
        VARDESC *temps[2];
        std::vector<VARDESC *> named[2];
        for (int path = 0; path < 2; ++path) {
            // temporaries lie side by side in the results page
            temps[path] = AR_TOP(res_page, VARDESC);
            for (int ty : c.temps) {
                VARDESC *t = AR_TOP(res_page, VARDESC);
                res_page->top += sizeof(VARDESC);
                memset(t, 0, sizeof *t);
                t->type = TY(ty);
                t->flags = VF_EMPTY | VF_RESULT;
                VARDESC *p = t;
                ASSERT_EQ(TY(ty)->create(0, &p, 1), 1);
                t->flags &= (uint8_t)~VF_EMPTY;
            }
            if (c.emptyFirst && !c.temps.empty()) {
                ASSERT_EQ(vd_delete(temps[path]), 1);
            }
            for (int ty : c.named)
                named[path].push_back(make_var(ty));
            Record r(int_delete_vars, temps[path], named[path], (uint32_t)c.temps.size());
            OPERHEADER *h = r.rec();
            if (path == 0) {
                int done = run_exit_fast(h->handler, h->result, h->params, h->info);
                EXPECT_EQ(done, c.applies);
                if (!done) {
                    EXPECT_EQ(int_delete_vars(h->result, h->params, h->info), 1);
                }
            } else {
                EXPECT_EQ(int_delete_vars(h->result, h->params, h->info), 1);
            }
        }
        for (size_t i = 0; i < c.temps.size(); ++i)
            EXPECT_EQ(temps[0][i].flags, temps[1][i].flags);
        for (size_t i = 0; i < c.named.size(); ++i) {
            EXPECT_EQ(named[0][i]->flags, named[1][i]->flags);
            EXPECT_TRUE(named[0][i]->flags & VF_EMPTY);
        }
    }
    // verbose tracing prints a line a slot: never in place
    trace_verbose = 1;
    VARDESC *v = make_var(TY_INT);
    Record r(int_delete_vars, nullptr, { v });
    EXPECT_EQ(run_exit_fast(int_delete_vars, nullptr, r.rec()->params, r.rec()->info), 0);
    trace_verbose = 0;
}

// ---- sort ---------------------------------------------------------------------------

// Sorted as the key sort sorts them when every slot is alike but for its
// value; one slot marked differently sends the array to the heap sort,
// which moves that slot with its value.
TEST_F(RunFast, SortOfIntAndUintArrays)
{
    std::mt19937 gen(7);
    struct SortCase { int ty; unsigned n; uint32_t range; bool desc; bool marked; };
    const std::vector<SortCase> cases = {
        { TY_INT, 1000, 50, false, false },  { TY_INT, 1000, 0, true, false },
        { TY_UINT, 1000, 7, false, false },  { TY_UINT, 777, 0, true, false },
        { TY_INT, 63, 0, false, false },     { TY_INT, 64, 3, true, false },
        { TY_INT, 500, 20, false, true },    { TY_UINT, 500, 20, true, true },
    };
    for (const SortCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.ty) + " n " + std::to_string(c.n));
        VARDESC *arr = make_array(c.ty, c.n);
        std::vector<uint32_t> vals(c.n);
        for (unsigned i = 0; i < c.n; ++i) {
            vals[i] = c.range ? (uint32_t)(gen() % c.range) - c.range / 2 : (uint32_t)gen();
            vw_set_u(elem(arr, i), vals[i]);
        }
        uint32_t marked_value = 0;
        if (c.marked) {
            elem(arr, 17)->flags |= VF_SPARE;
            marked_value = vals[17];
        }
        std::vector<VARDESC *> params = { arr };
        if (c.desc)
            params.push_back(bool_value(true));
        ASSERT_EQ(call_op("sort", nullptr, params), 1);
        if (c.ty == TY_INT)
            std::sort(vals.begin(), vals.end(),
                      [](uint32_t a, uint32_t b) { return (int32_t)a < (int32_t)b; });
        else
            std::sort(vals.begin(), vals.end());
        if (c.desc)
            std::reverse(vals.begin(), vals.end());
        unsigned spare = 0;
        for (unsigned i = 0; i < c.n; ++i) {
            EXPECT_EQ(vw_u(elem(arr, i)), vals[i]) << i;
            EXPECT_EQ(elem(arr, i)->type, TY(c.ty));
            if (elem(arr, i)->flags & VF_SPARE) {
                ++spare;
                EXPECT_EQ(vw_u(elem(arr, i)), marked_value);
            }
        }
        EXPECT_EQ(spare, c.marked ? 1u : 0u);
    }
}

} // namespace
