// The colour-picker button, driven as a user drives it: its face, the
// popup of swatches a click opens, a swatch's click, the colour dialog
// behind the popup's button, and when colorChanged is sent.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "colorpicker.h"

namespace {

QList<QToolButton *> swatches(QFrame *popup)
{
    return popup->findChildren<QToolButton *>(QStringLiteral("swatch"));
}

QStringList tips(QFrame *popup)
{
    QStringList t;
    for (QToolButton *b : swatches(popup))
        t << b->toolTip();
    return t;
}

QToolButton *swatchNamed(QFrame *popup, const QString &tip)
{
    for (QToolButton *b : swatches(popup))
        if (b->toolTip() == tip)
            return b;
    return nullptr;
}

QColor spied(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<QColor>();
}

class ColorPickerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A picker on the test window, shown.
    ColorPicker *make(int columns = -1, bool dialog = true)
    {
        auto *p = new ColorPicker(window.get(), columns, dialog);
        p->show();
        return p;
    }

    // Clicks the picker; the popup it opens, or null.
    static QFrame *open(ColorPicker *p)
    {
        QTest::mouseClick(p, Qt::LeftButton);
        QFrame *popup = nullptr;
        (void)QTest::qWaitFor([&] { return (popup = p->popup()) != nullptr; }, 2000);
        return popup;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(ColorPickerTest, FirstInsertedColourIsCurrentAndShownOnTheFace)
{
    ColorPicker *p = make();
    EXPECT_FALSE(p->currentColor().isValid());
    EXPECT_EQ(p->text(), QString());
    QSignalSpy changed(p, &ColorPicker::colorChanged);

    p->insertColor(QColor(Qt::blue), QString());
    EXPECT_EQ(p->currentColor(), QColor(Qt::blue));
    EXPECT_EQ(p->text(), QStringLiteral("#0000ff")); // no name: the colour's text
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(spied(changed, 0), QColor(Qt::blue));

    // Later colours join the list and leave the current one.
    p->insertColor(QColor(Qt::red), QStringLiteral("Красный"));
    p->insertColor(QColor(Qt::green), QStringLiteral("Зелёный"), 0);
    EXPECT_EQ(p->currentColor(), QColor(Qt::blue));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(p->colorCount(), 3);
    EXPECT_EQ(p->color(0), QColor(Qt::green));
    EXPECT_EQ(p->color(1), QColor(Qt::blue));
    EXPECT_EQ(p->color(2), QColor(Qt::red));

    // A named colour shows its name while it is current.
    p->setCurrentColor(Qt::red);
    EXPECT_EQ(p->text(), QStringLiteral("Красный"));

    // An invalid first colour: nothing current, nothing on the face.
    ColorPicker *q = make();
    q->insertColor(QColor(), QString());
    EXPECT_FALSE(q->currentColor().isValid());
    EXPECT_EQ(q->text(), QString());
    EXPECT_EQ(q->colorCount(), 1);
}

TEST_F(ColorPickerTest, SetCurrentColorSignalsOnlyChanges)
{
    ColorPicker *p = make();
    p->insertColor(QColor(Qt::blue), QString());
    QSignalSpy changed(p, &ColorPicker::colorChanged);

    p->setCurrentColor(Qt::blue); // the same: no signal
    EXPECT_EQ(changed.count(), 0);

    const QColor olive(128, 128, 0);
    p->setCurrentColor(olive); // not in the list: current all the same
    EXPECT_EQ(p->currentColor(), olive);
    EXPECT_EQ(p->colorCount(), 1);
    EXPECT_EQ(p->text(), QStringLiteral("#808000"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(spied(changed, 0), olive);

    {
        const QSignalBlocker quiet(p);
        p->setCurrentColor(Qt::red);
    }
    EXPECT_EQ(p->currentColor(), QColor(Qt::red));
    EXPECT_EQ(changed.count(), 1);

    p->setCurrentColor(QColor()); // back to no colour
    EXPECT_FALSE(p->currentColor().isValid());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ColorPickerTest, PopupOffersInsertedThenStandardColoursAndASwatchPicks)
{
    ColorPicker *p = make(4, false);
    const QColor orange(255, 128, 0);
    p->insertColor(orange, QStringLiteral("Оранжевый"));
    p->insertColor(QColor(Qt::red), QString()); // also a standard colour: offered once
    QSignalSpy changed(p, &ColorPicker::colorChanged);

    QFrame *popup = open(p);
    ASSERT_NE(popup, nullptr);
    const QStringList shown = tips(popup);
    // 2 inserted + 17 standard colours - red, listed already.
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown[0], QStringLiteral("Оранжевый"));
    EXPECT_EQ(shown[1], QStringLiteral("#ff0000"));
    EXPECT_EQ(shown.count(QStringLiteral("#ff0000")), 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("#000080"))); // dark blue
    // Four to a row, and no button for the colour dialog.
    auto *grid = qobject_cast<QGridLayout *>(popup->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(popup->findChild<QPushButton *>("colorDialogButton"), nullptr);

    QToolButton *navy = swatchNamed(popup, QStringLiteral("#000080"));
    ASSERT_NE(navy, nullptr);
    QTest::mouseClick(navy, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->popup() == nullptr; }, 2000));
    EXPECT_EQ(p->currentColor(), QColor(Qt::darkBlue));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(spied(changed, 0), QColor(Qt::darkBlue));
    EXPECT_EQ(p->colorCount(), 2); // picking does not add to the list

    // Picking the current colour again changes nothing.
    popup = open(p);
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(swatchNamed(popup, QStringLiteral("#000080")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->popup() == nullptr; }, 2000));
    EXPECT_EQ(changed.count(), 1);

    // Without a column count the grid is nearly square: 18 swatches, 5 a row.
    ColorPicker *q = make();
    q->insertColor(orange);
    popup = open(q);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(swatches(popup).size(), 18);
    EXPECT_EQ(qobject_cast<QGridLayout *>(popup->layout())->columnCount(), 5);
}

TEST_F(ColorPickerTest, ColourDialogOpensOnTheCurrentColourWithoutBlocking)
{
    ColorPicker *p = make(-1, true);
    p->insertColor(QColor(Qt::blue), QString());
    QSignalSpy changed(p, &ColorPicker::colorChanged);

    QFrame *popup = open(p);
    ASSERT_NE(popup, nullptr);
    auto *more = popup->findChild<QPushButton *>("colorDialogButton");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("Другой цвет..."));
    QTest::mouseClick(more, Qt::LeftButton); // returns: the dialog does not block

    QColorDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = p->findChild<QColorDialog *>();
        return dialog && dialog->isVisible();
    }, 2000));
    EXPECT_EQ(p->popup(), nullptr);
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::blue));

    const QColor teal(0, 128, 128);
    dialog->setCurrentColor(teal);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(p->currentColor(), teal);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(spied(changed, 0), teal);
    QPointer<QColorDialog> gone(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000)); // made for one use

    // Cancel keeps the colour.
    popup = open(p);
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup->findChild<QPushButton *>("colorDialogButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = p->findChild<QColorDialog *>();
        return dialog && dialog->isVisible();
    }, 2000));
    dialog->setCurrentColor(Qt::yellow);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    EXPECT_EQ(p->currentColor(), teal);
    EXPECT_EQ(changed.count(), 1);
}
