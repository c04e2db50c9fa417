/*
 * consolette.h - the console segment: one window that shows program text.
 *
 * Segment "_qvdynusrinterface", display name "Консоль ВЕЛТ", no palette
 * icon, one automatic slot row (key "RelayEditorMessageQString",
 * "1sigRelayMessage( QString )") through which the host relays the text of
 * the runtime module, and stop slot "1stop()".
 *
 * Qv programs reach it through CONSOLECALLBACKS (qv_types.h), the record's
 * callback table, which hostLookup("_qvdynusrinterface") hands to the
 * extension library: color, clear and text only emit signals of the
 * single instance, theConsolette, so they may be called from any thread
 * once initSegment has run.  Their receivers live on the GUI thread; from
 * another thread the calls are queued there in the order they were made,
 * from the GUI thread they run at once.
 *
 * How text lands in the window:
 *   - it is inserted as plain text at the text area's cursor, then the
 *     cursor moves to the end, so successive texts are appended while the
 *     user's cursor placed inside the text gets one insertion there;
 *   - a selection the user made is left in place: nothing shown is ever
 *     deleted by new text;
 *   - it is shown in the colour of the last color call (the top byte of
 *     0xAARRGGBB is ignored, the colour is opaque), or the text area's
 *     own colour before any; a color call never recolours text already
 *     shown, selected or not;
 *   - Qv string bytes are decoded with the process-wide codec of Qv
 *     strings (textcodec.h), Windows-1251 unless the IDE chose another.
 *   - the window keeps the most recent lines only (qvoutput::KeptLines,
 *     outputqueue.h): older ones go, many at a time, as new ones come.
 *
 * A runtime module that runs programs on a worker thread hands its
 * extension libraries a table of its own in place of this one
 * (outputqueue.h): their calls then reach this table in batches, on the
 * GUI thread, so a program printing faster than the window inserts never
 * floods the GUI thread's event queue.
 *
 * The window is shown minimised by initSegment and refuses every close.
 * stop() answers pluginDead() at once, on every call, so the host may end.
 * The window is deleted while the application object is being destroyed,
 * before Qt tears down its widgets (a post routine of QCoreApplication):
 * the host keeps the plug-in loaded, and Qt deletes the plug-in's root
 * instance only after the application object is gone, which is too late
 * for a widget.
 */
#ifndef QV_CONSOLE_CONSOLETTE_H
#define QV_CONSOLE_CONSOLETTE_H

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>

#include <atomic>

#include "segment.h"

class UIMainForm;

class Consolette : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    Consolette();
    ~Consolette() override;

    /* Makes the window (once: a host started again in the same process
     * gets the same one), shows it minimised and returns consoleSegment. */
    SEGINTERFACES *initSegment() override;

signals:
    void msgToText(QString text);
    void setColor(QColor color);
    void clearText();
    void pluginDead();

public slots:
    /* Inserts text at the text area's cursor, keeping any selection, in
     * the current colour; then the cursor goes to the end. */
    void sigRelayMessage(QString text);
    /* The host's stop request: the window stays; pluginDead() at once. */
    void stop();
    /* The window's own stop request (toclose()). */
    void _stop();

private slots:
    void applyColor(QColor color);

private:
    friend void deleteConsoleWindow();

    QPointer<UIMainForm> form;
    QTextCharFormat textFormat; // the format of text still to come
};

/* The single instance, for the C callbacks; null before initSegment. */
extern std::atomic<Consolette *> theConsolette;

/* The callback table and the segment record. */
extern CONSOLECALLBACKS consoleCallbacks;
extern SEGINTERFACES consoleSegment;

#endif
