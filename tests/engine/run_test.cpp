// The interpreter: the run entry, the loops, break and stop handling, the
// error exit and hooks, the internal operations and the trace printer.
#include "test_util.h"

using namespace qvtest;

namespace {

using Interp = EngineTest;

// The fixture does not reset these counters, so a test that reads one sets it to zero first.
int g_calls, g_exit_calls;
int h_count(VARDESC *, VARDESC **, uintptr_t)
{
    ++g_calls;
    return 1;
}
// A handler reports failure in two parts: the code goes into if_c_error and the return value is 0.
// The code then comes back as the result of run_main.
int h_fail(VARDESC *, VARDESC **, uintptr_t)
{
    if_c_error = E_DIVZERO;
    return 0;
}
// A break is requested through break_count and not through the return value, which stays 1 because
// a break is no failure.
int h_break(VARDESC *, VARDESC **, uintptr_t)
{
    break_count = 1;
    return 1;
}
int h_stop(VARDESC *, VARDESC **, uintptr_t)
{
    stop_request = 1;
    return 1;
}
// Sets break_count back to 0, so the enclosing block finds no break pending and goes on with its
// next record.
int h_exit(VARDESC *, VARDESC **, uintptr_t)
{
    ++g_exit_calls;
    break_count = 0;
    return 1;
}
// Runs the block held by its parameter.
int h_exec(VARDESC *, VARDESC **p, uintptr_t)
{
    block_runner(&p[0]->value.w);
    return 1;
}
int g_hook_number, g_stop_hooks, g_debug_calls;
// Keeps the error number handed to the hook. Tests set it to 0 first, so a 0 afterwards means the
// hook was not called.
void on_error(int n) { g_hook_number = n; }
void on_stop() { ++g_stop_hooks; }
void on_debug(OPERHEADER *) { ++g_debug_calls; }

TEST_F(Interp, EmptyProgramsReturnAtOnce)
{
    EXPECT_EQ(run_program(0), 0); // main block slot holds no block yet
    CodeBuilder cb;
    cb.begin();
    EXPECT_EQ(run_main(cb.end()), 0);
    EXPECT_EQ(run_main((CODEWORD *)run_empty_block), 0);
}

TEST_F(Interp, RecordsRunInOrderAndAreCounted)
{
    CodeBuilder cb;
    cb.begin();
    VARDESC *x = make_value(TY_INT, "1");
    cb.rec(h_count, nullptr, { x, x, x });
    cb.rec(nullptr, nullptr, {}); // a record without a handler is not counted
    cb.rec(h_count, nullptr, {});
    g_calls = 0;
    // call_count belongs to the engine, so it is zeroed here to make the check below cover this
    // run alone.
    call_count = 0;
    EXPECT_EQ(run_main(cb.end()), 0);
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(call_count, 2u);
}

TEST_F(Interp, FailingHandlerEndsTheRunAtItsOrigin)
{
    CodeBuilder cb;
    cb.begin();
    cb.rec(h_count, nullptr, {}, 0, 100);
    // The last argument is the record's origin. The 200 given here is what error_origin must hold
    // after the failure.
    cb.rec(h_fail, nullptr, {}, 0, 200);
    cb.rec(h_count, nullptr, {}, 0, 300);
    VARDESC *v = make_var(TY_STR, "alive");
    onerror_hook = nullptr;
    g_calls = 0;
    EXPECT_EQ(run_main(cb.end()), E_DIVZERO);
    EXPECT_EQ(error_origin, 200u);
    // Only the first h_count ran; the record with origin 300 lies behind the failure and is never
    // reached.
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(v->flags & VF_EMPTY); // every variable is deleted
    EXPECT_EQ(code_page->mark, code_page->begin);
}

// Installs both hooks from the first record of a program, so they are in place when the next
// record fails or asks for a stop.
int h_set_onerror(VARDESC *, VARDESC **, uintptr_t)
{
    onerror_hook = on_error;
    onstop_hook = on_stop;
    return 1;
}

TEST_F(Interp, HooksOnErrorAndStop)
{
    CodeBuilder cb;
    cb.begin();
    cb.rec(h_set_onerror, nullptr, {});
    cb.rec(h_fail, nullptr, {});
    g_hook_number = 0;
    EXPECT_EQ(run_main(cb.end()), E_DIVZERO);
    EXPECT_EQ(g_hook_number, E_DIVZERO);

    // A stop request ends the run with 38 through onstop, not onerror.
    cb.begin();
    // The hooks are installed again, so this half does not depend on whether they outlived the
    // first run.
    cb.rec(h_set_onerror, nullptr, {});
    cb.rec(h_stop, nullptr, {});
    cb.rec(h_count, nullptr, {});
    g_hook_number = 0;
    g_stop_hooks = 0;
    g_calls = 0;
    EXPECT_EQ(run_main(cb.end()), E_STOPPED);
    EXPECT_EQ(g_stop_hooks, 1);
    EXPECT_EQ(g_hook_number, 0);
    EXPECT_EQ(g_calls, 0);
    // The request must be used up by the run that it ended, or it would still be pending when the
    // next one starts.
    EXPECT_EQ(stop_request.load(), 0);
}

TEST_F(Interp, BreakRunsTheExitRecordOnceAndLeavesTheBlock)
{
    // With 0 a record follows the break and must be skipped; with 1 the break is the last record
    // before the exit record. Both give the same counts: one h_count in the inner block and one in
    // the outer make 2.
    for (int break_last : { 0, 1 }) {
        CodeBuilder inner;
        inner.begin();
        inner.rec(h_count, nullptr, {});
        inner.rec(h_break, nullptr, {});
        if (!break_last)
            inner.rec(h_count, nullptr, {});
        inner.exit_rec(nullptr, 0, {}, h_exit);
        CODEWORD *blk = inner.end();
        VARDESC *bv = block_value(blk);
        CodeBuilder outer;
        outer.begin();
        outer.rec(h_exec, nullptr, { bv });
        outer.rec(h_count, nullptr, {});
        g_calls = g_exit_calls = 0;
        EXPECT_EQ(run_main(outer.end()), 0);
        EXPECT_EQ(g_exit_calls, 1);
        EXPECT_EQ(g_calls, 2); // the record after the break is skipped
    }
}

TEST_F(Interp, BlockVariablesAreCreatedAndDeleted)
{
    // Temporaries made at entry, deleted with the named variables at exit.
    VARDESC *t = AR_BEGIN(res_page, VARDESC);
    // Moves the page top past the two slots, so that later allocations from this page cannot land
    // on them.
    res_page->top += 2 * sizeof(VARDESC);
    t[0].type = TY(TY_STR);
    t[0].flags = VF_EMPTY | VF_RESULT;
    t[1].type = TY(TY_INT);
    t[1].flags = VF_EMPTY | VF_RESULT | VF_ARRAY;
    VARDESC *x = vd_create_var("x", TY(TY_STR), 0);
    CodeBuilder cb;
    cb.begin();
    // The trailing 2 is the number of temporaries starting at t, and the exit record below names
    // the same pair. One is a scalar and one an array, so both forms pass through entry and exit.
    cb.rec(int_init_temps, t, {}, 2);
    cb.rec(TY(TY_STR)->ctorOp->handler, nullptr, { x });
    cb.exit_rec(t, 2, { x });
    trace_verbose = 0;
    EXPECT_EQ(run_main(cb.end()), 0);
    EXPECT_TRUE(t[0].flags & VF_EMPTY);
    EXPECT_TRUE(x->flags & VF_EMPTY);

    // Deleting a variable that is already gone is error 72 from the type.
    VARDESC *y = make_var(TY_INT, "1");
    VARDESC *py = y;
    TY(TY_INT)->destroy(0, &py, 1);
    y->flags &= (uint8_t)~VF_EMPTY; // looks alive, but destroy was run
    EXPECT_EQ(int_delete_vars(nullptr, &y, 1), 1);
}

TEST_F(Interp, IndexingArrays)
{
    VARDESC *arr = make_array(TY_INT, 1);
    VARDESC *idx = make_value(TY_UINT, "0");
    VARDESC *word = nullptr;
    VARDESC *p[2] = { arr, idx };
    // The result of indexing is the element's address, so the result argument is a plain pointer
    // word cast to a slot pointer.
    ASSERT_EQ(int_index((VARDESC *)&word, p, 2), 1);
    EXPECT_EQ(word, elem(arr, 0));
    vw_set_u(idx, 1); // equal to the count
    EXPECT_EQ(int_index((VARDESC *)&word, p, 2), 0);
    EXPECT_EQ(if_c_error, E_SUBSCRIPT);
    // An array used before its declaration ran.
    VARDESC *later = vd_create_var(nullptr, TY(TY_INT), 1);
    p[0] = later;
    // Index 0 would be valid in a one-element array, so the failure can only come from the array
    // itself.
    vw_set_u(idx, 0);
    EXPECT_EQ(int_index((VARDESC *)&word, p, 2), 0);
    EXPECT_EQ(if_c_error, E_NOTINIT);
}

TEST_F(Interp, ConvertRecord)
{
    VARDESC *src = make_value(TY_FLOAT, "2.75"), *dst = make_value(TY_INT);
    // Parameter 0 carries a function pointer in a slot pointer's place, cast by way of uintptr_t;
    // parameter 1 is the value to convert.
    VARDESC *p[2] = { (VARDESC *)(uintptr_t)converted(TY(TY_FLOAT), TY(TY_INT)), src };
    ASSERT_EQ(int_convert(dst, p, 2), 1);
    // The fraction is cut off, not rounded: 2.75 gives 2 and not 3.
    EXPECT_EQ(vw_i(dst), 2);
}

int h_push_and_fail(VARDESC *, VARDESC **, uintptr_t)
{
    // A frame left on the parameter stack by a failing nested call.
    uintptr_t *top = dp_top();
    // The words go just above the current top, which then moves up by two words. Nothing removes
    // them before the handler fails.
    top[1] = 0;
    top[2] = 2;
    data_page->top += 2 * sizeof(uintptr_t);
    if_c_error = E_DIVZERO;
    return 0;
}

TEST_F(Interp, NextRunStartsWithAnEmptyParameterStack)
{
    CodeBuilder cb;
    cb.begin();
    cb.rec(h_push_and_fail, nullptr, {});
    EXPECT_EQ(run_main(cb.end()), E_DIVZERO);
    cb.begin();
    cb.rec(h_count, nullptr, {});
    EXPECT_EQ(run_main(cb.end()), 0);
    // Both checks come after the second run, which pushed nothing itself, so a leftover could only
    // stem from the failed one.
    EXPECT_EQ(dp_count(), 0u);
    EXPECT_EQ(data_page->top, data_page->begin);
}

TEST_F(Interp, DebugLoopCallsTheHookForOrdinaryRecordsOnly)
{
    VARDESC *t = AR_BEGIN(res_page, VARDESC);
    CodeBuilder cb;
    cb.begin();
    // An internal record with no temporaries to set up. It is the one of the three records that
    // must not reach the hook.
    cb.rec(int_init_temps, t, {}, 0);
    cb.rec(h_count, nullptr, {});
    cb.rec(h_count, nullptr, {});
    debug_hook = on_debug;
    g_debug_calls = 0;
    EXPECT_EQ(run_main(cb.end(), 1), 0);
    debug_hook = nullptr;
    EXPECT_EQ(g_debug_calls, 2);
}

TEST_F(Interp, TracePrinter)
{
    VARDESC *x = make_var(TY_INT, "5");
    VARDESC *r = make_value(TY_INT, "7");
    r->flags |= VF_RESULT;
    // Three kinds of parameter word: a live variable, a null and the all-ones mark.
    VARDESC *params[3] = { x, nullptr, (VARDESC *)QV_ALLONES };
    const char *src = "+(x, 2);\nnext line";

    trace_on = 0;
    // Argument one is -1 for an ordinary operation or the number of an internal one; argument two
    // is 1 before the operation and 0 after it.
    trace_print(-1, 1, src, nullptr, 0, r, params, 1);
    EXPECT_EQ(captured(), "");

    trace_on = 1;
    trace_verbose = 0;
    // The source is printed up to its line feed only, so "next line" must not show up.
    trace_print(-1, 1, src, nullptr, 0, r, params, 1);
    EXPECT_EQ(captured(), "+(x, 2);\n    before: \n\t00: variable int 5\n");
    captured().clear();
    trace_print(-1, 0, src, nullptr, 0, r, params, 3);
    // Null and all-ones parameter words print nothing outside verbose mode.
    EXPECT_EQ(captured(), "    after: \n\tresult int 7\n\t00: variable int 5\n\t01: \t02: \n");
    captured().clear();
    trace_print(PH_CONVERT, 1, src, nullptr, 0, r, params, 1); // internal: silent
    EXPECT_EQ(captured(), "");

    trace_verbose = 1;
    trace_print(PH_INDEX, 1, src, nullptr, 0, r, params, 3);
    EXPECT_EQ(captured(), "array indexing+(x, 2);\n    before: \n\t00: variable int 5\n\t01: \t---\n\t02: ***\n");
    captured().clear();
    // A conversion's parameter 0 is its converter function, never read as
    // a slot.
    VARDESC *conv[2] = { (VARDESC *)(uintptr_t)&trace_print, params[0] };
    trace_print(PH_CONVERT, 1, src, nullptr, 0, r, conv, 2);
    EXPECT_EQ(captured(), "type convertion+(x, 2);\n    before: \n\t00: ***\n\t01: variable int 5\n");
    captured().clear();
    VARDESC *dead = vd_create_var(nullptr, TY(TY_INT), 0);
    VARDESC *arr = make_array(TY_UINT, 2);
    // With this set, an array is followed by its elements, one to a line. The dead variable prints
    // as ### because it holds no value.
    trace_arrays = 1;
    VARDESC *p2[2] = { dead, arr };
    trace_print(PH_INDEX, 0, src, nullptr, 0, r, p2, 2); // indexing shows no result
    EXPECT_EQ(captured(), "    after: \n\t00: ###\n\t01: variable uint array\n"
                          "\t\t00: element uint 0\n\t\t01: element uint 0\n\n");
    trace_on = trace_verbose = trace_arrays = 0;
}

int g_pauses;
void on_pause() { ++g_pauses; }

TEST_F(Interp, TracePauseAfterAnOperation)
{
    VARDESC *params[1] = { make_value(TY_FLOAT, "1") };
    trace_on = trace_pause = 1;
    pause_hook = on_pause;
    g_pauses = 0;
    // The null result leaves out the result line, and the pause hook is called once after the
    // print.
    trace_print(-1, 0, "x", nullptr, 0, nullptr, params, 1);
    EXPECT_EQ(g_pauses, 1);
    EXPECT_EQ(captured(), "    after: \n\t\t00: constant float 1.00\n\n");
    pause_hook = nullptr;
    trace_on = trace_pause = 0;
}

} // namespace
