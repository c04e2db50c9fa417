/*
 * main.cpp - schemehost, the scheme host program.
 *
 * GUI texts are UTF-8 literals through tr(); the single-byte texts of
 * segment records go through the record-text codec, so there is no
 * process-wide codec for tr() to set.  The codec of Qv strings, which the
 * IDE may change for the whole process, is registered here, before any
 * plug-in is loaded, so that it belongs to the program and not to a
 * library.  Qt's own translations come from "qt_<locale>" in the working
 * directory when it is there.
 */
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "mainwindow.h"
#include "textcodec.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    (void)qvcodec::codecName();
    QTranslator translator;
    (void)translator.load(QStringLiteral("qt_") + QLocale::system().name(),
                          QStringLiteral("."));
    app.installTranslator(&translator);
    MainWindow window(&app);
    window.show();
    return app.exec();
}
