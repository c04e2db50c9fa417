/*
 * mainwindow.h - MainWindow, the IDE's one top-level window (object name
 * "WUN_Window"): the Designer form's menus, actions and toolbar, the
 * program view as central widget, five docks, the debugger, and the IDE's
 * state (current file, recent programs, layout file).  It receives every
 * command: menu, toolbar, shortcut and context-menu commands, and the
 * requests other segments send through the IDE's interface rows.  The run
 * commands it forwards to its Debugger (debugger.h), which keeps the run
 * state and the worker; the window asks it whether a run is in progress.
 *
 * Where the code lives:
 *   mainwindow.cpp         construction, the enabling rules, refresh, zoom,
 *                          wait cursor, closing and exit
 *   mainwindow_files.cpp   new, open, load and show a program; the layout
 *                          file "LayoutSettings.lay"
 *   mainwindow_host.cpp    the requests of other segments, the message
 *                          relay and the engine's output outside runs
 *   mainwindow_edit.cpp    cursor services, editing commands, keys and the
 *                          context menu of the program view
 *   mainwindow_input.cpp   the choice list's side: filling it, applying
 *                          accepted input
 *   mainwindow_keys.cpp    the view's keys and context menu
 *   mainwindow_recent.cpp  the recent-programs submenu and the settings
 *                          dialog's command
 *   mainwindow_debug.cpp   the run commands forwarded to the debugger;
 *                          the stop position, folding, breakpoints,
 *                          watches and value edits
 *   mainwindow_info.cpp    the operation information (Dock3, Dock4)
 */
#ifndef QV_IDE_MAINWINDOW_H
#define QV_IDE_MAINWINDOW_H

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include "ide_metatypes.h"

class QApplication;
class QMenu;
class Center;
class Debugger;
class Dock1;
class Dock2;
class Dock3;
class Dock4;
class Dock5;
class QvTree;
class main_plugin;
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    bool relayConnected;
    Dock1 *dock1;
    Dock2 *dock2;
    Dock3 *dock3;
    Dock4 *dock4;
    Dock5 *dock5;
    Center *center;
    Ui::MainWindow *ui;
    int unboundCount;
    QString layoutPath;
    QString fileName;
    /* The path last handed to the engine (opening, saving), as
     * QFile::encodeName gave it. */
    QByteArray engineFileName;
    /* The debugger: the run state, the worker and the run commands. */
    Debugger *debugger;
    QMenu *contextMenu;
    bool waitCursorShown;
    QElapsedTimer refreshTimer;
    bool recentMenuMade;

    MainWindow(QApplication *app, main_plugin *plugin);
    ~MainWindow() override;

    /* Rebuilds the program view from cur_tree; sets unboundCount, the run
     * group and the statistics line. */
    void refresh();
    void setRunActionsEnabled(bool enabled);
    void setStepActionsEnabled(bool enabled);
    void setSaveActionsEnabled(bool enabled);
    void setDebugUI(bool running);
    /* The view builder's call during long rebuilds: the wait cursor once
     * this refresh has taken more than 200 ms. */
    void showWaitCursorIfSlow();
    void createDocks();

    /* Program files (mainwindow_files.cpp). */
    /* name as the engine takes it; engine text naming it later shows it
     * as written (showEngineText).  Valid until the next call. */
    const char *engineName(const QString &name);
    /* Engine text printed outside program runs, into the message dock:
     * through the codec of Qv strings, the path of engineName excepted. */
    void showEngineText(const char *text);
    /* true when the user keeps the program (the caller stops): "Отмена",
     * or the question closed without an answer; "Да" saves through the
     * save dialog, or with byName as "Сохранить" does (the dialog only for
     * an unnamed program). */
    bool askSave(bool byName = false);
    /* Releases the current program, if any: the view's items and the
     * watches, which point into it, go first. */
    void dropProgram();
    bool loadProgram(QString &name);
    void showLoadedProgram(QvTree *tree);
    QMenu *addRecentFileAction(QString name);
    void updateRecentFiles(QString name);
    void loadLayout(QString path);
    void saveLayoutTo(QString path);

    /* Cursor services (mainwindow_edit.cpp): the lists that fit the
     * cursor, the insertable position, moves and clearing. */
    CONSTDESC **listNamedConstantsForCursor(int *count);
    VARDESC **listVariablesForCursor(int *count);
    OPERDESC **listValueOperationsForCursor(int *count);
    OPERDESC **listStatementOperationsForCursor(int *count);
    CallParameter *insertableParameterCell();
    void moveCursorToNextOperation();
    void clearParameterAt(CallParameter *p);

    /* Editing at the cursor (mainwindow_edit.cpp). */
    void insertEmptyParameter();
    void insertOperationIntoParameter(OPERDESC *op);
    /* report: a refused literal that replaced a value is reported once
     * the value is back (a probe of one type among others stays quiet). */
    bool setCursorLiteral(const QString &text, TYPEDESC *type, bool report = false);
    void clearEditMark();
    void setCursorAndShow(Gitem *item);
    bool cursorHasValue();
    bool canDeleteAtCursor();

    /* The program view's context menu (right click on an item of that
     * kind) and its entries. */
    void showContextMenu(int kind);
    void addContextAction(const char *text, const char *slot);

    /* The choice list (mainwindow_input.cpp): refilled for the cursor, and
     * accepted input applied; true when the input is finished. */
    void fillChoiceList(const int &kind);
    bool applyInput(const QString &text, bool jump, int &mode);
    /* The operation information of Dock3 and the rows of Dock4. */
    void showOperationInfo(OperationCall *call, CallParameter *position);

    /* The debugger's side of the window (mainwindow_debug.cpp): the stop
     * position and folded blocks. */
    void gotoStopPosition();
    bool isInFoldedBlock(OperationCall *call);
    bool unfoldBlocksAboveNode(OperationCall *call);
    bool unfoldBlocksAboveCell(CallParameter *position);
    /* A run is in progress, running freely or paused: the worker uses the
     * program, so nothing changes its tree, replaces it or saves it until
     * the run has ended.  Every editing route asks this; the debugger
     * answers. */
    bool runInProgress() const;
    /* The GUI reads and edits the program's values only while no run is
     * in progress or the run is paused: a free-running worker writes them. */
    bool valuesReadable() const;
    /* The operation before which the run is paused, or 0 (the debugger's). */
    OperationCall *pausedCall() const;
    /* slExit has released the program, the tables and the settings. */
    bool hasExited() const { return exited; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

signals:
    void sigSendNextSlot(OperationCall *call);
    void sigRelayMessage(QString message);
    void tablesAnswer(ARRAY *operations, ARRAY *constants);
    void ifCompilerBusy(int state);
    void pluginDead();

public slots:
    void slSetHasCursorItem(Gitem *item);
    void slSetEditItem(Gitem *item);
    void slExit();
    void slSetFileUIEnabled(bool aEnabled);
    void slMessage(QString message);
    void slChangeParam(QString value, int num, OPERHEADER *header);
    void slChangeVar(QString value, VARDESC *var);
    void tablesRequest();
    void compilerInfoRequest(COMPILERINFO *info);
    void debugProgram(QString name);
    void isCompilerFree();

private slots:
    void saveLayout();
    void slCursorMoveLeft();
    void slCursorMoveRight();
    void slCursorMoveUp();
    void slCursorMoveDown();
    void slCursorMoveHome();
    void slCursorMoveEnd();
    void slStart();
    void slStop();
    void slStartDebug();
    void slStep();
    void slStepInto();
    void slStepOver();
    void slStepOut();
    void slRunHere();
    void slWatch();
    void slOpenFile(QString *nameToLoad);
    void slOpenFile();
    void slOpenRecent();
    bool slCreateFile();
    void slSaveFile();
    void slSaveAsFile();
    void slAddOperation();
    void slAddParameter();
    void slSelect(bool down);
    void slUnSelect();
    void slDelete();
    void slCopy();
    void slPaste();
    void slCut();
    void slFirstUnbound();
    void slFindUnbound(bool backward);
    void slDebugFinished();
    void slDebugPause(OPERHEADER *record);
    void slBreakpoint();
    void slHideBlock();
    void slNull();
    void slScaleUp();
    void slScaleDn();
    void slScale1();
    void slWaitCursor(bool on);
    void slShowSettings();
    void addLastFileToMRU();

private:
    /* Set once slExit has run: the program, the engine's tables and the
     * settings are gone, and requests of other segments are answered
     * without touching them. */
    bool exited = false;
    /* Set while slExit asks whether to save the changed program; the calls
     * that arrive meanwhile (the host's stop while "Выход" asks) are
     * answered when the question has been dealt with. */
    bool askingToExit = false;
    int exitCallsWhileAsking = 0;
    /* slExit calls that came during a run, carried out once
     * slDebugFinished has handled its end. */
    int exitCallsDuringRun = 0;
};

/* The IDE's window, made by the plug-in's initSegment. */
extern MainWindow *theMainWindow;

#endif
