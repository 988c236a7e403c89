/*
 * Exercises the delivery of one sale file to an SMB share or a local folder, checking the reported
 * result as well as what is really on disk. One work file and one SMB server are set up before the
 * cases, and the share is emptied before each data row, so rows don't depend on each other. A case
 * fills a Destino, hands it to entrega and compares the Resultado with the folder tree, read
 * directly and not through SMB. For network failures a Proxy sits between client and server and
 * spoils a chosen request. Where the outcome can stay unknown, confere then takes a second look at
 * the same destination.
 */
#include "export/entrega.h"
#include "export/proxy.h"
#include "export/registros.h"
#include "export/smbd.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::exportacao;
using teste::Arvore;
using teste::arvore;
using teste::Proxy;

namespace {

// Compared byte for byte after delivery, so the padding and the CRLF endings are part of the
// expected result. The 1234 in both records is the number confere is later given to recognise this
// sale.
const QByteArray kRegistros =
    "C,01 ,1234      ,0         ,          12,50,              0,          12,50,002\r\n"
    "P,01 ,1234      ,001           ,             1,         12,50,             0,002\r\n";
const QString kNome = QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est");
// Prefix of the keys arvore returns for the share: paths relative to its root, with forward
// slashes even though Destino takes backslashes.
const QString kRecep = QStringLiteral("MOV/RECEP/");

// Truncates an existing file. The QFile closes on return, so the bytes can be read by another
// process as soon as this returns true.
bool grava(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// smbclient processes still running with `marca` on their command line.
int smbclientsCom(const QString& marca) {
    int n = 0;
    // Entries that aren't processes, or processes that end between the listing and the open, are
    // simply not counted.
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(d));
        if (cmd.open(QIODevice::ReadOnly)) {
            const QByteArray c = cmd.readAll();
            // Arguments in cmdline are separated by NUL bytes, so the marker has to lie within a
            // single argument, such as --port=4450. The match on the program is a prefix of
            // argv[0], which means a client started by its full path would not be counted.
            n += c.startsWith("smbclient") && c.contains(marca.toLocal8Bit());
        }
    }
    return n;
}

} // namespace

class TestEntrega : public QObject {
    Q_OBJECT

    std::unique_ptr<teste::Smbd> m_smbd;
    QTemporaryDir m_dir;
    QString m_trabalho; // the complete work file every case delivers

    // Needs m_smbd to exist, since port and credentials come from the running server. The 20 s
    // limit leaves room for a normal delivery; cases that wait for a timeout lower it to 2 s.
    // Leaving pasta unset is what makes this a network destination.
    Destino rede(const QString& caminho = QStringLiteral("MOV\\RECEP")) const {
        Destino d;
        d.nome = QStringLiteral("127.0.0.1");
        d.drive = QStringLiteral("K");
        d.caminho = caminho;
        d.porta = m_smbd->porta();
        d.credenciais = m_smbd->credenciais();
        d.limiteMs = 20000;
        return d;
    }
    // The same folder as the default caminho of rede(), seen from the server's disk. Cases use it
    // to prepare or inspect files without going through the code under test.
    QString recepcao() const { return m_smbd->compartilhamento() + QStringLiteral("/MOV/RECEP"); }
    void precisaSmbd() {
        if (!m_smbd->ok())
            QSKIP(qPrintable(QStringLiteral("sem servidor SMB: ") + m_smbd->motivo()));
    }
    // Empties the share, leaving the folder MOV/RECEP.
    void limpaCompartilhamento() {
        // This removes the share's root directory as well, so mkpath has to rebuild the whole path
        // and not just the last folder.
        QDir(m_smbd->compartilhamento()).removeRecursively();
        QDir().mkpath(recepcao());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The work file's name lacks the Terminal002_ prefix and ends in .txt, unlike kNome, so a
        // delivery that reused the source name would show up in the key comparisons.
        m_trabalho = m_dir.filePath(QStringLiteral("Mov_Pdv_Esc_20261214100510.txt"));
        QVERIFY(grava(m_trabalho, kRegistros));
        // Started once and shared by all cases. A server that fails to start only gives a warning
        // here, because the local folder cases don't need it.
        m_smbd = std::make_unique<teste::Smbd>();
        if (!m_smbd->ok())
            qWarning("sem servidor SMB, os casos de rede serão pulados: %s", qPrintable(m_smbd->motivo()));
    }
    void cleanupTestCase() {
        // The check sees a running server, and none is left once it is ended.
        QCOMPARE(m_smbd->processos().isEmpty(), !m_smbd->ok());
        m_smbd->para();
        QCOMPARE(m_smbd->processos(), QList<qint64>());
    }
    // Qt Test calls this before each data row, not once per function, so a file left by one row
    // can't satisfy or spoil the next.
    void init() {
        if (m_smbd->ok())
            limpaCompartilhamento();
    }

    void shareReceivesTheFileByteForByte() {
        precisaSmbd();
        const Resultado r = entrega(m_trabalho, kNome, rede());
        QVERIFY2(r.ok(), qPrintable(r.detalhe));
        const Arvore share = arvore(m_smbd->compartilhamento());
        // Comparing the full key list also proves that no temporary file stayed behind.
        QCOMPARE(share.keys(), QStringList{QStringLiteral("MOV/RECEP/") + kNome});
        QCOMPARE(share.first(), kRegistros);
    }

    // The point-of-sale system polls the folder: the .est name appears only by a rename of a complete
    // file, never by being created and written.
    void pickUpNameAppearsOnlyWhenComplete_data() {
        QTest::addColumn<bool>("local");
        QTest::addRow("share") << false;
        QTest::addRow("local folder") << true;
    }
    void pickUpNameAppearsOnlyWhenComplete() {
        QFETCH(bool, local);
        QTemporaryDir pasta;
        Destino d;
        QString alvo;
        if (local) {
            d.pasta = alvo = pasta.path();
        } else {
            precisaSmbd();
            d = rede();
            alvo = recepcao();
        }
        // The watch must exist before entrega runs, or the creation of the temporary file would be
        // missed.
        teste::Vigia vigia(alvo);
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY2(r.ok(), qPrintable(r.detalhe));
        const auto eventos = vigia.eventos();
        bool criouTemporario = false, renomeou = false;
        for (const auto& [nome, mascara] : eventos) {
            if (nome == kNome) {
                // Any other event under the pick-up name, such as a create or a write, fails the
                // case, since a poller could then have seen a partial file.
                QCOMPARE(mascara & ~IN_ISDIR, quint32(IN_MOVED_TO));
                renomeou = true;
            } else if (nome == arquivoTemporario(kNome) && (mascara & IN_CREATE)) {
                criouTemporario = true;
            }
        }
        // Without these two flags an empty event list would pass the loop unnoticed.
        QVERIFY(criouTemporario);
        QVERIFY(renomeou);
        QCOMPARE(arvore(alvo).keys(), QStringList{kNome});
    }

    void existingPickUpFileIsNeverReplaced_data() {
        QTest::addColumn<bool>("local");
        QTest::addRow("share") << false;
        QTest::addRow("local folder") << true;
    }
    void existingPickUpFileIsNeverReplaced() {
        QFETCH(bool, local);
        QTemporaryDir pasta;
        Destino d;
        QString alvo;
        if (local) {
            d.pasta = alvo = pasta.path();
        } else {
            precisaSmbd();
            d = rede();
            alvo = recepcao();
        }
        // The content differs from kRegistros, so an overwrite would be visible in the final
        // comparison.
        QVERIFY(grava(alvo + '/' + kNome, "vendido antes\r\n"));
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY(!r.ok());
        QVERIFY2(r.detalhe.contains(QStringLiteral("já existe")), qPrintable(r.detalhe));
        // Unchanged, and no temporary file left behind.
        QCOMPARE(arvore(alvo), (Arvore{{kNome, "vendido antes\r\n"}}));
    }

    // A failed `cd` inside one -c list still exits 0 and writes into the share's root.
    void missingFolderWritesNothingAnywhere() {
        precisaSmbd();
        const Arvore antes = arvore(m_smbd->compartilhamento());
        const Resultado r = entrega(m_trabalho, kNome, rede(QStringLiteral("MOV\\NAOEXISTE")));
        QVERIFY(!r.ok());
        QVERIFY2(
            r.detalhe.startsWith(QStringLiteral("a pasta MOV\\NAOEXISTE não existe em \\\\127.0.0.1\\K")),
            qPrintable(r.detalhe));
        // A missing folder is a definite outcome: nothing was sent, so the state must not be
        // Incerto.
        QCOMPARE(r.estado, Estado::NaoEntregue);
        QCOMPARE(arvore(m_smbd->compartilhamento()), antes);
        // Checked separately because arvore lists files only; an empty folder created by mistake
        // would not appear in the comparison above.
        QVERIFY(!QDir(m_smbd->compartilhamento() + QStringLiteral("/MOV/NAOEXISTE")).exists());
    }

    // Each failure says why in Portuguese, and leaves nothing in the share: no pick-up file, no
    // temporary file, whole or partial.
    void failuresSayWhy_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("senhaErrada");
        QTest::addColumn<int>("acao");
        QTest::addColumn<int>("comando");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("motivo");
        // Enum values travel through the data table as plain int and are cast back in the test
        // function.
        const int nenhuma = int(Proxy::Acao::Nenhuma);
        QTest::addRow("logon refused")
            << "K" << true << nenhuma << 0 << 0
            << "o computador 127.0.0.1 recusou o logon: usuário ou senha não aceitos "
               "(CaixaVornexCredenciais) (NT_STATUS_LOGON_FAILURE)";
        QTest::addRow("share missing") << "NAO" << false << nenhuma << 0 << 0
                                       << "o compartilhamento NAO não existe no computador 127.0.0.1 "
                                          "(NT_STATUS_BAD_NETWORK_NAME)";
        QTest::addRow("no permission") << "LEITURA" << false << nenhuma << 0 << 0
                                       << "sem permissão para gravar em \\\\127.0.0.1\\LEITURA\\MOV\\RECEP\\ "
                                          "(NT_STATUS_ACCESS_DENIED)";
        // 0xC000007F doesn't fit a positive int, so the column holds -1073741697; the cast to
        // quint32 in the test restores the same 32 bits before the proxy uses them.
        QTest::addRow("disk full while writing")
            << "K" << false << int(Proxy::Acao::Status) << int(Proxy::kWrite) << int(0xC000007F)
            << "disco cheio em \\\\127.0.0.1\\K\\MOV\\RECEP\\ (NT_STATUS_DISK_FULL)";
        QTest::addRow("connection cut while writing")
            << "K" << false << int(Proxy::Acao::Corta) << int(Proxy::kWrite) << 0
            << "a conexão com o computador 127.0.0.1 caiu";
        // The "2 s" in the text comes from limiteMs = 2000 set in the test function; change both
        // together.
        QTest::addRow("no answer to the write")
            << "K" << false << int(Proxy::Acao::SemResposta) << int(Proxy::kWrite) << 0
            << "o computador 127.0.0.1 não respondeu em 2 s";
        QTest::addRow("no answer to the first request of the put")
            << "K" << false << int(Proxy::Acao::SemResposta) << int(Proxy::kCreate) << 0
            << "o computador 127.0.0.1 não respondeu em 2 s";
    }
    void failuresSayWhy() {
        QFETCH(QString, drive);
        QFETCH(bool, senhaErrada);
        QFETCH(int, acao);
        QFETCH(int, comando);
        QFETCH(int, status);
        QFETCH(QString, motivo);
        precisaSmbd();
        QTemporaryDir pasta;
        Destino d = rede();
        d.drive = drive;
        // The user name stays the valid one and only the password is wrong, so the refusal can
        // come from nothing but the password.
        if (senhaErrada) {
            d.credenciais = pasta.filePath(QStringLiteral("errada"));
            QVERIFY(grava(
                d.credenciais,
                QStringLiteral("username = %1\npassword = errada\n").arg(m_smbd->usuario()).toLocal8Bit()));
        }
        // The client talks to the proxy's port, and the proxy to the real server. Rows with
        // Nenhuma take the same route, so their errors come from the server itself.
        Proxy proxy(m_smbd->porta());
        QVERIFY(proxy.porta() > 0);
        proxy.arma({Proxy::Acao(acao), quint16(comando), 1, quint32(status), false});
        d.porta = proxy.porta();
        d.limiteMs = 2000;
        const Resultado r = entrega(m_trabalho, kNome, d);
        // Proves the planned fault really struck; otherwise a row could fail for some unrelated
        // reason and still look right.
        QCOMPARE(proxy.disparou(), acao != int(Proxy::Acao::Nenhuma));
        QCOMPARE(r.estado, Estado::NaoEntregue);
        // Only the start is compared, so the detail may carry further text after the reason.
        QVERIFY2(r.detalhe.startsWith(motivo), qPrintable(r.detalhe));
        QCOMPARE(arvore(m_smbd->compartilhamento()), Arvore());
    }

    // A failure whose outcome is unknown is decided on the share: the pick-up name there is the file
    // delivered (never sent again), absent it was not and the temporary file goes. Only when the share
    // cannot be read afterwards is it left unknown, until a later look decides.
    void unknownOutcomeIsDecidedOnTheShare_data() {
        QTest::addColumn<int>("acao");
        QTest::addColumn<int>("comando");
        QTest::addColumn<bool>("caiDepois");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QStringList>("deixa");
        QTest::addColumn<int>("depois"); // a later look, the computer back

        // The two names a broken delivery can leave: the temporary one before the rename, the
        // pick-up one after it.
        const QString tmp = kRecep + arquivoTemporario(kNome), est = kRecep + kNome;
        const int semResposta = int(Proxy::Acao::SemResposta), corta = int(Proxy::Acao::Corta);
        QTest::addRow("rename done, its reply lost")
            << semResposta << int(Proxy::kSetInfo) << false << int(Estado::Entregue) << "não respondeu"
            << QStringList{est} << int(Estado::Entregue);
        // The file is already under its final name, but with the computer gone nobody can confirm
        // it. The first result is therefore Incerto, and the later look finds the file and turns
        // it into Entregue.
        QTest::addRow("rename done, its reply lost, then the computer is gone")
            << semResposta << int(Proxy::kSetInfo) << true << int(Estado::Incerto) << "não respondeu"
            << QStringList{est} << int(Estado::Entregue);
        QTest::addRow("write done, its reply lost")
            << semResposta << int(Proxy::kWrite) << false << int(Estado::NaoEntregue) << "não respondeu"
            << QStringList{} << int(Estado::NaoEntregue);
        QTest::addRow("connection cut while writing")
            << corta << int(Proxy::kWrite) << false << int(Estado::NaoEntregue) << "caiu" << QStringList{}
            << int(Estado::NaoEntregue);
        // The cleanup can't reach the share either, so the temporary file stays. The later look
        // finds no pick-up name, reports NaoEntregue and removes the leftover.
        QTest::addRow("connection cut while writing, then the computer is gone")
            << corta << int(Proxy::kWrite) << true << int(Estado::Incerto) << "caiu" << QStringList{tmp}
            << int(Estado::NaoEntregue);
    }
    void unknownOutcomeIsDecidedOnTheShare() {
        QFETCH(int, acao);
        QFETCH(int, comando);
        QFETCH(bool, caiDepois);
        QFETCH(int, estado);
        QFETCH(QString, motivo);
        QFETCH(QStringList, deixa);
        QFETCH(int, depois);
        precisaSmbd();
        Proxy proxy(m_smbd->porta());
        QVERIFY(proxy.porta() > 0);
        proxy.arma({Proxy::Acao(acao), quint16(comando), 1, 0, caiDepois});
        Destino d = rede();
        d.porta = proxy.porta();
        d.limiteMs = 2000;
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY(proxy.disparou());
        QCOMPARE(int(r.estado), estado);
        QVERIFY2(r.detalhe.contains(motivo), qPrintable(r.detalhe));
        // Read from the server's disk, so it works even while the proxy keeps the computer
        // unreachable.
        QCOMPARE(arvore(m_smbd->compartilhamento()).keys(), deixa);

        // Disarming the proxy is what brings the computer back; confere has to run after it.
        proxy.arma({});
        const Resultado c = confere(kNome, 1234, d);
        QCOMPARE(int(c.estado), depois);
        if (depois != int(Estado::Entregue)) {
            // The second look must also clear the temporary file, not merely report that nothing
            // was delivered.
            QCOMPARE(arvore(m_smbd->compartilhamento()), Arvore());
            return;
        }
        const Arvore entregue{{kRecep + kNome, kRegistros}};
        QCOMPARE(arvore(m_smbd->compartilhamento()), entregue);
        // Under that name, another sale's file is not this sale's, and stays.
        const Resultado outra = confere(kNome, 1235, d);
        QCOMPARE(outra.estado, Estado::NaoEntregue);
        QVERIFY2(outra.detalhe.contains(QStringLiteral("outro conteúdo")), qPrintable(outra.detalhe));
        QCOMPARE(arvore(m_smbd->compartilhamento()), entregue);
    }

    // A computer that takes the connection and never answers: the run is ended within its bound.
    void silentServerIsCutOffAtTheBound() {
        QTcpServer mudo; // listens, never accepts: the kernel completes the handshake and nothing answers
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        Destino d;
        d.nome = QStringLiteral("127.0.0.1");
        d.drive = QStringLiteral("K");
        d.porta = mudo.serverPort();
        d.limiteMs = 1500;
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY(!r.ok());
        QVERIFY2(r.detalhe.contains(QStringLiteral("não respondeu")), qPrintable(r.detalhe));
        // The port is unique to this run, so only its own client is counted. A nonzero result
        // would mean the process outlived the time limit.
        QCOMPARE(smbclientsCom(QStringLiteral("--port=%1").arg(d.porta)), 0);
    }

    void missingSmbclientIsAFailure() {
        Destino d;
        d.nome = QStringLiteral("PDV2");
        d.drive = QStringLiteral("K");
        // A path inside the test's own folder where nothing was written, so the program can't
        // start, whatever is installed on the machine.
        d.smbclient = m_dir.filePath(QStringLiteral("nao-instalado"));
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY(!r.ok());
        QVERIFY2(r.detalhe.contains(QStringLiteral("smbclient")), qPrintable(r.detalhe));
    }

    // Local folder: it is never created, and a declared mount point with nothing mounted on it is not
    // filled on the local disk.
    void localFolderThatIsNotThere() {
        QTemporaryDir base;
        Destino d;
        d.pasta = base.filePath(QStringLiteral("pdv2/mov"));
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY(!r.ok());
        // Checks the parent pdv2, not the full path, so that creating even the first missing level
        // is caught.
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("pdv2"))));
    }
    void unmountedMountPointIsRefused() {
        QTemporaryDir base;
        const QString ponto = base.filePath(QStringLiteral("pdv2"));
        QVERIFY(QDir().mkpath(ponto + QStringLiteral("/mov")));
        const QString fstab = base.filePath(QStringLiteral("fstab"));
        // fstab separates fields by spaces, so a space inside the path must be written as \040:
        // "/tmp/a b/pdv2" becomes "/tmp/a\040b/pdv2". The entry for "/" is there because it also
        // contains the folder and is mounted; the deeper entry has to decide.
        QVERIFY(grava(fstab, QStringLiteral("# pdv\nUUID=1234 / ext4 defaults 0 1\n"
                                            "//PDV2/K %1 cifs credentials=/root/.pdv2,noauto 0 0\n")
                                 .arg(QString(ponto).replace(QLatin1Char(' '), QStringLiteral("\\040")))
                                 .toLocal8Bit()));
        Destino d;
        d.fstab = fstab;
        // Both the mount point itself and a folder below it must be refused, and the message names
        // the mount point in either case.
        for (const QString& pasta : {ponto, ponto + QStringLiteral("/mov")}) {
            d.pasta = pasta;
            const Resultado r = entrega(m_trabalho, kNome, d);
            QVERIFY(!r.ok());
            QVERIFY2(r.detalhe.contains(QStringLiteral("nada montado em ") + ponto), qPrintable(r.detalhe));
        }
        QCOMPARE(arvore(ponto), Arvore());
    }
    void mountedMountPointIsUsed() {
        // A folder on a file system mounted apart from the root, declared in an fstab of the test's own.
        QFile montagens(QStringLiteral("/proc/self/mounts"));
        QVERIFY(montagens.open(QIODevice::ReadOnly));
        QStringList montados;
        for (const QByteArray& l : montagens.readAll().split('\n'))
            if (l.split(' ').size() > 1)
                montados << QString::fromLocal8Bit(l.split(' ')[1]);
        std::unique_ptr<QTemporaryDir> pasta;
        QString ponto;
        for (const QString& base : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
            // The mount table holds real paths, so symbolic links have to be resolved before
            // comparing.
            const QString alvo = QFileInfo(base).canonicalFilePath();
            QString melhor = QStringLiteral("/");
            // Finds the longest mount point containing the folder. For /dev/shm, "/dev" matches
            // first and "/dev/shm" replaces it because it is longer. The added slash keeps
            // "/dev/sh" from matching. If the folder doesn't exist, alvo is empty and the result
            // stays "/", which is rejected below.
            for (const QString& m : montados)
                if (alvo.startsWith(m + '/') || alvo == m)
                    melhor = m.size() > melhor.size() ? m : melhor;
            auto p = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vornex-XXXXXX"));
            if (melhor != QLatin1String("/") && p->isValid()) {
                ponto = melhor;
                // Moved out of the loop because QTemporaryDir deletes its folder when destroyed,
                // and the delivery still needs it.
                pasta = std::move(p);
                break;
            }
        }
        if (!pasta)
            QSKIP("nenhuma pasta gravável fora do sistema de arquivos raiz");
        QTemporaryDir base;
        const QString fstab = base.filePath(QStringLiteral("fstab"));
        QVERIFY(grava(fstab, QStringLiteral("dev %1 auto defaults 0 0\n").arg(ponto).toLocal8Bit()));
        Destino d;
        d.pasta = pasta->path();
        d.fstab = fstab;
        const Resultado r = entrega(m_trabalho, kNome, d);
        QVERIFY2(r.ok(), qPrintable(r.detalhe));
        QCOMPARE(arvore(pasta->path()), (Arvore{{kNome, kRegistros}}));
    }

    // Tests the rename alone, without a delivery around it. With the target present, both files
    // must keep their content; once the target is removed, the same call must succeed and leave
    // only the new name.
    void renameNeverReplaces() {
        QTemporaryDir pasta;
        const QString de = pasta.filePath(QStringLiteral("a.tmp")),
                      para = pasta.filePath(QStringLiteral("a.est"));
        QVERIFY(grava(de, "novo"));
        QVERIFY(grava(para, "antigo"));
        QString erro;
        QVERIFY(!renomeiaSemSubstituir(de, para, erro));
        QCOMPARE(erro, QStringLiteral("já existe"));
        QCOMPARE(arvore(pasta.path()), (Arvore{{"a.tmp", "novo"}, {"a.est", "antigo"}}));
        QVERIFY(QFile::remove(para));
        QVERIFY(renomeiaSemSubstituir(de, para, erro));
        QCOMPARE(arvore(pasta.path()), (Arvore{{"a.est", "novo"}}));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include is required because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEntrega)
#include "test_entrega.moc"
