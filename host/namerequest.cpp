/*
 * namerequest.cpp - the name dialog of "save as".
 *
 * The form's button box closes the dialog (accepted() to accept(),
 * rejected() to reject()); the slots named after the box, connected by
 * name after those, only add what the dialog tells its owner.  The dialog
 * deletes itself once closed: the owner makes a new one for each request,
 * and the deletion is deferred, so a receiver of sendName may run nested
 * event loops (message boxes) while the dialog is still in its emission.
 */
#include "namerequest.h"
#include "ui_namerequest.h"

#include <QLineEdit>

NameRequest::NameRequest(QWidget *parent, QString name)
    : QDialog(parent), ui(new Ui::NameRequest)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lineEdit->setText(name);
    ui->lineEdit->selectAll();
    ui->lineEdit->setFocus();
    show();
}

NameRequest::~NameRequest()
{
    delete ui;
}

void NameRequest::on_buttonBox_rejected()
{
    // Nothing to tell: the box's rejected() has closed the dialog.
}

void NameRequest::on_buttonBox_accepted()
{
    emit sendName(ui->lineEdit->text());
}
