/*
 * schemefiles.cpp - the main window's scheme files: writing the open
 * scheme, reading a scheme onto the canvas, the schemes list, saving under
 * the current or a new name, deleting, clearing, and the save question.
 *
 * A scheme is the file <name>.qrs in the working directory, an XML
 * document with the document type "quorlscheme", no XML declaration and
 * one space of indentation per level:
 *
 *   <quorlscheme>
 *    <interfaces segname= instance= xpos= ypos=>   one per item on the canvas,
 *                                                  in connectableItems() order
 *     <signal name=>                               one per signal row ('2...'),
 *                                                  in row order, also unconnected
 *      <receiver recname= instance= slot= xpos= ypos=/>
 *                                                  one per recorded connection
 *                                                  of that row, in list order
 *
 * "name" is the row's whole signature ("2dataOut(QString)"), "slot" the
 * receiving row's signature without its leading '1' or '2'.  Positions
 * are items' top-left corners, written with QString::number(v, 'g', 6);
 * the order of the attributes is not significant, that of the elements is.
 *
 * Reading: a segment is named by segname and instance together, a row by
 * its signature as text, blanks included.  "instance" is an unsigned
 * decimal (anything else is 0).  A coordinate is a float; 0 - and a
 * missing, unreadable or infinite one - counts as missing and refuses the
 * file.  The canvas therefore never lets a drop put an item on the x = 0
 * or y = 0 line (MainScene::dropEvent).
 *
 * Segments without a palette item (the core and the runtime module) can
 * only be receivers in a file.  Such a receiver is written with xpos and
 * ypos "1" - a coordinate the reader accepts, where 0 would refuse the
 * file - and on reading nothing is placed for it; its connection is made
 * all the same.  An "interfaces" element naming a segment without an item
 * is refused like one naming a plug-in that is not loaded: there is
 * nothing to place.
 *
 * A file is read as a regular file only, of at most 8 MiB and nesting
 * no deeper than 16 elements (a scheme nests four); a larger or deeper
 * one is no scheme, refused before the DOM parser sees it.  The listed
 * name of "Upper.QRS" is "Upper": open and delete find such a file too.
 * A connection that stands when the file is read (one made automatically
 * at start-up: leaving the canvas does not cut those) is what a scheme
 * listing it asks for; it is taken as listed, once.
 *
 * A load empties the canvas before the file is read, so a load that fails
 * leaves it empty or with what was read before the failing element; the
 * canvas is then named "Нет имени", so that saving cannot overwrite the
 * scheme it held with that part.  lastSceneLoaded changes only when a load
 * succeeds.  Writes go through QSaveFile: the old file is replaced only
 * when the whole new one has been written.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include "connectableitem.h"
#include "connectionlist.h"
#include "mainscene.h"
#include "namerequest.h"
#include "segments.h"
#include "variantsettings.h"

namespace {

const QString schemeTag = QStringLiteral("quorlscheme");
const QString interfacesTag = QStringLiteral("interfaces");
const QString signalTag = QStringLiteral("signal");
const QString receiverTag = QStringLiteral("receiver");
const QString schemeSuffix = QStringLiteral(".qrs");

/* Bounds no scheme comes near: a scheme nests four elements deep, and it
 * takes some hundred bytes per segment and per connection.  A file
 * beyond either is refused before a DOM is built: Qt's DOM parser takes
 * minutes over a deeply nested file, and frees such a tree recursively,
 * past the end of the stack. */
const int maxSchemeDepth = 16;
const qint64 maxSchemeSize = 8 * 1024 * 1024;

/* Where a receiver without a palette item is said to stand: any value but
 * 0 would do, since nothing is placed for it. */
const QString itemlessPosition = QStringLiteral("1");

/* The reader's messages: critical, no parent, OK. */
void readerBox(const QString &text)
{
    QMessageBox::critical(nullptr, MainWindow::tr("ВНИМАНИЕ!"), text, QMessageBox::Ok);
}

QString ascii(const char *text)
{
    return QString::fromLatin1(text);
}

QString coordinate(qreal v)
{
    return QString::number(v, 'g', 6);
}

void setPosition(QDomElement &element, const ConnectableItem *item)
{
    element.setAttribute(QStringLiteral("xpos"),
                         item ? coordinate(item->pos().x()) : itemlessPosition);
    element.setAttribute(QStringLiteral("ypos"),
                         item ? coordinate(item->pos().y()) : itemlessPosition);
}

/* A coordinate attribute; 0 stands for a missing one. */
float readCoordinate(const QDomElement &element, const char *name)
{
    bool ok = false;
    const float v = element.attribute(QString::fromLatin1(name)).toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

/* "instance": an unsigned decimal, anything else 0. */
uint readInstance(const QDomElement &element)
{
    return element.attribute(QStringLiteral("instance")).toUInt();
}

/* The first loaded segment with this segname and instance, or null. */
SEGINTERFACES *findSegment(const QString &segname, uint instance)
{
    if (!theSegments)
        return nullptr;
    for (SEGINTERFACES *s : std::as_const(*theSegments))
        if (s->segname && ascii(s->segname) == segname && s->instance >= 0 &&
            uint(s->instance) == instance)
            return s;
    return nullptr;
}

/* Whether text nests its elements no deeper than maxSchemeDepth, read as
 * a stream, which stops at the first level too many.  A text that is not
 * well-formed before that is left to the DOM parser to refuse. */
bool withinSchemeDepth(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxSchemeDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return true;
}

/* The file of the scheme listed as name: name + ".qrs", or, when there is
 * no such entry, the first (by name, letter case significant, as listed)
 * regular file of the working directory that is name followed by ".qrs"
 * in other letters ("Upper.QRS" for "Upper"); the list takes the suffix
 * in any case, and open and delete must reach what it shows. */
QString schemeFile(const QString &name)
{
    const QString exact = name + schemeSuffix;
    if (QFileInfo(exact).exists() || QFileInfo(exact).isSymLink())
        return exact;
    QStringList files = QDir(QStringLiteral(".")).entryList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(files.begin(), files.end());
    for (const QString &file : std::as_const(files))
        if (file.size() == exact.size() && file.startsWith(name) &&
            file.endsWith(schemeSuffix, Qt::CaseInsensitive))
            return file;
    return exact;
}

/* Makes the directory dir and those of its parents that are missing, each
 * owner-only (0700: what the desktop asks of its data directory and its
 * trash).  True when dir is a directory afterwards; a file or a dangling
 * link in the place of one of them makes nothing there. */
bool makeOwnerOnlyPath(const QString &dir)
{
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    const QString path = info.absoluteFilePath();
    const QString parent = info.absolutePath();
    if (parent == path || !makeOwnerOnlyPath(parent))
        return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(path).isDir();
}

/* Whether the desktop's home trash ($XDG_DATA_HOME/Trash with its "files"
 * and "info") stands; what is missing of it is made, the data directory
 * and its parents too (a fresh account has no ~/.local/share yet).  Qt's
 * move to the trash, finding no trash at all, takes the working directory
 * for one and makes "files" and "info" there; it is asked only when the
 * home trash, its last resort, stands. */
bool homeTrashStands()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    return makeOwnerOnlyPath(trash + QStringLiteral("/files")) &&
           makeOwnerOnlyPath(trash + QStringLiteral("/info"));
}

const char *signatureAt(const SEGINTERFACES *segment, uint32_t row)
{
    return segment->interfaces ? segment->interfaces[row].signature : nullptr;
}

} // namespace

/* ---- writing ------------------------------------------------------------ */

bool MainWindow::writeScheme(QString name)
{
    QDomDocument doc(schemeTag);
    QDomElement root = doc.createElement(schemeTag);
    doc.appendChild(root);
    const QList<ConnectableItem *> items = mainScene->connectableItems();
    for (const ConnectableItem *item : items) {
        SEGINTERFACES *segment = item->segment;
        QDomElement interfaces = doc.createElement(interfacesTag);
        interfaces.setAttribute(QStringLiteral("segname"), ascii(segment->segname));
        interfaces.setAttribute(QStringLiteral("instance"), QString::number(segment->instance));
        setPosition(interfaces, item);
        root.appendChild(interfaces);
        for (uint32_t i = 0; segment->interfaces && i < segment->interfaceCount; ++i) {
            if (!isSignalRow(&segment->interfaces[i]))
                continue;
            QDomElement signal = doc.createElement(signalTag);
            signal.setAttribute(QStringLiteral("name"), ascii(segment->interfaces[i].signature));
            interfaces.appendChild(signal);
            const QList<CONNECTION> records = connections->connectionsOf(segment, int(i));
            for (const CONNECTION &c : records) {
                QDomElement receiver = doc.createElement(receiverTag);
                receiver.setAttribute(QStringLiteral("recname"), ascii(c.receiver->segname));
                receiver.setAttribute(QStringLiteral("instance"),
                                      QString::number(c.receiver->instance));
                // connectRows refuses rows without signatures: slot has one.
                receiver.setAttribute(QStringLiteral("slot"), ascii(c.slot->signature + 1));
                setPosition(receiver, c.receiver->item);
                signal.appendChild(receiver);
            }
        }
    }

    // The old file stays whole until the new one is complete.  The text is
    // written unbuffered and until every byte is out: a short write (a full
    // disk, a size limit) reports no error by itself, neither through
    // QTextStream nor through QSaveFile's buffer, and the cut file would
    // replace the old one.  Writing the rest then fails with the reason.
    const QByteArray text = doc.toByteArray(1);
    QSaveFile file(name + schemeSuffix);
    bool written = false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qint64 done = 0;
        while (done < text.size()) {
            const qint64 n = file.write(text.constData() + done, text.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        // Not committed, the new file is discarded with the QSaveFile.
        written = done == text.size() && file.commit();
    }
    if (!written) {
        QMessageBox::critical(nullptr, tr("Ошибка записи схемы ") + name, file.errorString(),
                              QMessageBox::Ok);
        return false;
    }
    mainScene->modified = false;
    return true;
}

/* ---- reading ------------------------------------------------------------ */

bool MainWindow::loadMainScene(QString filename)
{
    if (!askToSave())
        return false;
    // Emptied before the file is read: a scheme that fails leaves the
    // canvas empty or with the part read before the failure.
    mainScene->removeAllConnectableItems();
    const bool read = readSchemeFile(filename);
    standingConnections.clear();
    if (!read) {
        // Whatever is left is not the scheme the canvas was named after.
        nameCanvas(tr("Нет имени"));
        return false;
    }
    drawAllConnections();
    mainScene->modified = false;
    nameCanvas(filename);
    lastSceneLoaded = filename;
    if (coreSegment.settings)
        coreSegment.settings->changeVariant(QStringLiteral("lastSceneLoaded"), filename, true);
    return true;
}

bool MainWindow::readSchemeFile(const QString &filename)
{
    QFile file(schemeFile(filename));
    QDomDocument doc;
    QString failure;
    bool tooBig = false;
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A pipe, socket or device: nothing to read whole, and opening a
        // pipe would block the host.  (Opening a directory fails by itself.)
        failure = tr("Это не обычный файл");
    } else if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        // One byte more than the bound tells a file beyond it.
        const QByteArray text = file.read(maxSchemeSize + 1);
        // Read errors are cleared by close().
        if (file.error() != QFileDevice::NoError)
            failure = file.errorString();
        file.close();
        tooBig = text.size() > maxSchemeSize || !withinSchemeDepth(text);
        // Qt keeps the part before a parse error: that is no scheme.
        if (failure.isNull() && !tooBig && !doc.setContent(text))
            doc.clear();
    }
    if (!failure.isNull()) {
        readerBox(tr("Ошибка чтения схемы ") + filename + QStringLiteral("\n") + failure);
        return false;
    }

    // Connections that stand before the file is read - those made
    // automatically at start-up, which leaving the canvas does not cut -
    // are what a scheme that lists them asks for: each is taken once.
    standingConnections = connections->records();
    const QDomElement root = doc.documentElement();
    if (tooBig || root.isNull() || root.tagName() != schemeTag) {
        readerBox(tr("Файл ") + filename +
                  tr(" не является схемой соединений.\nЕго загрузка невозможна."));
        return false;
    }
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != interfacesTag) {
            readerBox(tr("Ошибка в файле схемы ") + filename + tr("\nНет метки интерфейса."));
            return false;
        }
        if (!readInterfaces(element))
            return false;
    }
    return true;
}

bool MainWindow::readInterfaces(const QDomElement &element)
{
    const QString segname = element.attribute(QStringLiteral("segname"));
    if (segname.isEmpty()) {
        readerBox(tr("Ошибка в файле схемы\nНет имени сегмента интерфейса."));
        return false;
    }
    const uint instance = readInstance(element);
    const float x = readCoordinate(element, "xpos");
    const float y = readCoordinate(element, "ypos");
    if (x == 0 || y == 0) {
        readerBox(tr("Ошибка в файле схемы\nНет координаты передатчика на схеме."));
        return false;
    }
    SEGINTERFACES *sender = findSegment(segname, instance);
    // A segment without an item has nothing to place.
    if (!sender || !sender->item) {
        readerBox(tr("Схема не совместима с имеющимися плагинами\n"
                     "В схеме используется интерфейс не загруженного плагина ") +
                  segname);
        return false;
    }
    placeOnCanvas(sender->item, QPointF(x, y));

    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement signal = node.toElement();
        if (signal.isNull() || signal.tagName() != signalTag) {
            readerBox(tr("Ошибка в файле схемы \nНет метки сигнала у интерфейса."));
            return false;
        }
        if (!readSignal(signal, sender))
            return false;
    }
    return true;
}

bool MainWindow::readSignal(const QDomElement &element, SEGINTERFACES *sender)
{
    const QString name = element.attribute(QStringLiteral("name"));
    if (name.isEmpty()) {
        readerBox(tr("Ошибка в файле схемы. Нет имени сигнала."));
        return false;
    }
    int row = -1;
    for (uint32_t i = 0; i < sender->interfaceCount; ++i) {
        const char *signature = signatureAt(sender, i);
        if (signature && ascii(signature) == name) {
            row = int(i);
            break;
        }
    }
    if (row < 0) {
        readerBox(tr("Схема не совместима с имеющимися плагинами\nВ схеме используется сигнал ") +
                  name + tr(",\nотсутствующий у плагина ") + ascii(sender->segname));
        return false;
    }

    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement receiver = node.toElement();
        if (receiver.isNull() || receiver.tagName() != receiverTag) {
            readerBox(tr("Ошибка в файле схемы Нет метки приемника сигнала."));
            return false;
        }
        if (!readReceiver(receiver, sender, row))
            return false;
    }
    return true;
}

bool MainWindow::readReceiver(const QDomElement &element, SEGINTERFACES *sender, int signalIndex)
{
    const QString recname = element.attribute(QStringLiteral("recname"));
    if (recname.isEmpty()) {
        readerBox(tr("Ошибка в файле схемы\nНет имени приемника сигнала."));
        return false;
    }
    const uint instance = readInstance(element);
    const QString slot = element.attribute(QStringLiteral("slot"));
    const float x = readCoordinate(element, "xpos");
    const float y = readCoordinate(element, "ypos");
    if (x == 0 || y == 0) {
        readerBox(tr("Ошибка в файле схемы\nНет координаты приемника на схеме."));
        return false;
    }
    SEGINTERFACES *receiver = findSegment(recname, instance);
    if (!receiver) {
        readerBox(tr("Схема не совместима с имеющимися плагинами\n"
                     "В схеме используется интерфейс не загруженного плагина."));
        return false;
    }
    // The first row of that signature whose pair is not connected yet, or
    // is a connection that stood before the file was read and is listed
    // here the first time: a connection listed twice finds none the second
    // time.
    for (uint32_t j = 0; j < receiver->interfaceCount; ++j) {
        const char *signature = signatureAt(receiver, j);
        if (!signature || !signature[0] || ascii(signature + 1) != slot)
            continue;
        const bool connected = connections->findConnection(sender, signalIndex, receiver, int(j));
        if (connected &&
            !standingConnections.removeOne(CONNECTION{sender, &sender->interfaces[signalIndex],
                                                      receiver, &receiver->interfaces[j]}))
            continue;
        if (receiver->item)
            placeOnCanvas(receiver->item, QPointF(x, y));
        // A pair that Qt refuses is left out without a message.
        if (!connected)
            connections->connectRows(sender, signalIndex, receiver, int(j));
        return true;
    }
    readerBox(tr("Схема не совместима с имеющимися плагинами\nВ схеме есть подключение к слоту,\n"
                 "отсутствующему у плагина ") +
              ascii(receiver->segname));
    return false;
}

void MainWindow::nameCanvas(const QString &name)
{
    mainScene->setObjectName(name);
    ui->openedScheme->setText(name);
}

/* ---- the save question, saving, clearing --------------------------------- */

bool MainWindow::askToSave()
{
    if (!mainScene->modified)
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("ВНИМАНИЕ!"), tr("Схема была изменена.\n\nСохранить изменения?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return on_saveScheme_clicked();
    if (answer == QMessageBox::No)
        return true;
    // Cancelled: the list shows the open scheme again; selectedScheme, set
    // only by the user's choices, keeps its value.
    const QSignalBlocker blocker(ui->schemesCombo);
    ui->schemesCombo->setCurrentIndex(ui->schemesCombo->findText(
        mainScene->objectName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    return false;
}

bool MainWindow::on_saveScheme_clicked()
{
    const QString name = mainScene->objectName();
    if (name.isEmpty() || name == tr("Нет имени")) {
        on_saveSchemeAs_clicked();
        return false; // not saved yet: the name dialog is open
    }
    return writeScheme(name);
}

void MainWindow::on_saveSchemeAs_clicked()
{
    auto *request = new NameRequest(this, mainScene->objectName()); // goes when closed
    connect(request, &NameRequest::sendName, this, &MainWindow::checkAndSave);
}

void MainWindow::checkAndSave(QString name)
{
    if (name.isEmpty() || name == tr("Нет имени")) {
        QMessageBox::critical(this, tr("ВНИМАНИЕ"),
                              tr("Необходимо задать имя схемы\n"
                                 "Повторите попытку и задайте уникальное имя."),
                              QMessageBox::Ok);
        on_saveSchemeAs_clicked();
        return;
    }
    // A scheme is never replaced under a new name.
    if (QFileInfo::exists(name + schemeSuffix)) {
        QMessageBox::critical(
            this, tr("ВНИМАНИЕ"),
            tr("Схема с таким именем уже существует.\n\nПри сохранении она будет заменена.\n"
               "Поэтому, если Вы уверены в необходимости ее замены, сначала\n"
               "удалите ее в списке схем и повторите попытку."),
            QMessageBox::Ok);
        return;
    }
    writeScheme(name);
    nameCanvas(name);
}

void MainWindow::on_clearScheme_clicked()
{
    if (!askToSave())
        return;
    mainScene->removeAllConnectableItems();
    mainScene->modified = false;
    nameCanvas(tr("Нет имени"));
}

/* ---- the schemes list, opening and deleting ------------------------------ */

void MainWindow::loadSchemesCombo(QString)
{
    // Regular files only (no links, no directories), dot files included:
    // a scheme saved under a name beginning with '.' is listed too.
    const QFileInfoList entries = QDir(QStringLiteral(".")).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList files;
    for (const QFileInfo &entry : entries)
        if (entry.isFile() && !entry.isSymLink() &&
            entry.fileName().endsWith(schemeSuffix, Qt::CaseInsensitive))
            files.append(entry.fileName());
    std::sort(files.begin(), files.end()); // letter case significant

    {
        const QSignalBlocker blocker(ui->schemesCombo);
        ui->schemesCombo->clear();
        for (const QString &file : std::as_const(files))
            ui->schemesCombo->addItem(
                file.left(file.lastIndexOf(schemeSuffix, -1, Qt::CaseInsensitive)));
    }
    ui->schemesCombo->setCurrentIndex(0);
    selectedScheme = ui->schemesCombo->currentText();
}

void MainWindow::on_schemesCombo_currentTextChanged(const QString &s)
{
    selectedScheme = s;
}

void MainWindow::on_testLoad_clicked()
{
    loadMainScene(ui->schemesCombo->currentText());
}

void MainWindow::on_deleteScheme_clicked()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("ВНИМАНИЕ!!!"),
        tr("Из-за удаления схемы могут перестать функционировать все программы.\n"
           "Восстановление удаленной схемы возможно средствами операционной системы\n\n"
           "Удалить схему ") +
            selectedScheme + QStringLiteral(" ?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Into the desktop's trash (made where it is missing), from where the
    // user can restore it as the question says; removed only where no
    // trash can be made.  The directory watcher refreshes the list; a file
    // that cannot go stays without a word.
    const QString file = schemeFile(selectedScheme);
    if (!homeTrashStands() || !QFile::moveToTrash(file))
        QFile::remove(file);
}
