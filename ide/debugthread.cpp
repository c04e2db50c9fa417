/*
 * debugthread.cpp - the worker that runs the IDE's program (DebugThread)
 * and the engine's hooks during a run (debugHook, debugMessageCallback),
 * each handing over to the debugger that owns the thread.
 */
#include "debugthread.h"

#include "debugger.h"
#include "run.h"

DebugThread *theDebugThread = nullptr;

DebugThread::DebugThread(Debugger *d) : QThread(d), debugger(d)
{
    theDebugThread = this;
    debug_hook = debugHook;
    /* The interpreter recurses once per nested block. */
    setStackSize(RUN_STACK_BYTES);
}

DebugThread::~DebugThread()
{
    /* The debugger has ended a run in progress (stopAndWait) before. */
    wait();
    if (theDebugThread == this) {
        theDebugThread = nullptr;
        DEBUG_HOOK mine = debugHook;
        debug_hook.compare_exchange_strong(mine, nullptr);
    }
}

void DebugThread::run()
{
    debugger->runProgram();
}

void DebugThread::sendPause(OPERHEADER *header)
{
    emit sigPauseExecution(header);
}

void DebugThread::slReceiveNextStop(OperationCall *call)
{
    debugger->stopTarget = call;
}

void debugHook(OPERHEADER *header)
{
    if (DebugThread *t = theDebugThread)
        t->debugger->beforeOperation(header);
}

void debugMessageCallback(const char *text)
{
    if (DebugThread *t = theDebugThread)
        t->debugger->print(text);
}
