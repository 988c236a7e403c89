/*
 * Gives the export tests a private SMB server and two ways to look at a folder. Smbd does its
 * whole start-up in the constructor: it writes the configuration, registers the user, starts the
 * server and returns once the port accepts a connection, so a test asks ok() first and then uses
 * the port, share and credentials. Its processes are recognised by the path of their configuration
 * file, which is unique to the temporary folder. Vigia collects what happens to names in a folder
 * while a test runs, and arvore() takes a snapshot of the contents to compare whole.
 */
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tarvona::teste {

// A real SMB server for a test: smbd in the foreground on a free high port of 127.0.0.1, with its
// config, state, log and user database in a temporary folder (nothing of the system's is touched),
// one share "K" (and its folder again, read-only, as "LEITURA") and one user whose credentials file is
// readable only by its owner. Ended by its process id. When it cannot start, ok() is false and motivo() says
// why.
class Smbd {
public:
    // Can block for a good while: up to 20 s for pdbedit, 10 s for the process to start and 20 s
    // for the port to answer.
    Smbd() { m_motivo = inicia(); }
    ~Smbd() { para(); }
    Smbd(const Smbd&) = delete;
    Smbd& operator=(const Smbd&) = delete;

    // An empty reason is the mark of success, so inicia() must return a text on every failing
    // path.
    bool ok() const { return m_motivo.isEmpty(); }
    const QString& motivo() const { return m_motivo; }
    // Stays 0 when start-up failed before a port was chosen, for instance without root.
    int porta() const { return m_porta; }
    QString compartilhamento() const { return m_dir.filePath(QStringLiteral("share")); }
    QString credenciais() const { return m_dir.filePath(QStringLiteral("credenciais")); }
    QString usuario() const { return m_usuario; }
    QString pasta() const { return m_dir.path(); }

    // Ends smbd by its process id, then whatever it started that is still there.
    void para() {
        // SIGTERM first, so that smbd can end its own children, and SIGKILL when 5 s were not
        // enough. A second call finds the process not running and goes on to the sweep below, so
        // calling para() before the destructor does is fine.
        if (m_smbd.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_smbd.processId()), SIGTERM);
            if (!m_smbd.waitForFinished(5000)) {
                ::kill(static_cast<pid_t>(m_smbd.processId()), SIGKILL);
                m_smbd.waitForFinished(2000);
            }
        }
        // The children serving connections may outlive the main process for a moment. They get up
        // to 5 s to leave by themselves before those still listed are killed.
        QElapsedTimer t;
        t.start();
        while (!processos().isEmpty() && t.elapsed() < 5000)
            QThread::msleep(50);
        for (qint64 pid : processos())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // Live (not zombie) processes started from this server's configuration file.
    QList<qint64> processos() const {
        QList<qint64> pids;
        // Before the configuration path is set there is nothing to look for. The check is
        // essential: an empty text is contained in every command line, and para() would then kill
        // every process it could list.
        if (m_conf.isEmpty())
            return pids;
        const QByteArray conf = m_conf.toLocal8Bit();
        for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numero = false;
            const qint64 pid = d.toLongLong(&numero);
            // Folders of /proc that are not a number, such as "sys", are not processes.
            if (!numero)
                continue;
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid)),
                stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process can end between the listing and this point; its files then fail to open
            // and it is skipped.
            if (!cmd.open(QIODevice::ReadOnly) || !cmd.readAll().contains(conf) ||
                !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray s = stat.readAll();
            // The program's name stands in parentheses and may itself contain one, so the last ")"
            // is what ends it. In "812 (smbd) S 1" the state letter is two places after it; "Z" is
            // a zombie, already dead and waiting for its parent.
            const qsizetype fim = s.lastIndexOf(')');
            if (fim >= 0 && s.mid(fim + 2, 1) != "Z")
                pids << pid;
        }
        return pids;
    }

private:
    // Returns an empty text once the server answers, otherwise the reason for the tests to show.
    // The steps depend on each other: pdbedit and smbd both read the configuration, and pdbedit
    // creates the user database inside the folders made here.
    QString inicia() {
        if (::geteuid() != 0)
            return QStringLiteral("smbd precisa de root (troca de usuário por conexão)");
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                               QStringLiteral("/usr/bin")};
        // Looked up in these folders and not through PATH, which often leaves out the sbin ones.
        const QString smbd = QStandardPaths::findExecutable(QStringLiteral("smbd"), sbin);
        const QString pdbedit = QStandardPaths::findExecutable(QStringLiteral("pdbedit"), sbin);
        if (smbd.isEmpty() || pdbedit.isEmpty())
            return QStringLiteral("smbd ou pdbedit não instalados (pacote samba)");
        if (!m_dir.isValid())
            return QStringLiteral("sem pasta temporária");
        for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "share"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        {
            // Listening on port 0 makes the kernel pick a free port. The block closes this
            // listener again, since smbd could not bind the port while it was held.
            QTcpServer livre;
            if (!livre.listen(QHostAddress::LocalHost, 0))
                return QStringLiteral("sem porta livre");
            m_porta = livre.serverPort();
        }
        const QString p = m_dir.path();
        m_conf = m_dir.filePath(QStringLiteral("smb.conf"));
        QFile conf(m_conf);
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("não foi possível gravar smb.conf");
        // %1 is the temporary folder and %2 the port. "map to guest = never" makes a wrong user or
        // password fail instead of being let in as a guest, so a test that connects has really
        // used the credentials.
        conf.write(QStringLiteral(
                       "[global]\n"
                       "  netbios name = PDV2\n  workgroup = WORKGROUP\n  server role = standalone server\n"
                       "  smb ports = %2\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                       "  private dir = %1/private\n  lock directory = %1/lock\n"
                       "  state directory = %1/state\n  cache directory = %1/cache\n"
                       "  pid directory = %1/pid\n  ncalrpc dir = %1/ncalrpc\n  log file = %1/log\n"
                       "  passdb backend = tdbsam:%1/private/passdb.tdb\n  map to guest = never\n"
                       "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n"
                       "  disable spoolss = yes\n"
                       "[K]\n  path = %1/share\n  read only = no\n"
                       "[LEITURA]\n  path = %1/share\n  read only = yes\n")
                       .arg(p)
                       .arg(m_porta)
                       .toLocal8Bit());
        // Closing flushes the text to disk before pdbedit reads it.
        conf.close();

        // Samba needs a system account behind its user, so the account running the test is taken.
        const passwd* pw = ::getpwuid(::geteuid());
        m_usuario = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
        // A new password for every server; it leaves this function just through pdbedit's input
        // and the credentials file.
        const QString senha = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess add;
        add.start(pdbedit, {QStringLiteral("-s"), m_conf, QStringLiteral("-a"), QStringLiteral("-u"),
                            m_usuario, QStringLiteral("-t")});
        // With -t, pdbedit reads the password and its confirmation from standard input, hence
        // twice. Passing it as an argument would show it in the process list.
        add.write((senha + '\n' + senha + '\n').toLocal8Bit());
        add.closeWriteChannel();
        if (!add.waitForFinished(20000) || add.exitCode() != 0)
            return QStringLiteral("pdbedit falhou: ") + QString::fromLocal8Bit(add.readAllStandardError());
        QFile cred(credenciais());
        if (!cred.open(QIODevice::WriteOnly))
            return QStringLiteral("não foi possível gravar as credenciais");
        // The permissions are narrowed while the file is still empty, before the password goes in.
        cred.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        cred.write(QStringLiteral("username = %1\npassword = %2\ndomain = WORKGROUP\n")
                       .arg(m_usuario, senha)
                       .toLocal8Bit());
        cred.close();

        m_smbd.setProgram(smbd);
        m_smbd.setArguments({QStringLiteral("--foreground"), QStringLiteral("--no-process-group"),
                             QStringLiteral("--debug-stdout"), QStringLiteral("-s"), m_conf});
        m_smbd.setProcessChannelMode(QProcess::MergedChannels);
        // Output goes to a file, so no pipe has to be drained while the tests run, and the failure
        // message below can quote it.
        m_smbd.setStandardOutputFile(m_dir.filePath(QStringLiteral("smbd.out")));
        // A session of its own: when it ends, smbd signals its whole process group, which would
        // otherwise be the test's.
        m_smbd.setChildProcessModifier([] { ::setsid(); });
        m_smbd.start();
        if (!m_smbd.waitForStarted(10000))
            return QStringLiteral("smbd não iniciou: ") + m_smbd.errorString();
        // A started process is not yet a listening one, so the port is tried until it accepts. If
        // smbd has already ended, waiting longer is pointless and the loop stops early.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (m_smbd.state() == QProcess::NotRunning)
                break;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_porta));
            if (s.waitForConnected(200))
                return {};
            QThread::msleep(100);
        }
        // Stopped before the log is read, so nothing is left running and the last lines are in the
        // file.
        para();
        QFile out(m_dir.filePath(QStringLiteral("smbd.out")));
        out.open(QIODevice::ReadOnly);
        return QStringLiteral("smbd não atendeu na porta %1: %2")
            .arg(m_porta)
            .arg(QString::fromLocal8Bit(out.readAll().right(400)));
    }

    // Declared first and therefore destroyed last: the folder is removed after the process object
    // that uses it is gone.
    QTemporaryDir m_dir;
    QString m_conf, m_usuario, m_motivo;
    int m_porta = 0;
    QProcess m_smbd;
};

// What happens to the names in one folder, as the kernel reports it (inotify).
class Vigia {
public:
    explicit Vigia(const QString& pasta) {
        // Non-blocking, so that eventos() returns when the queue is empty instead of waiting for
        // the next change.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(pasta).constData(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~Vigia() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    // Every (name, event mask) since the last call.
    QList<QPair<QString, quint32>> eventos() {
        QList<QPair<QString, quint32>> out;
        // The kernel writes inotify_event structures straight into this buffer, which must be
        // aligned for them.
        alignas(inotify_event) char buf[8192];
        ssize_t n;
        while (m_fd >= 0 && (n = ::read(m_fd, buf, sizeof buf)) > 0)
            for (char* p = buf; p < buf + n;) {
                // Events vary in size: a fixed header, then len bytes of name padded with zeros.
                // The next one starts after both. An event about the watched folder itself has len
                // 0 and no name.
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                out.append({e->len ? QFile::decodeName(e->name) : QString(), e->mask});
                p += sizeof(inotify_event) + e->len;
            }
        return out;
    }

private:
    int m_fd = -1;
};

// The files under a folder with their contents, relative names as keys.
using Arvore = QMap<QString, QByteArray>;
inline Arvore arvore(const QString& pasta) {
    QMap<QString, QByteArray> out;
    // Hidden files are included, so a forgotten temporary file shows up in a comparison. Folders
    // are not listed; a tree of empty folders gives an empty map.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        out.insert(QDir(pasta).relativeFilePath(f), file.readAll());
    }
    return out;
}

} // namespace tarvona::teste
