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
 * Relay: relayConnected is true while any receiver is connected to
 * sigRelayMessage.  It is decided from the connections themselves at every
 * connect and disconnect, not from the signal named: a disconnect of
 * everything names no signal (an invalid method), and the leave of one of
 * two receivers must not starve the other.  A receiver that is destroyed
 * leaves without any disconnect notice, so slMessage decides once more
 * before it relays: text relayed to nobody would be lost.
 */
#include <QMetaMethod>

#include "con_main.h"
#include "con_print.h"
#include "const_table.h"
#include "docks.h"
#include "mainwindow.h"
#include "op_table.h"
#include "qv_errors.h"

void MainWindow::connectNotify(const QMetaMethod &)
{
    relayConnected = isSignalConnected(QMetaMethod::fromSignal(&MainWindow::sigRelayMessage));
}

void MainWindow::disconnectNotify(const QMetaMethod &)
{
    relayConnected = isSignalConnected(QMetaMethod::fromSignal(&MainWindow::sigRelayMessage));
}

void MainWindow::slMessage(QString message)
{
    if (relayConnected)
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
    // While a program runs the request is dropped without an answer.
    if (exited || running)
        return;
    activateWindow();
    slOpenFile(&name);
}

void MainWindow::isCompilerFree()
{
    if (exited || running) {
        emit ifCompilerBusy(1);
        return;
    }
    // 2: the user kept the modified program; 0: a new empty one is in.
    emit ifCompilerBusy(slCreateFile() ? 0 : 2);
}
