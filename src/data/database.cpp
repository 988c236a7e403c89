/*
 * Talks to Firebird through its client interface: opens the database, keeps a shared transaction,
 * runs prepared statements, and turns rows into QVariants and engine failures into DbError. A
 * caller takes a Statement from the Database's cache, binds values, then executes it or opens a
 * cursor and fetches. On the way, Database::transaction() reconnects after a lost connection and
 * starts a transaction when there is none. The count of open cursors decides how a commit ends.
 * For a server with a response limit, a watch thread aborts a call that runs too long, timed by
 * Call objects.
 */
#include "data/database.h"

#include "core/money.h"
#include "data/startup.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

using namespace Firebird;

namespace tarvona::data {
namespace {

IMaster* masterInterface() {
    // The comma makes engineLockFolder() run before the first call into the client library. Being
    // the initialiser of a static, the pair runs once, even if two threads arrive together.
    static IMaster* m = (engineLockFolder(), fb_get_master_interface());
    return m;
}

// A status wrapper that throws FbException and releases its status object.
class Status : public ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(masterInterface()->getStatus()) {}
    ~Status() { dispose(); }
};

// What engineStatus() picks out of a status vector for DbError's questions; systemError stays 0
// when the system reported nothing.
struct EngineStatus {
    QVector<long> codes;
    int systemError = 0;
    QByteArray ioOperation; // "read", "write", "open", ... of an I/O error
};

// The isc_* codes of a status vector, without their arguments, and the system's errno if any.
EngineStatus engineStatus(IStatus* status) {
    EngineStatus out;
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        // An entry is a tag followed by one value, except isc_arg_cstring, which carries a length
        // and a pointer. Each branch must step over exactly its values, or the next value would be
        // read as a tag.
        const ISC_STATUS tag = *v++;
        if (tag == isc_arg_gds)
            out.codes << static_cast<long>(*v++);
        else if (tag == isc_arg_string && out.ioOperation.isEmpty() && !out.codes.isEmpty() &&
                 out.codes.last() == isc_io_error)
            out.ioOperation = reinterpret_cast<const char*>(*v++);
        else if (tag == isc_arg_unix && !out.systemError)
            out.systemError = static_cast<int>(*v++);
        else if (tag == isc_arg_cstring)
            v += 2;
        else
            ++v;
    }
    // A failed read or write of the file is often named by its operation only: give it its code.
    if (out.ioOperation == "read" && !out.codes.contains(isc_io_read_err))
        out.codes << isc_io_read_err;
    // An isc_io_error with the string "write" thus also carries isc_io_write_err, the code
    // writeFailed() asks for, just as the added read code is one that damaged() asks for.
    if (out.ioOperation == "write" && !out.codes.contains(isc_io_write_err))
        out.codes << isc_io_write_err;
    return out;
}

// Firebird's id of the UTF8 character set, in which a character is given 4 bytes of column space.
constexpr unsigned kUtf8 = 4;
// Size of the pieces in which blobs are written and read; decodeRow() also keeps a buffer of this
// size on the stack. A segment's length has to fit in 16 bits.
constexpr int kBlobSegment = 32768;
// Days between the Firebird epoch (17 Nov 1858) and the Julian day count.
constexpr qint64 kJulianOfEpoch = 2400001;
constexpr ISC_TIME kTimeUnitsPerSecond = 10000;

// The epoch itself is day 0 and 18 Nov 1858 is day 1. The same constant is used in both
// directions, so a date comes back unchanged.
ISC_DATE toIscDate(const QDate& d) { return static_cast<ISC_DATE>(d.toJulianDay() - kJulianOfEpoch); }
QDate fromIscDate(ISC_DATE d) { return QDate::fromJulianDay(d + kJulianOfEpoch); }
// A millisecond is 10 units: one o'clock is 3,600,000 ms, stored as 36,000,000. Reading divides by
// 10 and drops anything finer than a millisecond.
ISC_TIME toIscTime(const QTime& t) {
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * (kTimeUnitsPerSecond / 1000);
}
QTime fromIscTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10)); }

// Gives 1 for zero or a negative n. The result overflows a qint64 from n = 19 on.
qint64 pow10(int n) {
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Copies the metadata into plain ColumnInfo values, in column order, so that bind() and
// decodeRow() can find a value and its null flag in the message buffer without asking the client
// library again.
QVector<ColumnInfo> describe(IMessageMetadata* meta) {
    Status st;
    QVector<ColumnInfo> cols;
    const unsigned n = meta->getCount(&st);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        // An expression or an unnamed column may have no alias; the field's own name is then
        // taken.
        if (c.name.isEmpty())
            c.name = QString::fromUtf8(meta->getField(&st, i));
        // The lowest bit of a type code marks a nullable column. It is cleared so that the
        // switches in bind() and decodeRow() can compare with the plain SQL_ constants.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        // The length is in bytes: a UTF8 CHAR(10) takes 40 bytes and gets charLength 10. Other
        // character sets are counted as one byte a character.
        c.charLength = c.charSet == kUtf8 ? c.length / 4 : c.length;
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        cols.append(c);
    }
    return cols;
}

// A UTF8 CHAR(3) arrives as 12 bytes: "abc" and nine blanks, cut here to "abc". Blanks inside the
// declared width stay, so "a" comes back as "a" and two blanks.
QString clipText(const QByteArray& bytes, const ColumnInfo& c) {
    QString s = QString::fromUtf8(bytes);
    // CHAR columns come padded to their byte length; keep the declared characters only.
    if (c.type == SQL_TEXT && static_cast<unsigned>(s.size()) > c.charLength)
        s.truncate(c.charLength);
    return s;
}

} // namespace

bool ColumnInfo::isText() const { return type == SQL_TEXT || type == SQL_VARYING; }
// Subtype 1 is Firebird's text blob; decodeRow() makes the same distinction between QString and
// QByteArray.
bool ColumnInfo::isTextBlob() const { return type == SQL_BLOB && subType == 1; }

// ---------------------------------------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_sql(sql) {
    prepare();
}

// Runs from the constructor, and again from execute() or open() once abandon() has dropped the
// handles. On failure nothing half made remains, and DbError is thrown.
void Statement::prepare() {
    try {
        Status st;
        const QByteArray text = m_sql.toUtf8();
        // Before the call starts: a reconnection replaces the attachment, which the call's watch
        // may be cancelling.
        ITransaction* tra = m_db.transaction();
        Database::Call call(m_db);
        // The 3 is the SQL dialect, the same that attach() asks for. The prefetch flag brings the
        // metadata along with the prepare, sparing separate requests to the server for it.
        m_stmt = m_db.attachment()->prepare(&st, tra, static_cast<unsigned>(text.size()),
                                            text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_stmt->getType(&st);
        m_inMeta = m_stmt->getInputMetadata(&st);
        m_outMeta = m_stmt->getOutputMetadata(&st);
        m_in = describe(m_inMeta);
        m_out = describe(m_outMeta);
        const int inLength = static_cast<int>(m_inMeta->getMessageLength(&st));
        if (m_inBuf.size() != inLength) // prepared again: the values bound stay
            m_inBuf = QByteArray(inLength, '\0');
        // The output buffer holds one row at a time, and each fetch writes over the last one.
        m_outBuf = QByteArray(static_cast<int>(m_outMeta->getMessageLength(&st)), '\0');
    } catch (const FbException& e) {
        // In the constructor the throw from raise() means that the destructor will not run, so the
        // handles obtained so far are let go here.
        abandon();
        m_db.raise(e);
    }
}

// Lets go of the handles without asking the engine to close anything, which is what a dead
// connection allows. The SQL and the input buffer stay, and the null m_stmt tells execute() and
// open() to prepare again.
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
    // The cursor goes first, while the statement it reads from still exists.
    closeCursor();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_stmt) {
        try {
            Status st;
            // A free() that succeeds also gives up the interface, so release() belongs to the
            // failure path only; doing both would release it twice.
            m_stmt->free(&st);
        } catch (const FbException&) {
            m_stmt->release();
        }
    }
}

bool Statement::isSelect() const { return m_type == isc_info_sql_stmt_select; }

// Names are compared without regard to case. When two columns share a name the first one wins, and
// -1 means that there is no such column.
int Statement::columnIndex(const QString& name) const {
    for (int i = 0; i < m_out.size(); ++i)
        if (m_out[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes the values into the input buffer, where they stay for later runs until the next bind().
// The count must match the parameters exactly; a statement without parameters takes an empty list.
// After a throw midway the earlier values are already replaced, so bind again before running.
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
        // The flag is a short beside the value: -1 for NULL, 0 for a value. The bytes of a NULL
        // are left as they were, since the engine goes by the flag.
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
            // A QByteArray goes in as raw bytes; anything else goes as UTF-8 text, to match the
            // character set named in attach(). Lengths are compared in bytes, while the messages
            // speak of characters.
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : needText().toUtf8();
            if (static_cast<unsigned>(bytes.size()) > c.length - (c.type == SQL_VARYING ? 2 : 0) &&
                c.type == SQL_VARYING)
                throw DbError(QStringLiteral("Texto longo demais (máximo %1 caracteres): %2")
                                  .arg(c.charLength)
                                  .arg(needText()));
            if (c.type == SQL_VARYING) {
                // A varying text is a two-byte length followed by its bytes, without padding:
                // "abc" is stored as 3 and then abc.
                const auto len = static_cast<unsigned short>(bytes.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, bytes.constData(), len);
            } else {
                if (static_cast<unsigned>(bytes.size()) > c.length)
                    throw DbError(QStringLiteral("Texto longo demais (máximo %1 caracteres): %2")
                                      .arg(c.charLength)
                                      .arg(needText()));
                // Blanks fill the whole CHAR first; otherwise the tail of a longer value bound
                // earlier would remain behind a shorter one.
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
                // For 1250 cents, scale -2 stores 1250, scale -4 stores 125000, scale -1 stores
                // 125 and scale 0 stores 12. Going to a coarser scale cuts the rest off instead of
                // rounding.
                scaled = c.scale <= -2 ? cents * pow10(-c.scale - 2) : cents / pow10(c.scale + 2);
            } else if (c.scale == 0) {
                bool ok = false;
                scaled = v.toLongLong(&ok);
                if (!ok)
                    throw DbError(QStringLiteral("Valor numérico inválido: %1").arg(v.toString()));
            } else if (c.scale == -2) {
                // Money::fromDouble() can decline a number, so its result is tested before the
                // cents are taken.
                const std::optional<Money> m = Money::fromDouble(v.toDouble());
                if (!m)
                    throw DbError(QStringLiteral("Valor numérico inválido: %1").arg(v.toString()));
                scaled = m->cents();
            } else {
                // Scale -3 turns 2.5 into 2500. It rounds rather than cuts, because a binary
                // product can land just under the whole number meant.
                scaled = static_cast<qint64>(std::llround(v.toDouble() * pow10(-c.scale)));
            }
            if (c.type == SQL_SHORT) {
                const auto x = static_cast<qint16>(scaled);
                std::memcpy(p, &x, sizeof x);
            } else if (c.type == SQL_LONG) {
                // Tested before the cast, which would otherwise silently keep only the low 32
                // bits.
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
            // 1250 cents become 12.5. Money is recognised by its type first, and anything else
            // relies on QVariant's conversion to double.
            const double x = v.userType() == qMetaTypeId<Money>() ? v.value<Money>().cents() / 100.0 : v.toDouble();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            const float x = static_cast<float>(v.toDouble());
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            // A date column takes the day of a QDateTime and drops its time; the time column below
            // does the reverse.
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
        // The message carries only the 8-byte id of a blob. The content is sent first, as a blob
        // of its own, and its id is then copied into the buffer. Until a statement stores it, that
        // blob lives only as long as the transaction, so bind and run within the same one.
        case SQL_BLOB: {
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            try {
                Status st;
                ISC_QUAD id;
                IBlob* blob = m_db.attachment()->createBlob(&st, m_db.transaction(), &id, 0, nullptr);
                // An empty value skips the loop and makes an empty blob, which is not the same as
                // NULL. 70000 bytes go as 32768, 32768 and 4464.
                for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
                    const auto len = static_cast<unsigned>(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
                    blob->putSegment(&st, len, bytes.constData() + pos);
                }
                blob->close(&st);
                std::memcpy(p, &id, sizeof id);
            } catch (const FbException& e) {
                m_db.raise(e);
            }
            break;
        }
        default:
            throw DbError(QStringLiteral("Tipo de parâmetro não suportado (%1)").arg(c.type));
        }
    }
}

// Runs the statement without a cursor and returns how many records it touched. With singleRow
// given, the row that the engine hands back with the execution, as for a RETURNING clause, is
// decoded into it.
quint64 Statement::execute(QVector<QVariant>* singleRow) {
    closeCursor();
    // Asked for before m_stmt is tested: a reconnection in here abandons the cached statements,
    // and prepare() then builds this one anew on the new attachment. The bound values survive as
    // long as the message length is the same.
    ITransaction* tra = m_db.transaction();
    if (!m_stmt)
        prepare();
    Database::Call call(m_db);
    try {
        Status st;
        m_stmt->execute(&st, tra, m_inMeta, m_inBuf.data(), m_outMeta, m_outBuf.data());
        if (singleRow && !m_out.isEmpty())
            decodeRow(*singleRow);
        return m_stmt->getAffectedRecords(&st);
    } catch (const FbException& e) {
        m_db.raise(e);
    }
}

// Starts reading with the values last bound. A cursor still open from an earlier run is closed
// first, so a Statement has one cursor at most.
void Statement::open() {
    closeCursor();
    ITransaction* tra = m_db.transaction();
    if (!m_stmt)
        prepare();
    Database::Call call(m_db);
    try {
        Status st;
        m_cursor = m_stmt->openCursor(&st, tra, m_inMeta, m_inBuf.data(), m_outMeta, 0);
        // Counted only once the cursor exists. While the count is above zero, Database::commit()
        // keeps the transaction alive for the readers.
        ++m_db.m_openCursors;
    } catch (const FbException& e) {
        m_db.raise(e);
    }
}

// Gives false at the end and also when no cursor is open, so asking once more after the last row
// does no harm.
bool Statement::fetch(QVector<QVariant>& row) {
    if (!m_cursor)
        return false;
    Database::Call call(m_db);
    try {
        Status st;
        if (m_cursor->fetchNext(&st, m_outBuf.data()) != IStatus::RESULT_OK) {
            // Closing at the end makes the statement idle at once: the cache can hand it out again
            // and a commit can end the transaction, even if the caller never closes it.
            closeCursor();
            return false;
        }
        decodeRow(row);
        return true;
    } catch (const FbException& e) {
        // Closed before raise(), which throws and leaves no later chance to correct the cursor
        // count.
        closeCursor();
        m_db.raise(e);
    }
}

void Statement::closeCursor() {
    if (!m_cursor)
        return;
    // Counted down before the engine is asked, so the count is right whichever way the close ends.
    // An error is swallowed, since the destructor also comes through here.
    --m_db.m_openCursors;
    try {
        Status st;
        m_cursor->close(&st);
    } catch (const FbException&) {
        m_cursor->release();
    }
    m_cursor = nullptr;
}

// The reverse of bind(): takes the row in the output buffer apart, with one QVariant for each
// column in select order. Blobs are fetched on the spot, so the result does not depend on the
// cursor afterwards.
void Statement::decodeRow(QVector<QVariant>& row) {
    row.resize(m_out.size());
    const char* buf = m_outBuf.constData();
    for (int i = 0; i < m_out.size(); ++i) {
        const ColumnInfo& c = m_out[i];
        if (*reinterpret_cast<const short*>(buf + c.nullOffset)) {
            // An invalid QVariant stands for NULL, and bind() turns it back into NULL when it is
            // passed on.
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
            // The scale alone chooses the type: 0 gives a qint64 and -2 gives Money, whatever the
            // column is about. Other negative scales give a double, so 1250 at scale -3 is 1.25; a
            // positive scale multiplies, so 12 at scale 2 is 1200.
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
                    // RESULT_SEGMENT means that the segment is longer than the buffer and goes on
                    // in the next call. Both that and RESULT_OK bring bytes to keep; any other
                    // result ends the blob.
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                        bytes.append(chunk, static_cast<qsizetype>(got));
                    else
                        break;
                }
                blob->close(&st);
            } catch (const FbException& e) {
                m_db.raise(e);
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

// ---------------------------------------------------------------------------------------------

bool isServerPath(const QString& database) {
    // A colon at 0 or 1 is no server, which leaves a drive letter such as C:/ local. A slash must
    // follow the colon: srv:/d/t.fdb is a server path, /d/a:b/t.fdb is not.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon + 1 >= database.size() || database[colon + 1] != QLatin1Char('/'))
        return false;
    const QString host = database.left(colon);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    // srv/3051:/d/t.fdb splits into the name srv and the port 3051. For /mnt/x:/t.fdb the part
    // before the slash is empty, so plain() refuses it and the path counts as local.
    const QString name = slash < 0 ? host : host.left(slash);
    const QString port = slash < 0 ? QString() : host.mid(slash + 1);
    auto plain = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        });
    };
    return plain(name) && (slash < 0 || plain(port));
}

namespace {

// The server part of a server path, as written ("host" or "host/port").
QString serverOf(const QString& database) { return database.left(database.indexOf(QLatin1Char(':'))); }

} // namespace

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, bool create) {
    std::unique_ptr<Database> db(new Database());
    db->m_path = settings.database;
    db->m_settings = settings;
    // The engine takes any name with ":" for a server address, however it is written: a local folder
    // like that is refused with a word instead of a network look-up.
    if (!isServerPath(settings.database) && settings.database.indexOf(QLatin1Char(':')) > 1)
        throw DbError(QStringLiteral("O banco de dados %1 está numa pasta cujo nome contém \":\", que o Firebird "
                                     "toma por endereço de servidor. Mova a pasta de dados para um caminho sem \":\".")
                          .arg(settings.database));
    const bool remote = isServerPath(settings.database);
    // A file is created only when the caller allows it, the path is local and nothing exists
    // there; an existing file is opened even with create set.
    const bool mustCreate = create && !remote && !QFileInfo::exists(settings.database);
    if (mustCreate) {
        db->attach(settings, true, true);
        return db;
    }
    // The cache size is written into a local database: only once the file has read as sound, and only
    // when it differs.
    db->attach(settings, false, false);
    // Started before probe(), so the very first statements are already under the time limit. The
    // attach above is bounded by its own connection timeout.
    if (remote && settings.responseTimeout > 0)
        db->startCallWatch();
    db->probe();
    if (!remote && settings.pageBuffers > 0) {
        const qint64 buffers = db->scalar(QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).toLongLong();
        db->commit(); // drops the monitoring snapshot with its transaction
        if (buffers != settings.pageBuffers) {
            // The cache size is a parameter of attaching, so writing it means closing and
            // attaching once more, now with setPageBuffers on. detach() also frees the statement
            // that scalar() left in the cache.
            db->detach();
            db->attach(settings, false, true);
        }
    }
    return db;
}

// Fills m_att and starts the first transaction, or throws a DbError worded for the case. Used by
// open() and by reconnect(); it does not look at handles held before, so these must be let go
// first.
void Database::attach(const ConnectionSettings& settings, bool create, bool setPageBuffers) {
    IMaster* master = masterInterface();
    IUtil* util = master->getUtilInterface();
    IProvider* prov = master->getDispatcher();
    const bool remote = isServerPath(settings.database);
    QElapsedTimer waited;
    waited.start();
    try {
        Status st;
        IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, settings.user.toUtf8().constData());
        if (!settings.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, settings.password.toUtf8().constData());
        // The whole connection speaks UTF-8; the toUtf8() and fromUtf8() conversions of SQL,
        // values and messages depend on it.
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        // With forced writes off, the system decides when pages reach the disk. That is quicker,
        // but a power cut can then cost written data or the file's consistency.
        if (settings.asyncWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 0);
        const QByteArray path = settings.database.toUtf8();
        // The client's own reading of a path takes any "name:" for a host: a local path goes to the
        // engine alone. A server that takes the connection and never answers is given a bounded
        // time instead of the client's three minutes.
        if (!remote)
            dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        else if (settings.connectTimeout > 0)
            dpb->insertInt(&st, isc_dpb_connect_timeout, settings.connectTimeout);
        // The engine takes the cache size from the database itself and ignores a request for one
        // attachment: a local database, this program's own, gets it written in.
        if (settings.pageBuffers > 0 && (remote || setPageBuffers))
            dpb->insertInt(&st, remote ? isc_dpb_num_buffers : isc_dpb_set_page_buffers,
                           settings.pageBuffers);
        if (create) {
            // Chosen at creation for good: the page size of an existing database changes only
            // through a backup and restore.
            dpb->insertInt(&st, isc_dpb_page_size, 16384);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            m_att = prov->createDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } else {
            m_att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        }
        dpb->dispose();
        prov->release();
        // prov has already been released. A failure here arrives as a DbError, which the handler
        // below does not catch, so prov is not released a second time.
        startTransaction();
    } catch (const FbException& e) {
        prov->release();
        // A stored password that could not be read is the likely cause: said with the failure.
        const QString senha = settings.passwordProblem.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (%1)").arg(settings.passwordProblem);
        // Built only to ask networkFailure(). With a limit of 10 seconds, a failure after 9.75
        // seconds or more is told as a server that did not answer, and an earlier one as a
        // connection that could not be made.
        const DbError seen(QString(), engineStatus(e.getStatus()).codes);
        // The client ends a connection whose server said nothing in time as "rejected".
        if (remote && seen.networkFailure())
            raise(e,
                  settings.connectTimeout > 0 && waited.elapsed() >= settings.connectTimeout * 1000 - 250
                      ? QStringLiteral("O servidor %1 não respondeu em %2 segundos ([Banco] TempoConexao no "
                                       "tarv.ini)")
                            .arg(serverOf(settings.database))
                            .arg(settings.connectTimeout)
                      : QStringLiteral("Não foi possível conectar ao servidor %1")
                            .arg(serverOf(settings.database)));
        raise(e, QStringLiteral("Não foi possível abrir o banco de dados %1").arg(settings.database) + senha);
    }
}

void Database::probe() {
    // Every table's first pages and the catalogue behind them, the pages a start reads and writes. The
    // statements are freed at once: none keeps a table in use for the schema steps that follow.
    QStringList tables;
    {
        // Only the program's own stored tables: system tables, views and external files are left
        // out. The names are collected in full first, so this cursor is closed before the tables
        // are read.
        Statement s(*this, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND "
                                          "RDB$EXTERNAL_FILE IS NULL"));
        s.bind({});
        s.open();
        QVector<QVariant> row;
        while (s.fetch(row))
            tables << row.value(0).toString();
    }
    for (QString t : std::as_const(tables)) {
        // A quote inside a quoted identifier is written twice: a"b becomes a""b.
        t.replace(QLatin1Char('"'), QLatin1String("\"\""));
        Statement s(*this, QStringLiteral("SELECT FIRST 1 1 FROM \"%1\"").arg(t));
        s.bind({});
        s.open();
        QVector<QVariant> row;
        // The result does not matter, and an empty table is fine. What counts is that a page which
        // cannot be read throws here, before anything else uses the file.
        s.fetch(row);
    }
}

namespace {

// Has to run while the attachment is still there, because deleting a Statement closes its cursor
// and frees it in the engine. References handed out by statement() are dead afterwards.
void freeStatements(QHash<QString, QVector<Statement*>>& cache, int& cached) {
    for (const auto& list : std::as_const(cache))
        qDeleteAll(list);
    cache.clear();
    cached = 0;
}

// Commits what is pending and ends the attachment; the engine's error is thrown as it came.
void commitAndDetach(ITransaction*& tra, IAttachment*& att) {
    Status st;
    if (tra) {
        tra->commit(&st);
        // Set to null only after the engine has accepted the call. After a throw, whatever is not
        // null is still held, and ~Database releases exactly that.
        tra = nullptr;
    }
    if (att) {
        att->detach(&st);
        att = nullptr;
    }
}

} // namespace

Database::~Database() {
    // The watch goes first, since its thread uses m_att; then the statements, which need the
    // attachment; the transaction and the attachment come last.
    stopCallWatch();
    freeStatements(m_cache, m_cached);
    try {
        commitAndDetach(m_tra, m_att);
    } catch (const FbException& e) {
        char buf[1024];
        util()->formatStatus(buf, sizeof buf, e.getStatus());
        // A destructor must not throw, so the failure is only logged and the remaining handles are
        // released.
        qWarning("Erro ao fechar o banco de dados: %s", buf);
        if (m_tra)
            m_tra->release();
        if (m_att)
            m_att->release();
    }
}

// Commits pending work, closes the file and leaves the object ready for reattach(). Without an
// attachment it does nothing. Statements obtained earlier are gone afterwards.
void Database::detach() {
    if (!m_att)
        return;
    for (const auto& list : std::as_const(m_cache))
        for (Statement* st : list)
            st->closeCursor();
    freeStatements(m_cache, m_cached);
    try {
        commitAndDetach(m_tra, m_att);
    } catch (const FbException& e) {
        raise(e, QStringLiteral("Não foi possível fechar o banco de dados %1").arg(m_path));
    }
}

// Has an effect only after detach(). If open() throws, this object stays detached and keeps its
// old settings.
void Database::reattach(const ConnectionSettings& settings) {
    if (m_att)
        return;
    // A second Database goes through all the checks of open(). The swap then gives it the empty
    // handles, so its destructor does not close the connection taken over here.
    std::unique_ptr<Database> fresh = open(settings, false);
    std::swap(m_att, fresh->m_att);
    std::swap(m_tra, fresh->m_tra);
    m_path = settings.database;
    m_settings = settings;
    m_lost = false;
}

// Lets go of the transaction without a commit or rollback, for a connection that is gone. The
// cached statements stay in place with their handles dropped, so references to them remain good
// and prepare themselves again on their next run.
void Database::abandonTransaction() {
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            s->abandon();
    m_openCursors = 0;
    if (m_tra)
        m_tra->release();
    m_tra = nullptr;
}

void Database::reconnect() {
    if (!m_lost)
        return;
    // Cleared before attach(): raise() tests it ahead of the caller's context, and would otherwise
    // blame a failed reconnection on the earlier timeout.
    m_callEnded = false;
    // Nothing is asked of the dead attachment: its objects are only let go.
    abandonTransaction();
    if (m_att)
        m_att->release();
    m_att = nullptr;
    try {
        attach(m_settings, false, false);
    } catch (const DbError& e) {
        // m_lost is still set here, so the next transaction() or statement() tries to connect
        // again.
        throw DbError(QStringLiteral("A conexão com o servidor %1 caiu e ainda não voltou: tente de novo em "
                                     "instantes. O que foi digitado continua na tela.\n")
                              .arg(serverOf(m_path)) +
                          e.message(),
                      e.codes(), e.systemError());
    }
    // Cleared before the listeners run: they may use the database, and with the flag still set
    // transaction() would start another reconnection.
    m_lost = false;
    qInfo("Conexão com o servidor %s restabelecida.", qPrintable(serverOf(m_path)));
    m_reconnecting = true;
    // Uncommitted work went down with the old connection, so the datasets are told the same way as
    // after a rollback.
    for (const auto& l : std::as_const(m_rollbackListeners))
        l.second();
    m_reconnecting = false;
}

namespace {

// A steady clock, so setting the computer's time neither ends a call early nor lets it run on.
qint64 relogioMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Marks a call to the server for the watch. Only the outermost Call records a start time; one made
// inside it finds m_callStart taken and does nothing, so the limit covers the whole operation. As
// 0 means that no call is running, the start is at least 1.
Database::Call::Call(Database& db) : m_db(db) {
    qint64 livre = 0;
    m_outer = m_db.m_callStart.compare_exchange_strong(livre, std::max<qint64>(relogioMs(), 1));
    if (m_outer)
        m_db.m_callEnded = false;
}

Database::Call::~Call() {
    if (!m_outer)
        return;
    // The order matters. The watch raises m_callBusy and then reads m_callStart again, so either
    // it sees that the call is over or the loop below sees it busy.
    m_db.m_callStart = 0;
    // The watch may be closing this call's connection right now: the attachment stays until it is done.
    while (m_db.m_callBusy)
        std::this_thread::yield();
}

void Database::startCallWatch() {
    // Seconds to milliseconds: a limit of 30 is 30000.
    const qint64 limite = static_cast<qint64>(m_settings.responseTimeout) * 1000;
    m_callWatch = std::thread([this, limite] {
        std::unique_lock<std::mutex> lk(m_callMutex);
        while (!m_callWatchStop) {
            // The wait releases the mutex and ends after 200 ms or on the notice from
            // stopCallWatch(). An overdue call is therefore noticed up to about 200 ms after its
            // limit.
            m_callWake.wait_for(lk, std::chrono::milliseconds(200));
            const qint64 inicio = m_callStart;
            if (inicio == 0 || relogioMs() - inicio < limite)
                continue;
            m_callBusy = true;
            // Still the same call: the screen's thread is inside it, so the attachment stays put.
            if (m_callStart == inicio && m_att && !m_callEnded) {
                // Set before the abort, so that when the waiting call fails raise() already finds
                // it and words the error as a timeout. It also keeps the same call from being
                // aborted twice.
                m_callEnded = true;
                try {
                    Status st;
                    // fb_cancel_abort breaks the connection from this side without waiting for the
                    // server, which may no longer be answering. The call blocked in the other
                    // thread then returns with an error.
                    m_att->cancelOperation(&st, fb_cancel_abort);
                } catch (...) {
                    // The connection is closed either way for the call waiting on it.
                }
            }
            m_callBusy = false;
        }
    });
}

void Database::stopCallWatch() {
    // No watch was started for a local database or without a response limit, and there is then
    // nothing to stop.
    if (!m_callWatch.joinable())
        return;
    try {
        {
            // Set under the mutex, so the change cannot slip in between the thread's test of the
            // flag and its wait and miss the notice.
            std::lock_guard<std::mutex> lk(m_callMutex);
            m_callWatchStop = true;
        }
        m_callWake.notify_all();
        m_callWatch.join();
    } catch (const std::system_error& e) {
        qWarning("Vigia das chamadas ao servidor: %s", e.what());
    }
}

IUtil* Database::util() const { return masterInterface()->getUtilInterface(); }
IMaster* Database::master() const { return masterInterface(); }

bool DbError::duplicateKey() const { return hasCode(isc_no_dup) || hasCode(isc_unique_key_violation); }
bool DbError::lockConflict() const {
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool DbError::damaged() const {
    return hasCode(isc_bad_db_format) || hasCode(isc_db_corrupt) || hasCode(isc_bug_check) ||
           hasCode(isc_wrong_ods) || hasCode(isc_badodsver) || hasCode(isc_bad_checksum) ||
           hasCode(isc_page_type_err) || hasCode(isc_io_read_err) ||
           // Garbage over a page's flags reads as encryption, which this program never uses.
           hasCode(isc_decrypt_error);
}
bool DbError::inUse() const { return hasCode(isc_already_opened); }
// A full disk can answer true here and to diskFull() as well, so raise() asks diskFull() first to
// give the more useful sentence.
bool DbError::writeFailed() const {
    return hasCode(isc_io_write_err) || (hasCode(isc_io_error) && diskFull());
}
bool DbError::diskFull() const { return m_systemError == ENOSPC; }
bool DbError::networkFailure() const {
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err) ||
           hasCode(isc_net_connect_err) || hasCode(isc_connect_reject) ||
           hasCode(isc_net_connect_listen_err) || hasCode(isc_conn_lost) || hasCode(isc_lost_db_connection);
}

// Turns the engine's failure into a DbError and does not return. The first matching case gives the
// sentence, so the order below matters: the aborted call is tested before the network, because
// breaking the connection also looks like a network failure.
void Database::raise(const FbException& e, const QString& context) const {
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, e.getStatus());
    const QString text = QString::fromUtf8(buf).trimmed();
    const EngineStatus status = engineStatus(e.getStatus());
    const DbError seen(QString(), status.codes, status.systemError);
    // The attendant reads one sentence of ours first; the engine's text follows for whoever mends it.
    QString sentence;
    if (seen.damaged())
        sentence = QString::fromUtf8(kDamagedDatabase) + QStringLiteral(" (%1).").arg(m_path);
    else if (seen.inUse())
        sentence = QStringLiteral(
                       "O banco de dados %1 está em uso por outro programa: feche esse programa e tente de "
                       "novo.")
                       .arg(m_path);
    else if (seen.diskFull())
        sentence = QStringLiteral(
                       "Não há espaço livre no disco do banco de dados %1: libere espaço e tente de novo.")
                       .arg(m_path);
    else if (seen.writeFailed())
        sentence = QStringLiteral("O disco do banco de dados %1 recusou a gravação.").arg(m_path);
    else if (seen.lockConflict())
        sentence =
            QStringLiteral("Este registro está sendo gravado em outra estação: tente de novo em instantes.");
    else if (m_callEnded) {
        // From here on the attachment counts as dead: the next transaction() or statement()
        // reconnects, and rollback() only lets go of the handles.
        m_lost = true;
        sentence =
            QStringLiteral("O servidor %1 não respondeu em %2 segundos ([Banco] TempoResposta no tarv.ini) e "
                           "a operação foi interrompida. O que foi digitado continua na tela: tente de novo.")
                .arg(serverOf(m_path))
                .arg(m_settings.responseTimeout);
    } else if (m_att && isServerPath(m_path) && seen.networkFailure()) {
        // The next statement attaches again.
        m_lost = true;
        sentence =
            QStringLiteral("A conexão com o servidor %1 caiu. O que foi digitado continua na tela: tente "
                           "de novo quando o servidor voltar.")
                .arg(serverOf(m_path));
    }
    // Our own sentence takes the place of the caller's context, which is used only when no case
    // matched. Without either, the engine's text stands alone. During attach() m_att is null, so a
    // network failure there keeps the context given.
    const QString head =
        sentence.isEmpty() ? (context.isEmpty() ? QString() : context + QLatin1Char(':')) : sentence;
    throw DbError(head.isEmpty() ? text : head + QLatin1Char('\n') + text, status.codes, status.systemError);
}

void Database::startTransaction() {
    Call call(*this);
    try {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        // Each statement sees what others have committed by then. With rec_version, a row being
        // changed elsewhere is read in its last committed version, and nowait makes a write to
        // such a row fail at once, which lockConflict() recognises.
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        m_tra = m_att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        raise(e);
    }
}

// Runs fn in a transaction of its own: committed when fn returns, rolled back when it throws. The
// shared transaction stays open meanwhile, and its uncommitted changes are not visible to fn.
void Database::isolated(const Isolated& options, const std::function<void()>& fn) {
    ITransaction* shared = transaction();
    ITransaction* own = nullptr;
    try {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        // A snapshot: everything fn reads shows the database as it was when this transaction
        // started.
        tpb->insertTag(&st, isc_tpb_concurrency);
        tpb->insertTag(&st, options.readOnly ? isc_tpb_read : isc_tpb_write);
        if (options.lockTimeout > 0) {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, options.lockTimeout);
        } else {
            tpb->insertTag(&st, isc_tpb_nowait);
        }
        for (const QString& t : options.protectedTables) {
            // Reserves the table from the start: others can still read it, but cannot write to it
            // until this transaction ends.
            tpb->insertString(&st, isc_tpb_lock_read, t.toUtf8().constData());
            tpb->insertTag(&st, isc_tpb_protected);
        }
        own = m_att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        raise(e);
    }
    // Statements take their transaction from transaction(), so replacing m_tra is what leads the
    // work of fn into this one.
    m_tra = own;
    // Ends the transaction apart and gives the shared one back, whatever the rollback says.
    const auto discard = [&] {
        try {
            Status st;
            own->rollback(&st);
        } catch (const FbException&) {
            own->release();
        }
        m_tra = shared;
    };
    try {
        fn();
        Status st;
        // The commit stays inside the try: if it fails, the work is rolled back too and the shared
        // transaction comes back.
        own->commit(&st);
    } catch (const FbException& e) {
        discard();
        raise(e);
    } catch (...) {
        discard();
        throw;
    }
    m_tra = shared;
}

// The way to a usable transaction. Call it before opening a Call or touching m_att, since it may
// replace the attachment.
ITransaction* Database::transaction() {
    if (m_lost)
        reconnect();
    if (!m_tra)
        startTransaction();
    return m_tra;
}

void Database::commit() {
    if (!m_tra)
        return;
    Call call(*this);
    try {
        Status st;
        // A plain commit would close the cursors under their readers, so with any open the work is
        // committed and the same transaction goes on. Otherwise it ends here, and the next
        // transaction() starts a new one.
        if (m_openCursors > 0) {
            m_tra->commitRetaining(&st);
            return;
        }
        m_tra->commit(&st);
        m_tra = nullptr;
    } catch (const FbException& e) {
        raise(e);
    }
}

void Database::rollback() {
    if (m_lost) {
        // Gone with the connection: the datasets keep what they show until the reconnection.
        abandonTransaction();
        return;
    }
    // Cursors do not outlive their transaction; closing them first keeps m_openCursors right and
    // leaves the statements idle in the cache.
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            s->closeCursor();
    if (m_tra) {
        Call call(*this);
        try {
            Status st;
            m_tra->rollback(&st);
            m_tra = nullptr;
        } catch (const FbException& e) {
            // The transaction is gone either way; the next statement starts a fresh one.
            m_tra->release();
            m_tra = nullptr;
            raise(e);
        }
    }
    // Reached once the old transaction is gone, so a listener that reads again does so in a fresh
    // one. A failed rollback throws above and does not come this far.
    for (const auto& l : std::as_const(m_rollbackListeners))
        l.second();
}

// Gives an idle statement for this exact SQL text or prepares another. One that is still reading
// is passed over, so two readers of the same SQL get a Statement each. Bind and run it straight
// away: while idle it can be handed out again, or deleted to make room.
Statement& Database::statement(const QString& sql) {
    if (m_lost)
        reconnect();
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        for (Statement* s : std::as_const(*it))
            if (!s->cursorOpen()) {
                s->m_lastUse = ++m_useTick;
                return *s;
            }
    if (m_cached >= kMaxStatements)
        evictIdle();
    auto* s = new Statement(*this, sql);
    m_cache[sql].append(s);
    ++m_cached;
    s->m_lastUse = ++m_useTick;
    return *s;
}

void Database::evictIdle() {
    // The least recently used statement that is not reading; with every one reading the cache grows.
    Statement* oldest = nullptr;
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            if (!s->cursorOpen() && (!oldest || s->m_lastUse < oldest->m_lastUse))
                oldest = s;
    if (!oldest)
        return;
    // Taken out of the cache before it is deleted. An empty list goes too, so the cache keeps no
    // SQL text without a statement.
    auto it = m_cache.find(oldest->sql());
    it->removeOne(oldest);
    if (it->isEmpty())
        m_cache.erase(it);
    --m_cached;
    delete oldest;
}

// For SQL without parameters or a result. It is prepared and run in one step, and nothing is kept
// in the cache.
void Database::executeImmediate(const QString& sql) {
    try {
        Status st;
        const QByteArray text = sql.toUtf8();
        m_att->execute(&st, transaction(), static_cast<unsigned>(text.size()), text.constData(), 3, nullptr,
                       nullptr, nullptr, nullptr);
    } catch (const FbException& e) {
        raise(e);
    }
}

// Without a row this gives an invalid QVariant, the same as for a NULL in the first column; use
// row() where the difference matters.
QVariant Database::scalar(const QString& sql, const QVector<QVariant>& params) {
    return row(sql, params).value(0);
}

// Reads only the first row; an empty list means that there was none.
QVector<QVariant> Database::row(const QString& sql, const QVector<QVariant>& params) {
    Statement& s = statement(sql);
    s.bind(params);
    s.open();
    QVector<QVariant> out;
    if (!s.fetch(out))
        out.clear();
    // The rest of the result is given up, so the statement is idle again and does not hold the
    // next commit to a retained transaction.
    s.closeCursor();
    return out;
}

// The first column of every row as text. A NULL comes out as an empty string and keeps its place
// in the list.
QStringList Database::column(const QString& sql, const QVector<QVariant>& params) {
    Statement& s = statement(sql);
    s.bind(params);
    s.open();
    QStringList out;
    QVector<QVariant> row;
    while (s.fetch(row))
        out << row.value(0).toString();
    s.closeCursor();
    return out;
}

// The owner serves only as the key for removal and is not used otherwise. It must remove itself
// before it is destroyed, or the next rollback or reconnection would call into a dead object.
void Database::addRollbackListener(void* owner, std::function<void()> fn) {
    m_rollbackListeners.append({owner, std::move(fn)});
}

// Removes all of the owner's entries. Not to be called from a listener, because rollback() and
// reconnect() are then walking this list.
void Database::removeRollbackListener(void* owner) {
    m_rollbackListeners.removeIf([owner](const auto& p) { return p.first == owner; });
}

} // namespace tarvona::data
