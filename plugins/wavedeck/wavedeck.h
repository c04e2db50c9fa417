/*
 * wavedeck.h - the generator segment: a windowless control of a simple
 * signal generator.
 *
 * Segment "_qvsimplewavedeck", display name "Qv управление простым
 * генератором", palette image ":/new/icon.png" (compiled in), no stop slot.
 * Four signal rows, each sent blocking-queued, which the user connects to
 * the slot rows of a generator device segment that carries the same keys:
 *
 *   caption                    key                                      signature
 *   "Установка частоты"        "VirtualDeviceSetSignalFrequencyDouble"  "2setFrequency( double )"
 *   "Установка амплитуды"      "VirtualDeviceSetSignalAmplitudeDouble"  "2setAmplitude( double )"
 *   "Установка фазы"           "VirtualDeviceSetSignalPhaseDouble"      "2setPhase( double )"
 *   "Установка формы сигнала"  "VirtualDeviceSetSignalFormInt0to4"      "2setForm( int )"
 *
 * Qv programs reach it through GENERATORCALLBACKS (qv_types.h), the
 * record's callback table: each entry emits one signal of the single
 * instance, theWavedeck, with the value unchanged, from any thread.
 *
 *   - From another thread than the instance's (the interpreter's thread)
 *     the signal is emitted there: through a blocking-queued connection
 *     the call returns once the receiver has handled the value; with
 *     nothing connected it returns at once.
 *   - From the instance's own thread (a client that runs its programs on
 *     the GUI thread) a blocking-queued emission would wait for the very
 *     thread that waits, for ever.  The signal is then emitted from a short
 *     helper thread while this thread runs a local event loop (user input
 *     held back) until the helper is done, so the value is delivered
 *     before the call returns.  A receiver connected directly would run on
 *     the helper thread; the rows are blocking-queued by contract.
 */
#ifndef QV_WAVEDECK_WAVEDECK_H
#define QV_WAVEDECK_WAVEDECK_H

#include <QMetaMethod>
#include <QObject>

#include <atomic>
#include <functional>

#include "segment.h"

class Wavedeck : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    Wavedeck() = default;
    ~Wavedeck() override;

    /* theWavedeck := this; returns generatorSegment.  Nothing else. */
    SEGINTERFACES *initSegment() override;

    /* Runs emitSignal, which emits signal of this object, as the callbacks
     * do (see above): at once on another thread or with nothing connected,
     * else from a helper thread while this thread runs a local loop. */
    void deliver(const QMetaMethod &signal, const std::function<void()> &emitSignal);

signals:
    void setFrequency(double value);
    void setAmplitude(double value);
    void setPhase(double value);
    void setForm(int form);
};

/* The single instance, for the C callbacks; null before initSegment. */
extern std::atomic<Wavedeck *> theWavedeck;

/* The callback table and the segment record. */
extern GENERATORCALLBACKS generatorCallbacks;
extern SEGINTERFACES generatorSegment;

#endif
