/*
 * runner.h - qvrunner, the windowless runtime module.
 *
 * The host loads it from its application directory when no IDE module is
 * there, and calls initSegment once.  The plug-in object, main_stdplugin,
 * publishes the segment record runnerSegment ("QV_WUN", "QV_STD_plugin",
 * stop slot "1stop()") with eight interface rows; through row 4
 * (debugProgram) any segment can have a Qv program file run on the run
 * thread, whose engine text is relayed by sigRelayMessage (row 0, blocking
 * queued) and whose error number, when the run failed, reaches
 * addConsoleErrMsg (row 7).
 *
 * The relay: the run's text, and the calls of its console operations
 * (the segments' tables routed, outputqueue.h), go into an output queue
 * that the relay thread, a small thread of the module's own, empties in
 * batches (a generator operation waits until that queue has delivered
 * what came before it, then signals the device from the run thread): a text batch as one blocking-queued emission of
 * sigRelayMessage, each run of segment calls on the GUI thread through
 * one blocking-queued call, each received before the next goes.  The run thread waits
 * only when more than the queue's limit is waiting, and at its end until
 * all of it has been received, so the error number and the next run come
 * after the text.
 *
 * A run request runs the named file and nothing else: the ".qp", ".qvp"
 * or ".qv" in the file-name part of the path decides whether the code file
 * is loaded, the project's files compiled or the source compiled; no text
 * of the path is read as an option of the console front end.
 *
 * Life: idle -> running (debugProgram) -> idle (threadFinished).  stop()
 * while idle shuts down at once; while running it stops the program (error
 * 38) and shuts down when the thread has finished.  Shutdown releases the
 * engine and its tables and answers pluginDead(); from then on run, table
 * and compiler-information requests do nothing and a further stop() only
 * answers pluginDead() again.
 *
 * Threads: every slot, initSegment and shutdown run on the GUI thread; the
 * engine runs on the run thread (a large stack: every nested Qv block is a
 * C call).  While it runs, the GUI thread only sets the engine's stop
 * request or reads `running`.  Engine text printed on the GUI thread
 * itself (a client that calls the COMPILERINFO entry there) goes into the
 * same queue without waiting, so the GUI thread never waits on a
 * blocking-queued emission to its own thread; it arrives with the next
 * turn of the event loop, in order.
 */
#ifndef QV_RUNNER_H
#define QV_RUNNER_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include "outputqueue.h"
#include "qv_metatypes.h"
#include "segment.h"

QT_BEGIN_NAMESPACE
class QApplication;
QT_END_NAMESPACE

/* The worker: runs the program file argv[1] through the engine's front
 * end.  result is the front end's answer (1: the program ran to its end),
 * read by the GUI thread once the thread has finished. */
class RunThread : public QThread
{
    Q_OBJECT

public:
    RunThread(int argc, char **argv, QObject *parent);
    int result = 0;
    /* The run's output queue, waited for at the end of a run. */
    OutputQueue *output = nullptr;

protected:
    void run() override;

private:
    int argc;
    char **argv;
};

class main_stdplugin : public QObject, public QV_WUN_interface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QV_WUN_interface_iid)
    Q_INTERFACES(QV_WUN_interface)

public:
    main_stdplugin();
    ~main_stdplugin() override;

    SEGINTERFACES *initSegment(QApplication *app, SEGLOOKUP lookup) override;

    /* Puts text into the run's output queue, which the relay thread
     * emits as sigRelayMessage; on the GUI thread without waiting. */
    void relayMessage(const QString &text);
    /* Relays engine text: the current run's path as the user wrote it,
     * the rest through the codec of Qv strings (qvcodec::engineText). */
    void relayEngineText(const char *text);
    /* Releases the extension tables and the engine (once), then emits
     * pluginDead(). */
    void shutdown();
    /* Ends a run still in progress and the relay thread, delivering what
     * they still have to say; for the application's teardown. */
    void finishThreads();

signals:
    void sigRelayMessage(QString text);
    void tablesAnswer(ARRAY *operations, ARRAY *constants);
    void ifCompilerBusy(int busy);
    void pluginDead();
    void addConsoleErrMsg(unsigned int error);

public slots:
    void tablesRequest();
    void debugProgram(QString path);
    void stop();
    void compilerInfoRequest(COMPILERINFO *info);
    void isCompilerFree();
    void threadFinished();
    void terminateThread();

private:
    bool running = false;       // a run is in progress
    bool stopRequested = false; // stop() came while running: shut down after it
    RunThread *thread = nullptr;
    QByteArray programPath;     // the current run's path, as QFile::encodeName gives it
    QApplication *app = nullptr;
    bool dead = false;          // shut down: the engine is released
    QThread *relayThread = nullptr; // empties the output queue
    OutputQueue *output = nullptr;  // lives on relayThread

    /* Starts the relay thread with the output queue, and routes the
     * console's calls into it. */
    void startRelay();
    /* The relay thread: one batch of the queue to its receivers. */
    void deliver(const QList<OutputQueue::Item> &batch);
};

#endif
