#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tarvona {

// The one source of "today" and "now", to the second; tests fix it. Moments are wall-clock values:
// the QDateTime carries no time zone (Qt::UTC), so differences and additions never move across a
// daylight-saving change. Take one reading per moment: today() and time() are two readings.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    // Tests: the moment's date and time of day are kept, whatever its time zone.
    static void setFixed(const QDateTime& moment);
    static void advanceSeconds(qint64 seconds);
    // Tests: every reading moves the fixed clock on by `seconds` after it is taken, as a real clock
    // ticks between two readings.
    static void setTick(qint64 seconds);
    static void reset();
};

} // namespace tarvona
