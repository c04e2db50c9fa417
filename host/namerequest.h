/*
 * namerequest.h - the dialog that asks for the name to save a scheme under.
 *
 * Modeless: it shows itself with the proposed name in its line, focused
 * and selected, and goes when it is closed.  OK sends the line's text with
 * sendName; Cancel (or closing the window) sends nothing.  A name that
 * is no file of the working directory ("a/b", "..", ".hidden") is refused
 * with a message, and the dialog stays.
 */
#ifndef QV_HOST_NAMEREQUEST_H
#define QV_HOST_NAMEREQUEST_H

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
namespace Ui {
class NameRequest;
}
QT_END_NAMESPACE

class NameRequest : public QDialog
{
    Q_OBJECT

public:
    NameRequest(QWidget *parent, QString name);
    ~NameRequest() override;

public slots:
    /* Closes the dialog, unless its name is refused (with a message). */
    void accept() override;

signals:
    void sendName(QString name);

private slots:
    void on_buttonBox_rejected();
    void on_buttonBox_accepted();

private:
    Ui::NameRequest *ui;
};

#endif
