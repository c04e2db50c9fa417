// The console window of uimainform.h.
#include "uimainform.h"

#include <QCloseEvent>

#include "ui_uimainform.h"

UIMainForm::UIMainForm(QWidget *parent) : QMainWindow(parent), ui(new Ui::UIMainForm)
{
    ui->setupUi(this);
}

UIMainForm::~UIMainForm()
{
    delete ui;
}

QTextEdit *UIMainForm::textEdit() const
{
    return ui->textEdit;
}

void UIMainForm::closeEvent(QCloseEvent *event)
{
    // Program output must stay in view for as long as the host runs.
    event->ignore();
}
