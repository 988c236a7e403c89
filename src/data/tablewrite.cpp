// How a table dataset writes: values into its row, and the row to the server.
#include "data/table.h"

#include "core/money.h"
#include "data/numeracao.h"

#include <firebird/Interface.h>

#include <QDateTime>

#include <cmath>
#include <optional>

namespace tarvona::data {

namespace {

QString placeholders(int n) {
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

bool isFloating(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QVariant coerce(const ColumnInfo& c, const QString& table, const QVariant& v) {
    if (v.isNull())
        return {};
    auto bad = [&]() {
        return DbError(
            QStringLiteral("Valor inválido para o campo %1 de %2: %3").arg(c.name, table, v.toString()));
    };
    if (c.isText() || c.isTextBlob()) {
        const QString s = v.toString();
        if (s.isEmpty())
            return {}; // an empty text is stored as NULL
        if (c.isText() && static_cast<unsigned>(s.size()) > c.charLength)
            throw DbError(QStringLiteral("O texto \"%1\" excede o tamanho do campo %2 (%3 caracteres).")
                              .arg(s, c.name)
                              .arg(c.charLength));
        return s;
    }
    switch (c.type) {
    case 500: // SQL_SHORT
    case 496: // SQL_LONG
    case 580: // SQL_INT64
        if (c.scale == -2) {
            if (v.userType() == qMetaTypeId<Money>())
                return v;
            std::optional<Money> m;
            if (isFloating(v))
                m = Money::fromDouble(v.toDouble());
            else if (v.typeId() == QMetaType::QString)
                m = Money::parse(v.toString());
            else {
                bool ok = false;
                const qint64 units = v.toLongLong(&ok);
                if (ok)
                    m = Money::fromUnits(units);
            }
            if (!m)
                throw bad();
            return QVariant::fromValue(*m);
        }
        if (c.scale == 0) {
            // A fraction is refused rather than cut off.
            if (v.userType() == qMetaTypeId<Money>()) {
                const qint64 cents = v.value<Money>().cents();
                if (cents % 100 != 0)
                    throw bad();
                return cents / 100;
            }
            if (isFloating(v) && std::trunc(v.toDouble()) != v.toDouble())
                throw bad();
            bool ok = false;
            const qint64 x = v.toLongLong(&ok);
            if (!ok)
                throw bad();
            return x;
        }
        return v.toDouble();
    case 480: // SQL_DOUBLE
    case 482: // SQL_FLOAT
        if (v.userType() == qMetaTypeId<Money>())
            return v.value<Money>().cents() / 100.0;
        {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                throw bad();
            return d;
        }
    case 570: // SQL_TYPE_DATE
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (!v.toDate().isValid())
            throw bad();
        return v.toDate();
    case 560: // SQL_TYPE_TIME
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time();
        if (!v.toTime().isValid())
            throw bad();
        return v.toTime();
    case 510: // SQL_TIMESTAMP
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        if (!v.toDateTime().isValid())
            throw bad();
        return v.toDateTime();
    default:
        return v;
    }
}

} // namespace

void Table::setValue(const QString& field, const QVariant& value) {
    requireActive();
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    if (m_calcRow) {
        if (i < m_cols.size())
            throw DbError(
                QStringLiteral("O cálculo de %1 só altera campos calculados (%2).").arg(m_table, field));
        m_calcRow->values[i] = coerce(m_calcInfo[i - m_cols.size()], m_table, value);
        return;
    }
    if (m_win.cursor() < 0)
        throw DbError(QStringLiteral("Não há registro atual em %1.").arg(m_table));
    if (i >= m_cols.size()) { // calculated field
        m_win.current().values[i] = coerce(m_calcInfo[i - m_cols.size()], m_table, value);
        return;
    }
    if (!editing())
        throw DbError(QStringLiteral("A tabela %1 não está em edição ou inclusão.").arg(m_table));
    const QVariant v = coerce(m_cols[i], m_table, value);
    QVariant& slot = m_win.current().values[i];
    if (slot.isNull() == v.isNull() && slot == v && m_dirty[i])
        return;
    slot = v;
    m_dirty[i] = true;
    if (!m_controlsDisabled)
        emit fieldChanged(i);
}

QString Table::rowCondition(const QByteArray& dbKey, const QVector<QVariant>& identity,
                            QVector<QVariant>& params, bool withKey) const {
    QStringList conds;
    if (withKey) {
        conds << QStringLiteral("RDB$DB_KEY = ?");
        params << dbKey;
    }
    const QVector<int> idx = identityIndexes();
    for (int i = 0; i < idx.size() && i < identity.size(); ++i) {
        if (identity[i].isNull()) {
            conds << m_cols[idx[i]].name + QStringLiteral(" IS NULL");
        } else {
            conds << m_cols[idx[i]].name + QStringLiteral(" = ?");
            params << identity[i];
        }
    }
    return conds.join(QStringLiteral(" AND "));
}

QByteArray Table::writeRow(const QString& head, const QVector<QVariant>& params, const QByteArray& dbKey,
                           const QVector<QVariant>& identity) {
    auto run = [&](const QByteArray& key) {
        QVector<QVariant> p = params;
        const QString where = rowCondition(key, identity, p, true);
        Statement& s = m_db.statement(head + QStringLiteral(" WHERE ") + where);
        s.bind(p);
        return s.execute() == 1;
    };
    if (run(dbKey))
        return dbKey;
    const auto gone = [this] {
        return DbError(QStringLiteral("O registro de %1 não existe mais; releia os dados.").arg(m_table));
    };
    // The key no longer holds the row (its place was freed and may hold another one): the row is the
    // one with its identity, when exactly one has it.
    if (identity.isEmpty())
        throw gone();
    QVector<QVariant> p;
    const QString where = rowCondition({}, identity, p, false);
    Statement& find =
        m_db.statement(QStringLiteral("SELECT FIRST 2 RDB$DB_KEY FROM %1 WHERE %2").arg(m_table, where));
    find.bind(p);
    find.open();
    QVector<QVariant> row;
    QByteArrayList found;
    while (find.fetch(row))
        found << row.value(0).toByteArray();
    find.closeCursor();
    if (found.size() != 1 || !run(found[0]))
        throw gone();
    return found[0];
}

void Table::writeInsert(Row& r) {
    QStringList names;
    QVector<QVariant> params;
    for (int i = 0; i < m_cols.size(); ++i) {
        if (r.values[i].isNull())
            continue;
        names << m_cols[i].name;
        params << r.values[i];
    }
    QString sql;
    if (names.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING RDB$DB_KEY").arg(m_table);
    else
        sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING RDB$DB_KEY")
                .arg(m_table, names.join(QStringLiteral(", ")), placeholders(static_cast<int>(names.size())));
    Statement& s = m_db.statement(sql);
    s.bind(params);
    QVector<QVariant> ret;
    s.execute(&ret);
    r.dbKey = ret.value(0).toByteArray();
}

void Table::writeNumbered(Row& r) {
    const int i = fieldIndex(m_numbering);
    if (i < 0 || i >= m_cols.size() || r.values[i].isNull()) {
        writeInsert(r);
        return;
    }
    gravaNumerado(m_db, m_table, m_cols[i].name, r.values[i].toLongLong(), [&](qint64 numero) {
        if (r.values[i].toLongLong() != numero) {
            r.values[i] = numero;
            m_dirty[i] = true;
            if (!m_controlsDisabled)
                emit fieldChanged(i);
        }
        writeInsert(r);
    });
}

void Table::writeUpdate(Row& r) {
    QStringList sets;
    QVector<QVariant> params;
    for (int i = 0; i < m_cols.size(); ++i)
        if (m_dirty[i]) {
            sets << m_cols[i].name + QStringLiteral(" = ?");
            params << r.values[i];
        }
    if (sets.isEmpty())
        return;
    // The row as it was read is the one to change.
    r.dbKey = writeRow(QStringLiteral("UPDATE %1 SET %2").arg(m_table, sets.join(QStringLiteral(", "))),
                       params, r.dbKey, identityOf(m_saved));
}

} // namespace tarvona::data
