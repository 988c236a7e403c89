#include "core/clock.h"

namespace tarvona {
namespace {
Clock* g_standIn = nullptr;
} // namespace

QDateTime Clock::now() {
    if (g_standIn)
        return g_standIn->reading();
    const QDateTime t = QDateTime::currentDateTime();
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
}

void Clock::standIn(Clock* clock) {
    g_standIn = clock;
}

} // namespace tarvona
