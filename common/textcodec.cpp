// The codec helpers of textcodec.h.
#include "textcodec.h"

#include <QFile>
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

// The process-wide codec: registered once in Qt's codec registry (which
// owns it), found there by every module, passing each conversion on to the
// codec chosen last.
const char processCodecName[] = "x-qv-process";

class ProcessCodec : public QTextCodec
{
public:
    std::atomic<QTextCodec *> target{windows1251()};

    QByteArray name() const override { return processCodecName; }
    int mibEnum() const override { return -3001; } // private: no IANA number

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override
    {
        return target.load(std::memory_order_acquire)->toUnicode(in, length, state);
    }
    QByteArray convertFromUnicode(const QChar *in, int length,
                                  ConverterState *state) const override
    {
        return target.load(std::memory_order_acquire)->fromUnicode(in, length, state);
    }
};

// This module's handle on the process codec, looked up once.
std::atomic<ProcessCodec *> processCodec{nullptr};

ProcessCodec *process()
{
    ProcessCodec *p = processCodec.load(std::memory_order_acquire);
    if (p)
        return p;
    // Another module's registration is another module's class: the codec is
    // only ever used through QTextCodec's virtual functions and target,
    // whose layout every copy of this file shares.
    p = static_cast<ProcessCodec *>(QTextCodec::codecForName(processCodecName));
    if (!p)
        p = new ProcessCodec; // the registry takes ownership
    processCodec.store(p, std::memory_order_release);
    return p;
}

QTextCodec *codec()
{
    return process()->target.load(std::memory_order_acquire);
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
    if (c == process())
        c = nullptr; // the process codec cannot be its own target
    process()->target.store(c ? c : latin1(), std::memory_order_release);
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

QString engineText(const char *text, const QByteArray &fileName)
{
    if (!text)
        return QString();
    const QByteArrayView bytes(text);
    if (fileName.isEmpty())
        return codec()->toUnicode(bytes.data(), int(bytes.size()));
    QString out;
    qsizetype from = 0; // the start of the text not yet decoded
    for (qsizetype at = bytes.indexOf(fileName); at >= 0;
         at = bytes.indexOf(fileName, from)) {
        // Each run apart: a name never shares a multi-byte sequence with
        // the text around it.
        out += codec()->toUnicode(bytes.data() + from, int(at - from));
        out += QFile::decodeName(fileName);
        from = at + fileName.size();
    }
    out += codec()->toUnicode(bytes.data() + from, int(bytes.size() - from));
    return out;
}

} // namespace qvcodec
