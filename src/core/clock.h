#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tarvona {

// The one source of "today" and "now", to the second; tests fix it.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    static void setFixed(const QDateTime& moment);
    static void advanceSeconds(qint64 seconds);
    static void reset();
};

} // namespace tarvona
