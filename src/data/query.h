#pragma once

#include "data/database.h"

#include <memory>

namespace tarvona::data {

// The scratch query: SQL text with ? or :NAME parameters, rows read one by one from the first.
class Query {
public:
    explicit Query(Database& db) : m_db(db) {}

    void setSql(const QString& sql); // closes the query
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    void setParams(const QVector<QVariant>& values);

    void open();
    void close();
    bool active() const { return m_active; }
    bool eof() const { return m_eof; }
    void next();
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }

    quint64 execSql(); // a statement that returns no rows

private:
    void prepare();
    Database& m_db;
    QString m_sql;
    QString m_prepared; // text with named parameters turned into ?
    QStringList m_names;
    QVector<QVariant> m_values;
    std::unique_ptr<Statement> m_stmt;
    QVector<QVariant> m_row;
    bool m_active = false, m_eof = true;
};

} // namespace tarvona::data
