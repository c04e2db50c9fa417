#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QPluginLoader>

#include <cstdlib>

#include "appdir.h"
#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionline.h"
#include "connectionlist.h"
#include "ioselector.h"
#include "mainscene.h"
#include "segments.h"
#include "settingsdialog.h"
#include "textcodec.h"
#include "variantsettings.h"

namespace {

/* Every start-up failure is one critical box without parent, OK only. */
void startupBox(const QString &title, const QString &text)
{
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

} // namespace

MainWindow::MainWindow(QApplication *app, QWidget *parent)
    : QMainWindow(parent), app(app), connections(nullptr), ui(new Ui::MainWindow)
{
    // The icons are compiled into the host's static library, whose resource
    // initialiser the linker would otherwise leave out.
    Q_INIT_RESOURCE(host);
    ui->setupUi(this);
    setCentralWidget(ui->centralWidget);
    registerSettingsListType();

    theSegments = new QList<SEGINTERFACES *>;
    connections = new ConnectionList;
    coreSegment.object = this;
    theSegments->append(&coreSegment);

    // The core settings live in the working directory.
    auto *core = new VariantSettings(QStringLiteral("coresettings"), this);
    coreSegment.settings = core;
    if (adoptDeclaredSettings(core, exchangeSettings(core->records)) == SettingsWrite::Failed)
        reportWriteFailure(core->settingsFile());
    connect(core, &VariantSettings::writeFailed, this, &MainWindow::reportWriteFailure);

    mainScene = new MainScene(this, 0, 0, 65536, 65536);
    ui->graphicsView->setScene(mainScene);
    collectionScene = new CollectionScene(this, 0, 0, ui->graphicsView_2->width(), 65536);
    ui->graphicsView_2->setScene(collectionScene);
    connect(mainScene, &DragDropScene::itemAccepted, collectionScene,
            &DragDropScene::itemWasSend);
    connect(collectionScene, &DragDropScene::itemAccepted, mainScene,
            &DragDropScene::itemWasSend);

    loadSchemesCombo();
    watcher.addPath(QStringLiteral("."));
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
            &MainWindow::loadSchemesCombo);

    const QString pluginsDir = qvpaths::applicationDir() + QStringLiteral("/plugins");
    if (!QFileInfo(pluginsDir).isDir()) {
        startupBox(tr("Ошибка инициализации"),
                   tr("Отсутствует каталог плагинов, требуется переустановка приложения"));
        // The event loop has not started: QCoreApplication::exit would do nothing.
        std::exit(0);
    }
    loadPlugins(pluginsDir);
    collectionScene->arrangeItems();
    connect(mainScene, &MainScene::needRedrawConnections, this, &MainWindow::drawAllConnections);
    loadRuntimeModule();
}

MainWindow::~MainWindow()
{
    delete connections;
    // The records are static data of their modules and outlive this window:
    // clear what the host wrote into them.
    for (SEGINTERFACES *s : std::as_const(*theSegments)) {
        delete s->settings; // writes values changed and not yet written
        s->settings = nullptr;
        delete s->item;
        s->item = nullptr;
    }
    coreSegment.object = nullptr;
    delete theSegments;
    theSegments = nullptr;
    delete mainScene;
    delete collectionScene;
    delete ui;
}

SettingsList MainWindow::exchangeSettings(SettingsList list)
{
    const QVariant dir = defineSetting(
        list, {QStringLiteral("pluginSettingsDir"),
               qvpaths::applicationDir() + QStringLiteral("/plugins"), SettingType::DirPath,
               tr("Каталог, где хранятся настройки плагинов"),
               tr("Изменение вступит в силу после перезапуска"), 0, QString(), QString()});
    const QVariant last =
        defineSetting(list, {QStringLiteral("lastSceneLoaded"), QString(), SettingType::DirPath,
                             tr("Последняя загруженная сцена"), 0, 0, QString(), QString()});
    pluginSettingsDir = dir.toString();
    lastSceneLoaded = last.toString();
    return list;
}

/* The library files of plugins/, by name ignoring case. */
void MainWindow::loadPlugins(const QString &dir)
{
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files)
        if (QLibrary::isLibrary(f.fileName()))
            loadPlugin(f.absoluteFilePath());
}

void MainWindow::loadPlugin(const QString &path)
{
    const QFileInfo file(path);
    // A loader for each file: a loader pointed at another file would let go
    // of the library it holds.  Destroying a loader never unloads.
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root) {
        startupBox(tr("Ошибка инициализации модуля расширения:"), file.fileName());
        return;
    }
    auto *plugin = qobject_cast<PluginInterface *>(root);
    if (!plugin) {
        startupBox(tr("Ошибка инициализации"), tr("Модуль\n") + loader.fileName() +
                                                   QStringLiteral("\n") +
                                                   tr("Не смог проинициализироваться"));
        loader.unload();
        return;
    }
    // From here on the plug-in's own code has run and may have made objects
    // (a window, a timer): a plug-in refused now stays loaded, unused.
    SEGINTERFACES *record = plugin->initSegment();
    if (!record || theSegments->contains(record) || !countInstance(record))
        return;
    if (!record->object)
        record->object = root;

    SettingsWrite write = SettingsWrite::NotNeeded;
    record->settings = openSegmentSettings(pluginSettingsDir + QStringLiteral("/") +
                                               file.baseName(),
                                           plugin, record->object, &write);
    if (record->settings) {
        if (write == SettingsWrite::Failed)
            reportWriteFailure(record->settings->settingsFile());
        connect(record->settings, &VariantSettings::writeFailed, this,
                &MainWindow::reportWriteFailure);
    }
    theSegments->append(record);
    root->setObjectName(qvcodec::recordText(record->name) +
                        QStringLiteral(".%1").arg(record->instance));

    if (record->runSlot)
        QObject::connect(this, SIGNAL(run()), record->object, record->runSlot);
    if (record->stopSlot)
        awaitStop(record);

    if (record->icon) {
        auto *item = new ConnectableItem(record);
        record->item = item;
        collectionScene->addItem(item);
        collectionScene->update();
        connect(item, &ConnectableItem::itemDobleClicked, this, &MainWindow::SigSlotSelector);
    }
}

/* The runtime module: the first "qvstudio.*" or, after them, "qvrunner.*"
 * entry of the application directory that is a library by its name; only
 * that one is tried. */
void MainWindow::loadRuntimeModule()
{
    const QDir dir(qvpaths::applicationDir());
    QString module;
    for (const char *pattern : {"qvstudio.*", "qvrunner.*"}) {
        const QFileInfoList entries =
            dir.entryInfoList({QString::fromLatin1(pattern)},
                              QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &e : entries) {
            if (QLibrary::isLibrary(e.absoluteFilePath())) {
                module = e.absoluteFilePath();
                break;
            }
        }
        if (!module.isEmpty())
            break;
    }
    if (module.isEmpty()) {
        startupBox(tr("Ошибка инициализации"),
                   tr("Отсутствует модуль системы выполнения программ\n"
                      "Рекомендуется переустановить приложение"));
        return;
    }

    QPluginLoader loader(module);
    QObject *root = loader.instance();
    auto *runtime = qobject_cast<QV_WUN_interface *>(root);
    SEGINTERFACES *record = runtime ? runtime->initSegment(app, hostLookup) : nullptr;
    if (!root)
        startupBox(tr("Ошибка инициализации"),
                   tr("Не удалось загрузить систему выполнения программ"));
    else if (!runtime)
        startupBox(tr("Ошибка инициализации"),
                   tr("Поврежден модуль системы выполнения программ\n"
                      "Переустановите приложение"));
    else if (!record)
        startupBox(tr("Ошибка инициализации"),
                   tr("Не удалось проинициализировать систему выполнения программ\n"
                      "Недостаточно оперативной памяти"));
    else {
        theSegments->append(record);
        awaitStop(record);
    }

    if (connections->makeAutomaticConnections() > 0)
        emit run();

    // A scheme that cannot be loaded has shown its message; the setting
    // keeps its value, so the next start tries it again.
    if (!lastSceneLoaded.isEmpty())
        loadMainScene(lastSceneLoaded);
}

/* Connects stop() to the segment's stop slot and its pluginDead() back.
 * Only a segment whose two connections both hold is waited for at closing:
 * one that cannot hear stop() or cannot answer would keep the host open
 * for ever. */
void MainWindow::awaitStop(SEGINTERFACES *record)
{
    if (!record->object || !record->stopSlot)
        return;
    const bool told = QObject::connect(this, SIGNAL(stop()), record->object, record->stopSlot);
    const bool heard =
        QObject::connect(record->object, SIGNAL(pluginDead()), this, SLOT(pluginDead()));
    if (told && heard)
        awaitingStop.insert(record->object);
}

void MainWindow::pluginDead()
{
    // A segment that answers every stop() at once would otherwise be counted
    // again at a second close, ending the program under a slower one.
    if (!awaitingStop.remove(sender()))
        return;
    if (awaitingStop.isEmpty())
        QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!askToSave()) {
        event->ignore();
        return;
    }
    if (awaitingStop.isEmpty()) {
        event->accept();
        return;
    }
    event->ignore();
    emit stop();
}

void MainWindow::placeOnCanvas(ConnectableItem *item, QPointF position)
{
    collectionScene->takeItem(item);
    mainScene->placeItem(item, position, true);
    mainScene->connectRemoveLines(item);
}

void MainWindow::returnToPalette(ConnectableItem *item)
{
    mainScene->removeItemWithConnections(item);
    collectionScene->placeItem(item, QPointF(0, 0), false);
    collectionScene->arrangeItems();
}

/* Settings that cannot be written stay in effect until the host ends; the
 * user is told once per run. */
void MainWindow::reportWriteFailure(const QString &fileName)
{
    if (writeFailureShown)
        return;
    writeFailureShown = true;
    QMessageBox::critical(nullptr, tr("ВНИМАНИЕ!"), tr("Ошибка записи в файл %1").arg(fileName),
                          QMessageBox::Ok);
}

/* Every redraw starts from a canvas without lines: the lines already there
 * would otherwise be drawn a second time at each drop. */
void MainWindow::drawAllConnections()
{
    const QList<ConnectionLine *> lines = mainScene->connectionLines();
    for (ConnectionLine *line : lines)
        delete line;
    for (SEGINTERFACES *s : std::as_const(*theSegments))
        drawConnectionsOf(s, false);
}

/* The lines of the connections of segment's non-automatic rows with a key:
 * of its signal rows, and with all of every row, so that the connections
 * ending at segment are drawn too. */
void MainWindow::drawConnectionsOf(SEGINTERFACES *segment, bool all)
{
    if (!segment->item || !segment->interfaces)
        return;
    for (uint32_t i = 0; i < segment->interfaceCount; ++i) {
        const SEGINTERFACE &row = segment->interfaces[i];
        if (!row.key || row.autoConnect || !(isSignalRow(&row) || all))
            continue;
        const QList<CONNECTION> records = connections->connectionsOf(segment, int(i));
        for (const CONNECTION &c : records)
            mainScene->addConnectionLine(c.sender->item, c.receiver->item);
    }
}

void MainWindow::SigSlotSelector(SEGINTERFACES *segment)
{
    if (!segment || !segment->item)
        return;
    IOselector selector(segment, this);
    selector.exec();
    mainScene->removeConnections(segment->item);
    drawConnectionsOf(segment, true);
}

void MainWindow::on_openSettings_clicked()
{
    QList<SEGINTERFACES *> withStore;
    for (SEGINTERFACES *s : std::as_const(*theSegments))
        if (s->settings)
            withStore.append(s);
    new SettingsDialog(withStore, this); // shows itself and goes when closed
}
