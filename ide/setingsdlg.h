/*
 * setingsdlg.h - setingsdlg, the IDE's settings dialog: a tree of panels
 * on the left chooses one of five pages on the right (colours, distances,
 * number format, an empty console page, shell settings); the form is
 * setingsdlg.ui.
 *
 * The dialog works on its widgets, not on the settings: the settings in
 * force (theSettings) change only with Apply or OK, which copy every widget
 * into them, write the file, put the character set and the number format
 * in force and rebuild the program view.  Restore Defaults loads the
 * defaults into the widgets only, so that Cancel afterwards leaves the
 * user's settings as they were, in memory and in the file.
 *
 * While a program runs unpaused, Apply keeps and writes the settings but
 * leaves the engine's number format and the view to the worker.
 *
 * changed is true when a widget was edited since the widgets were last
 * loaded or applied; OK and Cancel write or ask only then.  The main window
 * makes a new dialog for each use; it has no parent, is application-modal,
 * shows itself, deletes itself when closed and goes with the main window
 * (whose settings it edits).
 */
#ifndef QV_IDE_SETINGSDLG_H
#define QV_IDE_SETINGSDLG_H

#include <QDialog>

class QTreeWidgetItem;
struct SettingsValues;
namespace Ui {
class setingsdlg;
}

class setingsdlg : public QDialog
{
    Q_OBJECT

public:
    Ui::setingsdlg *ui;
    bool changed;

    /* Builds the form, loads the settings in force and shows itself. */
    setingsdlg();
    ~setingsdlg() override;

public slots:
    /* Applies the changes, if any, and closes. */
    void accept() override;
    /* With changes asks whether to save them (Save: accept) or drop them;
     * without, closes at once. */
    void reject() override;
    /* With changes: widgets into the settings, the file written, the
     * codec and number format in force, the view rebuilt. */
    void apply();
    /* Shows the page named by the item's status tip (none: page 0). */
    void slSwitchPanel(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void slChanged();
    /* After the user's OK, loads the defaults into the widgets. */
    void reset();
    /* Loads the settings in force into the widgets. */
    void get();

private:
    /* values into the widgets; a widget whose value changes marks the
     * dialog changed once the change signals are connected. */
    void load(const SettingsValues &values);
    void connectChangeSignals();
};

#endif
