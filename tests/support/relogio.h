#pragma once

#include "core/clock.h"

namespace tarvona::teste {

// The clock a test sets: while fixed, Clock::now() reads the moment given, moved on as the test says;
// reset() gives the system's clock back.
class TestClock final : public Clock {
public:
    // The moment's date and time of day are kept, whatever its time zone.
    static void setFixed(const QDateTime& moment) {
        instance().m_fixed = QDateTime(moment.date(), moment.time(), Qt::UTC);
        standIn(&instance());
    }
    // From the system's time when the clock was not fixed.
    static void advanceSeconds(qint64 seconds) {
        if (!instance().m_fixed.isValid())
            setFixed(now());
        instance().m_fixed = instance().m_fixed.addSecs(seconds);
    }
    // Every reading moves the fixed clock on by `seconds` after it is taken, as a real clock ticks
    // between two readings.
    static void setTick(qint64 seconds) { instance().m_tick = seconds; }
    static void reset() {
        standIn(nullptr);
        instance().m_fixed = QDateTime();
        instance().m_tick = 0;
    }

private:
    static TestClock& instance() {
        static TestClock clock;
        return clock;
    }
    QDateTime reading() override {
        const QDateTime t = m_fixed;
        m_fixed = m_fixed.addSecs(m_tick);
        return t;
    }

    QDateTime m_fixed;
    qint64 m_tick = 0;
};

} // namespace tarvona::teste
