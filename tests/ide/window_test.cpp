// The IDE window as the user meets it: the form's 55 actions (texts,
// shortcuts, tool tips, icons, places, what triggering them does), the
// menus and the toolbar in order, the docks, the start state, the rules
// that enable commands, the wait cursor, the message dock's error lines,
// opening a program, and exit.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

#include "../engine/tree_builder.h"
#include "center.h"
#include "debugger.h"
#include "debugthread.h"
#include "ide_fixture.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "settings.h"

namespace {

using idetest::IdeFixture;

class WindowTest : public IdeFixture
{
};

// How many receivers a signal has (QObject::receivers is protected; a
// pointer to it taken through a derived class may be called on any
// object).
struct Peek : QObject {
    static int receiversOf(const QObject *object, const char *signal)
    {
        auto count = &Peek::receivers;
        return (object->*count)(signal);
    }
};

const char NOWHERE[] = "";
const char TOOLBAR[] = "mainToolBar";

struct ActionRow {
    const char *name;
    const char *text;
    const char *shortcut; // portable text
    const char *toolTip;  // "" when the form sets none
    const char *icon;     // file under :/new/prefix1/icons/, or ""
    const char *place;    // the menu (innermost), the toolbar, or nowhere
    const char *slot;     // the command it is connected to, or null
};

// The form, action by action, in form order.
const ActionRow actions[] = {
    {"action_open", "Открыть...", "Ctrl+O", "", "", "menu_file", "slOpenFile"},
    {"action_save", "Сохранить", "Ctrl+S", "", "", "menu_file", "slSaveFile"},
    {"action_saveAs", "Сохранить как...", "Ctrl+S, Ctrl+A", "", "", "menu_file", "slSaveAsFile"},
    {"action_4", "Переименовать", "", "", "", "menu_edit", nullptr},
    {"action_5", "Вставить", "", "", "", "menu_edit", nullptr},
    {"action_7", "Найти...", "", "", "", "menu_3", nullptr},
    {"action_8", "Заменить...", "", "", "", "menu_3", nullptr},
    {"action_help", "Оглавление", "F1", "", "", "menu_help", nullptr},
    {"action_about", "О программе...", "", "", "", "menu_help", nullptr},
    {"action_colors", "Настроить цвета...", "", "", "", "menu_view", nullptr},
    {"action_13", "Отменить действие", "", "", "", "menu_edit", nullptr},
    {"action_14", "Повторить действие", "", "", "", "menu_edit", nullptr},
    {"action_15", "История изменений", "", "", "", "menu_edit", nullptr},
    {"action_17", "Сохранить рабочее пространство", "", "", "", "menu_6", nullptr},
    {"action_18", "Открыть рабочее пространство", "", "", "", "menu_6", nullptr},
    {"action_exit", "Выход", "", "", "", "menu_file", "slExit"},
    {"action_textZoomIn", "Увеличить", "Ctrl+=", "", "", "menu_text", "slScaleUp"},
    {"action_textZoomOut", "Уменьшить", "Ctrl+-", "", "", "menu_text", "slScaleDn"},
    {"action_cursorLeft", "курсор влево", "Ctrl+,", "Переместить курсор влево", "",
     "menu_instruments", "slCursorMoveLeft"},
    {"action_cursorRight", "курсор вправо", "Ctrl+.",
     "переместить курсор вправо или добавить параметр", "", "menu_instruments",
     "slCursorMoveRight"},
    {"action_create", "Создать", "Ctrl+N", "", "", "menu_file", "slCreateFile"},
    {"action_start_debug", "Выполнение", "F5", "", "", "menu_debug", "slStartDebug"},
    {"action_set_breakpoint", "Установить точку останова", "F9", "", "", NOWHERE,
     "slBreakpoint"},
    {"action_step_into", "Шаг", "F7", "", "", "menu_debug", "slStepInto"},
    {"action_step_over", "Шаг в блоке", "F6", "", "", "menu_debug", "slStepOver"},
    {"action_start", "Трассировка", "Ctrl+F5", "", "", "menu_debug", "slStart"},
    {"action_cursorHome", "в начало документа", "Home", "переместить курсор в начало документа",
     "", "menu_instruments", "slCursorMoveHome"},
    {"action_cursorEnd", "в конец документа", "End", "переместить курсор в конец документа", "",
     "menu_instruments", "slCursorMoveEnd"},
    {"action_addPar", "добавить параметр", "", "добавить параметр после текущей позиции", "",
     "menu_instruments", nullptr},
    {"action_addOperation", "добавить операцию", "", "добавить операцию перед текущей", "",
     "menu_instruments", nullptr},
    {"action_delete", "удалить", "Del", "удалить текущий параметр или операцию", "",
     "menu_instruments", "slDelete"},
    {"action_stop", "Завершить", "F8", "", "", "menu_debug", "slStop"},
    {"action_hideunhide", "блок свернуть/развернуть", "Ctrl++, Ctrl+=", "", "",
     "menu_instruments", "slHideBlock"},
    {"action_1_1", "Вернуть 1:1", "Ctrl+1", "", "", "menu_text", "slScale1"},
    {"action_create_2", "Новая программа", "", "Создать новую пустую программу без имени",
     "New24.png", TOOLBAR, "slCreateFile"},
    {"action_open_2", "Открыть", "", "Загрузить программу из файла", "Open24.png", TOOLBAR,
     "slOpenFile"},
    {"action_save_2", "Сохранить", "", "Записать программу на носитель", "Save24.png", TOOLBAR,
     "slSaveFile"},
    {"action_save_as_2", "Сохранить как...", "", "Сохранить под новым именем", "Save-as24.png",
     TOOLBAR, "slSaveAsFile"},
    {"action_copy_2", "Копировать", "",
     "Скопировать (запомнить) параметр, операцию или группу операций", "Copy24.png", TOOLBAR,
     "slCopy"},
    {"action_cut_2", "Вырезать", "", "Скопировать и удалить параметр, операцию, группу операций",
     "Cut24.png", TOOLBAR, "slCut"},
    {"action_paste_2", "Вставить", "",
     "Вставить скопированный ранее параметр, операцию или группу операций", "Paste24.png",
     TOOLBAR, "slPaste"},
    {"action_delete_2", "Удалить", "", "Удалить текущий параметр, операцию или группу операций",
     "Delete24.png", TOOLBAR, "slDelete"},
    {"action_TextZoomIn_2", "Увеличить масштаб", "", "Увеличить масштаб на 10%", "Plus24.png",
     TOOLBAR, "slScaleUp"},
    {"action_TextZoomOut_2", "Уменьшить масштаб", "", "Уменьшить масштаб на 10%", "Minus24.png",
     TOOLBAR, "slScaleDn"},
    {"action_1_1_2", "Нормальный", "", "Отменить масштабирование", "reset.png", TOOLBAR,
     "slScale1"},
    {"action_start_debug_2", "Выполнить", "", "Выполнить программу", "001_59.png", TOOLBAR,
     "slStartDebug"},
    {"action_start_2", "Трассировка", "", "Выполнить с пошаговой трассировкой", "001_58.png",
     TOOLBAR, "slStart"},
    {"action_step_over_2", "Шаг в блоке", "", "", "001_51.png", TOOLBAR, "slStepOver"},
    {"action_step_into_2", "Шаг", "", "Выполнить один шаг", "001_21.png", TOOLBAR, "slStepInto"},
    {"action_step_out_2", "Из блока", "", "Выполнить до конца блока и остановиться", "001_24.png",
     TOOLBAR, "slStepOut"},
    {"action_stop_2", "Стоп", "", "Завершить программу", "001_02.png", TOOLBAR, "slStop"},
    {"action_step_out", "Выйти из блока", "Ctrl+F6", "", "", "menu_debug", "slStepOut"},
    {"action_recently", "Предыдущие программы", "", "", "", "menu_file", nullptr},
    {"action_settings", "Изменить настройки редактора", "", "", "", "menu_6", "slShowSettings"},
    {"action_settings_2", "Настройки редактора", "", "Изменить настройки редактора",
     "Properties24.png", TOOLBAR, "slShowSettings"},
};

TEST_F(WindowTest, FormHoldsTheFiftyFiveActions)
{
    startWindow();
    ASSERT_EQ(std::size(actions), 55u);

    QStringList formOrder;
    for (QAction *a : window->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        if (a->objectName().startsWith("action_"))
            formOrder << a->objectName();
    QStringList expectedOrder;
    for (const ActionRow &row : actions)
        expectedOrder << row.name;
    EXPECT_EQ(formOrder, expectedOrder);

    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    auto *toolBar = find<QToolBar>(TOOLBAR);
    ASSERT_TRUE(toolBar);
    for (const ActionRow &row : actions) {
        SCOPED_TRACE(row.name);
        QAction *a = action(row.name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString(row.shortcut));
        // Without a tool tip of its own an action shows its text without
        // the dots.
        EXPECT_EQ(a->toolTip(), *row.toolTip ? QString::fromUtf8(row.toolTip)
                                             : QString::fromUtf8(row.text).remove("..."));
        if (*row.icon) {
            const QString path = QStringLiteral(":/new/prefix1/icons/") + row.icon;
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
            EXPECT_FALSE(a->icon().isNull());
            EXPECT_FALSE(QIcon(path).pixmap(24, 24).isNull());
        } else {
            EXPECT_TRUE(a->icon().isNull());
        }

        QStringList places;
        for (QMenu *m : menus)
            if (m->actions().contains(a))
                places << m->objectName();
        if (toolBar->actions().contains(a))
            places << toolBar->objectName();
        EXPECT_EQ(places, *row.place ? QStringList{row.place} : QStringList{});

        // Connected to one command of the window, or to none: taking the
        // window's connections away removes exactly that many receivers.
        const int before = Peek::receiversOf(a, SIGNAL(triggered(bool)));
        const bool connected = QObject::disconnect(a, &QAction::triggered, window.get(), nullptr);
        EXPECT_EQ(connected, row.slot != nullptr);
        EXPECT_EQ(before - Peek::receiversOf(a, SIGNAL(triggered(bool))), row.slot ? 1 : 0);
    }
    // The breakpoint command sits on the window itself, so that F9 works.
    EXPECT_TRUE(window->actions().contains(action("action_set_breakpoint")));
}

// Texts of a menu's or toolbar's entries: separators "-", submenus
// ">title".
QStringList entries(const QList<QAction *> &list)
{
    QStringList out;
    for (QAction *a : list)
        out << (a->isSeparator() ? QStringLiteral("-")
                : a->menu()      ? QStringLiteral(">") + a->menu()->title()
                                 : a->text());
    return out;
}

TEST_F(WindowTest, MenusAndToolbarInOrder)
{
    startWindow();
    auto *bar = find<QMenuBar>("menuBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(entries(bar->actions()), (QStringList{">Файл", ">Правка", ">Вид", ">Отладчик",
                                                     ">Инструменты", ">Справка"}));
    const struct {
        const char *menu;
        QStringList entries;
    } menus[] = {
        {"menu_file",
         {"Создать", "Открыть...", "Предыдущие программы", "Сохранить", "Сохранить как...",
          ">Настройка", "-", "Выход"}},
        {"menu_6",
         {"Сохранить рабочее пространство", "Открыть рабочее пространство",
          "Изменить настройки редактора"}},
        {"menu_edit",
         {"Переименовать", "Вставить", ">Найти/заменить", "Отменить действие",
          "Повторить действие", "История изменений"}},
        {"menu_3", {"Найти...", "Заменить..."}},
        {"menu_view", {"Настроить цвета...", ">Масштаб"}},
        {"menu_text", {"Увеличить", "Уменьшить", "Вернуть 1:1"}},
        {"menu_debug",
         {"Выполнение", "Трассировка", "Шаг", "Шаг в блоке", "Выйти из блока", "Завершить"}},
        {"menu_instruments",
         {"курсор влево", "курсор вправо", "в начало документа", "в конец документа",
          "добавить параметр", "добавить операцию", "удалить", "блок свернуть/развернуть"}},
        {"menu_help", {"-", "Оглавление", "О программе..."}},
    };
    for (const auto &m : menus) {
        SCOPED_TRACE(m.menu);
        QMenu *menuWidget = menu(m.menu);
        ASSERT_TRUE(menuWidget);
        EXPECT_EQ(entries(menuWidget->actions()), m.entries);
    }

    auto *toolBar = find<QToolBar>(TOOLBAR);
    ASSERT_TRUE(toolBar);
    EXPECT_EQ(toolBar->windowTitle(), QString("Панель инструментов"));
    EXPECT_EQ(window->toolBarArea(toolBar), Qt::TopToolBarArea);
    EXPECT_TRUE(toolBar->isEnabled());
    EXPECT_EQ(entries(toolBar->actions()),
              (QStringList{"Новая программа", "Открыть", "Сохранить", "Сохранить как...", "-",
                           "Копировать", "Вырезать", "Вставить", "Удалить", "-",
                           "Увеличить масштаб", "Уменьшить масштаб", "Нормальный", "-",
                           "Выполнить", "Трассировка", "Шаг в блоке", "Шаг", "Из блока", "Стоп",
                           "-", "Настройки редактора"}));
    auto *status = find<QStatusBar>("statusBar");
    ASSERT_TRUE(status);
    EXPECT_EQ(window->statusBar(), status);
    EXPECT_TRUE(status->currentMessage().isEmpty());
}

TEST_F(WindowTest, DocksTitlesAreasAndPlaces)
{
    startWindow();
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    const struct {
        QDockWidget *dock;
        const char *objectName;
        const char *title;
        Qt::DockWidgetAreas allowed;
        Qt::DockWidgetArea area;
    } docks[] = {
        {window->dock1, "Dock1", "Просмотр переменных", sides, Qt::RightDockWidgetArea},
        {window->dock2, "Dock2", "Выбор", sides, Qt::LeftDockWidgetArea},
        {window->dock3, "Dock3", "Операция", sides, Qt::RightDockWidgetArea},
        {window->dock4, "Dock4", "Параметры при вызове", sides, Qt::RightDockWidgetArea},
        {window->dock5, "Dock5", "Вывод сообщений и статистика", Qt::BottomDockWidgetArea,
         Qt::BottomDockWidgetArea},
    };
    for (const auto &d : docks) {
        SCOPED_TRACE(d.objectName);
        ASSERT_TRUE(d.dock);
        EXPECT_EQ(d.dock->parentWidget(), window.get());
        EXPECT_EQ(d.dock->objectName(), QString(d.objectName));
        EXPECT_EQ(d.dock->windowTitle(), QString::fromUtf8(d.title));
        EXPECT_EQ(d.dock->allowedAreas(), d.allowed);
        EXPECT_EQ(window->dockWidgetArea(d.dock), d.area);
        EXPECT_FALSE(d.dock->isFloating());
    }
    EXPECT_EQ(window->centralWidget(), window->center);
    // The two automatic connections: edited cells reach the window.
    EXPECT_TRUE(QObject::disconnect(window->dock1, &Dock1::sigNewCellValue, window.get(), nullptr));
    EXPECT_TRUE(QObject::disconnect(window->dock4, &Dock4::sigNewCellValue, window.get(), nullptr));
    // Dock5's console and its clear button.
    Dock5 *dock5 = window->dock5;
    EXPECT_TRUE(dock5->console->isReadOnly());
    EXPECT_EQ(dock5->console->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(dock5->clearButton->text(), QString("&Очистить"));
    EXPECT_EQ(dock5->focusPolicy(), Qt::StrongFocus);
    dock5->appendText("один\n");
    dock5->appendText("два");
    EXPECT_EQ(consoleText(), QString("один\nдва"));
    QTest::mouseClick(dock5->clearButton, Qt::LeftButton);
    EXPECT_EQ(consoleText(), QString());
}

// Whether each action of a list is enabled.
void expectEnabled(IdeFixture &f, std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names) {
        QAction *a = f.action(name);
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->isEnabled(), enabled) << name;
    }
}

const std::initializer_list<const char *> runGroup = {"action_start", "action_start_debug",
                                                      "action_start_2", "action_start_debug_2"};
const std::initializer_list<const char *> stepGroup = {
    "action_step_into",   "action_step_over",   "action_step_out",
    "action_step_into_2", "action_step_over_2", "action_step_out_2"};
const std::initializer_list<const char *> stopGroup = {"action_stop", "action_stop_2"};
const std::initializer_list<const char *> lockGroup = {
    "action_addOperation", "action_addPar", "action_delete",    "action_delete_2",
    "action_copy_2",       "action_paste_2", "action_cut_2",    "action_save_2",
    "action_save_as_2",    "action_open_2",  "action_create_2"};
const std::initializer_list<const char *> menuSave = {"action_save", "action_saveAs"};

TEST_F(WindowTest, StartState)
{
    startWindow();
    EXPECT_EQ(window->objectName(), QString("WUN_Window"));
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: "));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->size(), QSize(1400, 900));
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));
    EXPECT_EQ(window->unboundCount, 0);
    EXPECT_TRUE(window->fileName.isEmpty());
    EXPECT_EQ(window->layoutPath, app + "/LayoutSettings.lay");
    EXPECT_FALSE(window->relayConnected);
    EXPECT_FALSE(window->debugger->running);
    ASSERT_NE(window->debugger->thread, nullptr);
    EXPECT_EQ(window->debugger->parent(), window.get());
    EXPECT_EQ(window->debugger->thread->parent(), window->debugger);
    EXPECT_FALSE(window->debugger->thread->isRunning());
    EXPECT_EQ(window->debugger->pausedCall, nullptr);
    EXPECT_EQ(window->debugger->traceDelay, 0);
    EXPECT_FALSE(window->recentMenuMade);
    ASSERT_TRUE(cur_tree);
    EXPECT_FALSE(cur_tree->modified);
    EXPECT_TRUE(theSettings);
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_FALSE(QFile::exists(layoutFile()));
    EXPECT_TRUE(consoleText().isEmpty());
    EXPECT_TRUE(watcher.boxes.isEmpty());

    // No unbound parameter: the run group is on; nothing runs: step and
    // stop are off; the toolbar's save buttons are on while the menu's save
    // commands are off; no recent programs yet.
    expectEnabled(*this, runGroup, true);
    expectEnabled(*this, stepGroup, false);
    expectEnabled(*this, stopGroup, false);
    expectEnabled(*this, lockGroup, true);
    expectEnabled(*this, menuSave, false);
    expectEnabled(*this, {"action_recently"}, false);
    expectEnabled(*this,
                  {"action_cursorLeft", "action_cursorRight", "action_cursorHome",
                   "action_cursorEnd", "action_open", "action_create", "action_exit"},
                  true);
    EXPECT_TRUE(menu("menu_file")->menuAction()->isEnabled());
    EXPECT_TRUE(menu("menu_edit")->menuAction()->isEnabled());
}

TEST_F(WindowTest, EnablingRules)
{
    startWindow();
    window->setStepActionsEnabled(true);
    expectEnabled(*this, stepGroup, true);

    // A run: file and edit menus, editing and the toolbar's file buttons
    // off; stop on; step off; the debugger and tools menus stay.
    window->setDebugUI(true);
    expectEnabled(*this, lockGroup, false);
    expectEnabled(*this, stopGroup, true);
    expectEnabled(*this, stepGroup, false);
    expectEnabled(*this, runGroup, true);
    EXPECT_FALSE(menu("menu_file")->menuAction()->isEnabled());
    EXPECT_FALSE(menu("menu_edit")->menuAction()->isEnabled());
    EXPECT_TRUE(menu("menu_debug")->menuAction()->isEnabled());
    EXPECT_TRUE(menu("menu_instruments")->menuAction()->isEnabled());
    expectEnabled(*this, {"action_cursorLeft", "action_cursorHome", "action_hideunhide"}, true);

    window->setStepActionsEnabled(true);
    window->setDebugUI(false);
    expectEnabled(*this, lockGroup, true);
    expectEnabled(*this, stopGroup, false);
    expectEnabled(*this, stepGroup, false);
    EXPECT_TRUE(menu("menu_file")->menuAction()->isEnabled());
    EXPECT_TRUE(menu("menu_edit")->menuAction()->isEnabled());

    // The save group: the four save commands follow the argument, the
    // recent programs follow their submenu.
    window->setSaveActionsEnabled(true);
    expectEnabled(*this, {"action_save", "action_saveAs", "action_save_2", "action_save_as_2"},
                  true);
    expectEnabled(*this, {"action_recently"}, false);
    window->setSaveActionsEnabled(false);
    expectEnabled(*this, {"action_save", "action_saveAs", "action_save_2", "action_save_as_2"},
                  false);

    window->setRunActionsEnabled(false);
    expectEnabled(*this, runGroup, false);
    // refresh decides the run group from the unbound count (0 here).
    window->refresh();
    expectEnabled(*this, runGroup, true);
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));
}

// An unbound parameter turns the run group off and shows in the
// statistics line; a program without one turns it on again.
TEST_F(WindowTest, UnboundParametersDisableTheRunGroup)
{
    startWindow();
    {
        qvtest::TreeBuilder b(cur_tree);
        b.op("puts", {qvtest::U()});
    }
    window->refresh();
    EXPECT_EQ(window->unboundCount, 1);
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 1"));
    expectEnabled(*this, runGroup, false);

    watcher.answers = {QMessageBox::No}; // "Продолжить редактирование?": the program goes
    action("action_create")->trigger();
    EXPECT_EQ(window->unboundCount, 0);
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));
    expectEnabled(*this, runGroup, true);
}

TEST_F(WindowTest, WaitCursorOnceAfterTwoHundredMilliseconds)
{
    startWindow();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    window->refreshTimer.start();
    window->waitCursorShown = false;
    window->showWaitCursorIfSlow();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::qWait(230);
    window->showWaitCursorIfSlow();
    window->showWaitCursorIfSlow();
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Shown once: one refresh takes the one override away.
    window->refresh();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Dock5's error line for each kind of number: the engine's text goes out
// through the engine's output hook, then a line end; the IDE's texts are
// shown directly; numbers without a text give the stamp and a line end.
TEST_F(WindowTest, PrintErrorTable)
{
    startWindow();
    const QString engine17 = qvcodec::toText(errmess[17]);
    const QString engine80 = qvcodec::toText(errmess[80]);
    ASSERT_FALSE(engine17.isEmpty());
    ASSERT_FALSE(engine80.isEmpty());
    const struct {
        int code;
        QString after; // what follows "Ошибка (<stamp>): "
    } cases[] = {
        {0, "\n\n"},
        {17, engine17 + "\n\n"},
        {80, engine80 + "\n\n"},
        {81, "\n"},
        {82, "Невозможно скопировать\n"},
        {83, "Ошибка памяти, невозможно создать объект\n"},
        {84, "Невозможно скрыть блок, в нем временная остановка при отладке\n"},
        {85, "\n"},
        {1000, "\n"},
        {-1, "\n"},
    };
    const QRegularExpression stamp(
        QStringLiteral("^Ошибка \\(\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\): "));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QTest::mouseClick(window->dock5->clearButton, Qt::LeftButton);
        if_c_error = c.code;
        window->dock5->printError();
        if_c_error = 0;
        QString text = consoleText();
        const QRegularExpressionMatch m = stamp.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_EQ(text.mid(m.capturedLength()), c.after);
    }
    QTest::mouseClick(window->dock5->clearButton, Qt::LeftButton);
    window->dock5->printTimed("сообщение");
    EXPECT_TRUE(consoleText().endsWith("): сообщение\n"));
    EXPECT_TRUE(stamp.match(consoleText()).hasMatch());
}

// Opens a program by name, as the host's request and the recent list do.
void openByName(MainWindow *w, QString name)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(w, "slOpenFile", Qt::DirectConnection,
                                          Q_ARG(QString *, &name)));
}

TEST_F(WindowTest, AFileThatDoesNotOpenLeavesNoName)
{
    startWindow();
    const QString missing = work + "/missing.qp";
    openByName(window.get(), missing);
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: "));
    EXPECT_TRUE(window->fileName.isEmpty());
    const QString message = qvcodec::toText(errmess[78]);
    EXPECT_TRUE(consoleText().contains(message + "\n")) << consoleText().toStdString();
    EXPECT_TRUE(consoleText().startsWith("Ошибка ("));
    // The failed program object stays: an empty program, save commands on.
    ASSERT_TRUE(cur_tree);
    expectEnabled(*this, {"action_save", "action_saveAs"}, true);
    EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));
    EXPECT_TRUE(watcher.boxes.isEmpty());
}

// The engine's reports name the file as the user wrote it, also in a
// folder named in Cyrillic (the engine is handed the file system's bytes).
TEST_F(WindowTest, MessagesNameAFileInACyrillicFolderAsWritten)
{
    startWindow();
    ASSERT_TRUE(QDir().mkpath(work + "/Папка"));
    const QString broken = writeWorkFile("Папка/b.qv", "puts \"a\";\nfoo 1;\n");
    const struct {
        const char *what;
        QString path;
        QString shown;
    } cases[] = {
        {"a compile error", broken, "\nIn line #2 of file " + broken + "\nError 10: "},
        {"a missing source", work + "/Папка/нет.qv",
         "\nError while opening source (2): No such file or directory\nFile: " + work +
             "/Папка/нет.qv\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(window->dock5->clearButton, Qt::LeftButton);
        openByName(window.get(), c.path);
        EXPECT_TRUE(consoleText().contains(c.shown)) << consoleText().toStdString();
        EXPECT_TRUE(window->fileName.isEmpty());
    }
}

// A source that does not compile is reported once, by the engine's report
// (file, line, message, the line and a caret line); the caret line keeps
// the line's tabs, so the caret stands under the failing token whatever
// width a tab shows (here "y", after a tab in the middle of the line).
TEST_F(WindowTest, ACompileErrorIsReportedOnceWithTheCaretUnderTheToken)
{
    startWindow();
    const QString source = writeWorkFile(
        "tabs.qv", readFile(QStringLiteral(QV_IDE_FIXTURES "/debug/tabs.qv")));
    openByName(window.get(), source);
    EXPECT_TRUE(window->fileName.isEmpty());
    const QString text = consoleText();
    const QString message = qvcodec::toText(errmess[E_VARNOTFOUND]);
    EXPECT_EQ(text.count(message), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("Ошибка (")) << text.toStdString();
    EXPECT_TRUE(text.contains("In line #3 of file ")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\tx =\ty;\n\t   \t^\n")) << text.toStdString();
}

// A Qv source opens: compiled, saved as code beside it and shown, with
// its name in the title.
TEST_F(WindowTest, OpeningAProgramShowsItsName)
{
    startWindow();
    const QString source = writeWorkFile("hello.qv", "puts \"hello\";\n");
    openByName(window.get(), source);
    EXPECT_EQ(window->fileName, source);
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: ") + source);
    EXPECT_FALSE(consoleText().contains("Ошибка")) << consoleText().toStdString();
    ASSERT_TRUE(cur_tree);
    EXPECT_NE(cur_tree->root->first, &cur_tree->root->end);
    // The cursor stands on the first statement.
    ASSERT_TRUE(cur_tree->root->first->item);
    EXPECT_EQ(window->center->scene->cursorItem, cur_tree->root->first->item);
    EXPECT_TRUE(QFile::exists(work + "/hello.qp"));
    expectEnabled(*this, {"action_save", "action_saveAs"}, true);
}

// "Открыть..." asks for the file with its caption and filter; cancelling
// keeps the program and its name, a chosen file opens.
TEST_F(WindowTest, OpenCommandAsksForTheFile)
{
    startWindow();
    const QString source = writeWorkFile("hello.qv", "puts \"hello\";\n");
    window->setWindowTitle("unchanged");
    action("action_open")->trigger();
    ASSERT_EQ(watcher.fileDialogs.size(), 1);
    EXPECT_EQ(watcher.fileDialogs[0].caption, QString("Загрузить QP или Qv файл"));
    EXPECT_EQ(watcher.fileDialogs[0].filters, QStringList{"QP или Qv файлы (*.qp *.qv)"});
    EXPECT_EQ(watcher.fileDialogs[0].mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(window->windowTitle(), QString("unchanged"));
    EXPECT_TRUE(window->fileName.isEmpty());

    watcher.fileAnswers << source;
    action("action_open_2")->trigger();
    ASSERT_EQ(watcher.fileDialogs.size(), 2);
    EXPECT_EQ(window->fileName, source);
    EXPECT_EQ(window->windowTitle(), QString("Ворсел: ") + source);
}

TEST_F(WindowTest, NewProgramCommands)
{
    startWindow();
    for (const char *name : {"action_create", "action_create_2"}) {
        SCOPED_TRACE(name);
        openByName(window.get(), work + "/missing.qp");
        window->setWindowTitle("old");
        window->fileName = "old.qp";
        window->setSaveActionsEnabled(true);
        action(name)->trigger();
        EXPECT_EQ(window->windowTitle(), QString("Ворсел: "));
        EXPECT_TRUE(window->fileName.isEmpty());
        ASSERT_TRUE(cur_tree);
        EXPECT_EQ(cur_tree->root->first, &cur_tree->root->end);
        expectEnabled(*this, menuSave, false);
        EXPECT_EQ(statisticsText(), QString("Не привязано параметров: 0"));
    }
}

// The zoom commands, menu and toolbar alike, scale the view by 1.1 and
// 0.9 and back.
TEST_F(WindowTest, ZoomCommands)
{
    startWindow();
    ASSERT_TRUE(window->center->view);
    auto scale = [&] { return window->center->view->transform().m11(); };
    const struct {
        const char *action;
        double expected;
    } steps[] = {
        {"action_textZoomIn", 1.1},     {"action_TextZoomIn_2", 1.21},
        {"action_textZoomOut", 1.089},  {"action_1_1", 1.0},
        {"action_TextZoomOut_2", 0.9}, {"action_1_1_2", 1.0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.action);
        action(s.action)->trigger();
        EXPECT_NEAR(scale(), s.expected, 1e-9);
        EXPECT_NEAR(theSettings->scaleFactor.m11(), s.expected, 1e-9);
    }
}

TEST_F(WindowTest, ZoomSurvivesARestart)
{
    startWindow();
    action("action_textZoomIn")->trigger();
    action("action_textZoomIn")->trigger();
    restartWindow();
    EXPECT_NEAR(theSettings->scaleFactor.m11(), 1.21, 1e-9);
    ASSERT_TRUE(window->center->view);
    EXPECT_NEAR(window->center->view->transform().m11(), 1.21, 1e-9);
}

// F9 reaches the breakpoint command although it sits in no menu.
TEST_F(WindowTest, F9ReachesTheBreakpointCommand)
{
    startWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy spy(action("action_set_breakpoint"), &QAction::triggered);
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_EQ(spy.count(), 1);
}

// "Выход": the window closes (writing the layout), the program, engine
// tables and settings are given back and the host hears pluginDead(); a
// second exit (the host's stop after the command) only says so again.
TEST_F(WindowTest, ExitReleasesEverythingAndSaysSoEachTime)
{
    startWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy dead(window.get(), &MainWindow::pluginDead);
    action("action_exit")->trigger();
    EXPECT_EQ(dead.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(cur_tree, nullptr);
    EXPECT_EQ(theSettings, nullptr);
    EXPECT_EQ(window->contextMenu, nullptr);
    EXPECT_TRUE(QFile::exists(layoutFile()));
    EXPECT_TRUE(watcher.boxes.isEmpty());

    QFile::remove(layoutFile());
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "slExit", Qt::DirectConnection));
    EXPECT_EQ(dead.count(), 2);
    EXPECT_FALSE(QFile::exists(layoutFile()));
    EXPECT_EQ(cur_tree, nullptr);
    EXPECT_TRUE(watcher.boxes.isEmpty());
}

} // namespace

// Qt tells the window of a disconnect while it holds its connection lock
// (a receiver being destroyed): the window must not ask Qt about its
// connections there.  Which receivers share the lock with the window
// depends on their addresses, so many of them come and go; each one's
// connection to the relay and to another signal ends with it.  The text
// then goes to the dock, since nobody is left to relay to.
TEST_F(WindowTest, ReceiversThatGoNeverHangTheWindow)
{
    startWindow();
    int relayed = 0;
    for (int i = 0; i < 600; ++i) {
        auto *receiver = new QObject;
        QObject::connect(window.get(), &MainWindow::sigRelayMessage, receiver,
                         [&relayed] { ++relayed; });
        QObject::connect(window.get(), &MainWindow::pluginDead, receiver, [] {});
        window->slMessage(QStringLiteral("relayed\n"));
        delete receiver;
    }
    EXPECT_EQ(relayed, 600);
    EXPECT_FALSE(window->relayConnected);
    window->slMessage(QStringLiteral("to the dock\n"));
    EXPECT_TRUE(consoleText().contains("to the dock"));
    EXPECT_FALSE(consoleText().contains("relayed"));
}
