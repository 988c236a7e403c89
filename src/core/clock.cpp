#include "core/clock.h"

namespace tarvona {
namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() {
    if (g_fixed.isValid())
        return g_fixed;
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

void Clock::setFixed(const QDateTime& moment) { g_fixed = moment; }

void Clock::advanceSeconds(qint64 seconds) {
    if (!g_fixed.isValid())
        setFixed(now());
    g_fixed = g_fixed.addSecs(seconds);
}

void Clock::reset() { g_fixed = QDateTime(); }

} // namespace tarvona
