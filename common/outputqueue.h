/*
 * outputqueue.h - a run's printed output on its way from the interpreter's
 * thread to the thread that shows it: in batches, in program order, and
 * with a bound on what may wait.
 *
 * A program that prints faster than a window can insert must neither fill
 * the GUI thread's event queue without end (the GUI then never reaches the
 * user's keys, "Стоп" or a close) nor cost a round trip through the GUI's
 * event loop per line.  So the interpreter's thread puts what it prints
 * into an OutputQueue, and the thread the queue object lives on (the
 * delivering thread) takes everything that has gathered in one go and
 * hands it, as one batch, to the sink the owner gave:
 *   - texts that follow each other are joined into one item of their kind
 *     (engine text apart from console text), so one turn of the
 *     delivering thread inserts all that was printed since the last;
 *   - the order of everything put stays: engine text, console text, colour
 *     changes and clears come out as they went in;
 *   - the first put after a delivery posts one delivery to the queue's
 *     thread (a queued call of flush); the owner also calls flush itself
 *     where what was printed must show first (a pause, the end of a run);
 *   - a thread that puts while more than the limit (characters of text,
 *     16 for a colour or a clear) is waiting sleeps until a delivery has
 *     taken it, or until release(): memory stays bounded and the printer
 *     runs at the pace of the window.  Puts made on the queue's own thread
 *     or on the application's (GUI) thread never wait: that thread may be
 *     the one that delivers, or the one the delivery waits for.
 *
 * release() (a stop request, the window going) lets every waiting and
 * later put through without waiting, so a stop or a shutdown never waits
 * for the window; nothing put is dropped, it is delivered with the rest.
 * reset() ends that at the next run's start.
 *
 * The segments' tables: a runtime module hands its extension libraries
 * wrapLookup(host) instead of the host's lookup.  It answers as the host's
 * does, except that for the console ("_qvdynusrinterface") and the
 * generator ("_qvsimplewavedeck") it gives tables of this helper's own.
 * Called on a worker thread while a queue is routed (route):
 *   - the console's entries put the call into that queue: what outwin,
 *     color and clearwin do keeps its place among the engine's text, and
 *     a program calling them without end waits for the window as a
 *     printer does; a sink hands those items to the console's own entries
 *     with deliverCall, on the delivering thread;
 *   - the generator's entries first wait until everything put before has
 *     been delivered (waitDelivered), then call the generator's own entry
 *     on the worker thread, whose blocking-queued signal waits there until
 *     the device has handled the value.  So the device's values and the
 *     console's lines keep program order, and the delivering thread never
 *     waits for the device inside a batch.
 * On the GUI thread, or with no queue routed, both call the segment's own
 * entries at once.
 *
 * Each module that links this static library has its own copy of the
 * routing state; a module routes only its own extension libraries.
 */
#ifndef QV_OUTPUTQUEUE_H
#define QV_OUTPUTQUEUE_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <functional>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

#include "qv_types.h"

class OutputQueue : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        EngineText,         // text: engine output (decoded by the printer)
        ConsoleText,        // bytes: a console text call, as the program gave it
        ConsoleColor,       // value: a console color call (0xRRGGBB)
        ConsoleClear        // a console clear call
    };
    struct Item {
        Kind kind;
        QString text;
        QByteArray bytes;
        int value;
    };
    /* Hands one batch on: what was waiting, in order, adjacent texts of
     * one kind joined. */
    using Sink = std::function<void(const QList<Item> &)>;

    /* What may wait before a put waits, by default: what one turn of the
     * GUI thread inserts at most, small enough that the turn stays short
     * (about 1,400 lines of 12 characters; a text area lays them out in
     * some tens of milliseconds), large enough that the printer rarely
     * waits on a window that keeps up. */
    static const qsizetype DefaultLimit = 1 << 14;

    explicit OutputQueue(Sink sink, QObject *parent = nullptr);

    void setLimit(qsizetype limit);

    /* Any thread: appends (see the head for when the caller waits). */
    void putText(const QString &text);
    void putConsoleText(const char *bytes);
    /* A console call of another kind, with its argument. */
    void putCall(Kind kind, int value);

    /* The queue's thread: hands everything waiting to the sink, in order;
     * reached again from inside the sink, it defers to the delivery under
     * way, which posts one more when it is done. */
    void flush();

    /* Any thread: puts no longer wait, from now until reset(). */
    void release();
    void reset();

    /* A putting thread: waits until everything put so far has been handed
     * to the sink and the sink has returned (or until release()). */
    void waitDelivered();

    /* What is waiting, counted as the limit counts it. */
    qsizetype pending() const;

private:
    void put(Item item, qsizetype weight);

    Sink sink;
    mutable QMutex mutex;
    QWaitCondition taken;  // a delivery took the items, or release()
    QList<Item> items;     // waiting, in order; under mutex
    qsizetype weight = 0;  // their weight; under mutex
    qsizetype limit = DefaultLimit;
    bool scheduled = false;  // a delivery is posted; under mutex
    int delivering = 0;      // deliveries handing items to the sink; under mutex
    bool released = false;   // under mutex
    bool deferred = false;   // a flush came while a delivery was under way; under mutex
};

namespace qvoutput {

/* How many lines a window that shows program output keeps at least: the
 * console's and the IDE's message dock drop their oldest lines beyond it,
 * so that a program printing for hours cannot exhaust memory. */
const int KeptLines = 100000;
/* How many more it may hold before they go, all at once: every removal at
 * the top costs a text area the layout of all it holds, so lines go in
 * large steps rather than a few with every batch. */
const int TrimLines = 10000;

/* Once doc holds more than KeptLines + TrimLines, drops its oldest lines
 * down to KeptLines, with the next turn of doc's thread. */
void keepRecentLines(QTextDocument *doc);

/* The lookup to hand the extension libraries in place of host (null when
 * host is null); host is kept for it. */
SEGLOOKUP wrapLookup(SEGLOOKUP host);

/* The queue that segment calls made on worker threads join; null: none. */
void route(OutputQueue *queue);
OutputQueue *routed();

/* For a sink: a segment call handed to the segment's own entry (nothing
 * when the host's lookup found no such segment).  Returns false for
 * engine text, which is the sink's own to place. */
bool deliverCall(const OutputQueue::Item &item);

} // namespace qvoutput

#endif
