/* debugthread.cpp - placeholder until written. */
#include "debugthread.h"

DebugThread *theDebugThread = nullptr;
QWaitCondition *theDebugWait = nullptr;

DebugThread::DebugThread(MainWindow *) : stepping(false), stopTarget(nullptr), currentHeader(nullptr), window(nullptr) {}
DebugThread::~DebugThread() {}
void DebugThread::pause(OPERHEADER *) {}
void DebugThread::wake() {}
void DebugThread::sendConsoleMessage(QString) {}
void DebugThread::slReceiveNextStop(OperationCall *) {}
void DebugThread::run() {}
void debugHook(OPERHEADER *) {}
void debugMessageCallback(const char *) {}
