/*
 * setingsdlg.cpp - the IDE's settings dialog (see setingsdlg.h).
 *
 * Loading the widgets (load) and copying them back (apply) go through the
 * same table of colour pickers and the same list of the other widgets, so
 * that every widget edits exactly one field.
 */
#include "setingsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidgetItem>

#include "colorpicker.h"
#include "mainwindow.h"
#include "settings.h"
#include "ty_builtin.h"
#include "ui_setingsdlg.h"

namespace {

struct ColourRow {
    ColorPicker *picker;
    QColor SettingsValues::*field;
};

// Each colour picker of the form and the setting it edits.
QList<ColourRow> colourRows(Ui::setingsdlg *ui)
{
    return {
        {ui->colorpicker, &SettingsValues::operationTextColor},
        {ui->colorpicker_2, &SettingsValues::varTextColor},
        {ui->colorpicker_6, &SettingsValues::autocommentTextColor},
        {ui->colorpicker_19, &SettingsValues::commentTextColor},
        {ui->colorpicker_8, &SettingsValues::intConstTextColor},
        {ui->colorpicker_9, &SettingsValues::floatConstTextColor},
        {ui->colorpicker_7, &SettingsValues::textConstTextColor},
        {ui->colorpicker_3, &SettingsValues::operationFrameColor},
        {ui->colorpicker_4, &SettingsValues::arrayFrameColor},
        {ui->colorpicker_20, &SettingsValues::blockFrameColor},
        {ui->colorpicker_10, &SettingsValues::emptyBackgroundColor},
        {ui->colorpicker_12, &SettingsValues::cursorColor},
        {ui->colorpicker_5, &SettingsValues::fantomColor},
        {ui->colorpicker_14, &SettingsValues::editColor},
        {ui->colorpicker_15, &SettingsValues::selectionColor},
        {ui->colorpicker_16, &SettingsValues::breakpointColor},
        {ui->colorpicker_17, &SettingsValues::breakpointCursorColor},
        {ui->colorpicker_18, &SettingsValues::arrowStopColor},
        {ui->colorpicker_21, &SettingsValues::storedPositionColor},
    };
}

} // namespace

setingsdlg::setingsdlg() : QDialog(nullptr), ui(new Ui::setingsdlg), changed(false)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The settings it edits end with the main window: so does the dialog.
    if (theMainWindow)
        connect(theMainWindow, &QObject::destroyed, this, [this] { delete this; });

    connect(ui->treeWidget, &QTreeWidget::currentItemChanged, this, &setingsdlg::slSwitchPanel);
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &setingsdlg::apply);
    connect(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &setingsdlg::reset);
    ui->treeWidget->expandAll();
    changed = false;
    get();
    // Only now: loading the widgets is no edit.
    connectChangeSignals();
    show();
}

setingsdlg::~setingsdlg()
{
    delete ui;
}

/* Every widget below the dialog, by the first of these classes it is. */
void setingsdlg::connectChangeSignals()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *check = qobject_cast<QCheckBox *>(w))
            connect(check, &QCheckBox::stateChanged, this, &setingsdlg::slChanged);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            connect(combo, &QComboBox::currentIndexChanged, this, &setingsdlg::slChanged);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            connect(edit, &QLineEdit::textChanged, this, &setingsdlg::slChanged);
        else if (auto *picker = qobject_cast<ColorPicker *>(w))
            connect(picker, &ColorPicker::colorChanged, this, &setingsdlg::slChanged);
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            connect(spin, &QSpinBox::valueChanged, this, &setingsdlg::slChanged);
    }
}

void setingsdlg::get()
{
    if (theSettings)
        load(*theSettings);
}

/* The spin boxes' ranges are the form's; a value outside is shown clamped.
 * A CharSet that is no entry of the list (exactly, case-sensitive) leaves
 * the list without a current entry. */
void setingsdlg::load(const SettingsValues &values)
{
    for (const ColourRow &row : colourRows(ui))
        row.picker->setCurrentColor(values.*row.field);
    ui->comboBox->setCurrentIndex(values.float_style);
    ui->spinBox->setValue(int(values.float_precission));
    ui->MRU_max_length->setValue(int(values.MRU_max_length));
    ui->leftIndent->setValue(int(values.leftIndent));
    ui->RightMargin->setValue(int(values.RightMargin));
    ui->InterLine->setValue(values.InterLine);
    ui->HorSpace->setValue(int(values.HorSpace));
    ui->ParsPeriod->setChecked(values.ParsPeriod);
    ui->charset_combo->setCurrentIndex(
        ui->charset_combo->findText(values.CharSet, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void setingsdlg::apply()
{
    if (!changed || !theSettings)
        return;
    Settings &s = *theSettings;
    for (const ColourRow &row : colourRows(ui))
        s.*row.field = row.picker->currentColor();
    s.float_style = ui->comboBox->currentIndex();
    s.float_precission = unsigned(ui->spinBox->value());
    s.MRU_max_length = unsigned(ui->MRU_max_length->value());
    s.leftIndent = unsigned(ui->leftIndent->value());
    s.RightMargin = unsigned(ui->RightMargin->value());
    s.InterLine = ui->InterLine->value();
    s.HorSpace = unsigned(ui->HorSpace->value());
    s.ParsPeriod = ui->ParsPeriod->isChecked();
    s.CharSet = ui->charset_combo->currentText(); // "" without a current entry
    s.applyCharSet();
    s.readWrite(true);
    // The engine's number format and the view's texts belong to a running
    // program's worker until it ends or pauses: the settings are kept, and
    // the engine and the view are left alone meanwhile.
    if (!theMainWindow || theMainWindow->valuesReadable()) {
        flt_set_style(int(s.float_precission), unsigned(s.float_style));
        if (theMainWindow)
            theMainWindow->refresh();
    }
    changed = false;
}

void setingsdlg::accept()
{
    if (changed)
        apply();
    QDialog::accept();
}

void setingsdlg::reject()
{
    if (changed
        && QMessageBox::warning(nullptr, tr("ВНИМАНИЕ!"),
                                tr("Настройки изменены, сохранить или отменить изменения?"),
                                QMessageBox::Save | QMessageBox::Cancel)
               == QMessageBox::Save) {
        accept();
        return;
    }
    QDialog::reject();
}

void setingsdlg::slSwitchPanel(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (current)
        ui->stackedWidget->setCurrentIndex(current->statusTip(0).toInt());
}

void setingsdlg::slChanged()
{
    changed = true;
}

/* The defaults go into the widgets only; the settings in force keep the
 * user's values until Apply or OK, so that Cancel loses nothing.  Widgets
 * that thereby change mark the dialog changed. */
void setingsdlg::reset()
{
    if (QMessageBox::warning(
            nullptr, tr("ВНИМАНИЕ!"),
            tr("Все изменения настроек, включая предыдущие, будут потеряны, будут "
               "восстановлены первоначальные настройки\nОК - сбросить все настройки в "
               "начальные значения\nОтмена - оставить текущие настройки и все последние "
               "изменения"),
            QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Cancel)
        return;
    SettingsValues defaults;
    defaults.setDefaults();
    changed = false;
    load(defaults);
}
