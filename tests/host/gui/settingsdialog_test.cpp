// The settings dialog, driven as a user drives it: entries of the tree
// clicked, the table's editors typed into and clicked, the button box's
// buttons, the window closed, and the question about unsaved changes
// answered Yes or No.  What the user gets: the editors shown, the values in
// the segment's store and in its ".pst" file, what the segment's
// exchangeSettings slot received, the page shown and whether the dialog is
// still there.  Each test builds its own segment records and stores in a
// temporary directory.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "colorpicker.h"
#include "host_fixture.h"
#include "host_test_util.h"
#include "pathselector.h"
#include "qv_tempdir.h"
#include "segments.h"
#include "settingsdialog.h"
#include "textcodec.h"
#include "variantsettings.h"

namespace {

const QString questionTitle = QStringLiteral("ВНИМАНИЕ!!!");
const QString questionText =
    QStringLiteral("Текущая страница содержит не сохраненные настройки.\n\n"
                   "Сохранить настройки, сделанные в текущей странице?");

// Display names of the test segments, Windows-1251 as in every record.
const char testName[] = "\xD2\xE5\xF1\xF2";        // "Тест"
const char probeName[] = "\xCF\xF0\xEE\xE1\xE0"; // "Проба"

// A segment's object whose exchangeSettings slot records what it got.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QList<SettingsList> received;

public slots:
    SettingsList exchangeSettings(SettingsList list)
    {
        received.append(list);
        return list;
    }
};


SETTINGDESC setting(const QString &key, const QVariant &value, int type,
                    const QString &displayName = QString(), const QVariant &extra1 = 0,
                    const QVariant &extra2 = 0, const QString &tooltip = QString())
{
    return SETTINGDESC{key, value, type, displayName, extra1, extra2, tooltip, QString()};
}

const SETTINGDESC *find(const SettingsList &list, const QString &key)
{
    for (const SETTINGDESC &s : list)
        if (s.key == key)
            return &s;
    return nullptr;
}

// One test segment: its record, its object and its store (owned by the
// object, as the host's stores are owned by their segments' objects).
struct TestSegment {
    std::unique_ptr<QObject> object;
    SEGINTERFACES record{};
    VariantSettings *store = nullptr;
    QString file; // the store's ".pst"

    Receiver *receiver() const { return qobject_cast<Receiver *>(object.get()); }
};

class SettingsDialogTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        registerSettingsListType();
        root = QString::fromStdString(qvtest::make_temp_dir("qvsettings"));
        ASSERT_FALSE(root.isEmpty());
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override
    {
        delete dialog.data();
        segments.clear();
        host.reset();
        qvtest::remove_tree(root.toStdString());
    }

    // A segment named name (Windows-1251) with this instance, whose store
    // (file base name base, not yet written) holds records.  withSlot: its
    // object has exchangeSettings(SettingsList) as a slot.
    TestSegment *addSegment(const char *name, int instance, const QString &base,
                            const SettingsList &records, bool withSlot = true)
    {
        auto seg = std::make_unique<TestSegment>();
        seg->object.reset(withSlot ? new Receiver : new QObject);
        seg->store = new VariantSettings(root + "/" + base, seg->object.get());
        seg->store->records = records;
        seg->file = root + "/" + base + ".pst";
        seg->record = SEGINTERFACES{name,    "_qvsettingstest", nullptr, nullptr, nullptr,
                                    0,       instance,          4,       seg->object.get(),
                                    nullptr, nullptr,           nullptr, nullptr,
                                    nullptr, seg->store};
        segments.push_back(std::move(seg));
        return segments.back().get();
    }

    // Opens the dialog the way the host does, on the test window.
    SettingsDialog *open(const QList<TestSegment *> &shown)
    {
        QList<SEGINTERFACES *> records;
        for (TestSegment *s : shown)
            records << &s->record;
        dialog = new SettingsDialog(records, host.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        return dialog.data();
    }

    template <class T> T *child(const char *name) const
    {
        return dialog ? dialog->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QTreeWidget *tree() const { return child<QTreeWidget>("treeWidget"); }
    QTableWidget *table() const { return child<QTableWidget>("tableWidget"); }
    QStackedWidget *stack() const { return child<QStackedWidget>("stackedWidget"); }
    QString page() const { return stack()->currentWidget()->objectName(); }
    QPushButton *button(QDialogButtonBox::StandardButton which) const
    {
        return child<QDialogButtonBox>("buttonBox")->button(which);
    }
    bool applyEnabled() const { return button(QDialogButtonBox::Apply)->isEnabled(); }

    void click(QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(button(which), Qt::LeftButton);
    }

    // Clicks the tree's entry with this text.
    void choose(const QString &text)
    {
        QTreeWidget *t = tree();
        const QList<QTreeWidgetItem *> found =
            t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualItemRect(found[0]).center());
    }

    // The dialog went away (it deletes itself when it closes).
    bool gone()
    {
        return QTest::qWaitFor([&] { return dialog.isNull(); }, 3000);
    }

    // ---- the table's editors, as a user works them --------------------------

    QStringList captions() const
    {
        QStringList c;
        for (int r = 0; r < table()->rowCount(); ++r)
            c << table()->item(r, 0)->text();
        return c;
    }
    QTableWidgetItem *valueItem(int row) const { return table()->item(row, 1); }
    template <class T> T *editor(int row) const
    {
        return qobject_cast<T *>(table()->cellWidget(row, 1));
    }

    // Selects all of an editor's text and types text over it.  QTest's
    // keyClicks knows ASCII only: other characters go as key events that
    // carry just their text, as a keyboard layout sends them.
    static void typeInto(QWidget *w, const QString &text)
    {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }

    // Clicks a text cell, opens its editor with F2, types text and commits.
    void editText(int row, const QString &text)
    {
        QTableWidget *t = table();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualItemRect(valueItem(row)).center());
        QTest::keyClick(t, Qt::Key_F2);
        QLineEdit *edit = nullptr;
        const auto editors =
            t->viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        for (QLineEdit *e : editors)
            if (e->isVisible())
                edit = e;
        ASSERT_NE(edit, nullptr) << "no editor opened on row " << row;
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The delegate commits from the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return valueItem(row)->text() == text; }, 2000))
            << "row " << row << " shows " << valueItem(row)->text().toStdString();
    }

    // Clicks a switch cell's check box, where the style draws it.
    void clickCheck(int row)
    {
        QTableWidget *t = table();
        QStyleOptionViewItem option;
        option.initFrom(t);
        option.rect = t->visualItemRect(valueItem(row));
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Opens a colour picker's popup and clicks the swatch named tip.
    static void pickColor(ColorPicker *picker, const QString &tip)
    {
        QTest::mouseClick(picker, Qt::LeftButton);
        QFrame *popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (popup = picker->popup()) != nullptr; }, 2000));
        for (QToolButton *b : popup->findChildren<QToolButton *>())
            if (b->toolTip() == tip) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no swatch " << tip.toStdString();
    }

    // ---- the file ----------------------------------------------------------------

    // A value as a fresh reader of the file gets it: the file is read from
    // a copy, so nothing Qt keeps cached for the store's own path answers.
    QVariant fromFile(const QString &file, const QString &key)
    {
        const QString copy = root + QStringLiteral("/read%1.ini").arg(++copies);
        if (!hosttest::copyFile(file, copy))
            return QVariant();
        return QSettings(copy, QSettings::IniFormat).value(key);
    }

    QString root;
    std::unique_ptr<QWidget> host;
    std::vector<std::unique_ptr<TestSegment>> segments;
    QPointer<SettingsDialog> dialog;
    hostgui::BoxWatcher answerer;
    int copies = 0;
};

// A store's settings with one record of each type that has an editor,
// between records that have no row: rows and records must be counted
// alike.
SettingsList everyType()
{
    return {
        setting("name", QStringLiteral("старый"), SettingType::String,
                QStringLiteral("Имя"), 0, 0, QStringLiteral("Имя файла")),
        setting("plain", 7, SettingType::Invalid, QStringLiteral("Без редактора")),
        setting("flagText", QStringLiteral("true"), SettingType::Bool,
                QStringLiteral("Флаг текстом")),
        setting("WidgetWindowStates", QStringLiteral("geometry"), SettingType::String,
                QStringLiteral("Окна")),
        setting("flagOn", true, SettingType::Bool, QStringLiteral("Флаг")),
        setting("count", 5, SettingType::Int, QStringLiteral("Число"), QVariantList{0, 100}, 5,
                QStringLiteral("от 0 до 100")),
        setting("other", QStringLiteral("x"), 3 /* a type without an editor */,
                QStringLiteral("Другое")),
        setting("ratio", 0.125, SettingType::Double, QStringLiteral("Доля"),
                QVariantList{0.0, 1.0}, 0.05),
        setting("pi", 3.14159, SettingType::Double, QStringLiteral("Пи")),
        setting("dir", QStringLiteral("/old/path"), SettingType::DirPath,
                QStringLiteral("Каталог"), QStringLiteral("заметка"), 0,
                QStringLiteral("Где лежат файлы")),
        setting("mode", 1, SettingType::Choice, QStringLiteral("Режим"),
                QStringList{"один", "два", "три"}),
        setting("color", QColor(Qt::blue), SettingType::Color, QStringLiteral("Цвет")),
        setting("wide", 1, 0x8002 /* above the system's codes */, QStringLiteral("Широкий")),
    };
}

} // namespace

TEST_F(SettingsDialogTest, FormAsTheUserSeesItOnOpening)
{
    TestSegment *seg = addSegment(testName, 0, "seg", everyType());
    SettingsDialog *d = open({seg});

    // Shown at once, modal over the host window, going when closed.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->parentWidget(), host.get());
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(d->size(), QSize(1001, 523));
    EXPECT_EQ(d->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(d->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    struct Geometry {
        const char *name;
        QRect rect;
    };
    const Geometry widgets[] = {
        {"buttonBox", {620, 480, 341, 32}}, {"treeWidget", {10, 10, 361, 501}},
        {"stackedWidget", {370, 10, 621, 461}}, {"label_2", {10, 0, 301, 71}},
        {"groupBox_2", {0, 0, 621, 451}},   {"label", {10, 10, 551, 41}},
        {"pushButton", {160, 70, 291, 28}}, {"tableWidget", {0, 0, 621, 451}},
    };
    for (const Geometry &g : widgets) {
        QWidget *w = child<QWidget>(g.name);
        ASSERT_NE(w, nullptr) << g.name;
        EXPECT_EQ(w->geometry(), g.rect) << g.name;
    }

    auto *box = child<QDialogButtonBox>("buttonBox");
    EXPECT_EQ(box->orientation(), Qt::Horizontal);
    EXPECT_EQ(box->standardButtons(),
              QDialogButtonBox::Apply | QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    EXPECT_FALSE(applyEnabled());

    QStringList pages;
    for (int i = 0; i < stack()->count(); ++i)
        pages << stack()->widget(i)->objectName();
    EXPECT_EQ(pages, (QStringList{"Core", "Scheme", "Debugger", "Plugins"}));
    EXPECT_EQ(page(), QStringLiteral("Core"));
    EXPECT_EQ(child<QLabel>("label_2")->text(),
              QStringLiteral("Выберите в окне слева настраиваемый элемент"));
    EXPECT_EQ(child<QGroupBox>("groupBox_2")->title(),
              QStringLiteral("Настройки редактора схемы"));
    EXPECT_EQ(child<QLabel>("label")->text(),
              QStringLiteral("Настройки отладчика вызываются в самом отладчике.\n"
                             "Либо можно перейти к ним нажав кнопку"));
    EXPECT_EQ(child<QLabel>("label")->font().pointSize(), 10);
    EXPECT_EQ(child<QPushButton>("pushButton")->text(),
              QStringLiteral("Перейти к настройкам отладчика"));

    QTableWidget *t = table();
    EXPECT_EQ(t->minimumWidth(), 531);
    ASSERT_EQ(t->columnCount(), 2);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Свойство"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    EXPECT_EQ(t->columnWidth(0), 413); // two thirds and one third of 621
    EXPECT_EQ(t->columnWidth(1), 206);
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_FALSE(t->tabKeyNavigation());
    EXPECT_FALSE(t->showDropIndicator());
    EXPECT_FALSE(t->dragDropOverwriteMode());
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_FALSE(t->verticalHeader()->highlightSections());

    EXPECT_EQ(tree()->headerItem()->text(0), QStringLiteral("Настройки"));
}

TEST_F(SettingsDialogTest, TreeEntriesLeadToTheirPages)
{
    // The core's record as the host has it, and two instances of a plug-in.
    const SettingsList coreRecords{
        setting("pluginSettingsDir", QStringLiteral("/app/plugins"), SettingType::DirPath,
                QStringLiteral("Каталог, где хранятся настройки плагинов")),
        setting("lastSceneLoaded", QString(), SettingType::DirPath,
                QStringLiteral("Последняя загруженная сцена"))};
    struct Case {
        const char *name;
        bool withPlugins;
        QStringList children;
    };
    const Case cases[] = {
        {"only the core", false, {"Отладчик", "Ядро.0"}},
        {"the core and two instances of a plug-in",
         true,
         {"Отладчик", "Ядро.0", "Тест.0", "Тест.1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        segments.clear();
        TestSegment *core = addSegment(coreSegment.name, coreSegment.instance, "coresettings",
                                       coreRecords);
        QList<TestSegment *> shown{core};
        if (c.withPlugins) {
            shown << addSegment(testName, 0, "seg0", {setting("a", 1, SettingType::Int, "A")});
            shown << addSegment(testName, 1, "seg1",
                                {setting("b", QStringLiteral("b"), SettingType::String, "B"),
                                 setting("c", 2, SettingType::Int, "C")});
        }
        SettingsDialog *d = open(shown);

        QTreeWidget *t = tree();
        ASSERT_EQ(t->topLevelItemCount(), 1);
        QTreeWidgetItem *top = t->topLevelItem(0);
        EXPECT_EQ(top->text(0), QStringLiteral("Настройки"));
        EXPECT_EQ(top->statusTip(0), QStringLiteral("0"));
        EXPECT_TRUE(top->isExpanded());
        QStringList children;
        for (int i = 0; i < top->childCount(); ++i)
            children << top->child(i)->text(0);
        EXPECT_EQ(children, c.children);
        EXPECT_EQ(top->child(0)->statusTip(0), QStringLiteral("2"));

        choose(QStringLiteral("Отладчик"));
        EXPECT_EQ(page(), QStringLiteral("Debugger"));
        choose(QStringLiteral("Ядро.0"));
        EXPECT_EQ(page(), QStringLiteral("Plugins"));
        EXPECT_EQ(captions(), (QStringList{"Каталог, где хранятся настройки плагинов",
                                           "Последняя загруженная сцена"}));
        EXPECT_EQ(editor<PathSelector>(0)->lineEdit()->text(), QStringLiteral("/app/plugins"));
        if (c.withPlugins) {
            choose(QStringLiteral("Тест.1"));
            EXPECT_EQ(captions(), (QStringList{"B", "C"}));
            choose(QStringLiteral("Тест.0"));
            EXPECT_EQ(captions(), (QStringList{"A"}));
        }
        // The start page leaves the segment's table as it was.
        choose(QStringLiteral("Настройки"));
        EXPECT_EQ(page(), QStringLiteral("Core"));
        EXPECT_EQ(table()->rowCount(), c.withPlugins ? 1 : 2);
        EXPECT_TRUE(answerer.questions.isEmpty()); // nothing edited, nothing asked

        d->close();
        ASSERT_TRUE(gone());
    }
}

TEST_F(SettingsDialogTest, EachTypeIsShownInItsEditorAndWrittenBackByApply)
{
    // Row by row: what the editor shows, what the user does there (nothing
    // when edit is null) and the value Apply writes, with its type.
    struct Row {
        const char *key;
        std::function<void(SettingsDialogTest &, int)> shown;
        std::function<void(SettingsDialogTest &, int)> edit;
        QVariant written;
    };
    const Row rows[] = {
        {"name",
         [](SettingsDialogTest &t, int r) {
             EXPECT_EQ(t.valueItem(r)->text(), QStringLiteral("старый"));
             EXPECT_EQ(t.valueItem(r)->toolTip(), QStringLiteral("Имя файла"));
         },
         [](SettingsDialogTest &t, int r) { t.editText(r, QStringLiteral("новый")); },
         QStringLiteral("новый")},
        {"flagText", // the text "true" is on, and comes back as a check state
         [](SettingsDialogTest &t, int r) {
             EXPECT_EQ(t.valueItem(r)->checkState(), Qt::Checked);
         },
         nullptr, 2},
        {"flagOn",
         [](SettingsDialogTest &t, int r) {
             EXPECT_EQ(t.valueItem(r)->checkState(), Qt::Checked);
         },
         [](SettingsDialogTest &t, int r) { t.clickCheck(r); }, 0},
        {"count",
         [](SettingsDialogTest &t, int r) {
             QSpinBox *box = t.editor<QSpinBox>(r);
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->value(), 5);
             EXPECT_EQ(box->minimum(), 0);
             EXPECT_EQ(box->maximum(), 100);
             EXPECT_EQ(box->singleStep(), 5);
             EXPECT_EQ(box->toolTip(), QStringLiteral("от 0 до 100"));
         },
         [](SettingsDialogTest &t, int r) { typeInto(t.editor<QSpinBox>(r), "42"); }, 42},
        {"ratio",
         [](SettingsDialogTest &t, int r) {
             QDoubleSpinBox *box = t.editor<QDoubleSpinBox>(r);
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->value(), 0.125); // not rounded to the box's two decimals
             EXPECT_EQ(box->minimum(), 0.0);
             EXPECT_EQ(box->maximum(), 1.0);
             EXPECT_EQ(box->singleStep(), 0.05);
         },
         [](SettingsDialogTest &t, int r) {
             QDoubleSpinBox *box = t.editor<QDoubleSpinBox>(r);
             typeInto(box, box->textFromValue(0.5));
         },
         0.5},
        {"pi", // untouched: comes back as it was
         [](SettingsDialogTest &t, int r) {
             ASSERT_NE(t.editor<QDoubleSpinBox>(r), nullptr);
             EXPECT_EQ(t.editor<QDoubleSpinBox>(r)->value(), 3.14159);
         },
         nullptr, 3.14159},
        {"dir",
         [](SettingsDialogTest &t, int r) {
             PathSelector *p = t.editor<PathSelector>(r);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->lineEdit()->text(), QStringLiteral("/old/path"));
             EXPECT_EQ(p->toolTip(), QStringLiteral("Где лежат файлы"));
         },
         [](SettingsDialogTest &t, int r) {
             typeInto(t.editor<PathSelector>(r)->lineEdit(), t.root);
         },
         QVariant()}, // the test's directory, set below
        {"mode",
         [](SettingsDialogTest &t, int r) {
             QComboBox *box = t.editor<QComboBox>(r);
             ASSERT_NE(box, nullptr);
             ASSERT_EQ(box->count(), 3);
             EXPECT_EQ(box->itemText(0), QStringLiteral("один"));
             EXPECT_EQ(box->itemText(2), QStringLiteral("три"));
             EXPECT_EQ(box->currentIndex(), 1);
         },
         [](SettingsDialogTest &t, int r) {
             QTest::keyClick(t.editor<QComboBox>(r), Qt::Key_Down);
         },
         2},
        {"color",
         [](SettingsDialogTest &t, int r) {
             ColorPicker *p = t.editor<ColorPicker>(r);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->currentColor(), QColor(Qt::blue));
             EXPECT_EQ(p->colorCount(), 1);
             EXPECT_TRUE(p->colorDialogEnabled());
         },
         [](SettingsDialogTest &t, int r) { pickColor(t.editor<ColorPicker>(r), "#ff0000"); },
         QColor(Qt::red)},
    };

    const SettingsList before = everyType();
    TestSegment *seg = addSegment(testName, 0, "seg", before);
    open({seg});
    choose(QStringLiteral("Тест.0"));
    EXPECT_EQ(page(), QStringLiteral("Plugins"));
    EXPECT_FALSE(applyEnabled()); // the store holds no unwritten change

    // One row for each record with an editor, in store order; no row for
    // types 0, 3 and 0x8002 or for "WidgetWindowStates".
    EXPECT_EQ(captions(), (QStringList{"Имя", "Флаг текстом", "Флаг", "Число", "Доля", "Пи",
                                       "Каталог", "Режим", "Цвет"}));
    const int rowCount = int(std::size(rows));
    ASSERT_EQ(table()->rowCount(), rowCount);
    for (int r = 0; r < rowCount; ++r) {
        SCOPED_TRACE(rows[r].key);
        EXPECT_EQ(table()->item(r, 0)->text(), find(before, rows[r].key)->displayName);
        rows[r].shown(*this, r);
    }
    for (int r = 0; r < rowCount; ++r) {
        SCOPED_TRACE(rows[r].key);
        if (rows[r].edit)
            rows[r].edit(*this, r);
    }
    EXPECT_TRUE(applyEnabled());
    EXPECT_FALSE(QFile::exists(seg->file));

    click(QDialogButtonBox::Apply);
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(dialog); // Apply keeps the dialog open
    EXPECT_TRUE(answerer.questions.isEmpty());

    const SettingsList &after = seg->store->records;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const QVariant want = row.written.isValid() ? row.written : QVariant(root);
        const SETTINGDESC *s = find(after, row.key);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value, want);
        EXPECT_EQ(s->value.typeId(), want.typeId());
        EXPECT_EQ(s->type, find(before, row.key)->type);
        // The file holds it, as a reader after a restart gets it back.
        const QVariant read = fromFile(seg->file, row.key);
        switch (want.typeId()) {
        case QMetaType::Int: EXPECT_EQ(read.toInt(), want.toInt()); break;
        case QMetaType::Double: EXPECT_EQ(read.toDouble(), want.toDouble()); break;
        case QMetaType::QColor: EXPECT_EQ(read.value<QColor>(), want.value<QColor>()); break;
        default: EXPECT_EQ(read.toString(), want.toString());
        }
    }
    // Records without a row keep their values, and reach the file too.
    for (const char *key : {"plain", "WidgetWindowStates", "other", "wide"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(find(after, key)->value, find(before, key)->value);
        EXPECT_EQ(fromFile(seg->file, key).toString(), find(before, key)->value.toString());
    }
    EXPECT_EQ(hosttest::rawValue(seg->file, "SettingsDefined"), QByteArray("true"));
    EXPECT_EQ(hosttest::rawValue(seg->file, "flagText"), QByteArray("2"));
    EXPECT_EQ(hosttest::rawValue(seg->file, "count"), QByteArray("42"));

    // The segment got the store's records once, with the new values.
    ASSERT_EQ(seg->receiver()->received.size(), 1);
    const SettingsList &got = seg->receiver()->received[0];
    ASSERT_EQ(got.size(), after.size() - 1); // the marker record came with the write
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, after[i].key);
        EXPECT_EQ(got[i].value, after[i].value) << got[i].key.toStdString();
    }
    EXPECT_FALSE(seg->store->isDirty());
}

TEST_F(SettingsDialogTest, RangeListsWithFewerThanTwoElementsKeepTheEditorsOwnRangeAndValues)
{
    struct Case {
        const char *name;
        int type;
        QVariant range;
        QVariant value;
        double minimum, maximum; // what the editor allows
    };
    const Case cases[] = {
        {"no list (the store's default extra data)", SettingType::Int, 0, 7, 0, 99},
        {"an empty list", SettingType::Int, QVariantList{}, 7, 0, 99},
        {"one element", SettingType::Int, QVariantList{50}, 7, 0, 99},
        {"two elements", SettingType::Int, QVariantList{-10, 10}, 7, -10, 10},
        {"a real number with one element", SettingType::Double, QVariantList{50.5}, 2.5, 0,
         99.99},
        {"a real number with two elements", SettingType::Double, QVariantList{-1.5, 1.5}, 0.25,
         -1.5, 1.5},
        // A stored value beyond the editor's own range widens it: cut down
        // to 99, it would be written back wrong at the next Apply.
        {"a whole number above the own range", SettingType::Int, QVariantList{}, 500, 0, 500},
        {"a whole number below the own range", SettingType::Int, 0, -3, -3, 99},
        {"a real number above the own range", SettingType::Double, 0, 1234.5, 0, 1234.5},
    };
    SettingsList records;
    for (int i = 0; i < int(std::size(cases)); ++i)
        records << setting(QStringLiteral("k%1").arg(i), cases[i].value, cases[i].type,
                           QString::fromUtf8(cases[i].name), cases[i].range, 1);
    TestSegment *seg = addSegment(testName, 0, "seg", records);
    open({seg});
    choose(QStringLiteral("Тест.0"));
    ASSERT_EQ(table()->rowCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.type == SettingType::Int) {
            QSpinBox *box = editor<QSpinBox>(i);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->minimum(), int(c.minimum));
            EXPECT_EQ(box->maximum(), int(c.maximum));
            EXPECT_EQ(box->value(), c.value.toInt());
        } else {
            QDoubleSpinBox *box = editor<QDoubleSpinBox>(i);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->minimum(), c.minimum);
            EXPECT_EQ(box->maximum(), c.maximum);
            EXPECT_EQ(box->value(), c.value.toDouble());
        }
    }
    // The values go back as they were shown.
    typeInto(editor<QSpinBox>(2), "8");
    click(QDialogButtonBox::Apply);
    EXPECT_EQ(seg->store->records[2].value, QVariant(8));
    EXPECT_EQ(seg->store->records[4].value, QVariant(2.5));
    EXPECT_EQ(seg->store->records[6].value, QVariant(500));
    EXPECT_EQ(seg->store->records[7].value, QVariant(-3));
    EXPECT_EQ(seg->store->records[8].value, QVariant(1234.5));
}

TEST_F(SettingsDialogTest, ButtonsAndClosingAskAboutUnsavedEditsAndEndTheDialog)
{
    enum Action { Ok, Cancel, Close, ApplyThenCancel, OkOnStartPage };
    struct Case {
        const char *name;
        Action action;
        bool edit;                            // the user types 42 into the page first
        QList<QMessageBox::StandardButton> answers; // the question, when asked
        bool asked;
        bool written; // the store's file exists afterwards, with 42
        int exchanges;
    };
    const Case cases[] = {
        {"OK applies and closes", Ok, true, {}, false, true, 1},
        {"OK on the start page before any segment page writes nothing", OkOnStartPage, false, {},
         false, false, 0},
        {"Cancel without edits", Cancel, false, {}, false, false, 0},
        {"Cancel with edits, Yes", Cancel, true, {QMessageBox::Yes}, true, true, 1},
        {"Cancel with edits, No", Cancel, true, {QMessageBox::No}, true, false, 0},
        {"closing without edits", Close, false, {}, false, false, 0},
        {"closing with edits, Yes", Close, true, {QMessageBox::Yes}, true, true, 1},
        {"closing with edits, No", Close, true, {QMessageBox::No}, true, false, 0},
        {"Cancel after Apply asks nothing", ApplyThenCancel, true, {}, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        segments.clear();
        answerer.questions.clear();
        answerer.answers = c.answers;
        TestSegment *seg = addSegment(testName, 0, QStringLiteral("seg%1").arg(&c - cases),
                                      {setting("count", 5, SettingType::Int, "Число")});
        open({seg});
        if (c.action != OkOnStartPage) {
            choose(QStringLiteral("Тест.0"));
            ASSERT_NE(editor<QSpinBox>(0), nullptr);
        }
        if (c.edit)
            typeInto(editor<QSpinBox>(0), "42");

        switch (c.action) {
        case Ok:
        case OkOnStartPage: click(QDialogButtonBox::Ok); break;
        case Cancel: click(QDialogButtonBox::Cancel); break;
        case Close: dialog->close(); break;
        case ApplyThenCancel:
            click(QDialogButtonBox::Apply);
            click(QDialogButtonBox::Cancel);
            break;
        }
        EXPECT_TRUE(gone());
        EXPECT_TRUE(host->isVisible());

        ASSERT_EQ(answerer.questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(answerer.questions[0].title, questionTitle);
            EXPECT_EQ(answerer.questions[0].text, questionText);
            EXPECT_EQ(answerer.questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        EXPECT_EQ(QFile::exists(seg->file), c.written);
        EXPECT_EQ(seg->store->records[0].value, QVariant(c.written ? 42 : 5));
        if (c.written) {
            EXPECT_EQ(hosttest::rawValue(seg->file, "count"), QByteArray("42"));
        }
        EXPECT_EQ(seg->receiver()->received.size(), c.exchanges);
    }
}

TEST_F(SettingsDialogTest, ChangingPageWithEditsAsksYesAppliesNoDrops)
{
    TestSegment *a = addSegment(testName, 0, "a", {setting("count", 5, SettingType::Int, "A")});
    TestSegment *b = addSegment(probeName, 2, "b",
                                {setting("text", QStringLiteral("b"), SettingType::String, "B")});
    open({a, b});

    // Without edits nothing is asked.
    choose(QStringLiteral("Тест.0"));
    choose(QStringLiteral("Проба.2"));
    choose(QStringLiteral("Тест.0"));
    EXPECT_TRUE(answerer.questions.isEmpty());

    // Yes: applied to the segment whose page it was; the new page shows.
    typeInto(editor<QSpinBox>(0), "42");
    EXPECT_TRUE(applyEnabled());
    answerer.answers = {QMessageBox::Yes};
    choose(QStringLiteral("Отладчик"));
    ASSERT_EQ(answerer.questions.size(), 1);
    EXPECT_EQ(answerer.questions[0].title, questionTitle);
    EXPECT_EQ(answerer.questions[0].text, questionText);
    EXPECT_EQ(answerer.questions[0].parent, dialog.data());
    EXPECT_EQ(page(), QStringLiteral("Debugger"));
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(a->store->records[0].value, QVariant(42));
    EXPECT_EQ(hosttest::rawValue(a->file, "count"), QByteArray("42"));
    EXPECT_EQ(a->receiver()->received.size(), 1);
    EXPECT_TRUE(b->receiver()->received.isEmpty());

    // No: dropped; the other segment's page shows.
    choose(QStringLiteral("Тест.0"));
    EXPECT_EQ(editor<QSpinBox>(0)->value(), 42);
    typeInto(editor<QSpinBox>(0), "7");
    answerer.answers = {QMessageBox::No};
    choose(QStringLiteral("Проба.2"));
    ASSERT_EQ(answerer.questions.size(), 2);
    EXPECT_EQ(page(), QStringLiteral("Plugins"));
    EXPECT_EQ(captions(), QStringList{"B"});
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(a->store->records[0].value, QVariant(42));
    EXPECT_EQ(a->receiver()->received.size(), 1);

    // Apply now reaches the shown segment only.
    editText(0, QStringLiteral("бэ"));
    click(QDialogButtonBox::Apply);
    EXPECT_EQ(b->store->records[0].value, QVariant(QStringLiteral("бэ")));
    EXPECT_EQ(b->receiver()->received.size(), 1);
    EXPECT_EQ(a->receiver()->received.size(), 1);
    EXPECT_EQ(fromFile(b->file, "text").toString(), QStringLiteral("бэ"));

    // The dropped value is gone for good: back on the first page it shows
    // the stored value, and after a No on the way to the start page, OK
    // (which applies the page shown last) writes the stored value too.
    choose(QStringLiteral("Тест.0"));
    EXPECT_EQ(editor<QSpinBox>(0)->value(), 42);
    typeInto(editor<QSpinBox>(0), "9");
    answerer.answers = {QMessageBox::No};
    choose(QStringLiteral("Настройки"));
    ASSERT_EQ(answerer.questions.size(), 3);
    EXPECT_EQ(page(), QStringLiteral("Core"));
    click(QDialogButtonBox::Ok);
    EXPECT_TRUE(gone());
    EXPECT_EQ(answerer.questions.size(), 3);
    EXPECT_EQ(a->store->records[0].value, QVariant(42));
    EXPECT_EQ(hosttest::rawValue(a->file, "count"), QByteArray("42"));
    ASSERT_EQ(a->receiver()->received.size(), 2);
    EXPECT_EQ(a->receiver()->received[1][0].value, QVariant(42));
}

TEST_F(SettingsDialogTest, ApplyIsEnabledOnASegmentPageExactlyWhenItsStoreIsDirty)
{
    TestSegment *dirty = addSegment(testName, 0, "dirty",
                                    {setting("count", 5, SettingType::Int, "A")});
    TestSegment *clean = addSegment(probeName, 0, "clean",
                                    {setting("count", 5, SettingType::Int, "B")});
    // A segment changed a value at run time, not yet written.
    ASSERT_TRUE(dirty->store->changeVariant("count", 6));
    ASSERT_TRUE(dirty->store->isDirty());
    open({dirty, clean});
    EXPECT_FALSE(applyEnabled());

    choose(QStringLiteral("Тест.0"));
    EXPECT_TRUE(applyEnabled());
    EXPECT_EQ(editor<QSpinBox>(0)->value(), 6);
    choose(QStringLiteral("Проба.0"));
    EXPECT_FALSE(applyEnabled());
    choose(QStringLiteral("Отладчик"));
    EXPECT_FALSE(applyEnabled());
    choose(QStringLiteral("Тест.0"));
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(answerer.questions.isEmpty()); // a dirty store is no edit of the page

    click(QDialogButtonBox::Apply);
    EXPECT_FALSE(dirty->store->isDirty());
    EXPECT_EQ(hosttest::rawValue(dirty->file, "count"), QByteArray("6"));
    choose(QStringLiteral("Проба.0"));
    choose(QStringLiteral("Тест.0"));
    EXPECT_FALSE(applyEnabled());

    // A store with only records of type 0: an empty table; Apply (enabled
    // by the unwritten change) writes the file and hands the segment the
    // records unchanged.
    TestSegment *bare = addSegment(testName, 3, "bare",
                                   {setting("x", 1, SettingType::Invalid),
                                    setting("y", QStringLiteral("y"), SettingType::Invalid)});
    ASSERT_TRUE(bare->store->changeVariant("x", 2));
    dialog->close();
    ASSERT_TRUE(gone());
    open({bare});
    choose(QStringLiteral("Тест.3"));
    EXPECT_EQ(table()->rowCount(), 0);
    ASSERT_TRUE(applyEnabled());
    click(QDialogButtonBox::Apply);
    ASSERT_EQ(bare->receiver()->received.size(), 1);
    EXPECT_EQ(bare->receiver()->received[0].size(), 2);
    EXPECT_EQ(bare->receiver()->received[0][0].value, QVariant(2));
    EXPECT_EQ(bare->receiver()->received[0][1].value, QVariant(QStringLiteral("y")));
    EXPECT_EQ(hosttest::rawValue(bare->file, "x"), QByteArray("2"));
    EXPECT_EQ(hosttest::rawValue(bare->file, "y"), QByteArray("y"));
}

TEST_F(SettingsDialogTest, ASegmentWithoutTheExchangeSlotStillGetsItsFileWritten)
{
    TestSegment *seg = addSegment(testName, 0, "seg",
                                  {setting("text", QStringLiteral("a"), SettingType::String, "T")},
                                  /*withSlot=*/false);
    open({seg});
    choose(QStringLiteral("Тест.0"));
    editText(0, QStringLiteral("b"));
    click(QDialogButtonBox::Ok);
    EXPECT_TRUE(gone());
    EXPECT_EQ(seg->store->records[0].value, QVariant(QStringLiteral("b")));
    EXPECT_EQ(hosttest::rawValue(seg->file, "text"), QByteArray("b"));
}

TEST_F(SettingsDialogTest, RunTimeChangesOfTheShownStoreAreRefreshed)
{
    // What the row shows after the segment changed its value, and whether
    // the refresh counts as an edit (real numbers and paths do).
    struct Case {
        const char *key;
        QVariant value;
        std::function<void(SettingsDialogTest &)> shown;
        bool edit;
    };
    const Case cases[] = {
        {"name", QStringLiteral("из сегмента"),
         [](SettingsDialogTest &t) {
             EXPECT_EQ(t.valueItem(0)->text(), QStringLiteral("из сегмента"));
         },
         false},
        {"flagOn", false,
         [](SettingsDialogTest &t) { EXPECT_EQ(t.valueItem(2)->checkState(), Qt::Unchecked); },
         false},
        {"count", 77, [](SettingsDialogTest &t) { EXPECT_EQ(t.editor<QSpinBox>(3)->value(), 77); },
         false},
        {"ratio", 0.75,
         [](SettingsDialogTest &t) { EXPECT_EQ(t.editor<QDoubleSpinBox>(4)->value(), 0.75); },
         true},
        {"dir", QStringLiteral("/new/path"),
         [](SettingsDialogTest &t) {
             EXPECT_EQ(t.editor<PathSelector>(6)->lineEdit()->text(), QStringLiteral("/new/path"));
         },
         true},
        {"mode", 0,
         [](SettingsDialogTest &t) { EXPECT_EQ(t.editor<QComboBox>(7)->currentIndex(), 0); },
         false},
        {"color", QColor(Qt::green),
         [](SettingsDialogTest &t) {
             EXPECT_EQ(t.editor<ColorPicker>(8)->currentColor(), QColor(Qt::green));
         },
         false},
        {"plain", 99, [](SettingsDialogTest &t) { EXPECT_EQ(t.table()->rowCount(), 9); }, false},
    };
    TestSegment *seg = addSegment(testName, 0, "seg", everyType());
    TestSegment *other = addSegment(probeName, 0, "other", everyType());
    open({seg, other});
    // The other store was shown before: it must not reach the table later.
    choose(QStringLiteral("Проба.0"));
    choose(QStringLiteral("Настройки"));
    choose(QStringLiteral("Тест.0"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(applyEnabled());
        // Written at once, so the store is not dirty: Apply tells the edit.
        ASSERT_TRUE(seg->store->changeVariant(c.key, c.value, true));
        c.shown(*this);
        EXPECT_EQ(applyEnabled(), c.edit);
        // An edit is asked about when the page changes.
        const int asked = answerer.questions.size();
        answerer.answers = {QMessageBox::No};
        choose(QStringLiteral("Отладчик"));
        EXPECT_EQ(answerer.questions.size(), asked + (c.edit ? 1 : 0));
        answerer.answers.clear();
        choose(QStringLiteral("Тест.0"));
    }

    // Changes of a store whose page is not shown leave the table alone.
    const int shownCount = editor<QSpinBox>(3)->value();
    ASSERT_TRUE(other->store->changeVariant("count", 11, true));
    ASSERT_TRUE(other->store->changeVariant("ratio", 0.5, true));
    EXPECT_EQ(editor<QSpinBox>(3)->value(), shownCount);
    EXPECT_EQ(editor<QDoubleSpinBox>(4)->value(), 0.75);
    EXPECT_FALSE(applyEnabled());
}

// A segment's run-time value beyond the editor's own range (no range was
// declared) or with more decimals than shown is shown as sent, and OK
// writes it to the file and hands it to the segment as sent.
TEST_F(SettingsDialogTest, RunTimeValuesBeyondTheEditorsOwnRangeAreWrittenAsSent)
{
    struct Case {
        const char *key;
        int type;
        QVariant stored, sent;
        QByteArray inFile; // the value as the ".pst" holds it
    };
    const Case cases[] = {
        {"wholeAbove", SettingType::Int, 5, 500, "500"},
        {"wholeBelow", SettingType::Int, 5, -40, "-40"},
        {"realAbove", SettingType::Double, 2.5, 150.5, "150.5"},
        {"realFine", SettingType::Double, 2.5, 1234.125, "1234.125"},
        {"realBelow", SettingType::Double, 2.5, -0.0625, "-0.0625"},
    };
    SettingsList records;
    for (const Case &c : cases)
        records << setting(c.key, c.stored, c.type, QString::fromLatin1(c.key));
    TestSegment *seg = addSegment(testName, 0, "seg", records);
    open({seg});
    choose(QStringLiteral("Тест.0"));
    ASSERT_EQ(table()->rowCount(), int(std::size(cases)));

    for (const Case &c : cases)
        ASSERT_TRUE(seg->store->changeVariant(c.key, c.sent));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case &c = cases[row];
        SCOPED_TRACE(c.key);
        if (c.type == SettingType::Int)
            EXPECT_EQ(editor<QSpinBox>(row)->value(), c.sent.toInt());
        else
            EXPECT_EQ(editor<QDoubleSpinBox>(row)->value(), c.sent.toDouble());
    }
    click(QDialogButtonBox::Ok);
    EXPECT_TRUE(gone());
    ASSERT_EQ(seg->receiver()->received.size(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(hosttest::rawValue(seg->file, c.key), c.inFile);
        const SETTINGDESC *got = find(seg->receiver()->received[0], c.key);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->value.typeId(), c.sent.typeId());
        EXPECT_EQ(got->value.toString(), c.sent.toString());
    }
}

// A ".pst" colour record whose kind byte names no kind of colour: the
// colour editor shows the colour its components make.
TEST_F(SettingsDialogTest, AColourRecordWithABadSpecByteIsShownByItsComponents)
{
    const QString path = root + "/badcolor.pst";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nSettingsDefined=true\n"
                "color=@Variant(\\0\\0\\0\\x43\\x9\\xff\\xff\\xc8\\xc8\\x64\\x64"
                "\\x32\\x32\\0\\0)\n");
    }
    const QVariant stored = QSettings(path, QSettings::IniFormat).value("color");
    ASSERT_EQ(stored.metaType().id(), QMetaType::QColor);
    TestSegment *seg = addSegment(testName, 0, "badcolor",
                                  {setting("color", stored, SettingType::Color,
                                           QStringLiteral("Цвет"))});
    open({seg});
    choose(QStringLiteral("Тест.0"));
    ColorPicker *picker = editor<ColorPicker>(0);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->currentColor() == QColor(200, 100, 50));
    EXPECT_EQ(picker->text(), QStringLiteral("#c86432"));
}

TEST_F(SettingsDialogTest, PathSelectorChoosesADirectoryWithoutBlocking)
{
    // The chooser opens on the directory shown; the user picks one in it.
    const QString start = root + "/start";
    ASSERT_TRUE(QDir().mkpath(start + "/chosen"));
    ASSERT_TRUE(QDir().mkpath(start + "/other"));
    TestSegment *seg =
        addSegment(testName, 0, "seg", {setting("dir", start, SettingType::DirPath, "D")});
    open({seg});
    choose(QStringLiteral("Тест.0"));
    PathSelector *selector = editor<PathSelector>(0);
    ASSERT_NE(selector, nullptr);
    auto *dots = selector->findChild<QPushButton *>("pushButton");
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->text(), QStringLiteral("..."));
    EXPECT_EQ(dots->toolTip(), QStringLiteral("Нажмите для выбора каталога"));
    EXPECT_EQ(dots->maximumWidth(), 32);
    EXPECT_EQ(dots->minimumWidth(), 32);

    QTest::mouseClick(dots, Qt::LeftButton); // returns while the chooser is open
    QFileDialog *chooser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        chooser = dialog->findChild<QFileDialog *>();
        return chooser && chooser->isVisible();
    }, 3000));
    EXPECT_EQ(chooser->parentWidget(), selector->parentWidget());
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(start).canonicalPath());
    EXPECT_FALSE(applyEnabled());

    // The user names the directory and confirms.
    auto *name = chooser->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    typeInto(name, QStringLiteral("chosen"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->isVisible(); }, 3000));
    EXPECT_EQ(QDir(selector->lineEdit()->text()).canonicalPath(),
              QDir(start + "/chosen").canonicalPath());
    EXPECT_TRUE(applyEnabled()); // a chosen directory is an edit
    click(QDialogButtonBox::Apply);
    EXPECT_EQ(QDir(seg->store->records[0].value.toString()).canonicalPath(),
              QDir(start + "/chosen").canonicalPath());
}

TEST(PathSelectorForm, GeometryAndTexts)
{
    PathSelector selector;
    EXPECT_EQ(selector.size(), QSize(282, 28));
    EXPECT_EQ(selector.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(selector.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(selector.sizeIncrement(), QSize(1, 0));
    EXPECT_EQ(selector.toolTip(), QStringLiteral("Кнопки"));
    EXPECT_EQ(selector.windowTitle(), QStringLiteral("Form"));
    auto *layoutWidget = selector.findChild<QWidget *>("layoutWidget");
    ASSERT_NE(layoutWidget, nullptr);
    EXPECT_EQ(layoutWidget->geometry(), QRect(0, 0, 281, 30));
    auto *layout = layoutWidget->layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->objectName(), QStringLiteral("horizontalLayout"));
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget()->objectName(), QStringLiteral("pushButton"));
    EXPECT_EQ(layout->itemAt(1)->widget(), selector.lineEdit());
    EXPECT_EQ(selector.lineEdit()->objectName(), QStringLiteral("lineEdit"));
    EXPECT_EQ(selector.findChild<QPushButton *>("pushButton")->maximumHeight(), 32);
}

#include "settingsdialog_test.moc"
