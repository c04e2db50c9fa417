/*
 * settingsdialog.h - the host's settings dialog.
 *
 * A tree on the left lists "Настройки" (the start page) with the children
 * "Отладчик" and one entry per segment that has a settings store, named
 * after the segment: its display name and ".N" with its instance number.
 * A segment's entry shows the page "Plugins": a two-column table with each
 * setting's display name and, beside it, an editor chosen by its type code:
 *
 *   String    the text of the value cell        Bool     a checkable cell
 *   Int       QSpinBox                          Double   QDoubleSpinBox
 *   DirPath   PathSelector                      Choice   QComboBox
 *   Color     ColorPicker
 *
 * Rows: row r belongs to the r-th record of the store, in store order, that
 * has an editor and is not "WidgetWindowStates"; filling, applying and
 * refreshing all count rows this way (hasRow).
 *
 * Apply (and OK) writes the editors' values into the store's records, hands
 * a copy of them to the segment's object through its slot
 * exchangeSettings(SettingsList) (when it has one), and has the store write
 * its file.  Changing the page, Cancel and closing the window first ask
 * whether edits not yet applied are to be applied; No drops them, and the
 * table shows the store's values again.  While a segment page is
 * shown, a value its store changes by itself (a segment's changeVariant) is
 * loaded into the row's editor.
 *
 * The dialog shows itself from its constructor, is modal, and deletes
 * itself when it closes.  The segment records and their stores must outlive
 * it (the host keeps both until it ends).
 */
#ifndef QV_HOST_SETTINGSDIALOG_H
#define QV_HOST_SETTINGSDIALOG_H

#include <QDialog>
#include <QList>
#include <QString>

#include "segment.h"

QT_BEGIN_NAMESPACE
class QAbstractButton;
class QCloseEvent;
class QTreeWidgetItem;
namespace Ui {
class SettingsDialog;
}
QT_END_NAMESPACE

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    /* Builds the dialog for segments (each with a store), in the order
     * given, and shows it. */
    SettingsDialog(const QList<SEGINTERFACES *> &segments, QWidget *parent);
    ~SettingsDialog() override;

    /* The tree entry's text of a segment: "Name.N". */
    static QString entryName(const SEGINTERFACES *segment);

signals:
    /* The shown segment's records after an Apply; reaches the segment
     * object's exchangeSettings(SettingsList). */
    void pluginSettingsAccepted(SettingsList settings);
    /* Reaches the shown segment's store, which writes its file. */
    void syncSettings();

public slots:
    /* Shows the page of the tree's new current entry. */
    void changeItem(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    /* An editor of the shown page changed. */
    void cellChanged();
    /* The shown segment's store changed the value of key by itself. */
    void changeOpenVariant(QString key);
    void on_buttonBox_clicked(QAbstractButton *button);
    void on_buttonBox_rejected();
    void on_buttonBox_accepted();
    /* Writes the page's values to the segment shown last. */
    void applyChanges();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void askToApply();
    void fillTable();
    void setApplyEnabled(bool enabled);

    Ui::SettingsDialog *ui;
    QList<SEGINTERFACES *> segments;
    SEGINTERFACES *current = nullptr; // the segment whose page was shown last
    bool changed = false;             // the page has edits not applied
};

#endif
