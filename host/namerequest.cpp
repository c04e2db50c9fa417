/*
 * namerequest.cpp - the name dialog of "save as".
 *
 * The form's button box closes the dialog (accepted() to accept(),
 * rejected() to reject()); the slots named after the box, connected by
 * name after those, only add what the dialog tells its owner.  The dialog
 * deletes itself once closed: the owner makes a new one for each request,
 * and the deletion is deferred, so a receiver of sendName may run nested
 * event loops (message boxes) while the dialog is still in its emission.
 *
 * A scheme is the file <name>.qrs in the working directory, and nowhere
 * else: a name holding "/" (a path, "../escape" would leave the
 * directory), "." or ".." or beginning with "." (a hidden file) is
 * refused here, before anything is written; the dialog stays open with
 * the name for the user to change it.
 */
#include "namerequest.h"
#include "ui_namerequest.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

/* Whether name can be a scheme's: one file of the working directory. */
bool acceptableName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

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

void NameRequest::accept()
{
    if (!acceptableName(ui->lineEdit->text())) {
        QMessageBox::critical(this, tr("ВНИМАНИЕ"),
                              tr("Недопустимое имя схемы.\n\n"
                                 "Имя не может содержать символ \"/\" и начинаться с точки.\n"
                                 "Задайте другое имя."),
                              QMessageBox::Ok);
        return; // stays open
    }
    QDialog::accept();
}

void NameRequest::on_buttonBox_accepted()
{
    // accept() has run first (the form connects it first) and has kept
    // the dialog open for a refused name: nothing to send then.
    if (acceptableName(ui->lineEdit->text()))
        emit sendName(ui->lineEdit->text());
}
