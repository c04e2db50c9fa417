// The settings dialog: its form (title, size, tree, pages, labels, ranges,
// the codec list), the pages the tree chooses, what OK, Cancel, Apply and
// Restore Defaults do to the settings in memory and in "QvWUNini.set", and
// a CharSet that is not in the list.  The dialog is shown without blocking;
// its message boxes are answered by the fixture's watcher.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

#include "colorpicker.h"
#include "debugger.h"
#include "gitem.h"
#include "ide_fixture.h"
#include "qv_tree.h"
#include "setingsdlg.h"
#include "settings.h"
#include "ty_builtin.h"

namespace {

using idetest::IdeFixture;

const QString WARNING = QStringLiteral("ВНИМАНИЕ!");
const QString SAVE_QUESTION = QStringLiteral("Настройки изменены, сохранить или отменить изменения?");
const QString RESET_QUESTION = QStringLiteral(
    "Все изменения настроек, включая предыдущие, будут потеряны, будут восстановлены "
    "первоначальные настройки\nОК - сбросить все настройки в начальные значения\nОтмена - "
    "оставить текущие настройки и все последние изменения");

const char *const CODECS[] = {
    "Apple Roman", "Big5", "Big5-HKSCS", "CP949", "EUC-JP", "EUC-KR", "GB18030-0", "IBM 850",
    "IBM 866", "IBM 874", "ISO 2022-JP", "ISO 8859-1", "ISO 8859-2", "ISO 8859-3", "ISO 8859-4",
    "ISO 8859-5", "ISO 8859-6", "ISO 8859-7", "ISO 8859-8", "ISO 8859-9", "ISO 8859-10",
    "ISO 8859-13", "ISO 8859-14", "ISO 8859-15", "ISO 8859-16", "Iscii-Bng", "Iscii-Dev",
    "Iscii-Gjr", "Iscii-Knd", "Iscii-Mlm", "Iscii-Ori", "Iscii-Pnj", "Iscii-Tlg", "Iscii-Tml",
    "JIS X 0201", "JIS X 0208", "KOI8-R", "KOI8-U", "MuleLao-1", "ROMAN8", "Shift-JIS", "TIS-620",
    "TSCII", "UTF-8", "Windows-1250", "Windows-1251", "Windows-1252", "Windows-1253",
    "Windows-1254", "Windows-1255", "Windows-1256", "Windows-1257", "Windows-1258", "WINSAMI2"};

// Each colour picker, its label and its setting.
const struct {
    const char *picker, *label;
    QColor SettingsValues::*field;
} COLOURS[] = {
    {"colorpicker", "Операции", &SettingsValues::operationTextColor},
    {"colorpicker_2", "Переменные", &SettingsValues::varTextColor},
    {"colorpicker_6", "Автокомментарии", &SettingsValues::autocommentTextColor},
    {"colorpicker_19", "Комментарии", &SettingsValues::commentTextColor},
    {"colorpicker_8", "Целые константы", &SettingsValues::intConstTextColor},
    {"colorpicker_9", "Вещественные константы", &SettingsValues::floatConstTextColor},
    {"colorpicker_7", "Строковые константы", &SettingsValues::textConstTextColor},
    {"colorpicker_3", "Скобки операций", &SettingsValues::operationFrameColor},
    {"colorpicker_4", "Скобки массивов", &SettingsValues::arrayFrameColor},
    {"colorpicker_20", "Рамка блока", &SettingsValues::blockFrameColor},
    {"colorpicker_10", "Фон текста", &SettingsValues::emptyBackgroundColor},
    {"colorpicker_12", "Курсор", &SettingsValues::cursorColor},
    {"colorpicker_5", "Фантом", &SettingsValues::fantomColor},
    {"colorpicker_14", "Фон изменения", &SettingsValues::editColor},
    {"colorpicker_15", "Выбранные строки", &SettingsValues::selectionColor},
    {"colorpicker_16", "Контрольная точка", &SettingsValues::breakpointColor},
    {"colorpicker_17", "К.точка с курсором", &SettingsValues::breakpointCursorColor},
    {"colorpicker_18", "Стрелка остановки", &SettingsValues::arrowStopColor},
    {"colorpicker_21", "Закладка", &SettingsValues::storedPositionColor},
};

class SettingsDlgTest : public IdeFixture
{
public:
    void TearDown() override
    {
        IdeFixture::TearDown();
        qvcodec::setCodecName("Windows-1251"); // the process-wide codec other tests expect
    }

    // The settings command, as the menu gives it; the dialog it showed.
    QPointer<setingsdlg> openDialog()
    {
        action("action_settings")->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<setingsdlg *>(w); d && d->isVisible())
                return d;
        ADD_FAILURE() << "no settings dialog shown";
        return nullptr;
    }

    template <class T>
    static T *child(setingsdlg *d, const char *name)
    {
        T *w = d->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    static void click(setingsdlg *d, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(child<QDialogButtonBox>(d, "buttonBox")->button(which), Qt::LeftButton);
    }

    // The user selects the spin box's text and types a new value.
    static void typeInto(setingsdlg *d, const char *spin, const QString &text)
    {
        QSpinBox *s = child<QSpinBox>(d, spin);
        s->setFocus();
        QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s, text);
    }

    QVariant stored(const char *key) const
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QLatin1String(key));
    }

    // The x position of the program's first statement in the view.
    static qreal firstStatementX()
    {
        Gitem *item = cur_tree ? Gitem::of(cur_tree->root->first->item) : nullptr;
        EXPECT_TRUE(item);
        return item ? item->scenePos().x() : -1;
    }
};

// The form as the settings command shows it: a parentless application-
// modal dialog with its title, size and icon, the tree expanded, page 4
// shown, every editor with its label and range, the 54 codecs in order,
// and the settings in force loaded.  It goes with the window.
TEST_F(SettingsDlgTest, FormAndLoadedValues)
{
    startWindow();
    theSettings->RightMargin = 50; // shown clamped to the range
    QPointer<setingsdlg> d = openDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), QString("setingsdlg"));
    EXPECT_EQ(d->windowTitle(), QString("Настройки редактора Ворсел"));
    EXPECT_EQ(d->size(), QSize(726, 490));
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->parentWidget(), nullptr);
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(d->windowIcon().isNull());
    EXPECT_FALSE(d->changed);

    auto *tree = child<QTreeWidget>(d, "treeWidget");
    EXPECT_EQ(tree->headerItem()->text(0), QString("Настройки"));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();
        EXPECT_EQ((*it)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    auto *stack = child<QStackedWidget>(d, "stackedWidget");
    EXPECT_EQ(stack->currentIndex(), 4);
    EXPECT_EQ(stack->currentWidget()->objectName(), QString("page_2"));

    // Editors, labels (the label whose buddy the editor is) and ranges.
    QHash<QWidget *, QString> labelOf;
    for (QLabel *l : d->findChildren<QLabel *>())
        if (l->buddy())
            labelOf[l->buddy()] = l->text();
    const struct {
        const char *spin, *label;
        int min, max, value;
    } spins[] = {
        {"leftIndent", "Отступ слева", 1, 40, 10},
        {"RightMargin", "Правая граница", 100, 2000, 100},
        {"InterLine", "Расстояние между строками", -3, 3, 2},
        {"HorSpace", "Расстояние между именами", 3, 10, 7},
        {"spinBox", "Количество знаков после запятой", 0, 7, 7},
        {"MRU_max_length", "Длина списка предыдущих программ (5..50)", 5, 50, 10},
    };
    for (const auto &s : spins) {
        SCOPED_TRACE(s.spin);
        QSpinBox *w = child<QSpinBox>(d, s.spin);
        ASSERT_TRUE(w);
        EXPECT_EQ(labelOf.value(w), QString(s.label));
        EXPECT_EQ(w->minimum(), s.min);
        EXPECT_EQ(w->maximum(), s.max);
        EXPECT_EQ(w->value(), s.value);
    }
    for (const auto &c : COLOURS) {
        SCOPED_TRACE(c.picker);
        ColorPicker *p = child<ColorPicker>(d, c.picker);
        ASSERT_TRUE(p);
        EXPECT_EQ(labelOf.value(p), QString(c.label));
        EXPECT_EQ(p->currentColor(), (*theSettings).*c.field);
    }
    auto *style = child<QComboBox>(d, "comboBox");
    EXPECT_EQ(style->count(), 2);
    EXPECT_EQ(style->itemText(0),
              QString("Экспоненциальный - <мантисса>E<порядок>: 1.2304E002 -3.15E0 4E-3"));
    EXPECT_EQ(style->currentText(),
              QString("Нормальный - <целая часть>.<дробная часть>: 123.04 -3.15 0.004"));
    auto *check = child<QCheckBox>(d, "ParsPeriod");
    EXPECT_EQ(check->text(), QString("Запятая между параметрами"));
    EXPECT_TRUE(check->isChecked());
    auto *codecs = child<QComboBox>(d, "charset_combo");
    EXPECT_EQ(labelOf.value(codecs), QString("Кодировка нац. алфавита"));
    QStringList expected;
    for (const char *c : CODECS)
        expected << QString::fromLatin1(c);
    QStringList items;
    for (int i = 0; i < codecs->count(); ++i)
        items << codecs->itemText(i);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(codecs->currentText(), QString("Windows-1251"));

    // The settings it edits end with the window: so does the dialog.
    endWindow();
    EXPECT_TRUE(d.isNull());
}

// Items with a status tip show that page; the others page 0.
TEST_F(SettingsDlgTest, TheTreeChoosesThePage)
{
    startWindow();
    QPointer<setingsdlg> d = openDialog();
    ASSERT_TRUE(d);
    auto *tree = child<QTreeWidget>(d, "treeWidget");
    auto *stack = child<QStackedWidget>(d, "stackedWidget");
    const struct {
        const char *item;
        int page;
        const char *pageName;
    } rows[] = {
        {"Шрифты и цвета", 0, "page_4"},     {"Настройки оболочки", 4, "page_2"},
        {"Расстояния и размеры", 1, "page_3"}, {"Консоль", 0, "page_4"},
        {"Прочие настройки", 2, "page"},       {"Шрифт и цвета", 3, "page_5"},
        {"Отображение", 0, "page_4"},          {"Настройки оболочки", 4, "page_2"},
        {"Текст программы", 0, "page_4"},      {"Настройки языка Qv", 0, "page_4"},
        {"Шрифт и цвета", 3, "page_5"},       {"Окна выбора и просмотра", 0, "page_4"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.item);
        const QList<QTreeWidgetItem *> found =
            tree->findItems(QString(r.item), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(found[0]).center());
        EXPECT_EQ(tree->currentItem(), found[0]);
        EXPECT_EQ(stack->currentIndex(), r.page);
        EXPECT_EQ(stack->currentWidget()->objectName(), QString(r.pageName));
    }
    EXPECT_TRUE(stack->widget(3)->findChildren<QWidget *>().isEmpty()); // the console page
    // Switching pages is no edit: Cancel closes without a question.
    click(d, QDialogButtonBox::Cancel);
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
    EXPECT_TRUE(watcher.questions.isEmpty());
}

// OK and Cancel, with and without an edit: only an edit writes or asks;
// the save question's Save applies it, its Cancel drops it.  The window's
// close button is Cancel.  A field changed in memory only (not through the
// dialog) shows whether anything was written.
TEST_F(SettingsDlgTest, OkAndCancel)
{
    const struct {
        const char *name;
        bool edit;
        QDialogButtonBox::StandardButton button; // NoButton: the close button
        QMessageBox::StandardButton answer;      // to the save question, if asked
        bool applied;
    } rows[] = {
        {"ok, no edit", false, QDialogButtonBox::Ok, QMessageBox::NoButton, false},
        {"cancel, no edit", false, QDialogButtonBox::Cancel, QMessageBox::NoButton, false},
        {"ok, edit", true, QDialogButtonBox::Ok, QMessageBox::NoButton, true},
        {"cancel, save", true, QDialogButtonBox::Cancel, QMessageBox::Save, true},
        {"cancel, cancel", true, QDialogButtonBox::Cancel, QMessageBox::Cancel, false},
        {"close, save", true, QDialogButtonBox::NoButton, QMessageBox::Save, true},
        {"close, cancel", true, QDialogButtonBox::NoButton, QMessageBox::Cancel, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(settingsFile());
        startWindow();
        watcher.questions.clear();
        const QByteArray before = readFile(settingsFile());
        theSettings->RightMargin = 50;
        QPointer<setingsdlg> d = openDialog();
        ASSERT_TRUE(d);
        if (r.edit)
            typeInto(d, "HorSpace", "9");
        EXPECT_EQ(d->changed, r.edit);
        if (r.answer != QMessageBox::NoButton)
            watcher.answers = {r.answer};
        if (r.button != QDialogButtonBox::NoButton)
            click(d, r.button);
        else
            d->close();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);

        const bool asked = r.edit && r.button != QDialogButtonBox::Ok;
        ASSERT_EQ(watcher.questions.size(), asked ? 1 : 0);
        if (asked) {
            EXPECT_EQ(watcher.questions[0].title, WARNING);
            EXPECT_EQ(watcher.questions[0].text, SAVE_QUESTION);
            EXPECT_EQ(watcher.questions[0].buttons, QMessageBox::Save | QMessageBox::Cancel);
            EXPECT_EQ(watcher.questions[0].parent, nullptr);
        }
        if (r.applied) {
            EXPECT_EQ(theSettings->HorSpace, 9u);
            EXPECT_EQ(theSettings->RightMargin, 100u); // as the dialog showed it
            EXPECT_EQ(stored("ViewSettings/ProgramText/DistanciesAndSizes/HorSpace").toUInt(), 9u);
            EXPECT_EQ(stored("ViewSettings/ProgramText/DistanciesAndSizes/RightMargin").toUInt(),
                      100u);
        } else {
            EXPECT_EQ(theSettings->HorSpace, 7u);
            EXPECT_EQ(theSettings->RightMargin, 50u);
            EXPECT_EQ(readFile(settingsFile()), before);
        }
    }
}

// Apply copies the widgets into the settings, writes the file, passes the
// number format to the engine and rebuilds the view; the dialog stays open
// and unchanged until the next edit.
TEST_F(SettingsDlgTest, ApplyWritesAndRebuilds)
{
    startWindow();
    const QString program = writeWorkFile("p.qv", "int a 5;\n");
    window->debugProgram(program);
    ASSERT_EQ(window->fileName, program);
    const qreal x = firstStatementX();

    QPointer<setingsdlg> d = openDialog();
    ASSERT_TRUE(d);
    typeInto(d, "leftIndent", "30");
    typeInto(d, "spinBox", "3");
    QTest::keyClick(child<QComboBox>(d, "comboBox"), Qt::Key_Up); // exponential
    QTest::mouseClick(child<QCheckBox>(d, "ParsPeriod"), Qt::LeftButton);
    child<ColorPicker>(d, "colorpicker_12")->setCurrentColor(QColor(1, 2, 3));
    typeInto(d, "MRU_max_length", "20");
    ASSERT_TRUE(d->changed);

    click(d, QDialogButtonBox::Apply);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->changed);
    EXPECT_EQ(theSettings->leftIndent, 30u);
    EXPECT_EQ(theSettings->cursorColor, QColor(1, 2, 3));
    EXPECT_FALSE(theSettings->ParsPeriod);
    EXPECT_EQ(floatDigits, 3);
    EXPECT_EQ(floatStyle, 0u);
    const struct {
        const char *key;
        QVariant value;
    } keys[] = {
        {"ViewSettings/ProgramText/DistanciesAndSizes/leftIndent", 30u},
        {"ViewSettings/ProgramText/OtherSettings/float_precission", 3u},
        {"ViewSettings/ProgramText/OtherSettings/float_style", 0},
        {"ViewSettings/ProgramText/OtherSettings/ParsPeriod", false},
        {"ViewSettings/ProgramText/FontsAndColors/cursorColor", QColor(1, 2, 3)},
        {"ShellSettings/MRU_max_length", 20u},
        {"ShellSettings/CharSet", QString("Windows-1251")},
    };
    for (const auto &k : keys)
        EXPECT_EQ(stored(k.key).toString(), k.value.toString()) << k.key;
    EXPECT_EQ(stored("ViewSettings/ProgramText/FontsAndColors/cursorColor").value<QColor>(),
              QColor(1, 2, 3));
    // The view was laid out again with the new indent.
    EXPECT_EQ(firstStatementX(), x + 20);

    // A second Apply without an edit writes nothing (a write would store
    // the list changed in memory).
    const QByteArray written = readFile(settingsFile());
    theSettings->MRUlist = QStringList{QStringLiteral("x.qv")};
    click(d, QDialogButtonBox::Apply);
    EXPECT_EQ(readFile(settingsFile()), written);
    click(d, QDialogButtonBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
    EXPECT_EQ(readFile(settingsFile()), written);
}

// While a program runs unpaused its worker owns the engine's number format
// and the texts the view is built from: Apply keeps and writes the settings
// but leaves the engine and the view alone.
TEST_F(SettingsDlgTest, ApplyDuringAFreeRunLeavesTheEngineAlone)
{
    startWindow();
    const QString program = writeWorkFile("p.qv", "int a 5;\n");
    window->debugProgram(program);
    ASSERT_EQ(window->fileName, program);
    const qreal x = firstStatementX();
    const int digits = floatDigits;
    const unsigned style = floatStyle;
    window->debugger->running = true; // as the debugger sets it for a run
    ASSERT_FALSE(window->valuesReadable());

    QPointer<setingsdlg> d = openDialog();
    ASSERT_TRUE(d);
    typeInto(d, "leftIndent", "30");
    typeInto(d, "spinBox", digits == 3 ? "4" : "3");
    click(d, QDialogButtonBox::Apply);
    EXPECT_EQ(stored("ViewSettings/ProgramText/DistanciesAndSizes/leftIndent").toUInt(), 30u);
    EXPECT_EQ(floatDigits, digits);
    EXPECT_EQ(floatStyle, style);
    EXPECT_EQ(firstStatementX(), x);
    click(d, QDialogButtonBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
    window->debugger->running = false;
}

// Restore Defaults asks, then shows the defaults in the widgets only.  Cancel
// afterwards ("Cancel" to the save question) keeps the user's settings in
// memory, so a later write (here the zoom's) still stores them; Save
// applies the defaults.
TEST_F(SettingsDlgTest, RestoreDefaultsThenCancelOrSave)
{
    const struct {
        const char *name;
        QMessageBox::StandardButton answer;
        bool defaults;
    } rows[] = {{"cancel", QMessageBox::Cancel, false}, {"save", QMessageBox::Save, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(settingsFile());
        startWindow();
        watcher.boxes.clear();
        watcher.questions.clear();
        theSettings->leftIndent = 25;
        theSettings->cursorColor = QColor(1, 2, 3);
        theSettings->CharSet = QStringLiteral("KOI8-R");
        theSettings->MRU_max_length = 30;
        theSettings->readWrite(true);

        QPointer<setingsdlg> d = openDialog();
        ASSERT_TRUE(d);
        click(d, QDialogButtonBox::RestoreDefaults); // the watcher answers OK
        ASSERT_EQ(watcher.boxes.size(), 1);
        EXPECT_EQ(watcher.boxes[0].title, WARNING);
        EXPECT_EQ(watcher.boxes[0].text, RESET_QUESTION);
        EXPECT_EQ(watcher.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(watcher.boxes[0].parent, nullptr);
        EXPECT_EQ(child<QSpinBox>(d, "leftIndent")->value(), 10);
        EXPECT_EQ(child<QSpinBox>(d, "MRU_max_length")->value(), 10);
        EXPECT_EQ(child<ColorPicker>(d, "colorpicker_12")->currentColor(), QColor(255, 255, 28));
        EXPECT_EQ(child<QComboBox>(d, "charset_combo")->currentText(), QString("Windows-1251"));
        EXPECT_TRUE(d->changed);
        // Nothing in force has changed yet.
        EXPECT_EQ(theSettings->leftIndent, 25u);
        EXPECT_EQ(theSettings->cursorColor, QColor(1, 2, 3));

        watcher.answers = {r.answer};
        click(d, QDialogButtonBox::Cancel);
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
        ASSERT_EQ(watcher.questions.size(), 1);
        EXPECT_EQ(watcher.questions[0].text, SAVE_QUESTION);

        action("action_textZoomIn")->trigger(); // writes the settings
        const unsigned indent = r.defaults ? 10u : 25u;
        const QColor cursor = r.defaults ? QColor(255, 255, 28) : QColor(1, 2, 3);
        const QString charset = r.defaults ? "Windows-1251" : "KOI8-R";
        const unsigned length = r.defaults ? 10u : 30u;
        EXPECT_EQ(theSettings->leftIndent, indent);
        EXPECT_EQ(theSettings->cursorColor, cursor);
        EXPECT_EQ(theSettings->CharSet, charset);
        EXPECT_EQ(theSettings->MRU_max_length, length);
        EXPECT_EQ(stored("ViewSettings/ProgramText/DistanciesAndSizes/leftIndent").toUInt(),
                  indent);
        EXPECT_EQ(stored("ViewSettings/ProgramText/FontsAndColors/cursorColor").value<QColor>(),
                  cursor);
        EXPECT_EQ(stored("ShellSettings/CharSet").toString(), charset);
        EXPECT_EQ(stored("ShellSettings/MRU_max_length").toUInt(), length);
        EXPECT_NE(stored("ViewSettings/ProgramText/DistanciesAndSizes/scaleFactor")
                      .value<QTransform>(),
                  QTransform()); // the zoom was written
    }
}

// CharSet is chosen by exact, case-sensitive text: a name not in the list
// leaves no entry chosen, and applying stores "" and takes single-byte
// texts as Latin-1; a listed name is kept and its codec put in force.
TEST_F(SettingsDlgTest, CharSetNotInTheList)
{
    const struct {
        const char *charSet;
        int index;
        const char *stored;
        QChar fromE1; // what the byte 0xE1 becomes after the apply
    } rows[] = {
        {"windows-1251", -1, "", QChar(0xE1)},
        {"Cyrillic", -1, "", QChar(0xE1)},
        {"KOI8-R", 36, "KOI8-R", QChar(0x0410)}, // KOI8-R 0xE1: 'А'
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.charSet);
        QFile::remove(settingsFile());
        startWindow();
        theSettings->CharSet = QString::fromLatin1(r.charSet);
        QPointer<setingsdlg> d = openDialog();
        ASSERT_TRUE(d);
        auto *codecs = child<QComboBox>(d, "charset_combo");
        EXPECT_EQ(codecs->currentIndex(), r.index);
        typeInto(d, "HorSpace", "8");
        click(d, QDialogButtonBox::Ok);
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
        EXPECT_EQ(theSettings->CharSet, QString(r.stored));
        EXPECT_EQ(stored("ShellSettings/CharSet").toString(), QString(r.stored));
        EXPECT_EQ(qvcodec::toText(QByteArray("\xE1")), QString(r.fromE1));
        qvcodec::setCodecName("Windows-1251");
    }
}

} // namespace

namespace {

// A settings file written by hand, one hostile value in it: distances
// outside the dialog's ranges (read before as they stood, they overflowed
// the view's layout) come in clamped to the range; a colour record whose
// kind byte names no kind of colour comes in rebuilt from its components.
// The IDE lays a program out with them, and the dialog shows them.
TEST_F(SettingsDlgTest, HostileSettingsFileIsBroughtIntoTheDialogsRanges)
{
    struct Case {
        const char *name;
        const char *line; // under [ViewSettings]
        const char *spin; // the dialog's spin box, or null
        int want;         // the value in force and shown
    };
    const Case cases[] = {
        {"huge indent", "ProgramText\\DistanciesAndSizes\\leftIndent=2147483647",
         "leftIndent", 40},
        {"zero indent", "ProgramText\\DistanciesAndSizes\\leftIndent=0", "leftIndent", 1},
        {"indent past unsigned", "ProgramText\\DistanciesAndSizes\\leftIndent=99999999999",
         "leftIndent", 40},
        {"huge space", "ProgramText\\DistanciesAndSizes\\HorSpace=4000000000", "HorSpace",
         10},
        {"negative space", "ProgramText\\DistanciesAndSizes\\HorSpace=-7", "HorSpace", 3},
        {"huge margin", "ProgramText\\DistanciesAndSizes\\RightMargin=4294967295",
         "RightMargin", 2000},
        {"small margin", "ProgramText\\DistanciesAndSizes\\RightMargin=5", "RightMargin",
         100},
        {"huge interline", "ProgramText\\DistanciesAndSizes\\InterLine=2147483647",
         "InterLine", 3},
        {"deep interline", "ProgramText\\DistanciesAndSizes\\InterLine=-2147483648",
         "InterLine", -3},
        {"not a number", "ProgramText\\DistanciesAndSizes\\HorSpace=nan", "HorSpace", 3},
        {"many digits", "ProgramText\\OtherSettings\\float_precission=1000", "spinBox", 7},
        {"bad kind byte",
         "ProgramText\\FontsAndColors\\cursorColor="
         "@Variant(\\0\\0\\0\\x43\\x9\\xff\\xff\\xc8\\xc8\\x64\\x64\\x32\\x32\\0\\0)",
         nullptr, 0},
    };
    const QString program = writeWorkFile("p.qv", "int a 5;\nif ( a > 1 ) { puts a \"x\"; };\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        endWindow();
        {
            QFile f(settingsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("[General]\nSettingsDefined=true\n\n") +
                    "[ViewSettings]\n" + c.line + "\n");
        }
        startWindow();
        window->debugProgram(program);
        ASSERT_EQ(window->fileName, program);
        EXPECT_GE(firstStatementX(), 0);
        QPointer<setingsdlg> d = openDialog();
        ASSERT_TRUE(d);
        if (c.spin) {
            EXPECT_EQ(child<QSpinBox>(d, c.spin)->value(), c.want);
        } else {
            EXPECT_TRUE(theSettings->cursorColor == QColor(200, 100, 50));
            EXPECT_TRUE(child<ColorPicker>(d, "colorpicker_12")->currentColor() ==
                        QColor(200, 100, 50));
        }
        const SettingsValues &s = *theSettings;
        const std::map<std::string, int> inForce = {
            {"leftIndent", int(s.leftIndent)},         {"HorSpace", int(s.HorSpace)},
            {"RightMargin", int(s.RightMargin)},       {"InterLine", s.InterLine},
            {"spinBox", int(s.float_precission)},
        };
        if (c.spin) {
            EXPECT_EQ(inForce.at(c.spin), c.want);
        }
        d->close();
        delete d;
    }
}

} // namespace
