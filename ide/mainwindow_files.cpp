/*
 * mainwindow_files.cpp - the current program's life: a new empty program,
 * opening a program file (Qv source ".qv", compiled ".qp"), making it
 * current and showing it, saving it; and the window layout file.
 *
 * The layout file "LayoutSettings.lay" (application directory) holds, back
 * to back: one byte n, the low 8 bits of the geometry block's length; n
 * bytes of saveGeometry(); the rest, saveState(0) (toolbar and docks).  A
 * file that does not have that shape, or that Qt refuses, is reported and
 * changes nothing.
 *
 * Saving writes the program as source or as code by its file name; a
 * changed program is offered for saving before new or open drop it.
 *
 * A program file that does not open leaves the engine's message in the
 * message dock, an empty file name and the empty program the engine made
 * instead.
 */
#include "mainwindow.h"

#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPushButton>

#include "appdir.h"
#include "center.h"
#include "dock1.h"
#include "dock2.h"
#include "dock5.h"
#include "gitem.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "textcodec.h"

/* The names file every program object reads, in the working directory. */
static const char OPNAMES_FILE[] = "opnames.fn";

/* True: the user keeps the current program and the caller (new, open,
 * the exit) stops.  With unbound parameters the question is whether to go
 * on editing, and the cursor already stands on the first of them; only
 * "Нет" drops the program.  Otherwise "Да" offers the save dialog (with
 * byName, the exit's question, it saves as "Сохранить" does: under the
 * program's name, the dialog only for an unnamed program); when that save
 * is cancelled or fails the program is still unsaved, so it is kept rather
 * than dropped.  A question closed without an answer (its title-bar
 * button, Escape) keeps the program, as "Отмена" does: only an answer
 * drops the user's work. */
bool MainWindow::askSave(bool byName)
{
    if (!cur_tree || !cur_tree->modified)
        return false;
    activateWindow();
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(tr("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);

    if (unboundCount >= 1) {
        slFirstUnbound();
        box.setText(tr("Программа была изменена, и есть не привязанные параметры."));
        box.setInformativeText(tr("Продолжить редактирование?"));
        /* Closing the question goes on editing. */
        box.setEscapeButton(yes);
        box.exec();
        return box.clickedButton() != no;
    }

    box.setText(tr("Программа была изменена."));
    box.setInformativeText(tr("Надо сохранить ее?"));
    box.setEscapeButton(box.addButton(tr("Отмена"), QMessageBox::RejectRole));
    box.exec();
    if (box.clickedButton() == no)
        return false;
    if (box.clickedButton() != yes)
        return true;
    if (byName)
        slSaveFile();
    else
        slSaveAsFile();
    /* A save that went through clears the modified flag. */
    return cur_tree && cur_tree->modified;
}

void MainWindow::dropProgram()
{
    center->clearScene();
    if (dock1)
        dock1->clearWatches();
    delete cur_tree;
    cur_tree = nullptr;
}

bool MainWindow::slCreateFile()
{
    if (runInProgress())
        return false;
    if (cur_tree) {
        if (askSave())
            return false;
        dropProgram();
        addLastFileToMRU();
        setSaveActionsEnabled(false);
        fileName.clear();
    }
    new QvTree(nullptr, OPNAMES_FILE); /* becomes cur_tree */
    refresh();
    setWindowTitle(tr("Ворсел: "));
    if (dock1)
        dock1->resetVariables();
    return true;
}

void MainWindow::slOpenFile()
{
    slOpenFile(nullptr);
}

/* By the given name, else by a file dialog; an empty name opens nothing
 * and keeps the current program and its name.  The program is shown, not
 * started. */
void MainWindow::slOpenFile(QString *nameToLoad)
{
    if (runInProgress() || (cur_tree && askSave()))
        return;
    const QString oldName = fileName;

    const QString name = nameToLoad ? *nameToLoad
                                    : QFileDialog::getOpenFileName(
                                          this, tr("Загрузить QP или Qv файл"), QString(),
                                          tr("QP или Qv файлы (*.qp *.qv)"));
    if (name.isEmpty())
        return;

    fileName = name;
    QString loaded = name;
    if (!loadProgram(loaded))
        fileName.clear();
    else if (!oldName.isEmpty() && oldName != name)
        updateRecentFiles(oldName);

    fillChoiceList(0);
    if (dock1)
        dock1->resetVariables();
}

const char *MainWindow::engineName(const QString &name)
{
    engineFileName = QFile::encodeName(name);
    return engineFileName.constData();
}

void MainWindow::showEngineText(const char *text)
{
    if (dock5)
        dock5->appendText(qvcodec::engineText(text, engineFileName));
}

/* The current program goes first, with the view's items and the watches
 * that point into it.  A failure prints the engine's message (once: a
 * source that did not load or compile has been reported by the engine
 * already, with its line and caret) and empties name; the program object
 * the engine made (empty) stays current. */
bool MainWindow::loadProgram(QString &name)
{
    dropProgram();

    bool ok = false;
    try {
        new QvTree(engineName(name), OPNAMES_FILE); /* becomes cur_tree */
        if (if_c_error != 0) {
            if (dock5 && !(cur_tree && cur_tree->reported))
                dock5->printError();
            name.clear();
        } else {
            ok = true;
        }
    } catch (...) {
        /* The object that threw is gone; cur_tree may still name it. */
        cur_tree = nullptr;
        name.clear();
    }

    showLoadedProgram(cur_tree);
    setSaveActionsEnabled(true);
    setWindowTitle(tr("Ворсел: ") + name);
    return ok;
}

void MainWindow::showLoadedProgram(QvTree *tree)
{
    if (!tree)
        return;
    cur_tree = tree;
    if (center->scene)
        center->scene->cursorItem = nullptr;
    refresh();
    OperationCall *first = tree->root ? tree->root->first : nullptr;
    if (first && first->item && center->scene) {
        Gitem *item = static_cast<Gitem *>(first->item);
        center->scene->setCursorItem(item);
        if (center->view)
            center->showItem(item);
    }
}

/* ---- the layout file ----------------------------------------------------------------- */

void MainWindow::saveLayoutTo(QString path)
{
    /* A pipe in the file's place would hold the close until some other
     * process read it: it is refused as a file that does not open. */
    QFile file(path);
    if (qvpaths::blocksOnOpen(path)) {
        QMessageBox::warning(this, tr("Ошибка"),
                             tr("Ошибка открытия файла %1\n%2").arg(path, tr("Не обычный файл")));
        return;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::warning(this, tr("Ошибка"),
                             tr("Ошибка открытия файла %1\n%2").arg(path, file.errorString()));
        return;
    }
    const QByteArray geometry = saveGeometry();
    const QByteArray state = saveState(0);
    /* Only the low 8 bits of the length fit; Qt's geometry block is far
     * shorter than 256 bytes. */
    const bool written = file.putChar(char(geometry.size() & 0xff))
                         && file.write(geometry) == geometry.size()
                         && file.write(state) == state.size() && file.flush();
    if (!written)
        QMessageBox::warning(this, tr("Ошибка"),
                             tr("Ошибка записи в файл %1\n%2").arg(path, file.errorString()));
}

void MainWindow::loadLayout(QString path)
{
    /* Only a regular file is read: a pipe would hold the start until some
     * other process wrote to it. */
    QFile file(path);
    if (!qvpaths::isRegularOrAbsent(path)) {
        QMessageBox::warning(this, tr("Error"),
                             tr("Failed to open %1\n%2").arg(path, tr("Not a regular file")));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, tr("Error"),
                             tr("Failed to open %1\n%2").arg(path, file.errorString()));
        return;
    }
    bool ok = false;
    char length = 0;
    if (file.getChar(&length)) {
        const int n = static_cast<unsigned char>(length);
        const QByteArray geometry = file.read(n);
        const QByteArray state = geometry.size() == n ? file.readAll() : QByteArray();
        if (!state.isEmpty()) {
            /* Qt checks a state block before it applies it; the geometry is
             * put back when the state is refused, so that a damaged file
             * changes nothing. */
            const QByteArray before = saveGeometry();
            ok = restoreGeometry(geometry);
            if (ok && !restoreState(state, 0)) {
                restoreGeometry(before);
                ok = false;
            }
        }
    }
    if (!ok)
        QMessageBox::warning(this, tr("Error"), tr("Error reading %1").arg(path));
}

void MainWindow::saveLayout()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Сохранить рабочее пространство"),
                                                      QString(), QString());
    if (!name.isEmpty())
        saveLayoutTo(name);
}

/* ---- saving -------------------------------------------------------------------------- */

/* A name ending in ".qv" (case-sensitive: "X.QV" is not source) is written
 * as Qv source text; any other is compiled and written as code, with
 * ".qp" appended unless it already ends so.  Either save that succeeds
 * clears the modified flag: the program then equals its file, so a new or
 * open does not ask again.  A failure is printed in the message dock and
 * leaves the program modified. */
void MainWindow::slSaveFile()
{
    /* Saving code compiles on this thread: never under a run. */
    if (!cur_tree || runInProgress())
        return;
    if (fileName.isEmpty()) {
        slSaveAsFile();
        return;
    }
    if (fileName.endsWith(QLatin1String(".qv"), Qt::CaseSensitive)) {
        /* The writer prints its own file errors. */
        cur_tree->save_source(engineName(fileName));
        if (if_c_error == 0)
            cur_tree->modified = 0;
        return;
    }
    if (!fileName.endsWith(QLatin1String(".qp"), Qt::CaseSensitive))
        fileName += QLatin1String(".qp");
    if (!cur_tree->save_code(engineName(fileName)) && dock5)
        dock5->printError();
}

/* An empty answer (a cancelled dialog) changes nothing. */
void MainWindow::slSaveAsFile()
{
    if (runInProgress())
        return;
    const QString name = QFileDialog::getSaveFileName(this, tr("Сохранить .qp или .qv file"),
                                                      QString(), QString());
    if (name.isEmpty())
        return;
    fileName = name;
    slSaveFile();
    setWindowTitle(tr("Ворсел: ") + name);
}
