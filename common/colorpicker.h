/*
 * colorpicker.h - a push button that picks a colour.
 *
 * The settings editors of the host and the IDE edit colour settings with
 * this button.  Its face shows the current colour as a swatch beside the
 * colour's name (the name given when the colour was inserted, else the
 * colour's "#rrggbb" text; nothing for an invalid colour).  Clicking it opens
 * a popup grid of swatches: the inserted colours in their order, then the
 * standard colours that are not among them.  Clicking a swatch makes its
 * colour current; when the colour dialog is enabled the popup also has a
 * button that opens a non-blocking QColorDialog on the current colour, and a
 * colour chosen there becomes current.
 *
 * The current colour is a value of its own, not an index into the list: any
 * colour, an invalid one included, can be current, and setting it leaves the
 * list as it is.  The first colour inserted into a picker becomes current.
 * colorChanged is emitted whenever the current colour changes to a different
 * value, by the user or through setCurrentColor (block the picker's signals
 * to set it quietly).
 */
#ifndef QV_COLORPICKER_H
#define QV_COLORPICKER_H

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QColorDialog;
class QFrame;

/* A colour as read from a settings file, made safe to use: a file's colour
 * record may carry any kind byte, and one that names no kind of colour is
 * rebuilt from the record's components as an RGB colour (alpha, red,
 * green, blue).  A colour of a known kind, an invalid one included, is
 * returned as it is. */
QColor storedColor(const QColor &color);

class ColorPicker : public QPushButton
{
    Q_OBJECT

public:
    /* columns: the popup grid's width in swatches; -1 (or any value below
     * 1) lets the picker choose a nearly square grid.  enableColorDialog
     * adds the popup's button that opens the colour dialog. */
    explicit ColorPicker(QWidget *parent = nullptr, int columns = -1,
                         bool enableColorDialog = true);
    ~ColorPicker() override;

    /* Adds a colour to the popup's list at index (-1 or past the end: at
     * the end), with the name shown on its swatch's tooltip and, while it is
     * current, on the face.  The picker's first colour becomes current. */
    void insertColor(const QColor &color, const QString &name = QString(), int index = -1);

    QColor currentColor() const;
    /* The inserted colours, in list order. */
    int colorCount() const;
    QColor color(int index) const;
    bool colorDialogEnabled() const;
    /* The popup while it is shown, else null. */
    QFrame *popup() const;

public slots:
    /* Makes color current (it need not be in the list); emits colorChanged
     * when it differs from the current colour.  Colours given to the picker
     * pass through storedColor. */
    void setCurrentColor(const QColor &color);

signals:
    void colorChanged(const QColor &color);

private:
    struct Entry {
        QColor color;
        QString name;
    };

    void showPopup();
    void openColorDialog();
    void updateFace();
    QString nameOf(const QColor &color) const;

    QList<Entry> entries;
    QColor current;
    bool inserted = false; // a colour was inserted
    int columns;
    bool dialogEnabled;
    QPointer<QFrame> popupFrame;
    QPointer<QColorDialog> dialog;
};

#endif
