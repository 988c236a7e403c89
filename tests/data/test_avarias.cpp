/*
 * Provokes real failures of the database file, the server and the engine, and checks the sentence
 * that reaches the user through DbError. A file test builds a database with olderDatabase(), picks
 * a page with pageOf(), spoils it with writeAt(), and then expects a TModulo over the same
 * settings() to throw. The network tests use MuteServer on the loopback, either alive and silent
 * or already closed. A connection to the file has to be gone before its bytes are read or
 * overwritten, which is why TModulo and Database objects live in narrow scopes here.
 */
#include "data/inifile.h"
#include "data/modulo.h"
#include "data/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarvona;
using namespace tarvona::data;

namespace {

// A page number times this is its byte offset in the file: page 3 starts at 49152. The page
// search, the overwriting and the page-by-page comparison count on it, so another page size would
// make them hit the wrong places.
constexpr qint64 kPageSize = 16384; // the page size of the program's databases

// A file that cannot be opened gives an empty array instead of a failure; the scan in pageOf()
// then has no page to visit and ends with -1.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message and the engine's codes, for a failing check.
QByteArray seen(const DbError& e) {
    QStringList codes;
    for (long c : e.codes())
        codes << QString::number(c);
    return (e.message() +
            QStringLiteral(" [%1] errno %2").arg(codes.join(QLatin1Char(' '))).arg(e.systemError()))
        .toLocal8Bit();
}

// The file is opened for reading and writing because QFile empties a file opened for writing
// alone, and the rest of the database has to survive. A failed check here returns from this helper
// while the calling test goes on.
void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A TCP port that takes connections and never says a word, as a hung server does.
class MuteServer {
public:
    // When a step of the set-up fails, the constructor returns with port 0 and no thread running;
    // the tests check the port before they use it.
    MuteServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The address starts zeroed, so the port asked for is 0: the system picks a free one, and
        // getsockname() reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 4) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // Started last, when the socket is listening and the port is known: the thread uses m_fd
        // without a lock, and nothing writes it from here on.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The wait is cut into 100 ms slices so that the thread looks at m_stop again; a
                // plain blocking accept would leave the destructor waiting in join().
                if (::poll(&p, 1, 100) > 0) {
                    // The connection is kept open with nothing read or written. Closing it would
                    // show the client an ended connection instead of a silent server.
                    const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0)
                        m_accepted.push_back(c);
                }
            }
        });
    }
    // The order matters: stop flag, join, then the descriptors. After the join no other thread
    // touches m_accepted, so the list needs no lock.
    ~MuteServer() {
        m_stop = true;
        // A server whose set-up failed has no thread, and joining one that was not started throws.
        if (m_thread.joinable())
            m_thread.join();
        for (int c : m_accepted)
            ::close(c);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<int> m_accepted;
};

} // namespace

// Databases that cannot be used as they are, and engine failures: each stops with a sentence of ours
// before the engine's own text, and a damaged file is left exactly as it was.
class TestAvarias : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The other settings come from the temporary folder, which has no tarv.ini when this is used,
    // so the first TModulo over them may create the file.
    ConnectionSettings settings(const QString& name = QStringLiteral("DbTarvona.fdb")) const {
        ConnectionSettings cs = connectionSettings(m_dir->path());
        cs.database = m_dir->filePath(name);
        return cs;
    }

    // A database as an older version left it: tickets, and no makes table yet, which a start that goes
    // on would create.
    QString olderDatabase() {
        // The module is destroyed on return, so the caller gets the path of a closed file that it
        // can damage or open again.
        const ConnectionSettings cs = settings();
        TModulo m(cs);
        // The 200 inserts go in one command and so in one commit. Ticket 7 gets the plate ABC0007.
        m.comando([&] {
            for (int i = 1; i <= 200; ++i)
                m.db().executeImmediate(
                    QStringLiteral(
                        "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (%1, 'ABC%2', 'GOL')")
                        .arg(i)
                        .arg(i, 4, 10, QLatin1Char('0')));
        });
        // This runs outside comando(), so the commit below is what makes the drop last beyond the
        // connection.
        m.db().executeImmediate(QStringLiteral("DROP TABLE TBVEICULO"));
        m.db().commit();
        return cs.database;
    }

    // The first page of the given type (4 pointer, 5 data) of a table.
    qint64 pageOf(const QString& table, int type) {
        // The pointer page number comes from the engine's catalogue; a data page is found by
        // scanning the file for the type byte and the table's id.
        qint64 pointer = 0, id = 0;
        {
            // The inner block closes this connection before the file is read as raw bytes below.
            auto db = Database::open(settings(), false);
            pointer = db->scalar(QStringLiteral(
                                     "SELECT MIN(p.RDB$PAGE_NUMBER) FROM RDB$PAGES p JOIN RDB$RELATIONS r "
                                     "ON r.RDB$RELATION_ID = p.RDB$RELATION_ID WHERE r.RDB$RELATION_NAME = ? "
                                     "AND p.RDB$PAGE_TYPE = 4"),
                                 {table})
                          .toLongLong();
            id = db->scalar(QStringLiteral(
                                "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                            {table})
                     .toLongLong();
        }
        if (type == 4)
            return pointer;
        const QByteArray bytes = fileBytes(settings().database);
        for (qint64 p = 0; p * kPageSize < bytes.size(); ++p) {
            const char* page = bytes.constData() + p * kPageSize;
            // The relation number is copied out of the page at byte 20 rather than read through a
            // cast pointer, which keeps the access valid whatever the alignment.
            quint16 relation;
            std::memcpy(&relation, page + 20, sizeof relation);
            if (page[0] == type && relation == id)
                return p;
        }
        // The caller checks for a negative page before it works out an offset to write at.
        return -1;
    }

private slots:
    // Qt Test calls this before each data row too, so the damage done in one row cannot reach the
    // next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // A start that goes on over a sound older database adds what it lacks: the damaged cases below
    // would change the file if the start did not stop.
    void soundOlderDatabaseGetsItsMakesTable() {
        // The returned path is not needed: settings() leads to the same file.
        olderDatabase();
        TModulo m(settings());
        QCOMPARE(
            m.db().scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TBVEICULO'").toInt(),
            1);
        QCOMPARE(
            m.db().scalar("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VEICULO'").toInt(), 1);
        QCOMPARE(m.db().scalar("SELECT COUNT(*) FROM TBSERVICO").toInt(), 200);
        QCOMPARE(m.db().scalar("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE").toInt(), settings().pageBuffers);
    }

    void damagedDatabaseStopsTheStart_data() {
        QTest::addColumn<QString>("where");  // what is overwritten
        QTest::addColumn<bool>("untouched"); // the whole file stays byte for byte
        QTest::addRow("header page") << "header" << true;
        QTest::addRow("ticket table's pointer page") << "pointer" << false;
        // The 0 at the end of the name selects zeros as the filler, while the prefix "pointer"
        // still selects the page.
        QTest::addRow("ticket table's pointer page zeroed") << "pointer0" << false;
        QTest::addRow("ticket table's first data page") << "data" << false;
        QTest::addRow("catalogue of tables") << "catalogue" << false;
        QTest::addRow("file cut in half") << "cut" << true;
    }
    void damagedDatabaseStopsTheStart() {
        QFETCH(QString, where);
        QFETCH(bool, untouched);
        const QString path = olderDatabase();
        // Page 0 is the header page, so the "header" row needs no search; the "cut" row does not
        // use the number.
        qint64 page = 0;
        if (where.startsWith(QLatin1String("pointer")))
            page = pageOf(QStringLiteral("TBSERVICO"), 4);
        else if (where == QLatin1String("data"))
            page = pageOf(QStringLiteral("TBSERVICO"), 5);
        else if (where == QLatin1String("catalogue"))
            page = pageOf(QStringLiteral("RDB$RELATIONS"), 4);
        QVERIFY(page >= 0);
        if (where == QLatin1String("cut")) {
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
        } else {
            // Garbage (or zeros) over the first half of the page, its type included.
            writeAt(path, page * kPageSize,
                    QByteArray(int(kPageSize / 2), where.endsWith(QLatin1Char('0')) ? char(0) : char(0xA5)));
        }
        // Taken after the damage, so the comparison below shows what the failed start wrote and
        // not what the test did.
        const QByteArray before = fileBytes(path);

        try {
            TModulo m(settings());
            QFAIL("a damaged database opened");
        } catch (const DbError& e) {
            QVERIFY2(e.damaged(), seen(e).constData());
            QVERIFY2(e.message().startsWith(QString::fromUtf8(kDamagedDatabase)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            // The engine's own text follows our sentence.
            QVERIFY2(e.message().count(QLatin1Char('\n')) >= 1 &&
                         e.message().section(QLatin1Char('\n'), 1).size() > 10,
                     qPrintable(e.message()));
        }

        const QByteArray after = fileBytes(path);
        // Equal sizes come first: the comparison below walks both copies by the same offsets.
        QCOMPARE(after.size(), before.size());
        if (untouched) {
            QCOMPARE(QCryptographicHash::hash(after, QCryptographicHash::Sha256),
                     QCryptographicHash::hash(before, QCryptographicHash::Sha256));
            return;
        }
        // The engine's own bookkeeping of the attempt (header and transaction inventory pages) is all
        // that may change: no table, index or setting is written.
        for (qint64 p = 0; p * kPageSize < before.size(); ++p) {
            // The type is the one before the attempt. A page whose first byte was overwritten with
            // zero or the filler is neither 1 nor 3, so the damaged page is compared as well.
            const char type = before[p * kPageSize];
            if (type == 1 || type == 3)
                continue;
            QVERIFY2(before.mid(p * kPageSize, kPageSize) == after.mid(p * kPageSize, kPageSize),
                     qPrintable(QStringLiteral("página %1 (tipo %2) mudou").arg(p).arg(int(type))));
        }
    }

    void connectTimeoutSetting_data() {
        // A null text writes no line, which differs from a line with a value that cannot be used;
        // both end at 5 seconds.
        QTest::addColumn<QString>("written"); // [Banco] TempoConexao; null: no line
        QTest::addColumn<int>("seconds");
        QTest::addRow("missing") << QString() << 5;
        QTest::addRow("set") << "12" << 12;
        QTest::addRow("spaces") << " 3 " << 3;
        QTest::addRow("zero keeps the default") << "0" << 5;
        QTest::addRow("not a number") << "dez" << 5;
    }
    void connectTimeoutSetting() {
        QFETCH(QString, written);
        QFETCH(int, seconds);
        if (!written.isNull())
            IniFile(iniPath(m_dir->path()))
                .write(QStringLiteral("Banco"), QStringLiteral("TempoConexao"), written);
        QCOMPARE(connectionSettings(m_dir->path()).connectTimeout, seconds);
    }

    // A server that takes the connection and never answers: the start ends after the set time (not the
    // client library's three minutes) and names the server.
    void serverThatNeverAnswers() {
        // Declared before the module, so it is still holding the connection while the module tries
        // to connect.
        MuteServer mute;
        QVERIFY(mute.port() > 0);
        ConnectionSettings cs;
        // The engine's form for a server with a port is host/port:path, and this part of it must
        // come back in the message.
        const QString server = QStringLiteral("127.0.0.1/%1").arg(mute.port());
        cs.database = server + QStringLiteral(":/dados/DbTarvona.fdb");
        cs.password = QStringLiteral("x");
        cs.connectTimeout = 2;
        QElapsedTimer clock;
        clock.start();
        try {
            TModulo m(cs);
            QFAIL("connected to a server that never answers");
        } catch (const DbError& e) {
            QVERIFY2(e.networkFailure(), seen(e).constData());
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("O servidor %1 não respondeu em 2 segundos").arg(server)),
                     qPrintable(e.message()));
        }
        // Bounded by the setting: far below the library's own 180 seconds, whatever the machine's load.
        QVERIFY2(clock.elapsed() < 60'000, qPrintable(QString::number(clock.elapsed())));
    }

    void refusedConnectionNamesTheServer() {
        // The number has to outlive the server that was given it: the inner block ends with the
        // listening socket closed, and connecting to that port is then refused.
        int port = 0;
        {
            MuteServer closed; // its port refuses once it is closed
            port = closed.port();
        }
        QVERIFY(port > 0);
        ConnectionSettings cs;
        cs.database = QStringLiteral("127.0.0.1/%1:/dados/DbTarvona.fdb").arg(port);
        cs.password = QStringLiteral("x");
        try {
            TModulo m(cs);
            QFAIL("connected to a closed port");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Não foi possível conectar ao servidor 127.0.0.1/%1").arg(port)),
                     qPrintable(e.message()));
        }
    }

    // Failures the attendant meets at the desk, provoked for real.
    void engineErrorsHaveContext_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("sentence"); // how our sentence starts
        QTest::addRow("row being saved by another desk")
            << "conflict"
            << "Este registro está sendo gravado em outra estação";
        QTest::addRow("file held by another program") << "held"
                                                      << "O banco de dados %1 está em uso por outro programa";
        QTest::addRow("disk full on save") << "full"
                                           << "Não há espaço livre no disco do banco de dados %1";
    }
    // The three branches leave their result in message and classified, and the checks at the end
    // are shared. An empty message there means the provoked failure did not happen.
    void engineErrorsHaveContext() {
        QFETCH(QString, failure);
        QFETCH(QString, sentence);
        ConnectionSettings cs = settings();
        QString message;
        bool classified = false;
        if (failure == QLatin1String("conflict")) {
            // Two modules over one file play two desks, each with a transaction of its own.
            TModulo a(cs), b(cs);
            a.comando([&] {
                a.db().executeImmediate(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, TOTAL) VALUES (1, 10)"));
            });
            // Run outside comando() and not committed, so the change stays pending and holds the
            // row when the other desk tries to write it.
            b.db().executeImmediate(QStringLiteral("UPDATE TBCAIXA SET TOTAL = 20 WHERE CODIGO = 1"));
            try {
                a.comando([&] {
                    a.db().executeImmediate(QStringLiteral("UPDATE TBCAIXA SET TOTAL = 30 WHERE CODIGO = 1"));
                });
            } catch (const DbError& e) {
                message = e.message();
                classified = e.lockConflict();
            }
        } else if (failure == QLatin1String("held")) {
            { TModulo created(cs); }
            // The database was created and closed just above, so that the other process can be the
            // one holding it.
            QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
            if (isql.isEmpty())
                isql = QStandardPaths::findExecutable(QStringLiteral("isql"),
                                                      {QStringLiteral("/opt/firebird/bin")});
            if (isql.isEmpty())
                QSKIP("sem isql para segurar o banco em outro processo");
            QProcess other;
            // Error output joins the normal output, so a failed check below prints what isql
            // complained about.
            other.setProcessChannelMode(QProcess::MergedChannels);
            other.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), cs.user, cs.database});
            QVERIFY(other.waitForStarted());
            // The answer proves that isql is connected. Its input stays open afterwards, so it
            // waits for more commands with the file still attached.
            other.write("SELECT 'PRONTO' FROM RDB$DATABASE;\n");
            QByteArray out;
            // The wait gives up after ten seconds without output or when the process ends, and the
            // check below then fails.
            while (!out.contains("PRONTO") && other.waitForReadyRead(10'000))
                out += other.readAll();
            QVERIFY2(out.contains("PRONTO"), out.constData());
            try {
                TModulo m(cs);
            } catch (const DbError& e) {
                message = e.message();
                classified = e.inUse();
            }
            // The end of its input makes isql leave; one that has not left in ten seconds is
            // killed.
            other.closeWriteChannel();
            if (!other.waitForFinished(10'000))
                other.kill();
        } else {
            // A small file system of its own, filled to the brim (needs the right to mount one).
            { TModulo created(cs); }
            const qint64 size = QFileInfo(cs.database).size();
            const QString small = m_dir->filePath(QStringLiteral("pequeno"));
            QDir().mkpath(small);
            // The room is the file's own size plus 2 MiB, enough to copy and open it, while 200
            // rounds of 50 rows of 8000 characters offer 80 million characters, so space runs out
            // first.
            const QByteArray opts = QByteArray("size=") + QByteArray::number(size + 2 * 1024 * 1024);
            if (::mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, opts.constData()) != 0)
                QSKIP("sem permissão para montar um disco pequeno");
            const QString moved = QDir(small).filePath(QStringLiteral("DbTarvona.fdb"));
            const bool copied = QFile::copy(cs.database, moved);
            if (copied) {
                // The expected sentence is filled from cs.database further down, so it must name
                // the copy on the small disk.
                cs.database = moved;
                try {
                    TModulo m(cs);
                    m.db().executeImmediate(QStringLiteral("CREATE TABLE ENCHE (X VARCHAR(8000))"));
                    m.db().commit();
                    for (int i = 0; i < 200 && message.isEmpty(); ++i)
                        m.comando([&] {
                            m.db().executeImmediate(QStringLiteral(
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 50) DO BEGIN "
                                "INSERT INTO ENCHE VALUES (RPAD('', 8000, UUID_TO_CHAR(GEN_UUID()))); "
                                "I = I + 1; END END"));
                        });
                } catch (const DbError& e) {
                    message = e.message();
                    classified = e.diskFull();
                }
            }
            ::umount2(small.toLocal8Bit().constData(), MNT_DETACH);
            // Checked after the unmount, because a failing check returns at once and would leave
            // the small disk mounted.
            QVERIFY(copied);
        }
        QVERIFY2(!message.isEmpty(), "no failure");
        QVERIFY2(classified, qPrintable(message));
        // The conflict sentence has no place for a path, and arg() on a text without a marker
        // gives a warning.
        const QString expected =
            sentence.contains(QLatin1String("%1")) ? sentence.arg(cs.database) : sentence;
        QVERIFY2(message.contains(expected), qPrintable(message));
        // The engine's own text comes after our sentence.
        const qsizetype ours = message.indexOf(expected);
        // The sentence need not open the message, so the line break is looked for after the place
        // where it was found, with more than ten characters of engine text behind it.
        QVERIFY2(message.indexOf(QLatin1Char('\n'), ours) > ours &&
                     message.size() > message.indexOf(QLatin1Char('\n'), ours) + 10,
                 qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestAvarias)
#include "test_avarias.moc"
