#pragma once

#include "data/database.h"
#include "data/schema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace tarvona::teste {

// A Firebird server of its own for the tests: started as a plain process on 127.0.0.1 on a free port,
// with its configuration, lock files, security database and databases in a temporary folder, so it
// neither needs nor disturbs a server the system may run. Ended by its process id. When it cannot
// start, erro() says why and the tests skip.
class ServidorFirebird {
public:
    ServidorFirebird() {
        m_erro = inicia();
        if (!m_erro.isEmpty())
            encerra();
    }
    ~ServidorFirebird() { encerra(); }
    ServidorFirebird(const ServidorFirebird&) = delete;
    ServidorFirebird& operator=(const ServidorFirebird&) = delete;

    bool ativo() const { return m_erro.isEmpty(); }
    const QString& erro() const { return m_erro; }
    qint64 pid() const { return m_pid; }
    int porta() const { return m_porta; }
    QString usuario() const { return QStringLiteral("SYSDBA"); }
    const QString& senha() const { return m_senha; }
    QString pasta() const { return m_dir.filePath(QStringLiteral("db")); }
    // "host/port:/path" for a database of this server.
    QString caminho(const QString& nome) const {
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_porta).arg(QDir(pasta()).filePath(nome));
    }
    data::ConnectionSettings conexao(const QString& nome) const {
        data::ConnectionSettings s;
        s.database = caminho(nome);
        s.user = usuario();
        s.password = m_senha;
        return s;
    }

    // A new database on the server with every table; empty string when made, else the reason.
    QString criaBanco(const QString& nome) {
        QString saida;
        if (!isql(QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 16384 "
                                 "DEFAULT CHARACTER SET UTF8;\n")
                      .arg(caminho(nome), usuario(), m_senha),
                  saida))
            return saida;
        try {
            auto db = data::Database::open(conexao(nome), false);
            data::createSchema(*db);
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }

private:
    static QString achaPrograma(const QStringList& candidatos) {
        for (const QString& c : candidatos)
            if (QFileInfo(c).isExecutable())
                return c;
        return {};
    }

    QProcessEnvironment ambiente() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        return env;
    }

    // Runs a script through isql under this server's configuration (embedded when it names a file).
    bool isql(const QString& script, QString& saida) const {
        QProcess p;
        p.setProcessEnvironment(ambiente());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_isql, {QStringLiteral("-q"), QStringLiteral("-b")});
        if (!p.waitForStarted(10000)) {
            saida = QStringLiteral("isql não iniciou: %1").arg(p.errorString());
            return false;
        }
        p.write(script.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            saida = QStringLiteral("isql não terminou");
            return false;
        }
        saida = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static int portaLivre() {
        QTcpServer s;
        if (!s.listen(QHostAddress::LocalHost, 0))
            return 0;
        return s.serverPort();
    }

    QString inicia() {
        if (!m_dir.isValid())
            return QStringLiteral("pasta temporária indisponível");
        m_servidor = achaPrograma({QStringLiteral("/usr/sbin/firebird"),
                                   QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/firebird"),
                                   QStringLiteral("/opt/firebird/bin/firebird")});
        if (m_servidor.isEmpty())
            return QStringLiteral("servidor Firebird não instalado (pacote firebird3.0-server)");
        m_isql = achaPrograma({QStringLiteral("/usr/bin/isql-fb"), QStringLiteral("/opt/firebird/bin/isql")});
        if (m_isql.isEmpty())
            return QStringLiteral("isql não instalado (pacote firebird3.0-utils)");
        // The engine's own files (plugins, messages, character sets) come from the installed root;
        // the configuration is ours.
        QString raiz;
        for (const QString& r : {QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"),
                                 QStringLiteral("/usr/lib/firebird/3.0"), QStringLiteral("/opt/firebird")})
            if (QFileInfo::exists(r + QStringLiteral("/plugins"))) {
                raiz = r;
                break;
            }
        if (raiz.isEmpty())
            return QStringLiteral("plugins do Firebird não encontrados");
        for (const char* f : {"UDF", "firebird.msg", "intl", "lib", "plugins", "plugins.conf"})
            if (QFileInfo::exists(raiz + '/' + f))
                QFile::link(raiz + '/' + f, m_dir.filePath(QString::fromLatin1(f)));
        QDir(m_dir.path()).mkpath(QStringLiteral("lock"));
        QDir(m_dir.path()).mkpath(QStringLiteral("db"));
        m_porta = portaLivre();
        if (m_porta == 0)
            return QStringLiteral("nenhuma porta livre em 127.0.0.1");
        const QString seguranca = QDir(pasta()).filePath(QStringLiteral("security3.fdb"));
        {
            QFile conf(m_dir.filePath(QStringLiteral("firebird.conf")));
            if (!conf.open(QIODevice::WriteOnly))
                return QStringLiteral("firebird.conf não gravado");
            conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                      "SecurityDatabase = %2\nServerMode = Super\nAuthServer = Srp\n"
                                      "UserManager = Srp\nUdfAccess = None\n")
                           .arg(m_porta)
                           .arg(seguranca)
                           .toUtf8());
            QFile bancos(m_dir.filePath(QStringLiteral("databases.conf")));
            if (!bancos.open(QIODevice::WriteOnly))
                return QStringLiteral("databases.conf não gravado");
        }
        m_senha = QUuid::createUuid().toString(QUuid::Id128).left(20);
        QString saida;
        if (!isql(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\nCREATE USER SYSDBA PASSWORD '%2';\n"
                                 "COMMIT;\n")
                      .arg(seguranca, m_senha),
                  saida))
            return QStringLiteral("base de segurança não criada: %1").arg(saida.trimmed());

        return sobe();
    }

public:
    // Ends the server at once, as a crash would; sobe() starts it again on the same port.
    void derruba() {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        m_proc.waitForFinished(5000);
    }
    // Stops the server's process where it is (it takes connections and answers nothing) and lets it go on.
    void para() { ::kill(static_cast<pid_t>(m_pid), SIGSTOP); }
    void continua() { ::kill(static_cast<pid_t>(m_pid), SIGCONT); }
    // Starts the server; empty when it accepts connections, else the reason.
    QString sobe() {
        m_proc.setProcessEnvironment(ambiente());
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.setStandardOutputFile(m_dir.filePath(QStringLiteral("servidor.log")), QIODevice::Append);
        m_proc.start(m_servidor, {});
        if (!m_proc.waitForStarted(10000))
            return QStringLiteral("servidor não iniciou: %1").arg(m_proc.errorString());
        m_pid = m_proc.processId();
        // Ready when it accepts connections.
        QDeadlineTimer prazo(20000);
        while (!prazo.hasExpired()) {
            if (m_proc.state() != QProcess::Running)
                return QStringLiteral("servidor terminou ao iniciar: %1")
                    .arg(QString::fromLocal8Bit(m_proc.readAll()));
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_porta));
            if (s.waitForConnected(500))
                return {};
            QThread::msleep(100);
        }
        return QStringLiteral("servidor não aceitou conexões na porta %1").arg(m_porta);
    }

private:
    void encerra() {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        if (!m_proc.waitForFinished(15000)) {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            m_proc.waitForFinished(5000);
        }
    }

    QTemporaryDir m_dir;
    QString m_servidor, m_isql, m_senha, m_erro;
    QProcess m_proc;
    qint64 m_pid = 0;
    int m_porta = 0;
};

} // namespace tarvona::teste
