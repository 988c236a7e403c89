#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarvona::data::sql {

// cast('mm/dd/yyyy' as date): the server reads the month first.
QString day(const QDate& d);
// A text as an SQL literal: single quotes, inner quotes doubled.
QString text(const QString& value);
// Condition parts joined with " and "; empty parts are left out.
QString join(const QStringList& parts);

} // namespace tarvona::data::sql
