// Message boxes in GUI tests: a watcher that records every box as it is
// shown and answers it, so that no test ever blocks on one.
#ifndef QV_TEST_BOX_WATCHER_H
#define QV_TEST_BOX_WATCHER_H

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QtTest/QTest>

#include <iostream>

namespace qvtest {

struct Box {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = {};
    QWidget *parent = nullptr;
    QString informative{};     // the informative text under the text
    QStringList buttonTexts{}; // every button's text, in the box's order
    // Boxes are told apart by what they say.
    bool operator==(const Box &o) const { return title == o.title && text == o.text; }
};

// A file dialog as it was shown: its caption and name filters.
struct FileDialogSeen {
    QString caption;
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
};

inline std::ostream &operator<<(std::ostream &os, const Box &b)
{
    return os << "[" << b.title.toStdString() << " / " << b.text.toStdString() << "]";
}

// Records every message box as it is shown and answers it, in whatever
// event loop runs it (the boxes of start-up run their own).  A box that
// asks (it has a Yes or a Save button) is a question: it gets the next of
// answers, or, with none left, Cancel where it has one and Escape where
// not; QMessageBox::Escape as an answer closes it with the Escape key, and
// QMessageBox::NoButton closes it as its title-bar button does (a close
// event, no button clicked).  Any other box is answered OK.  The answer is
// posted, so the box's own loop delivers it.  A box made with buttons of
// its own (no standard ones) asks when one of them has the yes role; the
// answers Yes, No and Cancel click its buttons of the yes, no and reject
// roles.  A file dialog is recorded in fileDialogs and gets the next of
// fileAnswers (a path, chosen and accepted; one the dialog does not accept
// cancels it), or, with none left or an empty one, is cancelled.  With
// echo set, boxes are also printed to stderr, for tests that watch a
// process end.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(bool echo = false) : echo(echo) { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    QList<Box> boxes;     // the boxes that only inform, in order
    QList<Box> questions; // the boxes that ask, in order
    QList<QMessageBox::StandardButton> answers;
    QList<FileDialogSeen> fileDialogs;
    QStringList fileAnswers;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<QFileDialog *>(object)) {
            answerFileDialog(dialog);
            return false;
        }
        auto *box = qobject_cast<QMessageBox *>(object);
        if (!box)
            return false;
        Box seen{box->windowTitle(), box->text(), box->standardButtons(), box->parentWidget()};
        seen.informative = box->informativeText();
        for (QAbstractButton *b : box->buttons())
            seen.buttonTexts.append(b->text());
        if (echo)
            std::cerr << "BOX " << seen.title.toStdString() << " / " << seen.text.toStdString()
                      << std::endl;
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (box->button(QMessageBox::Yes) || box->button(QMessageBox::Save)
            || roleButton(box, QMessageBox::YesRole)) {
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
                if (answer == QMessageBox::NoButton) {
                    shown->close();
                    return;
                }
                QAbstractButton *button = shown->button(answer);
                if (!button && answer == QMessageBox::Yes)
                    button = roleButton(shown.data(), QMessageBox::YesRole);
                if (!button && answer == QMessageBox::No)
                    button = roleButton(shown.data(), QMessageBox::NoRole);
                if (!button && answer == QMessageBox::Cancel)
                    button = roleButton(shown.data(), QMessageBox::RejectRole);
                if (button)
                    button->click();
                else
                    QTest::keyClick(shown.data(), Qt::Key_Escape);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    // The box's own (non-standard) button of that role, or null.
    static QAbstractButton *roleButton(QMessageBox *box, QMessageBox::ButtonRole role)
    {
        for (QAbstractButton *b : box->buttons())
            if (box->standardButton(b) == QMessageBox::NoButton && box->buttonRole(b) == role)
                return b;
        return nullptr;
    }

    void answerFileDialog(QFileDialog *dialog)
    {
        fileDialogs.append({dialog->windowTitle(), dialog->nameFilters(), dialog->acceptMode()});
        if (echo)
            std::cerr << "FILE DIALOG " << dialog->windowTitle().toStdString() << std::endl;
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        QPointer<QFileDialog> shown(dialog);
        QMetaObject::invokeMethod(
            this,
            [shown, answer] {
                if (!shown)
                    return;
                if (answer.isEmpty()) {
                    shown->reject();
                    return;
                }
                shown->selectFile(answer);
                // As the user's "Open" or "Save": QFileDialog's own accept
                // (protected there), through the dialog's public slot.
                static_cast<QDialog *>(shown.data())->accept();
                // A name the dialog does not take (a directory: it goes
                // into it) would leave it open: cancelled instead.
                if (shown && shown->isVisible())
                    shown->reject();
            },
            Qt::QueuedConnection);
    }

    bool echo;
};

} // namespace qvtest

#endif
