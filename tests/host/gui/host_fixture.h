// A scheme host in the test's own process: a scratch application
// directory (plugins/ and runtime modules copied from the test plug-ins),
// a scratch working directory, and a watcher that records every message
// box and answers it with OK.
#ifndef QV_TEST_HOST_FIXTURE_H
#define QV_TEST_HOST_FIXTURE_H

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "appdir.h"
#include "mainwindow.h"
#include "qv_tempdir.h"
#include "segments.h"

namespace hostgui {

struct Box {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = {};
    QWidget *parent = nullptr;
    // Boxes are told apart by what they say.
    bool operator==(const Box &o) const { return title == o.title && text == o.text; }
};

inline std::ostream &operator<<(std::ostream &os, const Box &b)
{
    return os << "[" << b.title.toStdString() << " / " << b.text.toStdString() << "]";
}

// Records every message box as it is shown and answers it, in whatever
// event loop runs it (the boxes of start-up run their own).  A box that
// asks (it has a Yes button) is a question: it gets the next of answers,
// or, with none left, Cancel where it has one and Escape (its No) where
// not; QMessageBox::Escape as an answer closes it with the Escape key.
// Any other box is answered OK.  The answer is posted, so the box's own
// loop delivers it.  With echo set, boxes are also printed to stderr, for
// tests that watch a process end.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(bool echo = false) : echo(echo) { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    QList<Box> boxes;     // the boxes that only inform, in order
    QList<Box> questions; // the boxes that ask, in order
    QList<QMessageBox::StandardButton> answers;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(object);
        if (event->type() != QEvent::Show || !box)
            return false;
        const Box seen{box->windowTitle(), box->text(), box->standardButtons(),
                       box->parentWidget()};
        if (echo)
            std::cerr << "BOX " << seen.title.toStdString() << " / " << seen.text.toStdString()
                      << std::endl;
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (box->button(QMessageBox::Yes)) {
            questions.append(seen);
            answer = !answers.isEmpty() ? answers.takeFirst()
                     : box->button(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                        : QMessageBox::Escape;
        } else {
            boxes.append(seen);
        }
        QPointer<QMessageBox> shown(box);
        QMetaObject::invokeMethod(
            this,
            [shown, answer] {
                if (!shown)
                    return;
                QAbstractButton *button = shown->button(answer);
                if (button)
                    button->click();
                else
                    QTest::keyClick(shown.data(), Qt::Key_Escape);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool echo;
};

class HostFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        root = QString::fromStdString(qvtest::make_temp_dir("qvhost"));
        ASSERT_FALSE(root.isEmpty());
        app = root + "/app";
        work = root + "/work";
        ASSERT_TRUE(QDir().mkpath(app + "/plugins"));
        ASSERT_TRUE(QDir().mkpath(work));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(work);
        qvpaths::setApplicationDir(app);
    }

    void TearDown() override
    {
        window.reset();
        qvpaths::setApplicationDir(QString());
        QDir::setCurrent(oldCwd);
        qvtest::remove_tree(root.toStdString());
    }

    // The built test plug-in file (tests/plugins).
    static QString built(const QString &file)
    {
        return QStringLiteral(QV_TEST_PLUGIN_DIR "/") + file;
    }

    static void copy(const QString &from, const QString &to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
    }

    // A copy of a test plug-in in plugins/, under its own name or as.
    void addPlugin(const QString &file, const QString &as = QString())
    {
        copy(built(file), app + "/plugins/" + (as.isEmpty() ? file : as));
    }

    // A copy of a test runtime module in the application directory, as
    // (for example) "qvstudio.so".
    void addRuntime(const QString &file, const QString &as)
    {
        copy(built(file), app + "/" + as);
    }

    // Runs the start-up; the window is kept until the test ends.
    MainWindow *startHost()
    {
        window = std::make_unique<MainWindow>(qApp);
        return window.get();
    }

    // The loaded segment with this segname, or null.
    static SEGINTERFACES *segment(const char *segname)
    {
        if (!theSegments)
            return nullptr;
        for (SEGINTERFACES *s : *theSegments)
            if (sameRecordText(s->segname, segname))
                return s;
        return nullptr;
    }

    QString root, app, work, oldCwd;
    BoxWatcher watcher;
    std::unique_ptr<MainWindow> window;
};

} // namespace hostgui

#endif
