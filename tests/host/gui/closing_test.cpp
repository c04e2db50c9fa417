// Closing the host: stop() goes to every segment with a stop slot, and the
// event loop ends with 0 once each of them has answered pluginDead(), each
// counted once, whatever order and however often they answer.
#include <QElapsedTimer>
#include <QTimer>

#include "host_fixture.h"

using namespace hostgui;

namespace {

// Runs the application's event loop as main does, with the closes given
// (milliseconds after the start); returns the loop's result, or 99 when
// the loop did not end within the limit.
int runClosing(MainWindow *w, std::initializer_list<int> closeAfterMs, int limitMs = 10000)
{
    w->show();
    for (int ms : closeAfterMs)
        QTimer::singleShot(ms, w, [w] { w->close(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limitMs);
    return QCoreApplication::exec();
}

int prop(SEGINTERFACES *s, const char *name)
{
    return s->object->property(name).toInt();
}

} // namespace

class ClosingTest : public HostFixture
{
};

TEST_F(ClosingTest, CloseWaitsForADelayedAnswer)
{
    addPlugin("probe.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    SEGINTERFACES *probe = segment("_probe"), *runtime = segment("_qvfake");
    probe->object->setProperty("stopDelayMs", 300);
    EXPECT_EQ(w->stopCount(), 2);

    EXPECT_EQ(runClosing(w, {0}), 0);
    EXPECT_EQ(prop(probe, "stops"), 1);
    EXPECT_EQ(prop(runtime, "stops"), 1);
    // The loop ended only after the slow segment had answered.
    EXPECT_EQ(prop(probe, "deadSent"), 1);
    EXPECT_EQ(w->stopCount(), 0);
    EXPECT_TRUE(w->isVisible()); // the window was never closed by Qt
}

TEST_F(ClosingTest, ASecondCloseWithAFastAndASlowSegmentDoesNotEndEarly)
{
    // The fast segments answer every stop() at once; counting each of their
    // answers would end the program before the slow one has stopped.
    addPlugin("probe.so");
    addPlugin("probe3.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    SEGINTERFACES *fast = segment("_probe"), *slow = segment("_probe3");
    SEGINTERFACES *runtime = segment("_qvfake");
    fast->object->setProperty("stopDelayMs", 0);
    slow->object->setProperty("stopDelayMs", 400);

    EXPECT_EQ(runClosing(w, {0, 50, 100}), 0);
    EXPECT_EQ(prop(fast, "stops"), 3);
    EXPECT_EQ(prop(fast, "deadSent"), 3);
    EXPECT_EQ(prop(runtime, "deadSent"), 3);
    EXPECT_GE(prop(slow, "deadSent"), 1);
    EXPECT_EQ(w->stopCount(), 0);
}

TEST_F(ClosingTest, ASegmentThatCannotBeStoppedIsNotWaitedFor)
{
    // Its stop slot does not exist: it would never answer.
    addPlugin("probe_deaf.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    ASSERT_NE(segment("_deaf"), nullptr);
    EXPECT_EQ(w->stopCount(), 1);
    EXPECT_EQ(runClosing(w, {0}), 0);
    EXPECT_EQ(prop(segment("_deaf"), "stops"), 0);
}

TEST_F(ClosingTest, AnswersOutsideAStopCountOnceAndNeverBelowZero)
{
    addPlugin("probe.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    QObject *probe = segment("_probe")->object;
    // An answer without a stop request counts, once.
    QMetaObject::invokeMethod(probe, "pluginDead");
    QMetaObject::invokeMethod(probe, "pluginDead");
    EXPECT_EQ(w->stopCount(), 1);
    segment("_qvfake")->object->setProperty("stopDelayMs", 100);
    EXPECT_EQ(runClosing(w, {0}), 0);
    EXPECT_EQ(w->stopCount(), 0);
    QMetaObject::invokeMethod(probe, "pluginDead");
    EXPECT_EQ(w->stopCount(), 0);
}

TEST_F(ClosingTest, WithNothingToStopTheWindowClosesAtOnce)
{
    MainWindow *w = startHost(); // no plug-ins, no runtime module
    EXPECT_EQ(watcher.boxes.size(), 1);
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
}
