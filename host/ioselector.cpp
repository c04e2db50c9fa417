/*
 * ioselector.cpp - the interface selector.
 *
 * First phase: the list shows the rows of the segment that have a key and
 * are not automatic; the first click picks one of them.  Second phase: the
 * list shows, ticked when connected, every compatible row (same key, not
 * automatic) of the segments with another object; OK connects what is
 * ticked and not yet connected and disconnects what is not ticked.  The
 * sending side is the picked row's segment when the picked row is a
 * signal, else the candidate's.
 */
#include "ioselector.h"
#include "ui_ioselector.h"

#include <QListWidget>
#include <QPushButton>

#include "connectionlist.h"
#include "mainwindow.h"
#include "segments.h"
#include "textcodec.h"

namespace {

/* A row the selector offers: it has a key and is not connected
 * automatically. */
bool offered(const SEGINTERFACE &row)
{
    return row.key && !row.autoConnect;
}

QString segmentObjectName(const SEGINTERFACES *s)
{
    return s->object ? s->object->objectName() : QString();
}

} // namespace

IOselector::IOselector(SEGINTERFACES *segment, MainWindow *owner)
    : QDialog(owner), ui(new Ui::Dialog), segment(segment), owner(owner)
{
    ui->setupUi(this);
    listWidget = ui->listWidget;
    ui->label->setText(tr("Выберите вход или выход объекта ") + segmentObjectName(segment) +
                       tr(" для соединения"));
    // The first segment with this object stands for it (normally segment).
    for (SEGINTERFACES *s : std::as_const(*theSegments)) {
        if (s->object == segment->object) {
            this->segment = s;
            break;
        }
    }
    listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    SEGINTERFACES *seg = this->segment;
    for (uint32_t i = 0; seg->interfaces && i < seg->interfaceCount; ++i) {
        const SEGINTERFACE &row = seg->interfaces[i];
        if (!offered(row))
            continue;
        listedRows.append(int(i));
        listWidget->addItem((isSignalRow(&row) ? tr("выход ") : tr("вход ")) +
                            qvcodec::recordText(row.caption));
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->hide();
    connect(listWidget, &QListWidget::itemClicked, this, &IOselector::itemClicked,
            Qt::DirectConnection);
}

IOselector::~IOselector()
{
    delete ui;
}

void IOselector::itemClicked(QListWidgetItem *item)
{
    // Later clicks only tick and untick.
    disconnect(listWidget, &QListWidget::itemClicked, this, &IOselector::itemClicked);
    const int entry = listWidget->row(item);
    if (entry < 0 || entry >= listedRows.size())
        return;
    rowIndex = listedRows[entry];
    listWidget->clear();
    candidateRows.clear();
    candidateSegments.clear();
    listWidget->setSelectionMode(QAbstractItemView::MultiSelection);

    const SEGINTERFACE &chosen = segment->interfaces[rowIndex];
    for (SEGINTERFACES *c : std::as_const(*theSegments)) {
        if (c->object == segment->object || !c->interfaces)
            continue;
        for (uint32_t j = 0; j < c->interfaceCount; ++j) {
            const SEGINTERFACE &row = c->interfaces[j];
            if (!offered(row) || !sameRecordText(row.key, chosen.key))
                continue;
            candidateSegments.append(c);
            candidateRows.append(int(j));
            auto *entryItem = new QListWidgetItem(
                segmentObjectName(c) + (isSignalRow(&row) ? tr(" выход ") : tr(" вход ")) +
                    qvcodec::recordText(row.caption),
                listWidget);
            const bool connected =
                isSignalRow(&row)
                    ? owner->connections->findConnection(c, int(j), segment, rowIndex)
                    : owner->connections->findConnection(segment, rowIndex, c, int(j));
            entryItem->setCheckState(connected ? Qt::Checked : Qt::Unchecked);
        }
    }
    ui->label->setText(tr("Подходящие сигналы для соединения с объектом ") +
                       segmentObjectName(segment));
    ui->buttonBox->button(QDialogButtonBox::Ok)->show();
    repaint();
}

void IOselector::accept()
{
    if (rowIndex >= 0) {
        const bool chosenSends = isSignalRow(&segment->interfaces[rowIndex]);
        ConnectionList *list = owner->connections;
        for (int i = 0; i < listWidget->count(); ++i) {
            const bool ticked = listWidget->item(i)->checkState() != Qt::Unchecked;
            SEGINTERFACES *sender = chosenSends ? segment : candidateSegments[i];
            SEGINTERFACES *receiver = chosenSends ? candidateSegments[i] : segment;
            const int si = chosenSends ? rowIndex : candidateRows[i];
            const int ri = chosenSends ? candidateRows[i] : rowIndex;
            if (!ticked)
                list->disconnectRowsAt(sender, si, receiver, ri);
            else if (!list->findConnection(sender, si, receiver, ri))
                list->connectRows(sender, si, receiver, ri);
        }
    }
    owner->repaint();
    done(0);
}

void IOselector::reject()
{
    done(0);
}
