/*
 * Turns each :NAME in the SQL text into a positional ?, then runs it through one Statement kept
 * until the text changes. Values wait in a list parallel to the names and are bound together just
 * before a run. Opening fetches the first row at once, so the end flag is already right before
 * anything is read, and each later step overwrites the single row held.
 */
#include "data/query.h"

namespace tarvona::data {

void Query::setSql(const QString& sql) {
    close();
    // The same text again keeps the prepared statement and the values already set; only the cursor
    // is closed.
    if (sql == m_sql)
        return;
    m_sql = sql;
    m_stmt.reset();
    m_names.clear();
    // :NAME outside quoted literals becomes a positional parameter.
    m_prepared.clear();
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            m_prepared += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            m_prepared += c;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() &&
                   (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // One entry per occurrence, in capitals: "A = :x OR B = :X" becomes "A = ? OR B = ?"
            // with the names X and X.
            m_names << sql.mid(i + 1, j - i - 1).toUpper();
            m_prepared += QLatin1Char('?');
            i = j - 1;
        } else {
            // A plain ? gets an empty name, so names and values stay aligned with the question
            // marks.
            if (c == QLatin1Char('?'))
                m_names << QString();
            m_prepared += c;
        }
    }
    m_values = QVector<QVariant>(m_names.size());
}

void Query::setParam(const QString& name, const QVariant& value) {
    bool found = false;
    // The loop does not stop at a hit: a name used twice has two places, and both need the value.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name.toUpper()) {
            m_values[i] = value;
            found = true;
        }
    if (!found)
        throw DbError(QStringLiteral("Parâmetro %1 não existe na consulta.").arg(name));
}

void Query::setParams(const QVector<QVariant>& values) {
    m_values = values;
    // Values not given become NULL and surplus ones are dropped.
    m_values.resize(m_names.size());
}

void Query::prepare() {
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("A consulta não tem texto SQL."));
    if (!m_stmt)
        m_stmt = std::make_unique<Statement>(m_db, m_prepared);
    m_stmt->bind(m_values);
}

void Query::open() {
    close();
    prepare();
    m_stmt->open();
    m_active = true;
    m_eof = !m_stmt->fetch(m_row);
}

void Query::close() {
    if (m_stmt)
        m_stmt->closeCursor();
    m_active = false;
    m_eof = true;
    m_row.clear();
}

void Query::next() {
    if (!m_active || m_eof)
        return;
    m_eof = !m_stmt->fetch(m_row);
}

QVariant Query::value(const QString& field) const {
    if (!m_active)
        throw DbError(QStringLiteral("A consulta não está aberta."));
    const int i = m_stmt->columnIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado na consulta.").arg(field));
    // Past the last row a known field reads as NULL, while an unknown one still throws above.
    return m_eof ? QVariant() : m_row.value(i);
}

QVariant Query::value(int column) const {
    if (!m_active)
        throw DbError(QStringLiteral("A consulta não está aberta."));
    return m_eof ? QVariant() : m_row.value(column);
}

quint64 Query::execSql() {
    close();
    prepare();
    return m_stmt->execute();
}

} // namespace tarvona::data
