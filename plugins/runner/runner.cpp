/*
 * runner.cpp - qvrunner: the runtime module that runs Qv program files on
 * a thread of its own (runner.h).
 */
#include "runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "con_main.h"
#include "con_print.h"
#include "const_table.h"
#include "env.h"
#include "ext_loader.h"
#include "runtime_rows.h"
#include "op_table.h"
#include "outputqueue.h"
#include "qv_errors.h"
#include "run.h"
#include "textcodec.h"

namespace {

/* The plug-in object, for the engine's output hook. */
main_stdplugin *theRunner = nullptr;

/* The run thread's arguments: "" and the current run's program path. */
char runnerEmpty[1] = {0};
char *runnerArgv[3] = {runnerEmpty, runnerEmpty, nullptr};

/* The runtime module's seven rows, the relay emitted from the relay
 * thread (blocking, so that a batch is received before the next goes),
 * and the runner's own error-number signal. */
SEGINTERFACE runnerInterfaces[QV_RUNTIME_ROW_COUNT + 1] = {
    QV_RUNTIME_ROWS(runnerInterfaces, Qt::BlockingQueuedConnection),
    {"", "QvAddConsoleErrorMsgNumberUnsignedInt", "2addConsoleErrMsg(unsigned int)",
     Qt::AutoConnection, nullptr, true},
};

SEGINTERFACES runnerSegment = {
    "QV_WUN",
    "QV_STD_plugin",
    nullptr, // no palette item
    nullptr, // no callback table
    runnerInterfaces,
    sizeof runnerInterfaces / sizeof runnerInterfaces[0],
    0,
    1,
    nullptr, // object: set by initSegment
    nullptr,
    nullptr, // no run slot
    "1stop()",
    nullptr,
    nullptr,
    nullptr,
};

/* The engine's output hook: engine bytes decoded with the codec of Qv
 * strings, never tr(), but for the program's path. */
void runnerMessageCallback(const char *text)
{
    if (main_stdplugin *r = theRunner)
        r->relayEngineText(text);
}

/* Waits for a thread that may be blocked in a blocking-queued emission to
 * this (the GUI) thread: the calls it posted are delivered meanwhile. */
void waitDelivering(QThread *t)
{
    while (!t->wait(QDeadlineTimer(10)))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

/* The application is going away: a run still in progress would be
 * destroyed running with the plug-in object, which Qt deletes later. */
void runnerTeardown()
{
    if (theRunner)
        theRunner->finishThreads();
}

} // namespace

/* ---- the run thread -------------------------------------------------------------------- */

RunThread::RunThread(int argc, char **argv, QObject *parent)
    : QThread(parent), argc(argc), argv(argv)
{
}

void RunThread::run()
{
    result = argc > 1 ? con_run_file(argv[1]) : 0;
    // The run ends once its text has been received.
    if (output)
        output->waitDelivered();
}

/* ---- the plug-in object ---------------------------------------------------------------- */

main_stdplugin::main_stdplugin() = default;

main_stdplugin::~main_stdplugin()
{
    if (QCoreApplication::instance()) {
        qRemovePostRoutine(runnerTeardown);
        finishThreads();
    }
    main_stdplugin *self = this;
    if (theRunner == self)
        theRunner = nullptr;
}

SEGINTERFACES *main_stdplugin::initSegment(QApplication *application, SEGLOOKUP lookup)
{
    if (thread) // the record once per process
        return dead ? nullptr : &runnerSegment;
    qvRegisterMetaTypes();
    app = application;
    // The host's lookup, but for the console's and the generator's tables,
    // whose calls on the run thread join the run's output queue
    // (outputqueue.h).
    theHostLookup = qvoutput::wrapLookup(lookup);
    message_hook = runnerMessageCallback;
    theRunner = this;
    runnerSegment.object = this;
    running = stopRequested = false;

    thread = new RunThread(2, runnerArgv, this);
    startRelay(); // the run thread stays the first QThread child
    thread->output = output;
    thread->setStackSize(RUN_STACK_BYTES);
    // Queued to this (the GUI) thread.
    connect(thread, &QThread::finished, this, &main_stdplugin::threadFinished);
    qAddPostRoutine(runnerTeardown);

    if (!env_init(ENV_VAR_SLOTS, ENV_CONST_SLOTS, ENV_RESULT_SLOTS, ENV_DATA_WORDS, ENV_CODE_BYTES)) {
        env_release(1);
        ext_free_tables();
        dead = true;
        return nullptr;
    }
    return &runnerSegment;
}

void main_stdplugin::startRelay()
{
    relayThread = new QThread(this);
    relayThread->setObjectName(QStringLiteral("qvrunner relay"));
    output = new OutputQueue([this](const QList<OutputQueue::Item> &batch) { deliver(batch); });
    output->moveToThread(relayThread);
    connect(relayThread, &QThread::finished, output, &QObject::deleteLater);
    relayThread->start();
    qvoutput::route(output);
}

void main_stdplugin::deliver(const QList<OutputQueue::Item> &batch)
{
    for (qsizetype k = 0; k < batch.size();) {
        if (batch.at(k).kind == OutputQueue::EngineText) {
            emit sigRelayMessage(batch.at(k++).text); // waits for a blocking-queued receiver
            continue;
        }
        // A run of segment calls: the segments' own entries, on the GUI
        // thread, in one turn of it.
        qsizetype end = k;
        while (end < batch.size() && batch.at(end).kind != OutputQueue::EngineText)
            ++end;
        QMetaObject::invokeMethod(
            this,
            [&batch, k, end] {
                for (qsizetype i = k; i < end; ++i)
                    qvoutput::deliverCall(batch.at(i));
            },
            Qt::BlockingQueuedConnection);
        k = end;
    }
}

void main_stdplugin::relayMessage(const QString &text)
{
    if (output)
        output->putText(text);
}

void main_stdplugin::relayEngineText(const char *text)
{
    // The path is the file system's bytes, not text of the codec: a folder
    // named in Cyrillic would otherwise come back garbled.  It changes only
    // between runs (debugProgram ignores a request while one runs).
    relayMessage(qvcodec::engineText(text, programPath));
}

void main_stdplugin::finishThreads()
{
    if (output)
        output->release();
    if (thread && thread->isRunning()) {
        stop_request = 1;
        waitDelivering(thread);
    }
    if (relayThread) {
        if (qvoutput::routed() == output)
            qvoutput::route(nullptr);
        // What is still waiting goes out before the relay thread ends.
        QMetaObject::invokeMethod(
            output,
            [q = output] {
                q->flush();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        waitDelivering(relayThread);
        delete relayThread;
        relayThread = nullptr;
        output = nullptr; // deleted as the thread finished
        if (thread)
            thread->output = nullptr;
    }
}

void main_stdplugin::shutdown()
{
    if (!dead) {
        dead = true;
        finishThreads(); // what was printed on the GUI thread goes out first
        env_release(1);
        ext_free_tables();
    }
    emit pluginDead();
}

/* ---- slots ------------------------------------------------------------------------------ */

void main_stdplugin::tablesRequest()
{
    if (dead)
        return;
    emit tablesAnswer(&op_table, const_table);
}

void main_stdplugin::debugProgram(QString path)
{
    if (dead || running || !thread)
        return;
    programPath = QFile::encodeName(path);
    runnerArgv[1] = programPath.data();
    stopRequested = false;
    // A stop asked for after the last run's last operation must not end
    // this one at its first.
    stop_request = 0;
    if (output)
        output->reset();
    if_c_error = 0;
    thread->result = 0;
    // threadFinished() may come before the last run's thread has quite
    // ended, and start() does nothing while it has not.
    thread->wait();
    thread->start(QThread::InheritPriority);
    // Running, or already finished: threadFinished() is on its way.
    running = thread->isRunning() || thread->isFinished();
}

void main_stdplugin::stop()
{
    if (!running) {
        shutdown();
        return;
    }
    stopRequested = true;
    stop_request = 1;
    if (output)
        output->release(); // a printer waiting for the window goes on to the stop
}

void main_stdplugin::compilerInfoRequest(COMPILERINFO *info)
{
    if (dead || !info)
        return;
    info->entry = con_main;
    info->messageHook = (void *)&message_hook;
    info->errorCode = &if_c_error;
}

void main_stdplugin::isCompilerFree()
{
    if (!running) {
        emit ifCompilerBusy(0);
        return;
    }
    stop_request = 1;
    emit ifCompilerBusy(1);
}

void main_stdplugin::threadFinished()
{
    if (!running)
        return;
    running = false;
    // A finished run reports nothing, whatever the error word holds; a
    // failed one its number, unless it was stopped (38) or has none.
    const int error = if_c_error;
    if (!thread->result && error != 0 && error != E_STOPPED)
        emit addConsoleErrMsg((unsigned int)error);
    if (stopRequested) {
        stopRequested = false;
        shutdown();
    }
}

void main_stdplugin::terminateThread()
{
    stop_request = 1;
    if (output)
        output->release();
}
