/*
 * main.cpp - schemehost, the scheme host program.
 *
 * GUI texts are UTF-8 literals through tr(); the single-byte texts of
 * segment records go through the record-text codec, so there is no
 * process-wide codec for tr() to set.  Qt's own translations come from
 * "qt_<locale>" in the working directory when it is there.
 */
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "mainwindow.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator translator;
    (void)translator.load(QStringLiteral("qt_") + QLocale::system().name(),
                          QStringLiteral("."));
    app.installTranslator(&translator);
    MainWindow window(&app);
    window.show();
    return app.exec();
}
