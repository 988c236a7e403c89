#include "data/fieldtext.h"

#include "core/formats.h"
#include "core/money.h"

#include <firebird/Interface.h>

#include <QDateTime>

namespace tarvona::data {

QString formatFieldValue(const QVariant& v, const QString& format) {
    if (v.isNull())
        return {};
    const bool isMoney = v.userType() == qMetaTypeId<Money>();
    const bool numeric = isMoney || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ||
                         v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    if (numeric && (format == kMoneyFormat || format == kHoursFormat || isMoney)) {
        Money m;
        if (isMoney)
            m = v.value<Money>();
        else if (const auto d = Money::fromDouble(v.toDouble()))
            m = *d;
        else
            return v.toString();
        const qint64 c = m.cents();
        const quint64 a = c < 0 ? 0 - static_cast<quint64>(c) : static_cast<quint64>(c);
        if (format == kHoursFormat)
            return QStringLiteral("%1%2:%3")
                .arg(c < 0 ? QStringLiteral("-") : QString())
                .arg(a / 100)
                .arg(a % 100, 2, 10, QLatin1Char('0'));
        if (format == kMoneyFormat)
            return fmt::money(m);
        // No format: the plain number, as a general float shows it ("2,5", "2").
        QString s = QString::number(a / 100);
        if (a % 100) {
            QString frac = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
            if (frac.endsWith(QLatin1Char('0')))
                frac.chop(1);
            s += QLatin1Char(',') + frac;
        }
        return (c < 0 ? QStringLiteral("-") : QString()) + s;
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return formatPlainValue(v);
}

QString formatPlainValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return fmt::date(v.toDate());
    case QMetaType::QTime:
        return fmt::time(v.toTime());
    case QMetaType::QDateTime:
        return fmt::dateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

QVariant parseFieldText(const ColumnInfo& c, const QString& field, const QString& format,
                        const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    if (c.isText() || c.isTextBlob())
        return text;
    const QString t = text.trimmed();
    auto bad = [&]() {
        return Error(QStringLiteral("'%1' não é um valor válido para %2.").arg(text, field));
    };
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == -2) {
            if (format == kHoursFormat && t.contains(QLatin1Char(':'))) {
                // "h:mm": whole hours, then minutes below 60.
                const QStringList p = t.split(QLatin1Char(':'));
                bool okH = false, okM = false;
                const qint64 h = p.value(0).toLongLong(&okH);
                const int min = p.value(1).toInt(&okM);
                if (p.size() != 2 || !okH || !okM || h < 0 || p[1].size() != 2 || min < 0 || min > 59)
                    throw bad();
                return QVariant::fromValue(Money::fromCents(h * 100 + min));
            }
            const auto m = Money::parse(t);
            if (!m)
                throw bad();
            return QVariant::fromValue(*m);
        } else {
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok || c.scale != 0)
                throw bad();
            return n;
        }
    case SQL_DOUBLE:
    case SQL_FLOAT: {
        bool ok = false;
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw bad();
        return d;
    }
    case SQL_TYPE_DATE: {
        const QDate d = fmt::parseDate(t);
        if (!d.isValid())
            throw bad();
        return d;
    }
    case SQL_TYPE_TIME: {
        QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("hh:mm"));
        if (!tm.isValid())
            throw bad();
        return tm;
    }
    case SQL_TIMESTAMP: {
        const QStringList p = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QDate d = fmt::parseDate(p.value(0));
        QTime tm = p.size() > 1 ? QTime::fromString(p[1], QStringLiteral("hh:mm:ss")) : QTime(0, 0);
        if (p.size() > 1 && !tm.isValid())
            tm = QTime::fromString(p[1], QStringLiteral("hh:mm"));
        if (!d.isValid() || !tm.isValid() || p.size() > 2)
            throw bad();
        return QDateTime(d, tm);
    }
    default:
        return text;
    }
}

} // namespace tarvona::data
