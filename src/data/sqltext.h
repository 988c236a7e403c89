#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarvona::data::sql {

// cast('mm/dd/yyyy' as date): the server reads the month first.
QString day(const QDate& d);
// A text as an SQL literal: single quotes, inner quotes doubled.
QString text(const QString& value);
// A period of days on a timestamp or date column as a half-open range, so the last day counts whole:
// col >= day1 and col < day2 + 1. Never write <= on a timestamp column by hand.
QString period(const QString& column, const QDate& first, const QDate& last);
// Condition parts joined with " and "; empty parts are left out.
QString join(const QStringList& parts);

} // namespace tarvona::data::sql
