// The window shown and active with its choice dock ("Выбор"), and keys sent
// to whatever has the focus, as a user types them: the fixture of the
// choice dock's tests and of the typed-input tests.
#ifndef QV_TEST_CHOICE_FIXTURE_H
#define QV_TEST_CHOICE_FIXTURE_H

#include <QApplication>
#include <QTest>

#include "dock2.h"
#include "extlistwidget.h"
#include "view_fixture.h"

namespace idetest {

class ChoiceFixture : public ViewFixture
{
public:
    void SetUp() override
    {
        ViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        activate();
    }

    void activate()
    {
        dock = window->dock2;
        ASSERT_NE(dock, nullptr);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A new window with a new empty program.
    void fresh()
    {
        restart();
        activate();
    }

    // Keys to whatever has the focus, as the user types them.
    static void type(const QString &keys)
    {
        for (QChar ch : keys) {
            QWidget *to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            if (ch == QLatin1Char(' '))
                QTest::keyClick(to, Qt::Key_Space, Qt::NoModifier);
            else
                QTest::keyClick(to, ch.toLatin1());
        }
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, k, mods);
    }

    // The list's entries as shown.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < dock->list->count(); ++i)
            out << dock->list->item(i)->text();
        return out;
    }

    Dock2 *dock = nullptr;
};

} // namespace idetest

#endif
