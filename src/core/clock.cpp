#include "core/clock.h"

namespace tarvona {
namespace {
QDateTime g_fixed;
qint64 g_tick = 0;

QDateTime wallClock(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), Qt::UTC);
}
} // namespace

QDateTime Clock::now() {
    if (g_fixed.isValid()) {
        const QDateTime t = g_fixed;
        g_fixed = g_fixed.addSecs(g_tick);
        return t;
    }
    const QDateTime t = QDateTime::currentDateTime();
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
}

void Clock::setFixed(const QDateTime& moment) {
    g_fixed = wallClock(moment);
}

void Clock::advanceSeconds(qint64 seconds) {
    if (!g_fixed.isValid())
        setFixed(now());
    g_fixed = g_fixed.addSecs(seconds);
}

void Clock::setTick(qint64 seconds) {
    g_tick = seconds;
}

void Clock::reset() {
    g_fixed = QDateTime();
    g_tick = 0;
}

} // namespace tarvona
