/*
 * mainwindow_files.cpp - the current program's life: a new empty program,
 * opening a program file (Qv source ".qv", compiled ".qp"), making it
 * current and showing it; and the window layout file.
 *
 * The layout file "LayoutSettings.lay" (application directory) holds, back
 * to back: one byte n, the low 8 bits of the geometry block's length; n
 * bytes of saveGeometry(); the rest, saveState(0) (toolbar and docks).  A
 * file that does not have that shape, or that Qt refuses, is reported and
 * changes nothing.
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

#include "center.h"
#include "docks.h"
#include "gitem.h"
#include "qv_errors.h"
#include "qv_tree.h"

/* The names file every program object reads, in the working directory. */
static const char OPNAMES_FILE[] = "opnames.fn";

/* No program can be changed yet, so there is never anything to ask: the
 * caller may always discard the current program. */
bool MainWindow::askSave()
{
    return false;
}

bool MainWindow::slCreateFile()
{
    if (cur_tree) {
        if (askSave())
            return false;
        /* The view's items point into the program: they go first. */
        center->clearScene();
        delete cur_tree;
        cur_tree = nullptr;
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
    if (cur_tree && askSave())
        return;
    const QString oldName = fileName;

    const QString name = nameToLoad ? *nameToLoad
                                    : QFileDialog::getOpenFileName(
                                          this, tr("Загрузить QP или Qv файл"), QString(),
                                          tr("QP или Qv файлы (*.qp *.qv)"));
    if (name.isEmpty())
        return;

    fileName = name;
    center->clearScene();
    QString loaded = name;
    if (!loadProgram(loaded))
        fileName.clear();
    else if (!oldName.isEmpty() && oldName != name)
        updateRecentFiles(oldName);

    /* The choice list is refilled here once Dock2 offers one. */
    if (dock1)
        dock1->resetVariables();
}

/* A failure prints the engine's message and empties name; the program
 * object the engine made (empty) stays current. */
bool MainWindow::loadProgram(QString &name)
{
    center->clearScene();
    delete cur_tree;
    cur_tree = nullptr;

    bool ok = false;
    try {
        new QvTree(QFile::encodeName(name).constData(), OPNAMES_FILE); /* becomes cur_tree */
        if (if_c_error != 0) {
            if (dock5)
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
            center->view->ensureVisible(item, 50, 50);
    }
}

/* ---- the layout file ----------------------------------------------------------------- */

void MainWindow::saveLayoutTo(QString path)
{
    QFile file(path);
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
    QFile file(path);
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

void MainWindow::slSaveFile() {}   /* placeholder until written */
void MainWindow::slSaveAsFile() {} /* placeholder until written */
