// The console segment of consolette.h.
#include "consolette.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextEdit>

#include "outputqueue.h"
#include "textcodec.h"
#include "uimainform.h"

std::atomic<Consolette *> theConsolette{nullptr};

namespace {

// The callback entries: signals of the single instance, nothing else.
void consoleColor(int rgb)
{
    if (Consolette *c = theConsolette.load(std::memory_order_acquire))
        emit c->setColor(QColor::fromRgb(QRgb(uint32_t(rgb)))); // alpha ignored, opaque
}

void consoleClear(void)
{
    if (Consolette *c = theConsolette.load(std::memory_order_acquire))
        emit c->clearText();
}

void consoleText(const char *text)
{
    if (Consolette *c = theConsolette.load(std::memory_order_acquire))
        emit c->msgToText(qvcodec::toText(text));
}

SEGINTERFACE consoleInterfaces[1] = {
    // caption, key, signature, connection type, partner, automatic
    {"", "RelayEditorMessageQString", "1sigRelayMessage( QString )", Qt::AutoConnection,
     nullptr, true},
};

} // namespace

CONSOLECALLBACKS consoleCallbacks = {consoleColor, consoleClear, consoleText};

SEGINTERFACES consoleSegment = {
    "\xCA\xEE\xED\xF1\xEE\xEB\xFC \xC2\xC5\xCB\xD2", // Консоль ВЕЛТ
    "_qvdynusrinterface",
    nullptr, // no icon: no palette item
    &consoleCallbacks,
    consoleInterfaces,
    sizeof consoleInterfaces / sizeof consoleInterfaces[0],
    0,       // instance: the host's
    1,       // maxInstances
    nullptr, // object: the host fills in the root instance
    nullptr, // item: the host's
    nullptr, // no run slot
    "1stop()",
    nullptr, // no placed method
    nullptr, // no removed method
    nullptr, // settings: the host's
};

// Called by QCoreApplication while the application object is destroyed,
// before the widgets go.
void deleteConsoleWindow()
{
    if (Consolette *c = theConsolette.load(std::memory_order_acquire))
        delete c->form.data();
}

Consolette::Consolette() = default;

Consolette::~Consolette()
{
    Consolette *self = this;
    theConsolette.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Qt deletes the root instance after the application object; an
    // instance deleted earlier takes its window and its post routine along.
    if (QCoreApplication::instance()) {
        qRemovePostRoutine(deleteConsoleWindow);
        delete form.data();
    }
}

SEGINTERFACES *Consolette::initSegment()
{
    theConsolette.store(this, std::memory_order_release);
    // A host started again in the same process counts instances afresh and
    // fills in the object again.
    consoleSegment.instance = 0;
    consoleSegment.object = nullptr;
    if (!form) {
        form = new UIMainForm;
        QTextEdit *edit = form->textEdit();
        // An undo history would keep every line ever shown, and every line
        // dropped to keep the window's size (keepRecentLines).
        edit->document()->setUndoRedoEnabled(false);
        textFormat = edit->currentCharFormat();
        connect(this, &Consolette::msgToText, this, &Consolette::sigRelayMessage);
        connect(this, &Consolette::setColor, this, &Consolette::applyColor);
        connect(this, &Consolette::clearText, edit, &QTextEdit::clear);
        connect(form, &UIMainForm::toclose, this, &Consolette::_stop);
        qAddPostRoutine(deleteConsoleWindow);
    }
    form->showMinimized();
    return &consoleSegment;
}

void Consolette::sigRelayMessage(QString text)
{
    if (!form)
        return;
    QTextEdit *edit = form->textEdit();
    QTextCursor cursor = edit->textCursor();
    // Insert where the cursor stands without replacing a selection: the
    // text shown must survive whatever the user has selected.
    cursor.setPosition(cursor.position());
    cursor.insertText(text, textFormat);
    // A program printing without end must not exhaust memory.
    qvoutput::keepRecentLines(edit->document());
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
}

void Consolette::applyColor(QColor color)
{
    // Only the text still to come: setting the text area's colour would
    // also recolour a selection made by the user.
    textFormat.setForeground(color);
}

void Consolette::stop()
{
    if (form)
        form->close(); // refused: the window stays
    emit pluginDead();
}

void Consolette::_stop()
{
    emit pluginDead();
}
