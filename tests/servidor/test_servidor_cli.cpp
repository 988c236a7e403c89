// tarvona-servidor against a Firebird server of the test's own, as the owner runs it on the server
// and at a booth.
#include "data/inifile.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "support/servidor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvona;

class TestServidorCli : public QObject {
    Q_OBJECT

    std::unique_ptr<teste::ServidorFirebird> m_servidor;
    QTemporaryDir m_tmp;
    int m_n = 0;

    struct Saida {
        int status;
        QString out, err;
    };
    Saida roda(const QStringList& args, const QByteArray& entrada, const QMap<QString, QString>& env = {}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("ISC_USER");
        e.remove("ISC_PASSWORD");
        e.remove("TARVONA_DB_PASSWORD");
        e.insert("TARVONA_DATA_DIR", m_tmp.filePath("sem-dados"));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(TARVONA_SERVIDOR_EXE), args);
        p.write(entrada);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("não terminou")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString porta() const { return QString::number(m_servidor->porta()); }
    QString novoBanco() {
        return QDir(m_servidor->pasta()).filePath(QStringLiteral("loja%1.fdb").arg(++m_n));
    }
    Saida prepara(const QString& banco, const QString& usuario, const QByteArray& senha,
                  const QString& sysdba = {}, const QString& p = {}) {
        return roda({"preparar", "--porta", p.isEmpty() ? porta() : p, "--banco", banco, "--usuario", usuario,
                     "--nome", "127.0.0.1"},
                    senha + "\n", {{"ISC_PASSWORD", sysdba.isEmpty() ? m_servidor->senha() : sysdba}});
    }
    // The users the server knows, read as SYSDBA.
    qint64 usuarios(const QString& nome) {
        data::TModulo adm(m_servidor->conexao(QStringLiteral("adm.fdb")));
        return adm.db().scalar("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?", {nome}).toLongLong();
    }
    data::ConnectionSettings comoCabine(const QString& banco, const QString& usuario, const QString& senha) {
        data::ConnectionSettings s;
        s.database = QStringLiteral("127.0.0.1/%1:%2").arg(porta(), banco);
        s.createIfMissing = false;
        s.user = usuario;
        s.password = senha;
        return s;
    }

private slots:
    void initTestCase() {
        m_servidor = std::make_unique<teste::ServidorFirebird>();
        if (!m_servidor->ativo())
            QSKIP(qPrintable(QStringLiteral("sem servidor Firebird: ") + m_servidor->erro()));
        const QString erro = m_servidor->criaBanco(QStringLiteral("adm.fdb"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }
    void cleanupTestCase() { m_servidor.reset(); }

    // The database a booth opens with the printed lines: owned by the shop's user, with every table
    // and what a first start adds, and writable by that user; the booth's check says so.
    void preparesAndChecks() {
        const QString banco = novoBanco();
        const Saida r = prepara(banco, "caixa", "senha-da-loja");
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString caminho = QStringLiteral("Caminho=127.0.0.1/%1:%2").arg(porta(), banco);
        QVERIFY2(r.out.contains("[Banco]\n" + caminho + "\nUsuario=CAIXA\n"), qPrintable(r.out));
        QVERIFY(!QFileInfo::exists(banco + ".preparando"));

        {
            data::TModulo cabine(comoCabine(banco, "CAIXA", "senha-da-loja"));
            QVERIFY(!cabine.created());
            QCOMPARE(cabine.db().scalar("SELECT TRIM(MON$OWNER) FROM MON$DATABASE").toString(),
                     QStringLiteral("CAIXA"));
            // The tables, indexes and generators of a database the program makes for itself.
            QVERIFY(cabine.semChaveUnica().isEmpty());
            data::TModulo local(data::connectionSettings(m_tmp.filePath("local")));
            QVERIFY(local.created());
            for (const char* sql :
                 {"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                  "ORDER BY 1",
                  "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER "
                  "BY 1",
                  "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
                  "0 "
                  "ORDER BY 1"})
                QCOMPARE(cabine.db().column(QString::fromLatin1(sql)),
                         local.db().column(QString::fromLatin1(sql)));
            cabine.TBServico->open();
            cabine.TBServico->append();
            cabine.TBServico->setValue("ENTRADAN", 1);
            cabine.TBServico->setValue("PLACA", "ABC1234");
            cabine.TBServico->post();
            cabine.ConfirmaTransacao();
        }

        // The booth's own tarv.ini gives path, user and password.
        const QString dados = m_tmp.filePath("cabine");
        QVERIFY(QDir().mkpath(dados));
        data::IniFile ini(data::iniPath(dados));
        ini.write("Banco", "Caminho", QStringLiteral("127.0.0.1/%1:%2").arg(porta(), banco));
        ini.write("Banco", "Usuario", "CAIXA");
        const Saida v = roda({"verificar", "127.0.0.1", "--porta", porta(), "--data-dir", dados}, {},
                             {{"TARVONA_DB_PASSWORD", "senha-da-loja"}});
        QVERIFY2(v.status == 0, qPrintable(v.err));
        QVERIFY2(v.out.contains("responde na porta " + porta()), qPrintable(v.out));
        QVERIFY2(v.out.contains("pode ser usado pelo usuário CAIXA (1 entrada)"), qPrintable(v.out));
    }

    // Refused or failed: a reason naming what to change, and nothing left behind (no database, no
    // user, no helper database); what existed stays as it was.
    void refusesAndLeavesNothing_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::addRow("banco já existe") << "banco"
                                         << "já existe e não foi alterado";
        QTest::addRow("usuário já existe") << "usuario"
                                           << "O usuário JAEXISTE já existe";
        QTest::addRow("senha curta") << "curta"
                                     << "ao menos 8 caracteres";
        QTest::addRow("senha do SYSDBA errada") << "sysdba"
                                                << "usuário ou senha recusados";
        QTest::addRow("sem servidor na porta") << "porta"
                                               << "não responde na porta";
        QTest::addRow("o SYSDBA como usuário") << "proprio-sysdba"
                                               << "não o SYSDBA";
        QTest::addRow("nome com espaço") << "nome"
                                         << "--usuario: \"DONO LOJA\" não serve";
        QTest::addRow("caminho relativo") << "relativo"
                                          << "--banco: \"loja.fdb\" não serve";
    }
    void refusesAndLeavesNothing() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QString banco = novoBanco();
        QString usuario = QStringLiteral("U%1").arg(m_n);
        QByteArray senha = "senha-boa-1";
        QString sysdba, p;
        if (caso == "banco") {
            QVERIFY(prepara(banco, "existe" + QString::number(m_n), senha).status == 0);
            usuario = "novo" + QString::number(m_n);
        } else if (caso == "usuario") {
            if (usuarios("JAEXISTE") == 0)
                QVERIFY(prepara(novoBanco(), "jaexiste", senha).status == 0);
            usuario = "JAEXISTE";
        } else if (caso == "curta") {
            senha = "curta";
        } else if (caso == "sysdba") {
            sysdba = "nao-e-esta";
        } else if (caso == "porta") {
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
            p = QString::number(livre.serverPort());
        } else if (caso == "proprio-sysdba") {
            usuario = "sysdba";
        } else if (caso == "nome") {
            usuario = "dono loja";
        } else if (caso == "relativo") {
            banco = "loja.fdb";
        }
        const bool existia = QFileInfo::exists(banco);
        const QDateTime antes = QFileInfo(banco).lastModified();
        const qint64 jaHavia = usuarios(usuario.toUpper());

        const Saida r = prepara(banco, usuario, senha, sysdba, p);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(motivo), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(QFileInfo::exists(banco), existia);
        if (existia)
            QCOMPARE(QFileInfo(banco).lastModified(), antes);
        QVERIFY(!QFileInfo::exists(banco + ".preparando"));
        QCOMPARE(usuarios(usuario.toUpper()), jaHavia);
    }

    // From a booth: each way the server or the database can be unusable is told as such.
    void checkTellsWhyUnusable_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::addRow("senha errada") << "senha"
                                      << "O servidor recusou o usuário VERIF com esta senha";
        QTest::addRow("nada na porta") << "porta"
                                       << "não responde na porta";
        QTest::addRow("banco que não existe") << "banco"
                                              << "não pode ser usado pelo usuário VERIF";
    }
    void checkTellsWhyUnusable() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        static QString banco;
        if (banco.isEmpty()) {
            banco = novoBanco();
            const Saida r = prepara(banco, "verif", "senha-boa-2");
            QVERIFY2(r.status == 0, qPrintable(r.err));
        }
        QString p = porta(), alvo = banco, senha = "senha-boa-2";
        QTcpServer livre;
        if (caso == "senha")
            senha = "outra-senha";
        else if (caso == "porta") {
            QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
            p = QString::number(livre.serverPort());
            livre.close();
        } else
            alvo = QDir(m_servidor->pasta()).filePath("nenhum.fdb");
        const Saida v = roda({"verificar", "127.0.0.1", "--porta", p, "--banco", alvo, "--usuario", "verif"},
                             {}, {{"TARVONA_DB_PASSWORD", senha}});
        QCOMPARE(v.status, 1);
        QVERIFY2(v.err.contains(motivo), qPrintable(v.err));
        QVERIFY(!v.out.contains("pode ser usado"));
    }
};

QTEST_MAIN(TestServidorCli)
#include "test_servidor_cli.moc"
