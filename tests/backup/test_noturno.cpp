// The nightly run of tarvona-backup as the user's timer starts it, and what the program tells at its
// next start.
#include "app/inicio.h"
#include "backup/automatico.h"
#include "backup/instancia.h"
#include "data/inifile.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "ui/prompt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvona;

class TestNoturno : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dados, m_backup;

    struct Run {
        int status;
        QString out, err;
    };
    // The timer's environment: the session's HOME and state folder, the data folder by variable.
    Run roda(const QString& dados) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", m_tmp->filePath("casa"));
        e.insert("XDG_STATE_HOME", m_tmp->filePath("estado"));
        e.insert("TARVONA_DATA_DIR", dados);
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(TARVONA_BACKUP_EXE), {"automatic"});
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    void ajusta(const QString& chave, const QString& valor) {
        data::IniFile(data::iniPath(m_dados)).write("Backup", chave, valor);
    }
    static QStringList nomes(const QString& pasta) {
        QStringList n = QDir(pasta).entryList(QDir::Files, QDir::Name);
        n.removeAll(QString::fromLatin1(kFolderLockName));
        return n;
    }
    // Names carry the second: a second run waits for the next one instead of hoping for it.
    static void proximoSegundo() {
        const qint64 agora = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == agora)
            QTest::qWait(20);
    }
    QStringList avisosDoInicio(const QString& dados) {
        ui::Prompt::clear();
        ui::Prompt::queueAnswer(ui::Prompt::Answer::Ok);
        app::avisaBackupFalho(dados);
        QStringList textos;
        for (const ui::Prompt::Asked& a : ui::Prompt::asked())
            textos << a.title + QStringLiteral(": ") + a.text;
        return textos;
    }

private slots:
    void initTestCase() { ui::Prompt::setTestMode(true); }
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_tmp->filePath("estado")));
        m_dados = m_tmp->filePath("dados");
        m_backup = m_tmp->filePath("copias");
        QVERIFY(QDir().mkpath(m_dados));
        { data::TModulo m(data::connectionSettings(m_dados)); } // a real database, closed again
        ajusta("Pasta", m_backup);
    }

    // The keep-count counts only the nightly archives: the oldest beyond it go, each with its
    // volumes; the window's automatic archive, a manual one and anything else stay.
    void keepsTheNewest_data() {
        QTest::addColumn<QString>("manter");
        QTest::addColumn<int>("antigos");
        QTest::addColumn<int>("ficam");
        QTest::addRow("padrão, com mais antigos que ele") << "" << 9 << 7;
        QTest::addRow("padrão, com menos") << "" << 3 << 4;
        QTest::addRow("dois") << "2" << 5 << 2;
        QTest::addRow("um, sem nenhum antes") << "1" << 0 << 1;
        QTest::addRow("espaços em volta") << " 3 " << 4 << 3;
    }
    void keepsTheNewest() {
        QFETCH(QString, manter);
        QFETCH(int, antigos);
        QFETCH(int, ficam);
        if (!manter.isEmpty())
            ajusta("Manter", manter);
        QVERIFY(QDir().mkpath(m_backup));
        QStringList velhos;
        for (int i = 0; i < antigos; ++i) {
            const QString base =
                QStringLiteral("tarvona-2026-12-%1-030000").arg(i + 1, 2, 10, QLatin1Char('0'));
            velhos << base + ".bck";
            for (const QString& f : {base + ".bck", base + ".002"}) {
                QFile arq(QDir(m_backup).filePath(f));
                QVERIFY(arq.open(QIODevice::WriteOnly));
            }
        }
        const QStringList outros = {"tabs_Bak.bck", "loja.bck", "tarvona-2026-12-01.bck",
                                    "tarvona-notas.txt"};
        for (const QString& f : outros) {
            QFile arq(QDir(m_backup).filePath(f));
            QVERIFY(arq.open(QIODevice::WriteOnly));
        }

        const Run r = roda(m_dados);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QStringList noturnos = backup::arquivosNoturnos(m_backup);
        QCOMPARE(noturnos.size(), ficam);
        const QString novo = noturnos.last();
        QVERIFY2(r.out.contains(novo), qPrintable(r.out));
        // The newest old ones are kept, with their volumes; the others are gone with theirs.
        const QStringList guardados = velhos.mid(qMax(0, antigos - (ficam - 1)));
        for (const QString& v : velhos) {
            const bool fica = guardados.contains(v);
            QCOMPARE(QFile::exists(QDir(m_backup).filePath(v)), fica);
            QCOMPARE(QFile::exists(QDir(m_backup).filePath(QString(v).replace(".bck", ".002"))), fica);
        }
        for (const QString& f : outros)
            QVERIFY2(QFile::exists(QDir(m_backup).filePath(f)), qPrintable(f));
        // The new archive holds the data folder and reads back whole.
        QProcess list;
        list.start(QStringLiteral(TARVONA_BACKUP_EXE), {"list", novo});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 0);
        const QString listado = QString::fromLocal8Bit(list.readAllStandardOutput());
        QVERIFY2(listado.contains("DbTarvona.fdb") && listado.contains("tarv.ini"), qPrintable(listado));
        QVERIFY(avisosDoInicio(m_dados).isEmpty());
    }

    // Archives split into volumes: the next night's run deletes the previous archive's volumes too.
    void volumesOfTheDeletedArchiveGoToo() {
        ajusta("Manter", "1");
        ajusta("TamanhoVolume", "1");
        const Run primeira = roda(m_dados);
        QVERIFY2(primeira.status == 0, qPrintable(primeira.err));
        const QStringList antes = nomes(m_backup);
        QVERIFY2(antes.size() > 1, qPrintable(antes.join(' ')));
        proximoSegundo();
        const Run segunda = roda(m_dados);
        QVERIFY2(segunda.status == 0, qPrintable(segunda.err));
        const QStringList depois = nomes(m_backup);
        QCOMPARE(depois.size(), antes.size());
        for (const QString& f : antes)
            QVERIFY2(!depois.contains(f), qPrintable(f));
    }

    // A failed night: non-zero status with the reason for the journal, nothing half-written in the
    // backup folder, no old archive deleted, and the program's next start says when and why until
    // a night succeeds.
    void failureToldAtNextStart_data() {
        QTest::addColumn<QString>("causa");
        QTest::addColumn<QString>("motivo");
        QTest::addRow("programa aberto") << "aberto"
                                         << "o Tarvona estava aberto com a pasta de dados";
        QTest::addRow("quantidade inválida") << "manter"
                                             << "\"Back-ups noturnos mantidos\"";
        QTest::addRow("zero mantidos") << "zero"
                                       << "use um número de 1 a 999";
        QTest::addRow("pasta impossível") << "pasta"
                                          << "não pôde ser criada";
    }
    void failureToldAtNextStart() {
        QFETCH(QString, causa);
        QFETCH(QString, motivo);
        QVERIFY(QDir().mkpath(m_backup));
        const QString velho = QDir(m_backup).filePath("tarvona-2026-12-01-030000.bck");
        {
            QFile f(velho);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ajusta("Manter", "1");
        std::shared_ptr<FolderLock> programa;
        if (causa == "aberto") {
            QString porque;
            programa = FolderLock::take(m_dados, &porque);
            QVERIFY2(programa, qPrintable(porque));
        } else if (causa == "manter") {
            ajusta("Manter", "sete");
        } else if (causa == "zero") {
            ajusta("Manter", "0");
        } else {
            QFile arquivo(m_tmp->filePath("arquivo"));
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            ajusta("Pasta", m_tmp->filePath("arquivo/copias"));
        }
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
        const Run r = roda(m_dados);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(motivo), qPrintable(r.err));
        QCOMPARE(nomes(m_backup), QStringList{"tarvona-2026-12-01-030000.bck"});

        const QStringList avisos = avisosDoInicio(m_dados);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].startsWith("Back-up automático: O último back-up automático falhou em "),
                 qPrintable(avisos[0]));
        QVERIFY2(avisos[0].contains(motivo), qPrintable(avisos[0]));
        // The moment is the run's, as the attendant reads dates.
        const QString quando = avisos[0].section(" em ", 1).section(": ", 0, 0);
        const QDateTime lido = QDateTime::fromString(quando, "dd/MM/yyyy HH:mm:ss");
        QVERIFY2(lido.isValid() && lido >= antes && lido <= QDateTime::currentDateTime(), qPrintable(quando));
        // Another data folder's program is not told of this one.
        QVERIFY(avisosDoInicio(m_tmp->filePath("outra")).isEmpty());
        // Told at every start until a night succeeds.
        QCOMPARE(avisosDoInicio(m_dados).size(), 1);

        programa.reset();
        ajusta("Manter", "1");
        ajusta("Pasta", m_backup);
        proximoSegundo();
        const Run depois = roda(m_dados);
        QVERIFY2(depois.status == 0, qPrintable(depois.err));
        QVERIFY(avisosDoInicio(m_dados).isEmpty());
        QVERIFY(!QFile::exists(velho));
    }
};

QTEST_MAIN(TestNoturno)
#include "test_noturno.moc"
