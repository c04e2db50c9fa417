/*
 * mainwindow.h - the scheme host's main window and its start-up.
 *
 * The constructor is the whole start-up: core settings, the two scenes,
 * the segment plug-ins of "plugins/" in the application directory, the
 * runtime module ("qvstudio.*" before "qvrunner.*") and the automatic
 * connections.  Closing asks every segment with a stop slot to stop and
 * ends the program once each of them has answered pluginDead().
 */
#ifndef QV_HOST_MAINWINDOW_H
#define QV_HOST_MAINWINDOW_H

#include <QMainWindow>
#include <QSet>
#include <QString>

#include "segment.h"

QT_BEGIN_NAMESPACE
class QApplication;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class CollectionScene;
class ConnectableItem;
class ConnectionList;
class MainScene;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(QApplication *app, QWidget *parent = nullptr);
    ~MainWindow() override;

    /* Takes item off the canvas with its lines and connections and puts it
     * back at the end of the palette; its removed method runs. */
    void returnToPalette(ConnectableItem *item);

    /* How many segments are still awaited with pluginDead(). */
    int stopCount() const { return awaitingStop.size(); }

    QApplication *app;
    ConnectionList *connections;
    Ui::MainWindow *ui;
    MainScene *mainScene;
    CollectionScene *collectionScene;
    QString pluginSettingsDir; // core setting: where plug-in ".pst" files are
    QString lastSceneLoaded;   // core setting: the scheme loaded last

signals:
    void run();
    void stop();

public slots:
    /* A segment has stopped.  Each segment counts once, however often it
     * answers; the last one ends the event loop with code 0. */
    void pluginDead();
    /* Defines the two core settings in list and takes their values. */
    SettingsList exchangeSettings(SettingsList list);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadPlugins(const QString &dir);
    void loadPlugin(const QString &path);
    void loadRuntimeModule();
    void awaitStop(SEGINTERFACES *record);
    void reportWriteFailure(const QString &fileName);

    /* The objects of the segments whose stop slot and pluginDead() are
     * connected and whose answer has not come yet. */
    QSet<QObject *> awaitingStop;
    bool writeFailureShown = false;
};

#endif
