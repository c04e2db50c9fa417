/*
 * fuzz_qt.h - the application object of the targets that read what the
 * host and the IDE read: Qt decodes values of any type a file can name
 * (pixmaps and icons need an application), offscreen, made once at
 * initialisation and kept for the whole run.
 */
#ifndef QV_FUZZ_QT_H
#define QV_FUZZ_QT_H

#include <QByteArray>

template <class App> App *fz_qt_app()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "fuzz";
    static char *qtArgv[] = {name, nullptr};
    return new App(qtArgc, qtArgv);
}

#endif
