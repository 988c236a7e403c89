#include "data/paths.h"

#include "data/inifile.h"
#include "data/senha.h"

#include <QDir>
#include <QStandardPaths>

namespace tarvona::data {

QString dataDir(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--data-dir") && i + 1 < arguments.size())
            return QDir(arguments[i + 1]).absolutePath();
        if (arguments[i].startsWith(QLatin1String("--data-dir=")))
            return QDir(arguments[i].mid(11)).absolutePath();
    }
    const QString env = qEnvironmentVariable("TARVONA_DATA_DIR");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Tarvona/Arquivos");
#else
    return QDir::homePath() + QStringLiteral("/.local/share/Tarvona/Arquivos");
#endif
}

QString databasePath(const QString& dir) {
    // A restore of an archive written on Windows brings the file back as "dbtarvona.fdb".
    const QString name = QStringLiteral("DbTarvona.fdb");
    const QDir d(dir);
    if (!d.exists(name))
        for (const QString& f : d.entryList(QDir::Files))
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return d.filePath(f);
    return d.filePath(name);
}

QString iniPath(const QString& dir) {
    return QDir(dir).filePath(QStringLiteral("tarv.ini"));
}

ConnectionSettings connectionSettings(const QString& dir) {
    const IniFile ini(iniPath(dir));
    ConnectionSettings s;
    // The engine's page cache is the part of the program's memory that grows with what it reads.
    // 256 pages (4 MB) hold what the desk goes back to (index tops, the parked tickets, the rows on
    // screen) and the system's file cache holds the rest: ten years of tickets take no more memory
    // than the first month, and a fresh cache is warm after a few searches instead of hundreds.
    s.pageBuffers = 256;
    s.database = ini.read(QStringLiteral("Banco"), QStringLiteral("Caminho"));
    // Only the data folder's own file is created on its first start; a configured one must exist.
    s.createIfMissing = s.database.isEmpty();
    if (s.database.isEmpty())
        s.database = databasePath(dir);
    // Seconds a server has to answer; a slow link may need more than the default.
    bool tempoOk = false;
    const int tempo =
        ini.read(QStringLiteral("Banco"), QStringLiteral("TempoConexao")).trimmed().toInt(&tempoOk);
    if (tempoOk && tempo > 0)
        s.connectTimeout = tempo;
    // Seconds a call may wait on a connected server before it is ended; 0 waits as long as it takes.
    const int resposta =
        ini.read(QStringLiteral("Banco"), QStringLiteral("TempoResposta")).trimmed().toInt(&tempoOk);
    if (tempoOk && resposta >= 0)
        s.responseTimeout = resposta;
    const QString user = ini.read(QStringLiteral("Banco"), QStringLiteral("Usuario"));
    if (!user.isEmpty())
        s.user = user;
    s.password = qEnvironmentVariable("TARVONA_DB_PASSWORD");
    if (s.password.isEmpty()) {
        const StoredPassword stored = storedPassword(dir);
        s.password = stored.password;
        s.passwordProblem = stored.problem;
    }
    return s;
}

} // namespace tarvona::data
