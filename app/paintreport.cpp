// The start benchmark's report of the first complete paint after the files were entered.
#include "app/paintreport.h"

#include "store/store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {
const char *const kVariable = "KELDRA_PAINT_REPORT";
} // namespace

bool PaintReport::wanted()
{
    return qEnvironmentVariableIsSet(kVariable);
}

PaintReport::PaintReport(QObject *parent) : QObject(parent) {}

void PaintReport::arm()
{
    m_armed = true;
    m_painted.clear();
    for (int w = 0; w < SLOT_COUNT; ++w) {
        if (QWidget *box = WinInfo[w].PaintBox) {
            box->installEventFilter(this);
            // Already dirty windows merge this into their pending paint; a window painted
            // before arm() paints once more, so the report never waits for nothing.
            if (WinInfo[w].DataNo != -1)
                box->update();
        }
    }
    QTimer::singleShot(0, this, [this] { check(); }); // no recording: nothing to wait for
}

bool PaintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (m_armed && !m_told && event->type() == QEvent::Paint) {
        m_painted.insert(watched);
        // The backing store is flushed after the paint events of this round: look then.
        QTimer::singleShot(0, this, [this] { check(); });
    }
    return false;
}

void PaintReport::check()
{
    if (m_told)
        return;
    for (int w = 0; w < SLOT_COUNT; ++w) {
        const QWidget *box = WinInfo[w].PaintBox;
        if (box && WinInfo[w].DataNo != -1 && box->isVisible() && !m_painted.contains(box))
            return;
    }
    m_told = true;
    QGuiApplication::sync(); // a round trip: the server has every request sent before
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::printf("painted %lld.%06lld\n", static_cast<long long>(us / 1000000),
                static_cast<long long>(us % 1000000));
    std::fflush(stdout);
    if (qEnvironmentVariable(kVariable) == QLatin1String("quit"))
        QCoreApplication::quit();
}
