// The settings dialog; its pages, its rows and what Apply does are in
// settingsdialog.h.
#include "settingsdialog.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidgetItem>

#include "colorpicker.h"
#include "pathselector.h"
#include "textcodec.h"
#include "ui_settingsdialog.h"
#include "variantsettings.h"

namespace {

// A record the dialog never shows: the state of a segment's windows.
const QString windowStatesKey = QStringLiteral("WidgetWindowStates");

const int valueColumn = 1;
const int pluginsPage = 3;

// Does the record have a row in the table?  Every step that maps records
// to rows counts with this.
bool hasRow(const SETTINGDESC &s)
{
    if (s.key == windowStatesKey)
        return false;
    switch (s.type) {
    case SettingType::Bool:
    case SettingType::Int:
    case SettingType::Double:
    case SettingType::String:
    case SettingType::Color:
    case SettingType::DirPath:
    case SettingType::Choice:
        return true;
    default:
        return false;
    }
}

// The row of the record with this key, or -1 when it has none.
int rowOf(const SettingsList &records, const QString &key)
{
    int row = 0;
    for (const SETTINGDESC &s : records) {
        if (!hasRow(s))
            continue;
        if (s.key == key)
            return row;
        ++row;
    }
    return -1;
}

// A range list [minimum, maximum].  A list with fewer than two elements
// (only an empty one is meant to be given) leaves the editor's own range:
// reading its second element would run past the list.
bool rangeOf(const QVariant &extradata1, QVariant *minimum, QVariant *maximum)
{
    const QVariantList range = extradata1.toList();
    if (range.size() < 2)
        return false;
    *minimum = range[0];
    *maximum = range[1];
    return true;
}

// QDoubleSpinBox rounds its value, range and step to its number of
// decimals (two unless told), so a real setting such as 0.125 would come
// back from Apply as 0.13 whatever the user edited.  The box gets as many
// decimals as its numbers need to survive the round trip, at least two.
const int maxDecimals = 15;

int decimalsFor(double v)
{
    for (int d = 0; d < maxDecimals; ++d)
        if (QString::number(v, 'f', d).toDouble() == v)
            return d;
    return maxDecimals;
}

void fitDecimals(QDoubleSpinBox *box, std::initializer_list<double> values)
{
    int decimals = box->decimals();
    for (double v : values)
        decimals = qMax(decimals, decimalsFor(v));
    if (decimals != box->decimals())
        box->setDecimals(decimals);
}

// A number editor shows a record's value: the table's fill and every
// refresh of a segment's change alike, so that a value is never cut down
// to the editor's range, which Apply would then write back.  A declared
// range is the editor's range; without one the editor's own range is
// widened to take the value.  Real numbers get the decimals their numbers
// need.
void showNumber(QSpinBox *box, const SETTINGDESC &s)
{
    QVariant minimum, maximum;
    const int value = s.value.toInt();
    if (rangeOf(s.extradata1, &minimum, &maximum))
        box->setRange(minimum.toInt(), maximum.toInt());
    else
        box->setRange(qMin(box->minimum(), value), qMax(box->maximum(), value));
    box->setSingleStep(s.extradata2.toInt());
    box->setValue(value);
}

void showNumber(QDoubleSpinBox *box, const SETTINGDESC &s)
{
    QVariant minimum, maximum;
    const double value = s.value.toDouble();
    fitDecimals(box, {value, s.extradata2.toDouble()});
    if (rangeOf(s.extradata1, &minimum, &maximum)) {
        fitDecimals(box, {minimum.toDouble(), maximum.toDouble()});
        box->setRange(minimum.toDouble(), maximum.toDouble());
    } else {
        box->setRange(qMin(box->minimum(), value), qMax(box->maximum(), value));
    }
    box->setSingleStep(s.extradata2.toDouble());
    box->setValue(value);
}

QColor colorOf(const QVariant &value)
{
    return value.value<QColor>();
}

} // namespace

SettingsDialog::SettingsDialog(const QList<SEGINTERFACES *> &segments, QWidget *parent)
    : QDialog(parent), ui(new Ui::SettingsDialog), segments(segments)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    QTableWidget *table = ui->tableWidget;
    const int w = table->width() / 3;
    table->setColumnWidth(0, 2 * w - 1);
    table->setColumnWidth(1, w - 1);
    ui->treeWidget->expandAll();

    connect(ui->treeWidget, &QTreeWidget::currentItemChanged, this, &SettingsDialog::changeItem);
    connect(table, &QTableWidget::cellChanged, this, &SettingsDialog::cellChanged);

    QTreeWidgetItem *top = ui->treeWidget->topLevelItem(0);
    for (const SEGINTERFACES *s : std::as_const(this->segments))
        top->addChild(new QTreeWidgetItem(QStringList{entryName(s)}));
    top->setExpanded(true);

    setApplyEnabled(false);
    show();
}

SettingsDialog::~SettingsDialog()
{
    // The children go after this object's own part: none may call it then.
    ui->treeWidget->disconnect(this);
    ui->tableWidget->disconnect(this);
    delete ui;
}

QString SettingsDialog::entryName(const SEGINTERFACES *segment)
{
    return qvcodec::recordText(segment->name) + QStringLiteral(".%1").arg(segment->instance);
}

void SettingsDialog::setApplyEnabled(bool enabled)
{
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(enabled);
}

void SettingsDialog::cellChanged()
{
    setApplyEnabled(true);
    changed = true;
}

void SettingsDialog::askToApply()
{
    if (!changed || !current)
        return;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("ВНИМАНИЕ!!!"),
        tr("Текущая страница содержит не сохраненные настройки.\n\n"
           "Сохранить настройки, сделанные в текущей странице?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        applyChanges();
    } else {
        // The edits are dropped: the table goes back to the store's values,
        // so that a later Apply or OK (which apply the table of the segment
        // shown last, also from the start page) cannot write them after all.
        fillTable();
        changed = false;
        setApplyEnabled(false);
    }
}

void SettingsDialog::changeItem(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    Q_UNUSED(previous);
    askToApply();
    setApplyEnabled(false);
    changed = false;
    if (!item)
        return;

    SEGINTERFACES *segment = nullptr;
    const QString text = item->text(0);
    for (SEGINTERFACES *s : std::as_const(segments)) {
        if (entryName(s) == text) {
            segment = s;
            break;
        }
    }
    if (!segment) {
        // "Настройки" and "Отладчик" name their page in the status tip.
        ui->stackedWidget->setCurrentIndex(item->statusTip(0).toInt());
        return;
    }

    ui->stackedWidget->setCurrentIndex(pluginsPage);
    VariantSettings *store = segment->settings;

    // The segment is told through a slot of its object; an object without
    // one gets no connection (its store is written all the same).
    disconnect(SIGNAL(pluginSettingsAccepted(SettingsList)));
    QObject *object = segment->object;
    if (object && object->metaObject()->indexOfSlot("exchangeSettings(SettingsList)") >= 0)
        connect(this, SIGNAL(pluginSettingsAccepted(SettingsList)), object,
                SLOT(exchangeSettings(SettingsList)));
    disconnect(SIGNAL(syncSettings()));
    if (store)
        connect(this, SIGNAL(syncSettings()), store, SLOT(syncSettings()));

    // Only the shown store's changes are listened to.  Every store is let go
    // first, not only the previous entry's: after a page without a segment
    // the previous entry names none, and the store shown before it would
    // otherwise stay connected and be connected again.
    for (const SEGINTERFACES *s : std::as_const(segments))
        if (s->settings)
            disconnect(s->settings, &VariantSettings::changeOpenVariant, this,
                       &SettingsDialog::changeOpenVariant);
    if (store)
        connect(store, &VariantSettings::changeOpenVariant, this,
                &SettingsDialog::changeOpenVariant);

    current = segment;
    setApplyEnabled(store && store->isDirty());
    fillTable();
}

void SettingsDialog::fillTable()
{
    QTableWidget *table = ui->tableWidget;
    const QSignalBlocker blockTable(table);
    table->clearContents();
    table->setRowCount(0);
    table->setWordWrap(true);
    if (!current || !current->settings)
        return;

    int row = 0;
    for (const SETTINGDESC &s : std::as_const(current->settings->records)) {
        if (!hasRow(s))
            continue;
        QTableWidgetItem *item = nullptr;
        QWidget *editor = nullptr;
        switch (s.type) {
        case SettingType::String:
            item = new QTableWidgetItem(s.value.toString());
            break;
        case SettingType::Bool:
            item = new QTableWidgetItem;
            // A switch has no text to edit: only its check box.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(s.value.toBool() ? Qt::Checked : Qt::Unchecked);
            break;
        case SettingType::Int: {
            auto *box = new QSpinBox;
            showNumber(box, s);
            connect(box, &QSpinBox::valueChanged, this, &SettingsDialog::cellChanged);
            editor = box;
            break;
        }
        case SettingType::Double: {
            auto *box = new QDoubleSpinBox;
            showNumber(box, s);
            connect(box, &QDoubleSpinBox::valueChanged, this, &SettingsDialog::cellChanged);
            editor = box;
            break;
        }
        case SettingType::DirPath: {
            auto *selector = new PathSelector;
            selector->lineEdit()->setText(s.value.toString());
            connect(selector->lineEdit(), &QLineEdit::textChanged, this,
                    &SettingsDialog::cellChanged);
            editor = selector;
            break;
        }
        case SettingType::Choice: {
            auto *box = new QComboBox;
            box->addItems(s.extradata1.toStringList());
            box->setCurrentIndex(s.value.toInt());
            connect(box, &QComboBox::currentIndexChanged, this, &SettingsDialog::cellChanged);
            editor = box;
            break;
        }
        case SettingType::Color: {
            auto *picker = new ColorPicker(nullptr, -1, true);
            picker->insertColor(colorOf(s.value), QString());
            connect(picker, &ColorPicker::colorChanged, this, &SettingsDialog::cellChanged);
            editor = picker;
            break;
        }
        }

        table->insertRow(row);
        auto *name = new QTableWidgetItem(s.displayName);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable); // a caption, not a value
        table->setItem(row, 0, name);
        if (item) {
            item->setToolTip(s.tooltip);
            table->setItem(row, valueColumn, item);
        } else {
            editor->setToolTip(s.tooltip);
            table->setCellWidget(row, valueColumn, editor);
        }
        ++row;
    }
}

void SettingsDialog::applyChanges()
{
    if (!current || !current->settings)
        return;
    VariantSettings *store = current->settings;
    QTableWidget *table = ui->tableWidget;
    int row = 0;
    for (SETTINGDESC &s : store->records) {
        if (!hasRow(s))
            continue;
        const int r = row++;
        QTableWidgetItem *item = table->item(r, valueColumn);
        QWidget *editor = table->cellWidget(r, valueColumn);
        switch (s.type) {
        case SettingType::String:
            if (item)
                s.value = item->text();
            break;
        case SettingType::Bool:
            if (item)
                s.value = int(item->checkState());
            break;
        case SettingType::Int:
            if (auto *box = qobject_cast<QSpinBox *>(editor))
                s.value = box->value();
            break;
        case SettingType::Double:
            if (auto *box = qobject_cast<QDoubleSpinBox *>(editor))
                s.value = box->value();
            break;
        case SettingType::DirPath:
            if (auto *selector = qobject_cast<PathSelector *>(editor))
                s.value = selector->lineEdit()->text();
            break;
        case SettingType::Choice:
            if (auto *box = qobject_cast<QComboBox *>(editor))
                s.value = box->currentIndex();
            break;
        case SettingType::Color:
            if (auto *picker = qobject_cast<ColorPicker *>(editor))
                s.value = picker->currentColor();
            break;
        }
    }
    emit pluginSettingsAccepted(SettingsList(store->records));
    emit syncSettings();
    changed = false;
    setApplyEnabled(false);
}

void SettingsDialog::changeOpenVariant(QString key)
{
    if (!current || !current->settings || sender() != current->settings)
        return;
    const SettingsList &records = current->settings->records;
    const int row = rowOf(records, key);
    if (row < 0)
        return;
    const SETTINGDESC *s = nullptr;
    for (const SETTINGDESC &r : records)
        if (r.key == key) {
            s = &r;
            break;
        }

    QTableWidget *table = ui->tableWidget;
    QTableWidgetItem *item = table->item(row, valueColumn);
    QWidget *editor = table->cellWidget(row, valueColumn);
    switch (s->type) {
    case SettingType::String:
        if (item) {
            const QSignalBlocker block(table);
            item->setText(s->value.toString());
        }
        break;
    case SettingType::Bool:
        if (item) {
            const QSignalBlocker block(table);
            item->setCheckState(s->value.toBool() ? Qt::Checked : Qt::Unchecked);
        }
        break;
    case SettingType::Int:
        if (auto *box = qobject_cast<QSpinBox *>(editor)) {
            const QSignalBlocker block(box);
            showNumber(box, *s);
        }
        break;
    case SettingType::Double:
        // The table's signals, not the box's: the refresh reaches
        // cellChanged and enables Apply.
        if (auto *box = qobject_cast<QDoubleSpinBox *>(editor)) {
            const QSignalBlocker block(table);
            showNumber(box, *s);
        }
        break;
    case SettingType::DirPath:
        // The selector's signals, not its line edit's: as for real numbers.
        if (auto *selector = qobject_cast<PathSelector *>(editor)) {
            const QSignalBlocker block(selector);
            selector->lineEdit()->setText(s->value.toString());
        }
        break;
    case SettingType::Choice:
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(s->value.toInt());
        }
        break;
    case SettingType::Color:
        if (auto *picker = qobject_cast<ColorPicker *>(editor)) {
            const QSignalBlocker block(picker);
            picker->setCurrentColor(colorOf(s->value));
        }
        break;
    }
}

void SettingsDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    if (button == ui->buttonBox->button(QDialogButtonBox::Apply))
        applyChanges();
}

void SettingsDialog::on_buttonBox_rejected()
{
    askToApply();
    reject();
}

void SettingsDialog::on_buttonBox_accepted()
{
    // The form's connection has accepted already (the dialog is hidden and
    // goes when control returns to the event loop); accepting again would
    // only repeat accepted() and finished().
    applyChanges();
    if (isVisible())
        accept();
}

void SettingsDialog::closeEvent(QCloseEvent *event)
{
    askToApply();
    reject();
    event->accept();
}
