// The generator segment of wavedeck.h.
#include "wavedeck.h"

#include <QEventLoop>
#include <QThread>

std::atomic<Wavedeck *> theWavedeck{nullptr};

namespace {

// One callback entry: signal of the single instance with value.
template <typename Value>
void emitOnInstance(void (Wavedeck::*signal)(Value), Value value)
{
    Wavedeck *w = theWavedeck.load(std::memory_order_acquire);
    if (!w)
        return;
    w->deliver(QMetaMethod::fromSignal(signal), [w, signal, value] { emit(w->*signal)(value); });
}

void generatorFrequency(double value) { emitOnInstance(&Wavedeck::setFrequency, value); }
void generatorAmplitude(double value) { emitOnInstance(&Wavedeck::setAmplitude, value); }
void generatorPhase(double value) { emitOnInstance(&Wavedeck::setPhase, value); }
void generatorForm(int form) { emitOnInstance(&Wavedeck::setForm, form); }

// The short-lived thread that emits for a caller on the instance's thread.
class EmitThread : public QThread
{
public:
    explicit EmitThread(const std::function<void()> &emitSignal) : emitSignal(emitSignal) {}

protected:
    void run() override { emitSignal(); }

private:
    const std::function<void()> &emitSignal;
};

// Sent blocking-queued: the interpreter waits until the device has taken
// each value.
SEGINTERFACE generatorInterfaces[4] = {
    // caption, key, signature, connection type, partner, automatic
    // Установка частоты
    {"\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF7\xE0\xF1\xF2\xEE\xF2\xFB",
     "VirtualDeviceSetSignalFrequencyDouble", "2setFrequency( double )",
     Qt::BlockingQueuedConnection, nullptr, false},
    // Установка амплитуды
    {"\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xE0\xEC\xEF\xEB\xE8\xF2\xF3\xE4\xFB",
     "VirtualDeviceSetSignalAmplitudeDouble", "2setAmplitude( double )",
     Qt::BlockingQueuedConnection, nullptr, false},
    // Установка фазы
    {"\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF4\xE0\xE7\xFB",
     "VirtualDeviceSetSignalPhaseDouble", "2setPhase( double )",
     Qt::BlockingQueuedConnection, nullptr, false},
    // Установка формы сигнала
    {"\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF4\xEE\xF0\xEC\xFB \xF1\xE8\xE3\xED\xE0\xEB\xE0",
     "VirtualDeviceSetSignalFormInt0to4", "2setForm( int )",
     Qt::BlockingQueuedConnection, nullptr, false},
};

} // namespace

GENERATORCALLBACKS generatorCallbacks = {generatorFrequency, generatorAmplitude, generatorPhase,
                                         generatorForm};

SEGINTERFACES generatorSegment = {
    // Qv управление простым генератором
    "Qv \xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5 \xEF\xF0\xEE\xF1\xF2\xFB\xEC "
    "\xE3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0\xEE\xEC",
    "_qvsimplewavedeck",
    ":/new/icon.png",
    &generatorCallbacks,
    generatorInterfaces,
    sizeof generatorInterfaces / sizeof generatorInterfaces[0],
    0,       // instance: the host's
    1,       // maxInstances
    nullptr, // object: the host fills in the root instance
    nullptr, // item: the host's
    nullptr, // no run slot
    nullptr, // no stop slot: the host does not wait for it
    nullptr, // no placed method
    nullptr, // no removed method
    nullptr, // settings: the host's
};

Wavedeck::~Wavedeck()
{
    Wavedeck *self = this;
    theWavedeck.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

SEGINTERFACES *Wavedeck::initSegment()
{
    theWavedeck.store(this, std::memory_order_release);
    // A host started again in the same process counts instances afresh and
    // fills in the object again.
    generatorSegment.instance = 0;
    generatorSegment.object = nullptr;
    return &generatorSegment;
}

void Wavedeck::deliver(const QMetaMethod &signal, const std::function<void()> &emitSignal)
{
    if (QThread::currentThread() != thread() || !isSignalConnected(signal)) {
        emitSignal();
        return;
    }
    // On this object's own thread: a receiver here that is reached
    // blocking-queued is served by the local loop while the helper waits.
    QEventLoop loop;
    EmitThread helper(emitSignal);
    connect(&helper, &QThread::finished, &loop, &QEventLoop::quit);
    helper.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    helper.wait();
}
