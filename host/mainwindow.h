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

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPointF>
#include <QSet>
#include <QString>

#include "connectionlist.h"
#include "segment.h"

QT_BEGIN_NAMESPACE
class QApplication;
class QDomElement;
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
    /* Takes item off the palette and puts it on the canvas at position;
     * its placed method runs. */
    void placeOnCanvas(ConnectableItem *item, QPointF position);

    /* Scheme files (schemefiles.cpp). */
    bool writeScheme(QString name);
    /* Asks whether a modified scheme is to be saved; true: go on. */
    bool askToSave();

    /* Draws the lines of segment's connections: those it sends, and with
     * all also those it receives. */
    void drawConnectionsOf(SEGINTERFACES *segment, bool all);

    /* How many segments are still awaited with pluginDead(). */
    int stopCount() const { return awaitingStop.size(); }

    QApplication *app;
    ConnectionList *connections;
    Ui::MainWindow *ui;
    MainScene *mainScene;
    CollectionScene *collectionScene;
    QFileSystemWatcher watcher; // the working directory, for the schemes list
    QString selectedScheme;     // the schemes list's choice
    QString pluginSettingsDir;  // core setting: where plug-in ".pst" files are
    QString lastSceneLoaded;    // core setting: the scheme loaded last

signals:
    void run();
    void stop();

public slots:
    /* Redraws every connection line of the canvas, one per connection. */
    void drawAllConnections();
    /* Reads the scheme named filename (no extension) onto the canvas. */
    bool loadMainScene(QString filename);
    /* Fills the schemes list from the working directory. */
    void loadSchemesCombo(QString s = QString());
    /* Saves the open scheme under a new name. */
    void checkAndSave(QString name);
    /* A segment has stopped.  Each segment counts once, however often it
     * answers; the last one ends the event loop with code 0. */
    void pluginDead();
    /* Defines the two core settings in list and takes their values. */
    SettingsList exchangeSettings(SettingsList list);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_openSettings_clicked();
    void on_deleteScheme_clicked();
    void on_schemesCombo_currentTextChanged(const QString &s);
    void on_saveSchemeAs_clicked();
    void on_testLoad_clicked();
    bool on_saveScheme_clicked();
    void on_clearScheme_clicked();
    /* Opens the interface selector for a segment with a palette item. */
    void SigSlotSelector(SEGINTERFACES *segment);

private:
    /* The three levels of the scheme reader (schemefiles.cpp). */
    bool readInterfaces(const QDomElement &element);
    bool readSignal(const QDomElement &element, SEGINTERFACES *sender);
    bool readReceiver(const QDomElement &element, SEGINTERFACES *sender, int signalIndex);
    /* Reads filename + ".qrs" onto the (emptied) canvas; false after its
     * message. */
    bool readSchemeFile(const QString &filename);
    /* The canvas's name, shown in openedScheme. */
    void nameCanvas(const QString &name);

    void loadPlugins(const QString &dir);
    void loadPlugin(const QString &path);
    void loadRuntimeModule();
    void awaitStop(SEGINTERFACES *record);
    void reportWriteFailure(const QString &fileName);

    /* The objects of the segments whose stop slot and pluginDead() are
     * connected and whose answer has not come yet. */
    QSet<QObject *> awaitingStop;
    bool writeFailureShown = false;
    /* While a scheme is read: the connections that stood before, not yet
     * listed by it (schemefiles.cpp). */
    QList<CONNECTION> standingConnections;
};

#endif
