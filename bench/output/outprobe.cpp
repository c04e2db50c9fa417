/*
 * outprobe.cpp - outprobe.so, the output benchmark's segment plug-in
 * (bench/output/run drives it).  Loaded by a real schemehost beside the
 * runtime module (the IDE or the runner) and the console segment, it runs
 * one case and writes what it measured to a file, one "key value" line
 * each, then closes the host's window (except in the close case, where
 * closing is what is measured).
 *
 * Record: segname "_qvoutprobe", no icon, run slot "1run()", one automatic
 * row "2requestRun( QString )" (key "QvStartDebugOrExecuteProgramQString")
 * that reaches the runtime module's run request: the IDE opens the program
 * (the probe then triggers the IDE window's run command, "Выполнение",
 * as a click would), the runner runs it at once.
 *
 * Environment:
 *   QV_OUTPROBE_PROGRAM  the program's path
 *   QV_OUTPROBE_RESULT   the result file
 *   QV_OUTPROBE_CASE     "lines": wait until one of the console's last 20
 *                        lines is QV_OUTPROBE_LAST (or the limit passes);
 *                        "stop": let an endless printer run for
 *                        QV_OUTPROBE_SECONDS, then trigger "Стоп" (F8)
 *                        and wait for the run's end;
 *                        "close": run it for QV_OUTPROBE_SECONDS, then
 *                        close the host's window (the script times the
 *                        process's end from the time written)
 *   QV_OUTPROBE_LIMIT    seconds before a case gives up (default 600)
 *
 * Results: "done_ms" (lines: start to the last line shown; stop: F8 to
 * the run's end), "max_gap_ms" (the longest gap between ticks of a 20 ms
 * timer on the GUI thread while the program ran), "rss_start_kb",
 * "rss_end_kb" (resident memory before the start and at the end of the
 * printing), "close_at" (CLOCK_MONOTONIC seconds when the close was asked
 * for), "timeout 1" when the limit passed first.
 */
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include "../probe.h"
#include "segment.h"

namespace {

using benchprobe::topLevel;

SEGINTERFACES probeRecord = {
    "outprobe", "_qvoutprobe", nullptr, nullptr, &benchprobe::requestRunRow, 1, 0, 1, nullptr,
    nullptr, "1run()", nullptr, nullptr, nullptr, nullptr,
};

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double monotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

class OutProbe : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)

public:
    SEGINTERFACES *initSegment() override { return &probeRecord; }

signals:
    void requestRun(QString path);

public slots:
    void run() { QTimer::singleShot(200, this, &OutProbe::begin); }

private:
    void begin()
    {
        kind = qEnvironmentVariable("QV_OUTPROBE_CASE");
        last = qEnvironmentVariable("QV_OUTPROBE_LAST");
        seconds = qEnvironmentVariableIntValue("QV_OUTPROBE_SECONDS");
        const int limit = qEnvironmentVariableIntValue("QV_OUTPROBE_LIMIT");
        limitMs = 1000 * (limit > 0 ? limit : 600);
        put("rss_start_kb", QString::number(rssKb()));
        emit requestRun(qEnvironmentVariable("QV_OUTPROBE_PROGRAM"));
        // The IDE opens the program now; its run command starts it.
        QTimer::singleShot(0, this, [this] {
            if (QWidget *ide = topLevel(QStringLiteral("WUN_Window"))) {
                ideWindow = ide;
                if (QAction *start = ide->findChild<QAction *>(QStringLiteral("action_start_debug")))
                    start->trigger();
            }
            clock.start();
            lastTick = 0;
            tick.setTimerType(Qt::PreciseTimer);
            connect(&tick, &QTimer::timeout, this, &OutProbe::onTick);
            tick.start(20);
        });
    }

    void onTick()
    {
        const qint64 now = clock.elapsed();
        if (!stopping)
            maxGap = qMax(maxGap, now - lastTick);
        lastTick = now;
        if (now > limitMs) {
            put("timeout", QStringLiteral("1"));
            finish();
            return;
        }
        if (kind == QLatin1String("lines")) {
            if (lastLineShown()) {
                put("done_ms", QString::number(now));
                finish();
            }
        } else if (!stopping && now >= 1000 * seconds) {
            stopping = true;
            put("rss_end_kb", QString::number(rssKb()));
            if (kind == QLatin1String("close")) {
                put("max_gap_ms", QString::number(maxGap));
                put("close_at", QString::number(monotonicSeconds(), 'f', 3));
                tick.stop();
                if (QWidget *host = topLevel(QStringLiteral("Scheme")))
                    host->close();
                return;
            }
            stopAt = now;
            if (QAction *stop = ideWindow ? ideWindow->findChild<QAction *>(QStringLiteral("action_stop"))
                                          : nullptr)
                stop->trigger();
        } else if (stopping && runEnded()) {
            put("done_ms", QString::number(now - stopAt));
            finish();
        }
    }

    // The expected last line is among the console's last lines (the
    // runner's report follows the program's lines).
    bool lastLineShown() const
    {
        QWidget *console = topLevel(QStringLiteral("Console"));
        QTextEdit *edit = console ? console->findChild<QTextEdit *>() : nullptr;
        if (!edit)
            return false;
        int looked = 0;
        for (QTextBlock b = edit->document()->lastBlock(); b.isValid() && looked < 20;
             b = b.previous(), ++looked)
            if (b.text().trimmed() == last)
                return true;
        return false;
    }

    bool runEnded() const
    {
        if (!ideWindow)
            return true;
        for (QThread *t : ideWindow->findChildren<QThread *>())
            if (t->isRunning())
                return false;
        return true;
    }

    void finish()
    {
        tick.stop();
        if (!results.contains("max_gap_ms"))
            put("max_gap_ms", QString::number(maxGap));
        if (!results.contains("rss_end_kb"))
            put("rss_end_kb", QString::number(rssKb()));
        // An endless run that did not stop is stopped before the close.
        if (QAction *stop = ideWindow ? ideWindow->findChild<QAction *>(QStringLiteral("action_stop"))
                                      : nullptr)
            stop->trigger();
        if (QWidget *host = topLevel(QStringLiteral("Scheme")))
            host->close();
    }

    void put(const char *key, const QString &value)
    {
        results += key;
        QFile f(qEnvironmentVariable("QV_OUTPROBE_RESULT"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(QByteArray(key) + ' ' + value.toUtf8() + '\n');
    }

    QString kind, last;
    int seconds = 0;
    qint64 limitMs = 0;
    QElapsedTimer clock;
    QTimer tick;
    qint64 lastTick = 0, maxGap = 0, stopAt = 0;
    bool stopping = false;
    QWidget *ideWindow = nullptr;
    QByteArrayList results;
};

#include "outprobe.moc"
