/*
 * mainwindow_host.cpp - what other segments ask of the IDE through its
 * interface rows (main_plugin.h), the relay of program output, and the
 * message slot.
 *
 * Requests arrive on the GUI thread at any time, also after slExit: the
 * program, the engine's tables and the settings are gone by then, so the
 * table, compiler-information and open requests do nothing and the
 * "is the compiler free" question is answered 1 (busy), without touching
 * them.
 *
 * Relay: relayConnected follows the connect and disconnect notices of
 * sigRelayMessage, but slMessage decides from the connections themselves
 * each time before it relays: a disconnect of everything names no signal
 * (an invalid method), the leave of one of two receivers must not starve
 * the other, and a destroyed receiver may leave without any notice; text
 * relayed to nobody would be lost.  The notices themselves only set the
 * flag: Qt may send them with its connection lock held, so asking for the
 * connections there (isSignalConnected) would deadlock.
 */
#include <QMetaMethod>

#include "con_main.h"
#include "con_print.h"
#include "const_table.h"
#include "dock2.h"
#include "dock5.h"
#include "mainwindow.h"
#include "op_table.h"
#include "qv_errors.h"

static bool isRelaySignal(const QMetaMethod &signal)
{
    return signal == QMetaMethod::fromSignal(&MainWindow::sigRelayMessage);
}

void MainWindow::connectNotify(const QMetaMethod &signal)
{
    if (isRelaySignal(signal))
        relayConnected = true;
}

void MainWindow::disconnectNotify(const QMetaMethod &signal)
{
    if (isRelaySignal(signal) || !signal.isValid())
        relayConnected = false;
}

void MainWindow::slMessage(QString message)
{
    relayConnected = isSignalConnected(QMetaMethod::fromSignal(&MainWindow::sigRelayMessage));
    if (relayConnected)
        emit sigRelayMessage(message);
    else if (dock5)
        dock5->appendText(message);
}

void MainWindow::tablesRequest()
{
    if (exited)
        return;
    // Both tables stay the engine's; with the direct rows the requester has
    // them before this returns.
    emit tablesAnswer(&op_table, const_table);
}

void MainWindow::compilerInfoRequest(COMPILERINFO *info)
{
    if (exited || !info)
        return;
    info->entry = con_main;
    info->messageHook = (void *)&message_hook;
    info->errorCode = &if_c_error;
}

void MainWindow::debugProgram(QString name)
{
    // While a program runs, or while the exit asks about the program, the
    // request is dropped without an answer.
    if (exited || runInProgress() || askingToExit)
        return;
    activateWindow();
    slOpenFile(&name);
}

void MainWindow::isCompilerFree()
{
    if (exited || runInProgress() || askingToExit) {
        emit ifCompilerBusy(1);
        return;
    }
    // 2: the user kept the modified program; 0: a new empty one is in.
    emit ifCompilerBusy(slCreateFile() ? 0 : 2);
}
