#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tarvona {

// The one source of "today" and "now", to the second. Moments are wall-clock values: the QDateTime
// carries no time zone (Qt::UTC), so differences and additions never move across a daylight-saving
// change. Take one reading per moment: today() and time() are two readings.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    virtual ~Clock() = default;

protected:
    Clock() = default;
    // A clock that stands in for the system's (a test's); nullptr gives the system's back.
    static void standIn(Clock* clock);
    // The stand-in's reading, a wall-clock value to the second.
    virtual QDateTime reading() = 0;
};

} // namespace tarvona
