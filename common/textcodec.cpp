// The codec helpers of textcodec.h.
#include "textcodec.h"

#include <QTextCodec>

#include <atomic>

namespace {

// The codec of record texts and the default process-wide codec.
QTextCodec *windows1251()
{
    static QTextCodec *const codec = [] {
        QTextCodec *c = QTextCodec::codecForName("windows-1251");
        return c ? c : QTextCodec::codecForName("ISO-8859-1");
    }();
    return codec;
}

QTextCodec *latin1()
{
    static QTextCodec *const codec = QTextCodec::codecForName("ISO-8859-1");
    return codec;
}

std::atomic<QTextCodec *> current{nullptr};

QTextCodec *codec()
{
    QTextCodec *c = current.load(std::memory_order_acquire);
    if (!c) {
        // First use: settle on the default unless setCodecName came first.
        QTextCodec *expected = nullptr;
        current.compare_exchange_strong(expected, windows1251(), std::memory_order_acq_rel);
        c = current.load(std::memory_order_acquire);
    }
    return c;
}

} // namespace

namespace qvcodec {

QString toText(const char *bytes)
{
    return bytes ? codec()->toUnicode(bytes) : QString();
}

QString toText(const QByteArray &bytes)
{
    return codec()->toUnicode(bytes);
}

QByteArray toBytes(const QString &text)
{
    return codec()->fromUnicode(text);
}

bool setCodecName(const QByteArray &name)
{
    QTextCodec *c = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    current.store(c ? c : latin1(), std::memory_order_release);
    return c != nullptr;
}

QByteArray codecName()
{
    return codec()->name();
}

QString recordText(const char *bytes)
{
    return bytes ? windows1251()->toUnicode(bytes) : QString();
}

} // namespace qvcodec
