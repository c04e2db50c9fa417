/* docks_values.cpp - placeholder until written. */
#include "docks.h"

// Gives the variable dock and the call-parameter dock their object names and window titles and
// starts their listed pointer members at null; the other functions ignore their arguments and
// change no state.
Dock1::Dock1(QWidget *parent) : QDockWidget(parent), table(nullptr), container(nullptr), layout(nullptr)
{
    setObjectName(QStringLiteral("Dock1"));
    setWindowTitle(tr("Просмотр переменных"));
}
void Dock1::addArrayTable(VARDESC *) {}
bool Dock1::removeArrayTable(VARDESC *) { return false; }
void Dock1::resetVariables() {}
void Dock1::updateValues() {}
void Dock1::clearWatches() {}
void Dock1::slCellChanged(int, int) {}
void Dock1::slArrayCellChanged(int, int) {}

Dock4::Dock4(QWidget *parent) : QDockWidget(parent), table(nullptr), container(nullptr), header(nullptr)
{
    setObjectName(QStringLiteral("Dock4"));
    setWindowTitle(tr("Параметры при вызове"));
}
void Dock4::addParameterRow(const QStringList &, bool, OPERHEADER *) {}
void Dock4::clearRows() {}
void Dock4::selectLastRow() {}
void Dock4::slCellChanged(int, int) {}

// The answer is -1 for every row and header; the header is not read, so it may be null.
int paramSlotOfRow(OPERHEADER *, int) { return -1; }
