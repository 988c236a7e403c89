/*
 * Builds pieces of SQL text from dates, strings and condition parts for callers to place in their
 * statements.
 */
#include "data/sqltext.h"

namespace tarvona::data::sql {

QString day(const QDate& d) {
    return QStringLiteral("cast('%1' as date)").arg(d.toString(QStringLiteral("MM/dd/yyyy")));
}

QString text(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString period(const QString& column, const QDate& first, const QDate& last) {
    // 1 to 31 March 2024 gives >= 03/01/2024 and < 04/01/2024, so 31 March at 23:59 is inside.
    return QStringLiteral("%1 >= %2 and %1 < %3").arg(column, day(first), day(last.addDays(1)));
}

QString join(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" and "));
}

} // namespace tarvona::data::sql
