/*
 * fuzz_ide_settings - one input is the IDE's settings file "QvWUNini.set".
 * The IDE's settings load it as the IDE does at its start.  Faults besides
 * the sanitizers' reports (each aborts with a line on standard error): a
 * number the file holds that is left outside the settings dialog's range,
 * and a colour whose kind is none a colour can have.
 */
#include "fuzz_common.h"
#include "fuzz_qt.h"

#include <QGuiApplication>

#include "colorpicker.h"
#include "settings.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <stdio.h>
#include <stdlib.h>

static void fault(const char *what, const char *key)
{
    fprintf(stderr, "fuzz_ide_settings: %s: %s\n", what, key);
    abort();
}

// The kind byte of a colour, read from its stream form.
static int kindOf(const QColor &c)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << c;
    }
    return bytes.isEmpty() ? -1 : (signed char)bytes[0];
}

static void job(void *p)
{
    fz_write_file("QvWUNini.set", *(const std::string *)p);
    Settings s;
    struct Range {
        const char *key;
        double value, low, high;
    };
    const Range ranges[] = {
        {"ViewSettings/ProgramText/DistanciesAndSizes/leftIndent", double(s.leftIndent), 1, 40},
        {"ViewSettings/ProgramText/DistanciesAndSizes/RightMargin", double(s.RightMargin), 100,
         2000},
        {"ViewSettings/ProgramText/DistanciesAndSizes/InterLine", double(s.InterLine), -3, 3},
        {"ViewSettings/ProgramText/DistanciesAndSizes/HorSpace", double(s.HorSpace), 3, 10},
        {"ViewSettings/ProgramText/OtherSettings/float_precission", double(s.float_precission), 0,
         7},
        {"ViewSettings/ProgramText/OtherSettings/float_style", double(s.float_style), 0, 1},
    };
    for (const Range &r : ranges)
        if (s.contains(QLatin1String(r.key)) && (r.value < r.low || r.value > r.high))
            fault("a number outside its range", r.key);
    const QColor *colours[] = {
        &s.operationTextColor, &s.varTextColor,     &s.autocommentTextColor,
        &s.commentTextColor,   &s.intConstTextColor, &s.floatConstTextColor,
        &s.textConstTextColor, &s.operationFrameColor, &s.arrayFrameColor,
        &s.blockFrameColor,    &s.emptyBackgroundColor, &s.fantomColor,
        &s.cursorColor,        &s.editColor,        &s.selectionColor,
        &s.breakpointColor,    &s.breakpointCursorColor, &s.arrowStopColor,
        &s.storedPositionColor};
    for (const QColor *c : colours) {
        const int kind = kindOf(*c);
        if (kind < QColor::Invalid || kind > QColor::ExtendedRgb)
            fault("a colour of no kind", "FontsAndColors");
    }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    fz_qt_app<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input((const char *)data, size);
    fz_run(job, &input);
    return 0;
}
