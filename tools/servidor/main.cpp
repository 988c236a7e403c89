// tarvona-servidor: prepares the Firebird server of two booths and checks it from a booth.
#include "core/versao.h"
#include "data/database.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "data/schema.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace tarvona;
using namespace Firebird;

namespace {

const char kUso[] =
    "uso:\n"
    "  tarvona-servidor preparar [--banco CAMINHO] [--usuario NOME] [--porta N] [--nome COMPUTADOR]\n"
    "  tarvona-servidor verificar COMPUTADOR [--banco CAMINHO] [--usuario NOME] [--porta N]\n"
    "                   [--data-dir PASTA]\n"
    "  tarvona-servidor --version\n"
    "preparar, no computador do servidor (como root): confere o servidor Firebird, cria o usuário\n"
    "(padrão TARVONA) com a senha digitada e o banco (padrão /var/lib/firebird/3.0/data/tarvona.fdb)\n"
    "com todas as tabelas, e mostra as linhas do tarv.ini de cada cabine.\n"
    "verificar, numa cabine: diz se o servidor responde e se o banco pode ser usado.\n";

const QString kBancoPadrao = QStringLiteral("/var/lib/firebird/3.0/data/tarvona.fdb");
const QString kUsuarioPadrao = QStringLiteral("TARVONA");
const char kSenhaSysdba[] = "/etc/firebird/3.0/SYSDBA.password";
constexpr int kPortaPadrao = 3050;
constexpr int kSenhaMinima = 8;

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// A refusal or failure for the person at the terminal; main prints it and exits with 1.
struct Falha {
    QString texto;
};

struct Args {
    QString comando;
    QStringList posicionais;
    QMap<QString, QString> valores;
};

std::optional<Args> analisa(const QStringList& argv) {
    static const QStringList comValor = {"--banco", "--usuario", "--porta", "--nome", "--data-dir"};
    if (argv.size() < 2)
        return std::nullopt;
    Args a;
    a.comando = argv[1];
    for (qsizetype i = 2; i < argv.size(); ++i) {
        QString arg = argv[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            a.posicionais << arg;
            continue;
        }
        QString valor;
        const qsizetype igual = arg.indexOf(QLatin1Char('='));
        if (igual > 0) {
            valor = arg.mid(igual + 1);
            arg.truncate(igual);
        } else if (i + 1 < argv.size()) {
            valor = argv[++i];
        } else {
            err() << "tarvona-servidor: falta o valor de " << arg << "\n";
            return std::nullopt;
        }
        if (!comValor.contains(arg)) {
            err() << "tarvona-servidor: opção desconhecida: " << arg << "\n";
            return std::nullopt;
        }
        a.valores[arg] = valor;
    }
    return a;
}

int porta(const Args& a) {
    if (!a.valores.contains("--porta"))
        return kPortaPadrao;
    bool ok = false;
    const int p = a.valores["--porta"].toInt(&ok);
    if (!ok || p < 1 || p > 65535)
        throw Falha{QStringLiteral("--porta: \"%1\" não é uma porta (um número de 1 a 65535).")
                        .arg(a.valores["--porta"])};
    return p;
}

QString usuario(const Args& a, const QString& padrao) {
    const QString u = a.valores.value("--usuario", padrao).toUpper();
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!nome.match(u).hasMatch())
        throw Falha{
            QStringLiteral("--usuario: \"%1\" não serve: use letras sem acento, números e _, começando "
                           "por uma letra, até 31 caracteres.")
                .arg(u)};
    if (u == QLatin1String("SYSDBA"))
        throw Falha{QStringLiteral("--usuario: o Tarvona usa um usuário próprio, não o SYSDBA.")};
    return u;
}

QString banco(const Args& a, const QString& padrao) {
    const QString b = a.valores.value("--banco", padrao);
    if (!b.startsWith(QLatin1Char('/')) || b.contains(QLatin1Char(':')) || !b.endsWith(QLatin1String(".fdb")))
        throw Falha{QStringLiteral("--banco: \"%1\" não serve: dê o caminho completo do arquivo no servidor, "
                                   "terminado em .fdb e sem \":\" (por exemplo %2).")
                        .arg(b, kBancoPadrao)};
    return b;
}

QString servidor(const QString& computador, int p) {
    return p == kPortaPadrao ? computador : QStringLiteral("%1/%2").arg(computador).arg(p);
}

// Whether something takes connections there, within a few seconds.
bool responde(const QString& computador, int p, QString* porque) {
    QTcpSocket s;
    s.connectToHost(computador, static_cast<quint16>(p));
    if (s.waitForConnected(3000))
        return true;
    *porque = s.error() == QAbstractSocket::HostNotFoundError ? QStringLiteral("computador não encontrado")
              : s.error() == QAbstractSocket::ConnectionRefusedError
                  ? QStringLiteral("conexão recusada: o servidor Firebird não está rodando")
                  : QStringLiteral("sem resposta em 3 segundos");
    return false;
}

// A password typed at the terminal without showing it, twice; one line of standard input otherwise.
QString leSenha(const QString& pedido) {
    if (!isatty(STDIN_FILENO)) {
        std::string linha;
        std::getline(std::cin, linha);
        return QString::fromStdString(linha);
    }
    const auto uma = [](const QString& texto) {
        err() << texto << Qt::flush;
        termios antes{};
        tcgetattr(STDIN_FILENO, &antes);
        termios sem = antes;
        sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
        std::string linha;
        std::getline(std::cin, linha);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        err() << "\n" << Qt::flush;
        return QString::fromStdString(linha);
    };
    const QString primeira = uma(pedido);
    if (uma(QStringLiteral("Repita a senha: ")) != primeira)
        throw Falha{QStringLiteral("As duas senhas digitadas são diferentes. Nada foi feito.")};
    return primeira;
}

// The SYSDBA password of the Debian server: ISC_PASSWORD, else the file the package wrote.
QString senhaSysdba() {
    const QString env = qEnvironmentVariable("ISC_PASSWORD");
    if (!env.isEmpty())
        return env;
    QFile f(QString::fromLatin1(kSenhaSysdba));
    if (!f.open(QIODevice::ReadOnly))
        throw Falha{QStringLiteral("A senha do SYSDBA fica em %1, que só o root lê: rode com sudo (ou dê a "
                                   "senha na variável ISC_PASSWORD).")
                        .arg(QString::fromLatin1(kSenhaSysdba))};
    static const QRegularExpression linha(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = linha.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch() || m.captured(1).isEmpty())
        throw Falha{QStringLiteral("%1 não tem a linha ISC_PASSWORD=... da senha do SYSDBA.")
                        .arg(QString::fromLatin1(kSenhaSysdba))};
    return m.captured(1);
}

// Debian's server listens only to its own machine unless told otherwise: the booths then cannot reach
// it. Empty when it listens to the network.
QString soDesteComputador() {
    const QString conf = QStringLiteral("/etc/firebird/3.0/firebird.conf");
    QFile f(conf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression linha(QStringLiteral("^\\s*RemoteBindAddress\\s*=\\s*(\\S+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = linha.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch())
        return {};
    const QString endereco = m.captured(1).toLower();
    if (endereco != QLatin1String("localhost") && !endereco.startsWith(QLatin1String("127.")) &&
        endereco != QLatin1String("::1"))
        return {};
    return QStringLiteral(
               "Atenção: o servidor só aceita conexões deste computador (RemoteBindAddress = %1 em "
               "%2). Para as cabines, ponha um # no começo dessa linha e reinicie o servidor:\n"
               "  systemctl restart firebird3.0\n")
        .arg(m.captured(1), conf);
}

// A name or password inside a statement that takes no parameters: a quoted literal.
QString literal(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The engine's own client calls the program's data layer has no use for: a database created or
// dropped on a server.
class Motor {
public:
    Motor() : m_master(fb_get_master_interface()), m_util(m_master->getUtilInterface()) {}

    // Creates an empty database on the server, owned by `user`.
    void cria(const QString& caminho, const QString& user, const QString& senha) {
        ThrowStatusWrapper st(m_master->getStatus());
        IProvider* prov = m_master->getDispatcher();
        IXpbBuilder* dpb = nullptr;
        try {
            login(st, dpb, user, senha);
            dpb->insertInt(&st, isc_dpb_page_size, 16384);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(&st, isc_dpb_connect_timeout, 10);
            IAttachment* att = prov->createDatabase(&st, caminho.toUtf8().constData(),
                                                    dpb->getBufferLength(&st), dpb->getBuffer(&st));
            att->detach(&st);
        } catch (const FbException& e) {
            fim(dpb, prov, st);
            throw Falha{texto(e)};
        }
        fim(dpb, prov, st);
    }

    // Drops a database; quietly does nothing when it cannot.
    void apaga(const QString& caminho, const QString& user, const QString& senha) {
        ThrowStatusWrapper st(m_master->getStatus());
        IProvider* prov = m_master->getDispatcher();
        IXpbBuilder* dpb = nullptr;
        try {
            login(st, dpb, user, senha);
            IAttachment* att = prov->attachDatabase(&st, caminho.toUtf8().constData(),
                                                    dpb->getBufferLength(&st), dpb->getBuffer(&st));
            att->dropDatabase(&st);
        } catch (const FbException&) {
        }
        fim(dpb, prov, st);
    }

private:
    // The connection's parameters, starting with the login. `dpb` is set before anything else can
    // throw, so that the caller's `fim` disposes of it.
    void login(ThrowStatusWrapper& st, IXpbBuilder*& dpb, const QString& user, const QString& senha) const {
        dpb = m_util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, senha.toUtf8().constData());
    }
    static void fim(IXpbBuilder* dpb, IProvider* prov, ThrowStatusWrapper& st) {
        if (dpb)
            dpb->dispose();
        prov->release();
        st.dispose();
    }
    QString texto(const FbException& e) const {
        const ISC_STATUS* v = e.getStatus()->getErrors();
        for (const ISC_STATUS* p = v; p && *p != isc_arg_end; p += 2)
            if (p[0] == isc_arg_gds) {
                if (p[1] == isc_login)
                    return QStringLiteral("usuário ou senha recusados pelo servidor");
                if (p[1] == isc_network_error)
                    return QStringLiteral("o servidor não respondeu");
                if (p[1] == isc_io_error)
                    break;
            }
        char buf[1024];
        m_util->formatStatus(buf, sizeof buf, e.getStatus());
        return QStringLiteral("o servidor recusou (%1)").arg(QString::fromUtf8(buf).simplified());
    }

    IMaster* m_master;
    IUtil* m_util;
};

data::ConnectionSettings conexao(const QString& caminho, const QString& user, const QString& senha) {
    data::ConnectionSettings s;
    s.database = caminho;
    s.createIfMissing = false;
    s.user = user;
    s.password = senha;
    s.connectTimeout = 10;
    s.responseTimeout = 0;
    return s;
}

// The database exactly as a booth's first start leaves it, created by its own user.
int preparar(const Args& a) {
    if (!a.posicionais.isEmpty())
        throw Falha{QStringLiteral("preparar não recebe argumentos além das opções.")};
    const int p = porta(a);
    const QString user = usuario(a, kUsuarioPadrao);
    const QString caminho = banco(a, kBancoPadrao);
    const QString computador = a.valores.value("--nome", QHostInfo::localHostName());

    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-query"), {"-W", "-f=${Status}", "firebird3.0-server"});
    if (!dpkg.waitForFinished(30000) || !dpkg.readAllStandardOutput().contains("install ok installed"))
        throw Falha{QStringLiteral("O servidor Firebird não está instalado neste computador. Instale-o com:\n"
                                   "  apt-get install firebird3.0-server")};
    QString porque;
    if (!responde(QStringLiteral("127.0.0.1"), p, &porque))
        throw Falha{
            QStringLiteral("O servidor Firebird não responde na porta %1 deste computador (%2). Ligue-o "
                           "com:\n  systemctl enable --now firebird3.0")
                .arg(p)
                .arg(porque)};
    if (QFileInfo::exists(caminho))
        throw Falha{QStringLiteral("O banco %1 já existe e não foi alterado. Para um banco novo, dê outro "
                                   "caminho com --banco.")
                        .arg(caminho)};
    const QString sysdba = senhaSysdba();

    const QString senha =
        leSenha(QStringLiteral("Senha do usuário %1 (a mesma vai em cada cabine): ").arg(user));
    if (senha.size() < kSenhaMinima)
        throw Falha{
            QStringLiteral("A senha do usuário %1 precisa ter ao menos %2 caracteres. Nada foi feito.")
                .arg(user)
                .arg(kSenhaMinima)};
    if (std::any_of(senha.cbegin(), senha.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw Falha{
            QStringLiteral("A senha do usuário %1 não pode ter caracteres de controle. Nada foi feito.")
                .arg(user)};

    const QString local = QStringLiteral("127.0.0.1/%1:").arg(p);
    // A database of its own, dropped at the end, carries the SYSDBA's statements on users: the
    // server's security database may have any name.
    const QString auxiliar = local + caminho + QStringLiteral(".preparando");
    const QString alvo = local + caminho;
    Motor motor;
    motor.apaga(auxiliar, QStringLiteral("SYSDBA"), sysdba);
    motor.cria(auxiliar, QStringLiteral("SYSDBA"), sysdba);
    bool usuarioCriado = false, bancoCriado = false;
    std::unique_ptr<data::Database> adm;
    try {
        adm = data::Database::open(conexao(auxiliar, QStringLiteral("SYSDBA"), sysdba), false);
        if (adm->scalar(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {user})
                .toInt() > 0)
            throw Falha{
                QStringLiteral("O usuário %1 já existe neste servidor e não foi alterado. Escolha outro "
                               "nome com --usuario.")
                    .arg(user)};
        adm->executeImmediate(QStringLiteral("CREATE USER %1 PASSWORD %2").arg(user, literal(senha)));
        adm->executeImmediate(QStringLiteral("GRANT CREATE DATABASE TO USER %1").arg(user));
        adm->commit();
        usuarioCriado = true;
        motor.cria(alvo, user, senha);
        bancoCriado = true;
        {
            auto db = data::Database::open(conexao(alvo, user, senha), false);
            data::createSchema(*db);
            db->commit();
        }
        // What a first start adds beyond the tables (indexes, unique numbers).
        { data::TModulo modulo(conexao(alvo, user, senha)); }
        adm->executeImmediate(QStringLiteral("REVOKE CREATE DATABASE FROM USER %1").arg(user));
        adm->commit();
    } catch (...) {
        if (bancoCriado)
            motor.apaga(alvo, user, senha);
        if (adm && usuarioCriado) {
            try {
                adm->executeImmediate(QStringLiteral("DROP USER %1").arg(user));
                adm->commit();
            } catch (const Error&) {
            }
        }
        adm.reset();
        motor.apaga(auxiliar, QStringLiteral("SYSDBA"), sysdba);
        throw;
    }
    adm.reset();
    motor.apaga(auxiliar, QStringLiteral("SYSDBA"), sysdba);

    out() << "Banco " << caminho << " criado, do usuário " << user << ".\n"
          << "Em cada cabine, no tarv.ini da pasta de dados:\n\n"
          << "[Banco]\n"
          << "Caminho=" << servidor(computador, p) << ":" << caminho << "\n"
          << "Usuario=" << user << "\n\n"
          << "e a senha em Cadastros, aba Avançado (ou na variável TARVONA_DB_PASSWORD). Para conferir de "
             "uma cabine:\n  tarvona-servidor verificar "
          << computador << (p == kPortaPadrao ? QString() : QStringLiteral(" --porta %1").arg(p)) << "\n"
          << "Abra a porta " << p << " só para a rede da loja.\n"
          << soDesteComputador();
    return 0;
}

// From a booth: the server answers, and the database opens with this booth's user and password and
// has the tables, which that user may write.
int verificar(const Args& a) {
    if (a.posicionais.size() != 1)
        throw Falha{QStringLiteral("verificar: informe o computador do servidor (tarvona-servidor verificar "
                                   "COMPUTADOR).")};
    const QString computador = a.posicionais[0];
    const int p = porta(a);
    const QString dir =
        a.valores.contains("--data-dir") ? QDir(a.valores["--data-dir"]).absolutePath() : data::dataDir({});
    // This booth's own settings give the user, the password and the path, unless told otherwise.
    const data::ConnectionSettings daqui = data::connectionSettings(dir);
    QString caminhoIni;
    if (data::isServerPath(daqui.database))
        caminhoIni = daqui.database.mid(daqui.database.indexOf(QLatin1Char(':')) + 1);
    const QString caminho = banco(a, caminhoIni.isEmpty() ? kBancoPadrao : caminhoIni);
    const QString user =
        usuario(a, daqui.user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 ? kUsuarioPadrao
                                                                                         : daqui.user);
    QString senha = daqui.password;
    if (senha.isEmpty())
        senha = leSenha(QStringLiteral("Senha do usuário %1: ").arg(user));

    QString porque;
    if (!responde(computador, p, &porque))
        throw Falha{
            QStringLiteral("O servidor %1 não responde na porta %2: %3.").arg(computador).arg(p).arg(porque)};
    out() << "O servidor " << computador << " responde na porta " << p << ".\n" << Qt::flush;

    const QString alvo = servidor(computador, p) + QLatin1Char(':') + caminho;
    try {
        auto db = data::Database::open(conexao(alvo, user, senha), false);
        const int tabelas =
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                      "('TBSERVICO', 'TBVALOR', 'TBCLIENTE', 'TBRECEBER', 'TBCAIXA', "
                                      "'TBRECEBIMENTOS', 'TBEXCLUSOES')"))
                .toInt();
        if (tabelas < 7)
            throw Falha{QStringLiteral("O banco %1 abre, mas não é um banco do Tarvona (faltam tabelas). "
                                       "Prepare-o com tarvona-servidor preparar no servidor.")
                            .arg(alvo)};
        // Privileges are checked when a statement is prepared: a write that touches no row says
        // whether this user may write.
        db->executeImmediate(QStringLiteral("UPDATE TBSERVICO SET PLACA = PLACA WHERE 1 = 0"));
        const qint64 entradas = db->scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO")).toLongLong();
        db->rollback();
        out() << "O banco " << alvo << " pode ser usado pelo usuário " << user << " (" << entradas
              << (entradas == 1 ? " entrada" : " entradas") << ").\n";
    } catch (const data::DbError& e) {
        if (e.hasCode(isc_login))
            throw Falha{
                QStringLiteral("O servidor recusou o usuário %1 com esta senha: confira a senha em "
                               "Cadastros, aba Avançado (ou TARVONA_DB_PASSWORD) e o usuário no tarv.ini.")
                    .arg(user)};
        throw Falha{
            QStringLiteral("O banco %1 não pode ser usado pelo usuário %2: %3").arg(alvo, user, e.message())};
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (respondeVersao(argc, argv, "tarvona-servidor"))
        return 0;
    QCoreApplication app(argc, argv);
    const auto args = analisa(app.arguments());
    if (!args) {
        err() << kUso;
        return 2;
    }
    try {
        if (args->comando == QLatin1String("preparar"))
            return preparar(*args);
        if (args->comando == QLatin1String("verificar"))
            return verificar(*args);
    } catch (const Falha& f) {
        err() << "tarvona-servidor: " << f.texto << "\n";
        return 1;
    } catch (const Error& e) {
        err() << "tarvona-servidor: " << e.message() << "\n";
        return 1;
    }
    err() << kUso;
    return 2;
}
