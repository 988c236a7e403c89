// Statements: their values bound and decoded, their cursors.
#include "data/engine.h"

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace tarvona::data {
namespace {

constexpr unsigned kUtf8 = 4;
constexpr int kBlobSegment = 32768;
// Days between the Firebird epoch (17 Nov 1858) and the Julian day count.
constexpr qint64 kJulianOfEpoch = 2400001;
constexpr ISC_TIME kTimeUnitsPerSecond = 10000;

ISC_DATE toIscDate(const QDate& d) {
    return static_cast<ISC_DATE>(d.toJulianDay() - kJulianOfEpoch);
}
QDate fromIscDate(ISC_DATE d) {
    return QDate::fromJulianDay(d + kJulianOfEpoch);
}
ISC_TIME toIscTime(const QTime& t) {
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * (kTimeUnitsPerSecond / 1000);
}
QTime fromIscTime(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

qint64 pow10(int n) {
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

QVector<ColumnInfo> describe(IMessageMetadata* meta) {
    Status st;
    QVector<ColumnInfo> cols;
    const unsigned n = meta->getCount(&st);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        if (c.name.isEmpty())
            c.name = QString::fromUtf8(meta->getField(&st, i));
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.charLength = c.charSet == kUtf8 ? c.length / 4 : c.length;
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        cols.append(c);
    }
    return cols;
}

QString clipText(const QByteArray& bytes, const ColumnInfo& c) {
    QString s = QString::fromUtf8(bytes);
    // CHAR columns come padded to their byte length; keep the declared characters only.
    if (c.type == SQL_TEXT && static_cast<unsigned>(s.size()) > c.charLength)
        s.truncate(c.charLength);
    return s;
}

} // namespace

bool ColumnInfo::isText() const {
    return type == SQL_TEXT || type == SQL_VARYING;
}
bool ColumnInfo::isTextBlob() const {
    return type == SQL_BLOB && subType == 1;
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_sql(sql) {
    prepare();
}

void Statement::prepare() {
    try {
        Status st;
        const QByteArray text = m_sql.toUtf8();
        // Before the call starts: a reconnection replaces the attachment, which the call's watch
        // may be cancelling.
        ITransaction* tra = m_db.transaction();
        Database::Call call(m_db);
        m_stmt = m_db.attachment()->prepare(&st, tra, static_cast<unsigned>(text.size()), text.constData(), 3,
                                            IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_stmt->getType(&st);
        m_inMeta = m_stmt->getInputMetadata(&st);
        m_outMeta = m_stmt->getOutputMetadata(&st);
        m_in = describe(m_inMeta);
        m_out = describe(m_outMeta);
        const int inLength = static_cast<int>(m_inMeta->getMessageLength(&st));
        if (m_inBuf.size() != inLength) // prepared again: the values bound stay
            m_inBuf = QByteArray(inLength, '\0');
        m_outBuf = QByteArray(static_cast<int>(m_outMeta->getMessageLength(&st)), '\0');
    } catch (const FbException& e) {
        abandon();
        m_db.fail(e);
    }
}

void Statement::abandon() {
    if (m_cursor) {
        --m_db.m_openCursors;
        m_cursor->release();
        m_cursor = nullptr;
    }
    if (m_stmt)
        m_stmt->release();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    m_stmt = nullptr;
    m_inMeta = m_outMeta = nullptr;
}

Statement::~Statement() {
    closeCursor();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_stmt) {
        try {
            Status st;
            m_stmt->free(&st);
        } catch (const FbException&) {
            m_stmt->release();
        }
    }
}

bool Statement::isSelect() const {
    return m_type == isc_info_sql_stmt_select;
}

int Statement::columnIndex(const QString& name) const {
    for (int i = 0; i < m_out.size(); ++i)
        if (m_out[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Statement::bind(const QVector<QVariant>& values) {
    if (values.size() != m_in.size())
        throw DbError(QStringLiteral("Número de parâmetros incorreto (%1 em vez de %2) em: %3")
                          .arg(values.size())
                          .arg(m_in.size())
                          .arg(m_sql));
    char* buf = m_inBuf.data();
    for (int i = 0; i < m_in.size(); ++i) {
        const ColumnInfo& c = m_in[i];
        const QVariant& v = values[i];
        auto* nullFlag = reinterpret_cast<short*>(buf + c.nullOffset);
        *nullFlag = v.isNull() ? -1 : 0;
        if (v.isNull())
            continue;
        char* p = buf + c.offset;
        auto needText = [&]() {
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                  : v.toString();
        };
        switch (c.type) {
        case SQL_VARYING:
        case SQL_TEXT: {
            const QByteArray bytes =
                v.typeId() == QMetaType::QByteArray ? v.toByteArray() : needText().toUtf8();
            if (static_cast<unsigned>(bytes.size()) > c.length - (c.type == SQL_VARYING ? 2 : 0) &&
                c.type == SQL_VARYING)
                throw DbError(QStringLiteral("Texto longo demais (máximo %1 caracteres): %2")
                                  .arg(c.charLength)
                                  .arg(needText()));
            if (c.type == SQL_VARYING) {
                const auto len = static_cast<unsigned short>(bytes.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, bytes.constData(), len);
            } else {
                if (static_cast<unsigned>(bytes.size()) > c.length)
                    throw DbError(QStringLiteral("Texto longo demais (máximo %1 caracteres): %2")
                                      .arg(c.charLength)
                                      .arg(needText()));
                std::memset(p, ' ', c.length);
                std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 scaled;
            if (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>()) {
                // cents → the column's scale
                const qint64 cents = v.value<Money>().cents();
                scaled = c.scale <= -2 ? cents * pow10(-c.scale - 2) : cents / pow10(c.scale + 2);
            } else if (c.scale == 0) {
                bool ok = false;
                scaled = v.toLongLong(&ok);
                if (!ok)
                    throw DbError(QStringLiteral("Valor numérico inválido: %1").arg(v.toString()));
            } else if (c.scale == -2) {
                const std::optional<Money> m = Money::fromDouble(v.toDouble());
                if (!m)
                    throw DbError(QStringLiteral("Valor numérico inválido: %1").arg(v.toString()));
                scaled = m->cents();
            } else {
                scaled = static_cast<qint64>(std::llround(v.toDouble() * pow10(-c.scale)));
            }
            if (c.type == SQL_SHORT) {
                const auto x = static_cast<qint16>(scaled);
                std::memcpy(p, &x, sizeof x);
            } else if (c.type == SQL_LONG) {
                if (scaled > INT32_MAX || scaled < INT32_MIN)
                    throw DbError(QStringLiteral("Valor numérico fora do limite: %1").arg(scaled));
                const auto x = static_cast<qint32>(scaled);
                std::memcpy(p, &x, sizeof x);
            } else {
                std::memcpy(p, &scaled, sizeof scaled);
            }
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double x =
                v.userType() == qMetaTypeId<Money>() ? v.value<Money>().cents() / 100.0 : v.toDouble();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            const float x = static_cast<float>(v.toDouble());
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            if (!d.isValid())
                throw DbError(QStringLiteral("Data inválida: %1").arg(v.toString()));
            const ISC_DATE x = toIscDate(d);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
            if (!t.isValid())
                throw DbError(QStringLiteral("Hora inválida: %1").arg(v.toString()));
            const ISC_TIME x = toIscTime(t);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            // Wall-clock: a day's midnight exists even where the clocks skip it.
            const QDateTime dt =
                v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0), Qt::UTC) : v.toDateTime();
            if (!dt.isValid())
                throw DbError(QStringLiteral("Data e hora inválidas: %1").arg(v.toString()));
            ISC_TIMESTAMP x{toIscDate(dt.date()), toIscTime(dt.time())};
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_BOOLEAN: {
            const unsigned char x = v.toBool() ? 1 : 0;
            std::memcpy(p, &x, 1);
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes =
                v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            try {
                Status st;
                ISC_QUAD id;
                IBlob* blob = m_db.attachment()->createBlob(&st, m_db.transaction(), &id, 0, nullptr);
                for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
                    const auto len =
                        static_cast<unsigned>(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
                    blob->putSegment(&st, len, bytes.constData() + pos);
                }
                blob->close(&st);
                std::memcpy(p, &id, sizeof id);
            } catch (const FbException& e) {
                m_db.fail(e);
            }
            break;
        }
        default:
            throw DbError(QStringLiteral("Tipo de parâmetro não suportado (%1)").arg(c.type));
        }
    }
}

// A connection found gone while nothing was uncommitted is attached again and the call run once more.
// Blob values bound belong to the lost transaction: those calls are not repeated.
quint64 Statement::execute(QVector<QVariant>* singleRow) {
    try {
        return executeOnce(singleRow);
    } catch (const DbError&) {
        if (hasBlobInput() || !m_db.retryAfterLoss())
            throw;
    }
    return executeOnce(singleRow);
}

void Statement::open() {
    try {
        openOnce();
        return;
    } catch (const DbError&) {
        if (hasBlobInput() || !m_db.retryAfterLoss())
            throw;
    }
    openOnce();
}

bool Statement::hasBlobInput() const {
    return std::any_of(m_in.cbegin(), m_in.cend(), [](const ColumnInfo& c) { return c.type == SQL_BLOB; });
}

quint64 Statement::executeOnce(QVector<QVariant>* singleRow) {
    closeCursor();
    ITransaction* tra = m_db.transaction();
    if (!m_stmt)
        prepare();
    Database::Call call(m_db);
    try {
        Status st;
        m_stmt->execute(&st, tra, m_inMeta, m_inBuf.data(), m_outMeta, m_outBuf.data());
        if (!isSelect())
            m_db.noteWrite();
        if (singleRow && !m_out.isEmpty())
            decodeRow(*singleRow);
        return m_stmt->getAffectedRecords(&st);
    } catch (const FbException& e) {
        m_db.fail(e);
    }
}

void Statement::openOnce() {
    closeCursor();
    ITransaction* tra = m_db.transaction();
    if (!m_stmt)
        prepare();
    Database::Call call(m_db);
    try {
        Status st;
        m_cursor = m_stmt->openCursor(&st, tra, m_inMeta, m_inBuf.data(), m_outMeta, 0);
        ++m_db.m_openCursors;
    } catch (const FbException& e) {
        m_db.fail(e);
    }
}

bool Statement::fetch(QVector<QVariant>& row) {
    if (!m_cursor)
        return false;
    Database::Call call(m_db);
    try {
        Status st;
        if (m_cursor->fetchNext(&st, m_outBuf.data()) != IStatus::RESULT_OK) {
            closeCursor();
            return false;
        }
        decodeRow(row);
        return true;
    } catch (const FbException& e) {
        closeCursor();
        m_db.fail(e);
    }
}

void Statement::closeCursor() {
    if (!m_cursor)
        return;
    --m_db.m_openCursors;
    try {
        Status st;
        m_cursor->close(&st);
    } catch (const FbException&) {
        m_cursor->release();
    }
    m_cursor = nullptr;
}

void Statement::decodeRow(QVector<QVariant>& row) {
    row.resize(m_out.size());
    const char* buf = m_outBuf.constData();
    for (int i = 0; i < m_out.size(); ++i) {
        const ColumnInfo& c = m_out[i];
        if (*reinterpret_cast<const short*>(buf + c.nullOffset)) {
            row[i] = QVariant();
            continue;
        }
        const char* p = buf + c.offset;
        switch (c.type) {
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, 2);
            if (c.charSet == 1) // OCTETS, e.g. RDB$DB_KEY
                row[i] = QByteArray(p + 2, len);
            else
                row[i] = clipText(QByteArray(p + 2, len), c);
            break;
        }
        case SQL_TEXT:
            if (c.charSet == 1)
                row[i] = QByteArray(p, static_cast<int>(c.length));
            else
                row[i] = clipText(QByteArray(p, static_cast<int>(c.length)), c);
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 x = 0;
            if (c.type == SQL_SHORT) {
                qint16 s;
                std::memcpy(&s, p, sizeof s);
                x = s;
            } else if (c.type == SQL_LONG) {
                qint32 l;
                std::memcpy(&l, p, sizeof l);
                x = l;
            } else {
                std::memcpy(&x, p, sizeof x);
            }
            if (c.scale == 0)
                row[i] = x;
            else if (c.scale == -2)
                row[i] = QVariant::fromValue(Money::fromCents(x));
            else if (c.scale < 0)
                row[i] = static_cast<double>(x) / static_cast<double>(pow10(-c.scale));
            else
                row[i] = x * pow10(c.scale);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double d;
            std::memcpy(&d, p, sizeof d);
            row[i] = d;
            break;
        }
        case SQL_FLOAT: {
            float f;
            std::memcpy(&f, p, sizeof f);
            row[i] = static_cast<double>(f);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            row[i] = fromIscDate(d);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            row[i] = fromIscTime(t);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            row[i] = QDateTime(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            row[i] = *p != 0;
            break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            QByteArray bytes;
            try {
                Status st;
                IBlob* blob = m_db.attachment()->openBlob(&st, m_db.transaction(), &id, 0, nullptr);
                char chunk[kBlobSegment];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                        bytes.append(chunk, static_cast<qsizetype>(got));
                    else
                        break;
                }
                blob->close(&st);
            } catch (const FbException& e) {
                m_db.fail(e);
            }
            if (c.subType == 1)
                row[i] = QString::fromUtf8(bytes);
            else
                row[i] = bytes;
            break;
        }
        default:
            row[i] = QVariant();
        }
    }
}

} // namespace tarvona::data
