// The colour-picker button; what it shows and when it signals is in
// colorpicker.h.
#include "colorpicker.h"

#include <QColorDialog>
#include <QDataStream>
#include <QIODevice>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <cmath>

namespace {

// Offered in the popup after the inserted colours.
const QColor standardColors[] = {
    Qt::black,   Qt::white,       Qt::red,      Qt::darkRed,     Qt::green,
    Qt::darkGreen, Qt::blue,      Qt::darkBlue, Qt::cyan,        Qt::darkCyan,
    Qt::magenta, Qt::darkMagenta, Qt::yellow,   Qt::darkYellow,  Qt::gray,
    Qt::darkGray, Qt::lightGray};

const int swatchSize = 16;

// A square of the colour in a dark frame; an invalid colour leaves the
// square empty.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(swatchSize, swatchSize);
    // A new pixmap's pixels are undefined until filled, so without this an empty swatch would show
    // leftovers.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::NoBrush));
    // The one-pixel outline reaches one pixel past the given width and height: 15 here covers
    // pixels 0 to 15, while 16 would lose the right and bottom edges.
    painter.drawRect(0, 0, swatchSize - 1, swatchSize - 1);
    return QIcon(pixmap);
}

} // namespace

// Returns the colour unchanged when its kind is one of those listed below, otherwise an RGB colour
// built from the same 16-bit channels. The colours compared and kept by insertColor and
// setCurrentColor pass through here first.
QColor storedColor(const QColor &color)
{
    // The record as the colour's own stream form gives it back, so that
    // the kind is read as the byte it is, never as an enumerator.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << color;
    }
    QDataStream in(bytes);
    qint8 kind = 0;
    // The stream puts alpha before red, green and blue, whereas fromRgba64 takes it last.
    quint16 alpha = 0, red = 0, green = 0, blue = 0;
    in >> kind >> alpha >> red >> green >> blue;
    switch (kind) {
    case QColor::Invalid:
    case QColor::Rgb:
    case QColor::Hsv:
    case QColor::Cmyk:
    case QColor::Hsl:
    case QColor::ExtendedRgb:
        return color;
    default:
        return QColor::fromRgba64(red, green, blue, alpha);
    }
}

ColorPicker::ColorPicker(QWidget *parent, int columns, bool enableColorDialog)
    : QPushButton(parent), columns(columns), dialogEnabled(enableColorDialog)
{
    connect(this, &QPushButton::clicked, this, &ColorPicker::showPopup);
    updateFace();
}

ColorPicker::~ColorPicker() = default;

// Inserts without checking for duplicates. Only the first insertion also selects its colour; later
// ones leave the selection alone.
void ColorPicker::insertColor(const QColor &given, const QString &name, int index)
{
    const QColor color = storedColor(given);
    // With three entries, -1 and 4 both become 3, which appends.
    if (index < 0 || index > entries.size())
        index = entries.size();
    entries.insert(index, Entry{color, name});
    if (!inserted) {
        // Set before the selection emits colorChanged, so a slot that inserts another colour does
        // not take this branch again.
        inserted = true;
        setCurrentColor(color);
    }
    updateFace(); // the name may be the current colour's
}

QColor ColorPicker::currentColor() const
{
    return current;
}

int ColorPicker::colorCount() const
{
    return entries.size();
}

QColor ColorPicker::color(int index) const
{
    return index >= 0 && index < entries.size() ? entries[index].color : QColor();
}

bool ColorPicker::colorDialogEnabled() const
{
    return dialogEnabled;
}

// A closed popup is deleted only later, from the event loop, so a frame that is still there but
// hidden counts as none.
QFrame *ColorPicker::popup() const
{
    return popupFrame && popupFrame->isVisible() ? popupFrame.data() : nullptr;
}

// The new colour and face are in place before the signal, so slots see the finished state.
// Comparison includes the colour model: the same red given as RGB and then as HSV is a change.
void ColorPicker::setCurrentColor(const QColor &given)
{
    const QColor color = storedColor(given);
    if (color == current)
        return;
    current = color;
    updateFace();
    emit colorChanged(current);
}

void ColorPicker::updateFace()
{
    setIcon(swatch(current));
    setText(nameOf(current));
}

// The first entry with this colour and a non-empty name wins; otherwise the text is the #rrggbb
// form, which leaves out alpha.
QString ColorPicker::nameOf(const QColor &color) const
{
    for (const Entry &e : entries)
        if (e.color == color && !e.name.isEmpty())
            return e.name;
    return color.isValid() ? color.name() : QString();
}

void ColorPicker::showPopup()
{
    if (popupFrame)
        popupFrame->close();
    auto *frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("colorPickerPopup"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    popupFrame = frame;

    // Working on a copy keeps the standard colours out of entries, so colorCount and the indexes
    // do not change.
    QList<Entry> offered = entries;
    for (const QColor &c : standardColors) {
        bool listed = false;
        for (const Entry &e : std::as_const(entries))
            listed = listed || e.color == c;
        if (!listed)
            offered.append(Entry{c, QString()});
    }
    // Fewer than one column asks for a nearly square grid: 17 colours have a root of about 4.1,
    // giving 5 a row.
    int perRow = columns;
    if (perRow < 1)
        perRow = qMax(1, int(std::ceil(std::sqrt(double(offered.size())))));

    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    for (int i = 0; i < offered.size(); ++i) {
        const QColor c = offered[i].color;
        auto *button = new QToolButton(frame);
        button->setObjectName(QStringLiteral("swatch"));
        button->setAutoRaise(true);
        button->setIcon(swatch(c));
        button->setToolTip(offered[i].name.isEmpty() ? (c.isValid() ? c.name() : QString())
                                                     : offered[i].name);
        // The popup goes away before colorChanged reaches any slot. Its deletion is deferred, so
        // the clicked button outlives this handler, and the colour is captured by value.
        connect(button, &QToolButton::clicked, this, [this, frame, c] {
            frame->close();
            setCurrentColor(c);
        });
        grid->addWidget(button, i / perRow, i % perRow);
    }
    if (dialogEnabled) {
        auto *more = new QPushButton(tr("Другой цвет..."), frame);
        more->setObjectName(QStringLiteral("colorDialogButton"));
        connect(more, &QPushButton::clicked, this, [this, frame] {
            frame->close();
            openColorDialog();
        });
        // Rounding up finds the first free row: 17 colours at 5 a row fill rows 0 to 3, so the
        // button spans row 4.
        grid->addWidget(more, (offered.size() + perRow - 1) / perRow, 0, 1, perRow);
    }
    frame->adjustSize();
    frame->move(mapToGlobal(QPoint(0, height())));
    frame->show();
}

void ColorPicker::openColorDialog()
{
    // One dialog at a time: a second request brings the open one forward.
    if (dialog) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    dialog = new QColorDialog(current.isValid() ? current : QColor(Qt::white), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the choice arrives through this signal, which is sent only on
    // acceptance; cancelling keeps the current colour.
    connect(dialog, &QColorDialog::colorSelected, this, &ColorPicker::setCurrentColor);
    dialog->open();
}
