// The output queue and the console's routed table of outputqueue.h.
#include "outputqueue.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <atomic>
#include <cstring>

namespace {

/* A colour change or a clear weighs as much as a short text. */
const qsizetype CALL_WEIGHT = 16;

const char CONSOLE_SEGMENT[] = "_qvdynusrinterface";
const char GENERATOR_SEGMENT[] = "_qvsimplewavedeck";

} // namespace

OutputQueue::OutputQueue(Sink s, QObject *parent) : QObject(parent), sink(std::move(s)) {}

void OutputQueue::setLimit(qsizetype l)
{
    QMutexLocker lock(&mutex);
    limit = l;
}

void OutputQueue::putText(const QString &text)
{
    if (!text.isEmpty())
        put({EngineText, text, {}, 0}, text.size());
}

void OutputQueue::putConsoleText(const char *bytes)
{
    const qsizetype n = bytes ? qsizetype(std::strlen(bytes)) : 0;
    if (n > 0)
        put({ConsoleText, {}, QByteArray(bytes, n), 0}, n);
}

void OutputQueue::putCall(Kind kind, int value)
{
    put({kind, {}, {}, value}, CALL_WEIGHT);
}

void OutputQueue::put(Item item, qsizetype w)
{
    QThread *self = QThread::currentThread();
    // The delivering thread and the GUI thread never wait (see the head).
    const bool mayWait = self != thread() &&
                         (!QCoreApplication::instance() ||
                          self != QCoreApplication::instance()->thread());
    QMutexLocker lock(&mutex);
    const bool joins = !items.isEmpty() && items.last().kind == item.kind;
    if (joins && item.kind == EngineText)
        items.last().text += item.text;
    else if (joins && item.kind == ConsoleText)
        items.last().bytes += item.bytes;
    else
        items.append(std::move(item));
    weight += w;
    if (!scheduled) {
        scheduled = true;
        QMetaObject::invokeMethod(this, &OutputQueue::flush, Qt::QueuedConnection);
    }
    while (mayWait && weight > limit && !released)
        taken.wait(&mutex);
}

/* Runs on the queue's thread only.  A sink that lets that thread's event
 * loop run (a local loop of a segment's entry) may reach the next posted
 * flush, or a pause's, in the middle of a batch: that call delivers
 * nothing and the outer one posts a delivery of its own once its batch is
 * done, so batches never overtake each other and a delivery is never
 * entered again while one is under way. */
void OutputQueue::flush()
{
    QList<Item> batch;
    {
        QMutexLocker lock(&mutex);
        if (delivering > 0) {
            deferred = true;
            return;
        }
        batch.swap(items);
        weight = 0;
        scheduled = false;
        if (batch.isEmpty())
            return;
        ++delivering;
        taken.wakeAll();
    }
    sink(batch);
    QMutexLocker lock(&mutex);
    --delivering;
    if (deferred) {
        deferred = false;
        scheduled = true;
        QMetaObject::invokeMethod(this, &OutputQueue::flush, Qt::QueuedConnection);
    }
    taken.wakeAll();
}

void OutputQueue::release()
{
    QMutexLocker lock(&mutex);
    released = true;
    taken.wakeAll();
}

void OutputQueue::reset()
{
    QMutexLocker lock(&mutex);
    released = false;
}

void OutputQueue::waitDelivered()
{
    QMutexLocker lock(&mutex);
    while ((!items.isEmpty() || delivering > 0) && !released)
        taken.wait(&mutex);
}

qsizetype OutputQueue::pending() const
{
    QMutexLocker lock(&mutex);
    return weight;
}

/* ---- the segments' routed tables ----------------------------------------------------------- */

namespace {

std::atomic<SEGLOOKUP> hostLookup{nullptr};
std::atomic<const CONSOLECALLBACKS *> ownConsole{nullptr};
std::atomic<const GENERATORCALLBACKS *> ownGenerator{nullptr};
/* The routed queue; its owner unroutes it (route(nullptr)) before it goes. */
std::atomic<OutputQueue *> routedQueue{nullptr};

/* The queue a segment call made on this thread joins, or null. */
OutputQueue *queueHere()
{
    OutputQueue *q = routedQueue.load(std::memory_order_acquire);
    if (!q)
        return nullptr;
    QThread *self = QThread::currentThread();
    QCoreApplication *app = QCoreApplication::instance();
    if (self == q->thread() || (app && self == app->thread()))
        return nullptr;
    return q;
}

/* One entry of the console's routed table: joins the queue, or calls the
 * segment's own entry at once. */
void routedCall(OutputQueue::Kind kind, int value)
{
    if (OutputQueue *q = queueHere())
        q->putCall(kind, value);
    else
        qvoutput::deliverCall({kind, {}, {}, value});
}

/* One entry of the generator's routed table.  The generator's own entry
 * runs on the calling thread, as it would without the queue: on the
 * interpreter's thread its signal goes blocking-queued to the device,
 * which handles each value before the program goes on.  Only first, what
 * the program printed before the call is delivered, so the device's values
 * and the console's lines keep program order.  (Delivered from the queue
 * on the GUI thread instead, the call would have to run a local event
 * loop there, inside a batch.) */
template <typename Entry, typename Value>
void routedGeneratorCall(Entry GENERATORCALLBACKS::*entry, Value value)
{
    if (OutputQueue *q = queueHere())
        q->waitDelivered();
    if (const GENERATORCALLBACKS *g = ownGenerator.load(std::memory_order_acquire))
        (g->*entry)(value);
}

void routedText(const char *text)
{
    if (OutputQueue *q = queueHere())
        q->putConsoleText(text);
    else if (const CONSOLECALLBACKS *c = ownConsole.load(std::memory_order_acquire))
        c->text(text);
}

void routedColor(int rgb) { routedCall(OutputQueue::ConsoleColor, rgb); }
void routedClear(void) { routedCall(OutputQueue::ConsoleClear, 0); }
void routedFrequency(double v) { routedGeneratorCall(&GENERATORCALLBACKS::frequency, v); }
void routedAmplitude(double v) { routedGeneratorCall(&GENERATORCALLBACKS::amplitude, v); }
void routedPhase(double v) { routedGeneratorCall(&GENERATORCALLBACKS::phase, v); }
void routedForm(int form) { routedGeneratorCall(&GENERATORCALLBACKS::form, form); }

CONSOLECALLBACKS routedConsole = {routedColor, routedClear, routedText};
GENERATORCALLBACKS routedGenerator = {routedFrequency, routedAmplitude, routedPhase, routedForm};

void *wrappedLookup(const char *segmentName)
{
    SEGLOOKUP host = hostLookup.load(std::memory_order_acquire);
    void *table = host ? host(segmentName) : nullptr;
    if (!table || !segmentName)
        return table;
    if (std::strcmp(segmentName, CONSOLE_SEGMENT) == 0) {
        ownConsole.store(static_cast<const CONSOLECALLBACKS *>(table), std::memory_order_release);
        return &routedConsole;
    }
    if (std::strcmp(segmentName, GENERATOR_SEGMENT) == 0) {
        ownGenerator.store(static_cast<const GENERATORCALLBACKS *>(table),
                           std::memory_order_release);
        return &routedGenerator;
    }
    return table;
}

} // namespace

namespace qvoutput {

/* The removal runs in a turn of its own: the text area then lays out what
 * it keeps, which takes a while, and that must not add to the turn that
 * inserted a batch.  One removal is pending at a time (a property of the
 * document says so). */
void keepRecentLines(QTextDocument *doc)
{
    static const char pending[] = "_qv_trim_pending";
    if (!doc || doc->blockCount() <= KeptLines + TrimLines || doc->property(pending).toBool())
        return;
    doc->setProperty(pending, true);
    QMetaObject::invokeMethod(
        doc,
        [doc] {
            doc->setProperty(pending, false);
            const int count = doc->blockCount();
            if (count <= KeptLines)
                return;
            QTextCursor cut(doc);
            cut.setPosition(doc->findBlockByNumber(count - KeptLines).position(),
                            QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        },
        Qt::QueuedConnection);
}

SEGLOOKUP wrapLookup(SEGLOOKUP host)
{
    hostLookup.store(host, std::memory_order_release);
    return host ? wrappedLookup : nullptr;
}

void route(OutputQueue *queue)
{
    routedQueue.store(queue, std::memory_order_release);
}

OutputQueue *routed()
{
    return routedQueue.load(std::memory_order_acquire);
}

bool deliverCall(const OutputQueue::Item &item)
{
    const CONSOLECALLBACKS *c = ownConsole.load(std::memory_order_acquire);
    switch (item.kind) {
    case OutputQueue::EngineText:
        return false;
    case OutputQueue::ConsoleText:
        if (c)
            c->text(item.bytes.constData());
        break;
    case OutputQueue::ConsoleColor:
        if (c)
            c->color(item.value);
        break;
    case OutputQueue::ConsoleClear:
        if (c)
            c->clear();
        break;
    }
    return true;
}

} // namespace qvoutput
