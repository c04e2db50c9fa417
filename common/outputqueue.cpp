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
        put({EngineText, text, {}, 0, 0}, text.size());
}

void OutputQueue::putConsoleText(const char *bytes)
{
    const qsizetype n = bytes ? qsizetype(std::strlen(bytes)) : 0;
    if (n > 0)
        put({ConsoleText, {}, QByteArray(bytes, n), 0, 0}, n);
}

void OutputQueue::putCall(Kind kind, int value, double number)
{
    put({kind, {}, {}, value, number}, CALL_WEIGHT);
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

void OutputQueue::flush()
{
    QList<Item> batch;
    {
        QMutexLocker lock(&mutex);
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

/* One entry of the routed tables: joins the queue, or calls the
 * segment's own entry at once. */
void routedCall(OutputQueue::Kind kind, int value, double number)
{
    if (OutputQueue *q = queueHere())
        q->putCall(kind, value, number);
    else
        qvoutput::deliverCall({kind, {}, {}, value, number});
}

void routedText(const char *text)
{
    if (OutputQueue *q = queueHere())
        q->putConsoleText(text);
    else if (const CONSOLECALLBACKS *c = ownConsole.load(std::memory_order_acquire))
        c->text(text);
}

void routedColor(int rgb) { routedCall(OutputQueue::ConsoleColor, rgb, 0); }
void routedClear(void) { routedCall(OutputQueue::ConsoleClear, 0, 0); }
void routedFrequency(double v) { routedCall(OutputQueue::GeneratorFrequency, 0, v); }
void routedAmplitude(double v) { routedCall(OutputQueue::GeneratorAmplitude, 0, v); }
void routedPhase(double v) { routedCall(OutputQueue::GeneratorPhase, 0, v); }
void routedForm(int form) { routedCall(OutputQueue::GeneratorForm, form, 0); }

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
    const GENERATORCALLBACKS *g = ownGenerator.load(std::memory_order_acquire);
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
    case OutputQueue::GeneratorFrequency:
        if (g)
            g->frequency(item.number);
        break;
    case OutputQueue::GeneratorAmplitude:
        if (g)
            g->amplitude(item.number);
        break;
    case OutputQueue::GeneratorPhase:
        if (g)
            g->phase(item.number);
        break;
    case OutputQueue::GeneratorForm:
        if (g)
            g->form(item.value);
        break;
    }
    return true;
}

} // namespace qvoutput
