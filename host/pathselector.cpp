// The directory-path editor of the settings dialog (see pathselector.h).
#include "pathselector.h"

#include <QFileDialog>

#include "ui_pathselector.h"

PathSelector::PathSelector(QWidget *parent) : QWidget(parent), ui(new Ui::PathSelector)
{
    ui->setupUi(this);
}

PathSelector::~PathSelector()
{
    // The form object is no QObject, so Qt's parent ownership does not free it.
    delete ui;
}

QLineEdit *PathSelector::lineEdit() const
{
    return ui->lineEdit;
}

void PathSelector::on_pushButton_clicked()
{
    auto *chooser = new QFileDialog(parentWidget(), QString(), QString(), QString());
    // open() returns at once, so closing must free the chooser, or each click would leave another
    // behind.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setDirectory(ui->lineEdit->text());
    // Cancelling emits no fileSelected, so the old path stays.
    connect(chooser, &QFileDialog::fileSelected, ui->lineEdit, &QLineEdit::setText);
    chooser->open();
}
