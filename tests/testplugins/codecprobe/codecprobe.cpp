// A library with its own copy of the codec helpers, as every segment and
// the IDE have: the process-wide choice must be the same seen from here.
#include "textcodec.h"

extern "C" __attribute__((visibility("default"))) int codecprobe_set(const char *name)
{
    return qvcodec::setCodecName(name) ? 1 : 0;
}

// The current codec's name and the text of the byte 0xDF, UTF-8.
extern "C" __attribute__((visibility("default"))) const char *codecprobe_state(void)
{
    static QByteArray out;
    out = qvcodec::codecName() + ' ' + qvcodec::toText("\xDF").toUtf8();
    return out.constData();
}
