/*
 * fuzz_pst - one input is a segment's settings file (".pst").  The host's
 * settings store loads it as the host does at its start; every value is
 * read in each form a segment or the settings dialog reads one (a colour
 * through storedColor, as the colour editor takes it); the store then
 * writes its file and a second store loads that.  Faults are the
 * sanitizers' reports.
 */
#include "fuzz_common.h"
#include "fuzz_qt.h"

#include <QGuiApplication>

#include "colorpicker.h"
#include "variantsettings.h"

#include <QColor>

static void readAll(const VariantSettings &store)
{
    for (const SETTINGDESC &d : store.records) {
        (void)d.value.toInt();
        (void)d.value.toDouble();
        (void)d.value.toBool();
        (void)d.value.toString();
        (void)d.value.toStringList();
        (void)storedColor(d.value.value<QColor>());
    }
}

static void job(void *p)
{
    fz_write_file("p.pst", *(const std::string *)p);
    {
        VariantSettings store(QStringLiteral("p"), nullptr);
        readAll(store);
        if (store.records.isEmpty() || !store.syncSettings())
            return;
    }
    VariantSettings again(QStringLiteral("p"), nullptr);
    readAll(again);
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
