/*
 * mainwindow.cpp - the IDE window's construction, its docks, the rules that
 * enable and disable commands, refresh, zoom, the wait cursor, closing and
 * exit.
 *
 * Construction order matters: the settings exist before the form and the
 * view read them; the docks exist before the layout file is read (the
 * layout names them); the layout is read before the start size is set, so
 * the saved toolbar and dock arrangement survives but the saved geometry
 * does not; the first program is made only when every action is connected,
 * since making it refreshes the view and sets the enabling rules.
 *
 * The window owns the process's program object (cur_tree), the engine's
 * tables and theSettings until slExit releases them; after that (exited)
 * nothing here touches them again.
 */
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGraphicsView>
#include <QMenu>

#include "appdir.h"
#include "center.h"
#include "debugger.h"
#include "debugthread.h"
#include "dock1.h"
#include "dock2.h"
#include "dock3.h"
#include "dock4.h"
#include "dock5.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_tree.h"
#include "settings.h"
#include "ui_mainwindow.h"

/* The form's icons live in a resource file of the static library; a
 * static library's resources are linked only when something names them,
 * and the initialiser must be called from the global namespace. */
static void initIdeResources()
{
    Q_INIT_RESOURCE(ide);
}

MainWindow *theMainWindow = nullptr;

/* A rebuild slower than this shows the wait cursor. */
static const qint64 WAIT_CURSOR_MS = 200;

/* The program (with the view's items and the watches, MainWindow::
 * dropProgram), then the environment's tables, then the extension
 * loader's copies they were built from. */
static void releaseProgram(MainWindow *window)
{
    if (cur_tree) {
        window->dropProgram();
        env_free_tables();
    }
    ext_free_tables();
}

MainWindow::MainWindow(QApplication *app, main_plugin *plugin)
    : QMainWindow(nullptr), relayConnected(false), dock1(nullptr), dock2(nullptr),
      dock3(nullptr), dock4(nullptr), dock5(nullptr), center(nullptr), ui(new Ui::MainWindow),
      unboundCount(0), debugger(nullptr), contextMenu(nullptr), waitCursorShown(false),
      recentMenuMade(false)
{
    Q_UNUSED(app);
    Q_UNUSED(plugin);
    initIdeResources();

    delete theSettings;
    theSettings = new Settings;

    ui->setupUi(this);

    center = new Center(this);
    setCentralWidget(center);
    contextMenu = new QMenu;
    if (center->view)
        center->view->installEventFilter(this);

    createDocks();

    layoutPath = qvpaths::applicationDir() + QStringLiteral("/LayoutSettings.lay");
    if (QFile::exists(layoutPath))
        loadLayout(layoutPath);

    resize(1400, 900);
    move(0, 0);

    for (QAction *a : {ui->action_cursorLeft, ui->action_cursorHome, ui->action_cursorEnd,
                       ui->action_addPar, ui->action_addOperation, ui->action_delete,
                       ui->action_cursorRight})
        a->setEnabled(true);
    setSaveActionsEnabled(false);

    /* Every action's triggered() to its command; the entries the IDE does not
     * offer (rename, find, undo, help, colours, workspaces, add parameter and
     * operation from the menu) stay unconnected, and "Предыдущие программы"
     * opens its submenu. */
    const struct {
        QAction *action;
        void (MainWindow::*slot)();
    } table[] = {
        {ui->action_open, qOverload<>(&MainWindow::slOpenFile)},
        {ui->action_save, &MainWindow::slSaveFile},
        {ui->action_saveAs, &MainWindow::slSaveAsFile},
        {ui->action_exit, &MainWindow::slExit},
        {ui->action_textZoomIn, &MainWindow::slScaleUp},
        {ui->action_textZoomOut, &MainWindow::slScaleDn},
        {ui->action_cursorLeft, &MainWindow::slCursorMoveLeft},
        {ui->action_cursorRight, &MainWindow::slCursorMoveRight},
        {ui->action_start_debug, &MainWindow::slStartDebug},
        {ui->action_set_breakpoint, &MainWindow::slBreakpoint},
        {ui->action_step_into, &MainWindow::slStepInto},
        {ui->action_step_over, &MainWindow::slStepOver},
        {ui->action_start, &MainWindow::slStart},
        {ui->action_cursorHome, &MainWindow::slCursorMoveHome},
        {ui->action_cursorEnd, &MainWindow::slCursorMoveEnd},
        {ui->action_delete, &MainWindow::slDelete},
        {ui->action_stop, &MainWindow::slStop},
        {ui->action_hideunhide, &MainWindow::slHideBlock},
        {ui->action_1_1, &MainWindow::slScale1},
        {ui->action_open_2, qOverload<>(&MainWindow::slOpenFile)},
        {ui->action_save_2, &MainWindow::slSaveFile},
        {ui->action_save_as_2, &MainWindow::slSaveAsFile},
        {ui->action_copy_2, &MainWindow::slCopy},
        {ui->action_cut_2, &MainWindow::slCut},
        {ui->action_paste_2, &MainWindow::slPaste},
        {ui->action_delete_2, &MainWindow::slDelete},
        {ui->action_TextZoomIn_2, &MainWindow::slScaleUp},
        {ui->action_TextZoomOut_2, &MainWindow::slScaleDn},
        {ui->action_1_1_2, &MainWindow::slScale1},
        {ui->action_start_debug_2, &MainWindow::slStartDebug},
        {ui->action_start_2, &MainWindow::slStart},
        {ui->action_step_over_2, &MainWindow::slStepOver},
        {ui->action_step_into_2, &MainWindow::slStepInto},
        {ui->action_step_out_2, &MainWindow::slStepOut},
        {ui->action_stop_2, &MainWindow::slStop},
        {ui->action_step_out, &MainWindow::slStepOut},
        {ui->action_settings, &MainWindow::slShowSettings},
        {ui->action_settings_2, &MainWindow::slShowSettings},
    };
    for (const auto &row : table)
        connect(row.action, &QAction::triggered, this, row.slot);
    /* slCreateFile answers whether a new program was made; the commands
     * ignore the answer. */
    connect(ui->action_create, &QAction::triggered, this, &MainWindow::slCreateFile);
    connect(ui->action_create_2, &QAction::triggered, this, &MainWindow::slCreateFile);

    /* Qt fires the shortcut of an action only while the action sits in a
     * shown widget; "Установить точку останова" is in no menu and on no
     * toolbar, so the window itself carries it and F9 works. */
    addAction(ui->action_set_breakpoint);

    slCreateFile();

    /* The debugger and its worker's connections: the worker's pause waits
     * until the window has handled it (its output comes through the
     * debugger's output queue); the end of a run is queued (finished()
     * comes from the worker); a new stop target goes to the thread object
     * directly (both live on this thread). */
    debugger = new Debugger(this);
    DebugThread *worker = debugger->thread;
    connect(worker, &QThread::finished, this, &MainWindow::slDebugFinished);
    connect(worker, &DebugThread::sigPauseExecution, this, &MainWindow::slDebugPause,
            Qt::BlockingQueuedConnection);
    connect(this, &MainWindow::sigSendNextSlot, worker, &DebugThread::slReceiveNextStop);

    setDebugUI(false);

    recentMenuMade = false;
    const QStringList recent = theSettings->MRUlist;
    for (int i = recent.size() - 1; i >= 0; --i)
        addRecentFileAction(recent.at(i));

    relayConnected = false;
    setObjectName(QStringLiteral("WUN_Window"));
}

MainWindow::~MainWindow()
{
    /* A run in progress ends first (the worker uses the program); the
     * wait never depends on this thread's event loop. */
    if (debugger)
        debugger->stopAndWait();
    /* A window that never saw slExit (tests, a host that ends without
     * stopping the module) still gives the program and the engine's tables
     * back, so that the next window starts from a clean engine. */
    if (!exited)
        releaseProgram(this);
    delete contextMenu;
    contextMenu = nullptr;
    delete theSettings;
    theSettings = nullptr;
    delete ui;
    ui = nullptr;
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void MainWindow::createDocks()
{
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;

    dock1 = new Dock1(this);
    dock1->setAllowedAreas(sides);
    addDockWidget(Qt::RightDockWidgetArea, dock1);
    connect(dock1, &Dock1::sigNewCellValue, this, &MainWindow::slChangeVar);

    dock2 = new Dock2(this);
    dock2->setAllowedAreas(sides);
    addDockWidget(Qt::LeftDockWidgetArea, dock2);

    dock3 = new Dock3(this);
    dock3->setAllowedAreas(sides);
    addDockWidget(Qt::RightDockWidgetArea, dock3);

    dock4 = new Dock4(this);
    dock4->setAllowedAreas(sides);
    addDockWidget(Qt::RightDockWidgetArea, dock4);
    connect(dock4, &Dock4::sigNewCellValue, this, &MainWindow::slChangeParam);

    dock5 = new Dock5(this);
    dock5->setAllowedAreas(Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, dock5);
}

/* ---- refresh and the enabling rules --------------------------------------------- */

void MainWindow::refresh()
{
    refreshTimer.start();
    waitCursorShown = false;
    center->setLeftIndent(theSettings ? int(theSettings->leftIndent) : 0);
    unboundCount = center->rebuild(cur_tree);
    setRunActionsEnabled(unboundCount == 0);
    slWaitCursor(false);
    if (dock5)
        dock5->setStatistics(tr("Не привязано параметров: %1").arg(unboundCount));
}

void MainWindow::setRunActionsEnabled(bool enabled)
{
    for (QAction *a : {ui->action_start, ui->action_start_debug, ui->action_start_2,
                       ui->action_start_debug_2})
        a->setEnabled(enabled);
}

void MainWindow::setStepActionsEnabled(bool enabled)
{
    for (QAction *a : {ui->action_step_into, ui->action_step_over, ui->action_step_out,
                       ui->action_step_into_2, ui->action_step_over_2, ui->action_step_out_2})
        a->setEnabled(enabled);
}

/* The recent-programs entry follows its submenu, not the argument: it
 * stays disabled until the submenu has an entry.  During a run the save
 * commands stay off: saving compiles the program on this thread. */
void MainWindow::setSaveActionsEnabled(bool enabled)
{
    for (QAction *a : {ui->action_save, ui->action_saveAs, ui->action_save_2,
                       ui->action_save_as_2})
        a->setEnabled(enabled && !runInProgress());
    ui->action_recently->setEnabled(recentMenuMade);
}

/* While a program runs, nothing may change or replace it: the "Файл" and
 * "Правка" menus, the editing commands and the toolbar's file and editing
 * buttons are off, and the stop commands on.  Leaving a run turns the
 * toolbar's save buttons on whatever the menu's save commands say. */
void MainWindow::setDebugUI(bool running)
{
    ui->action_stop->setEnabled(running);
    ui->action_stop_2->setEnabled(running);
    ui->menu_file->setEnabled(!running);
    ui->menu_edit->setEnabled(!running);
    for (QAction *a : {ui->action_addOperation, ui->action_addPar, ui->action_delete,
                       ui->action_delete_2, ui->action_copy_2, ui->action_paste_2,
                       ui->action_cut_2, ui->action_save_2, ui->action_save_as_2,
                       ui->action_open_2, ui->action_create_2})
        a->setEnabled(!running);
    setStepActionsEnabled(false);
}

/* ---- wait cursor and zoom ----------------------------------------------------------- */

void MainWindow::showWaitCursorIfSlow()
{
    if (!waitCursorShown && refreshTimer.isValid() && refreshTimer.elapsed() > WAIT_CURSOR_MS) {
        waitCursorShown = true;
        slWaitCursor(true);
    }
}

void MainWindow::slWaitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::slScaleUp()
{
    center->scaleUp();
}

void MainWindow::slScaleDn()
{
    center->scaleDown();
}

void MainWindow::slScale1()
{
    center->scaleReset();
}

/* Slots the view and the context menu call that have nothing to do. */
void MainWindow::slSetEditItem(Gitem *)
{
}

void MainWindow::slSetFileUIEnabled(bool)
{
}

void MainWindow::slNull()
{
}

/* ---- closing and exit ----------------------------------------------------------------- */

/* Every close writes the layout file; a changed program is offered for
 * saving (cancelling keeps it in memory: the window is only hidden).
 * A run in progress is stopped first, as "Завершить" stops it, and its end
 * handled: a hidden window offers no way to stop or watch it, and the
 * host has no command that shows the window again.  The program stays
 * loaded.  The end of the run may carry out an exit asked for meanwhile
 * (the host's close): then the window is closed already. */
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (runInProgress()) {
        debugger->stopAndFinish();
        if (exited) {
            QMainWindow::closeEvent(event);
            return;
        }
    }
    saveLayoutTo(layoutPath);
    if (!runInProgress() && cur_tree && cur_tree->modified)
        slSaveAsFile();
    QMainWindow::closeEvent(event);
}

/* The module's stop (the command "Выход", the host's stop): the run ends,
 * a changed program is offered for saving, the program and the engine's
 * tables are given back, the window closes (writing the layout) and the
 * host hears pluginDead().  A second call (the command "Выход", then the
 * host's stop) finds everything released and only answers pluginDead()
 * again.
 *
 * During a run the call only stops it and returns: the worker may be
 * paused or waiting for this thread to show its output, and the end of
 * the run (slDebugFinished, still to come) reads the program and the
 * watches.  slDebugFinished carries the call out once the debugger has
 * handled the end, so every call is answered once.
 *
 * The save question (askSave, "Да" saving as "Сохранить" does) runs its
 * own event loop: a call that arrives meanwhile is counted and answered
 * with this one.  When the user keeps the program (continues editing,
 * answers "Отмена" or closes the question, cancels the save dialog)
 * nothing ends and no call is answered: the host keeps waiting, its
 * window stays, and it asks again at its next close. */
void MainWindow::slExit()
{
    if (exited) {
        emit pluginDead();
        return;
    }
    if (runInProgress()) {
        ++exitCallsDuringRun;
        slStop();
        return;
    }
    if (askingToExit) {
        ++exitCallsWhileAsking;
        return;
    }
    askingToExit = true;
    exitCallsWhileAsking = 0;
    const bool keep = askSave(true);
    askingToExit = false;
    if (keep) {
        exitCallsWhileAsking = 0;
        return;
    }

    releaseProgram(this);
    exited = true;
    close();
    addLastFileToMRU();
    delete contextMenu;
    contextMenu = nullptr;
    delete theSettings;
    theSettings = nullptr;
    emit pluginDead();
    for (int calls = exitCallsWhileAsking; calls > 0; --calls)
        emit pluginDead();
    exitCallsWhileAsking = 0;
}
