#include "printing/receipt_printer.h"
#include "support/pty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace tarvona;

namespace {

// How many descriptors of this process are open on `path`.
int openDescriptors(const QString& path) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && QString::fromStdString(target.string()) == path)
            ++n;
    }
    return n;
}

QByteArray blanks(int n) {
    return QByteArray(n, ' ');
}

const QByteArray kInicio("\x1b@\x0f");
const QString kEndereco60 = QStringLiteral("Avenida Governador Roberto Silveira, 1234 - Centro - Niteroi");

CabecalhoDados dados() {
    return {QStringLiteral("Estacionamento São Jorge"), kEndereco60, QStringLiteral("(21) 2622-1234"), QString()};
}

QByteArray regra() {
    return "  " + blanks(6) + QByteArray(34, '-') + blanks(6) + "\n";
}

// The header of dados() as the printer must receive it, with the given entry-number line (or none).
QByteArray cabecalho(const QByteArray& linhaEntrada) {
    const QByteArray endereco = "  " + kEndereco60.toLatin1();
    return kInicio + regra()
           + "  " + blanks(11) + "Estacionamento S\xe3o Jorge" + blanks(11) + "\n"
           + endereco.left(48) + "\n" + endereco.mid(48) + "\n"
           + "  " + blanks(13) + "Fone: (21) 2622-1234" + blanks(13) + "\n"
           + "  " + blanks(19) + "E-mail: " + blanks(19) + "\n"
           + " \n"
           + linhaEntrada
           + regra();
}

QByteArray entrada1234() {
    return "  \x1b\x0e\x0f" + blanks(3) + "Entrada n*:  1234" + blanks(3) + "\x1b\x14\n";
}

QByteArray finalCupom() {
    return QByteArray(" \n").repeated(10);
}

void configura(ReceiptPrinter& r, const QString& porta, int esperaMs = 2000) {
    r.impressora().setPorta(porta);
    r.impressora().setIntervaloAposComando(0);
    r.impressora().setTempoEspera(esperaMs);
    r.impressora().setArqLog(QString());
}

QString mensagemDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const PrinterError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestPrinter : public QObject {
    Q_OBJECT
private slots:
    void cabecalhoSerial_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qint64>("entradaN");
        QTest::addColumn<QByteArray>("linhaEntrada");
        QTest::addRow("receipts print the entry number") << "S" << qint64(1234) << entrada1234();
        QTest::addRow("N leaves it out") << "N" << qint64(1234) << QByteArray();
        QTest::addRow("any other flag prints it, odd blank right")
            << "n" << qint64(7) << "  \x1b\x0e\x0f" + blanks(4) + "Entrada n*:  7" + blanks(5) + "\x1b\x14\n";
    }
    void cabecalhoSerial() {
        QFETCH(QString, flag);
        QFETCH(qint64, entradaN);
        QFETCH(QByteArray, linhaEntrada);
        Pty pty;
        ReceiptPrinter r;
        configura(r, pty.path());
        r.imprimeCabecalho(flag, dados(), entradaN);
        QVERIFY(r.impressora().ativo());
        const QByteArray expected = cabecalho(linhaEntrada);
        QCOMPARE(pty.readUntil(expected), expected);
    }

    void linhaSerial_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray endereco = "  " + kEndereco60.toLatin1();
        QTest::addRow("ESC E by code notation") << "  #027#069X" << QByteArray("  \x1b" "EX\n");
        QTest::addRow("two characters after the hash") << "#12" << QByteArray("\x0c\n");
        QTest::addRow("not a number is a zero byte") << "#ABC" << QByteArray("\0\n", 2);
        QTest::addRow("62-character address as 48 and 14") << "  " + kEndereco60 << endereco.left(48) + "\n" + endereco.mid(48) + "\n";
        QTest::addRow("empty line") << "" << QByteArray("\n");
        QTest::addRow("accent as one Windows-1252 byte") << "  Cláusula" << QByteArray("  Cl\xe1usula\n");
        QTest::addRow("clause of two lines") << "  Linha 1\r\nLinha 2" << QByteArray("  Linha 1\nLinha 2\n");
        QTest::addRow("expanded total line") << "  \x1b\x0e\x0fTotal: R$ 12,50\x1b\x14"
                                             << QByteArray("  \x1b\x0e\x0fTotal: R$ 12,50\x1b\x14\n");
    }
    void linhaSerial() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        Pty pty;
        ReceiptPrinter r;
        configura(r, pty.path());
        r.impressora().ativar();
        r.imprimeLinha(text);
        QCOMPARE(pty.readUntil(kInicio + expected), kInicio + expected);
    }

    void serialLineSettings() {
        Pty pty;
        Printer p;
        p.setPorta(pty.path());
        p.setIntervaloAposComando(0);
        p.setArqLog(QString());
        p.ativar();
        const termios t = pty.settings();
        QCOMPARE(cfgetospeed(&t), speed_t(B9600));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(t.c_cflag & PARENB));
        QVERIFY(!(t.c_cflag & CSTOPB));
        QVERIFY(t.c_cflag & CRTSCTS);
        QVERIFY(!(t.c_oflag & OPOST));  // LF must not become CR LF
        QVERIFY(!(t.c_iflag & IXON));
    }

    void finalizaFechaPorta() {
        Pty pty;
        ReceiptPrinter r;
        configura(r, pty.path());
        r.imprimeCabecalho("N", dados(), 0);
        r.imprimeLinha("  Corpo");
        QCOMPARE(openDescriptors(pty.path()), 2);
        r.finalizaCupom();
        QVERIFY(!r.impressora().ativo());
        QCOMPARE(openDescriptors(pty.path()), 1);  // only the test's own
        const QByteArray expected = cabecalho({}) + "  Corpo\n" + finalCupom();
        QCOMPARE(pty.readUntil(expected), expected);

        r.impressora().desativar();
        QVERIFY(!r.impressora().ativo());
        QCOMPARE(pty.readQuiet(), QByteArray());
    }

    // A printer that stops reading fails the command, and the next receipt prints whole.
    void serialParada() {
        Pty pty;
        ReceiptPrinter r;
        configura(r, pty.path(), 1200);
        QSignalSpy spy(&r.impressora(), &Printer::mensagem);
        r.impressora().ativar();
        QCOMPARE(pty.readUntil(kInicio), kInicio);

        // More than the line's buffers hold while nobody reads.
        const QByteArray falhou = (QByteArray(48, 'x') + "\n").repeated(1400);
        QElapsedTimer t;
        t.start();
        const QString erro = mensagemDe([&] { r.imprimeLinha(QString(48 * 1400, u'x')); });
        QVERIFY2(t.elapsed() < 30000, "the bounded wait must end the command");
        QCOMPARE(erro, QStringLiteral("A impressora não responde na porta \"%1\". "
                                      "Verifique se está ligada, conectada e com papel.").arg(pty.path()));
        QVERIFY(r.impressora().ativo());

        QStringList mensagens;
        for (const auto& args : spy)
            mensagens << args.at(0).toString();
        QVERIFY2(mensagens.contains("Impressora está trabalhando"), qPrintable(mensagens.join('|')));
        QVERIFY2(mensagens.contains("Aguardando a resposta da Impressora: 1 segundos"), qPrintable(mensagens.join('|')));
        QCOMPARE(mensagens.last(), QString());

        QByteArray recebido = pty.available();
        r.imprimeCabecalho("S", dados(), 1234);
        const QByteArray proximo = cabecalho(entrada1234());
        recebido = pty.readUntil(proximo, recebido);
        QVERIFY(recebido.endsWith(proximo));
        // Before it only a piece of the failed line, as far as the printer had taken it.
        const QByteArray antes = recebido.chopped(proximo.size());
        QVERIFY(antes.size() < falhou.size());
        QCOMPARE(antes, falhou.left(antes.size()));
    }

    void rede() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        ReceiptPrinter r;
        configura(r, QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()));
        r.imprimeCabecalho("S", dados(), 1234);
        r.imprimeLinha("  Placa:        ABC1D23");
        r.finalizaCupom();
        QVERIFY(!r.impressora().ativo());

        QVERIFY(servidor.waitForNewConnection(5000));
        QTcpSocket* conexao = servidor.nextPendingConnection();
        QByteArray recebido;
        while (conexao->state() == QAbstractSocket::ConnectedState && conexao->waitForReadyRead(5000))
            recebido += conexao->readAll();
        recebido += conexao->readAll();
        QCOMPARE(recebido, cabecalho(entrada1234()) + "  Placa:        ABC1D23\n" + finalCupom());
        QCOMPARE(conexao->state(), QAbstractSocket::UnconnectedState);  // the receipt closed the connection
    }

    void redeParada() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        const int pequeno = 4096;
        ::setsockopt(int(servidor.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
        ReceiptPrinter r;
        configura(r, QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()), 300);
        r.impressora().ativar();

        // The server accepted but never reads: the window fills and the printer stops taking bytes.
        QString erro;
        for (int i = 0; i < 256 && erro.isEmpty(); ++i)
            erro = mensagemDe([&] { r.imprimeLinha(QString(1 << 20, u'x')); });
        QVERIFY(erro.startsWith("A impressora não responde na porta \"127.0.0.1:"));
        QVERIFY(r.impressora().ativo());

        r.imprimeCabecalho("N", dados(), 0);
        QList<QTcpSocket*> conexoes;  // the stalled one, then the new receipt's
        while (conexoes.size() < 2 && (servidor.hasPendingConnections() || servidor.waitForNewConnection(5000)))
            conexoes << servidor.nextPendingConnection();
        QCOMPARE(conexoes.size(), 2);
        QTcpSocket* nova = conexoes.at(1);
        const QByteArray expected = cabecalho({});
        QByteArray recebido;
        while (recebido.size() < expected.size() && nova->waitForReadyRead(5000))
            recebido += nova->readAll();
        QCOMPARE(recebido, expected);
    }

    void arquivo() {
        QTemporaryDir dir;
        const QString caminho = dir.filePath("cupom.prn");
        {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("anterior\n");
        }
        ReceiptPrinter r;
        configura(r, "file:" + caminho);
        for (int i = 0; i < 2; ++i) {
            r.imprimeCabecalho("N", dados(), 0);
            r.finalizaCupom();
        }
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "anterior\n" + (cabecalho({}) + finalCupom()).repeated(2));
    }

    void dispositivoSemTerminal() {
        ReceiptPrinter r;
        configura(r, "/dev/null");
        r.imprimeCabecalho("S", dados(), 1);
        r.finalizaCupom();
        QVERIFY(!r.impressora().ativo());
    }

    void portaIndisponivel_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("expected");
        QTest::addRow("serial port that does not exist")
            << "COM99" << "Não foi possível abrir a porta da impressora \"COM99\": porta inexistente.";
        QTest::addRow("device that does not exist") << "/dev/tarvona-sem-impressora"
            << "Não foi possível abrir a porta da impressora \"/dev/tarvona-sem-impressora\": porta inexistente.";
        QTest::addRow("file in a missing folder") << "file:/tarvona-sem-pasta/cupom.prn"
            << "Não foi possível abrir a porta da impressora \"file:/tarvona-sem-pasta/cupom.prn\": porta inexistente.";
        QTest::addRow("unknown port") << "LPT1" << "Porta da impressora inválida: \"LPT1\".";
        QTest::addRow("network printer refusing")
            << "127.0.0.1:{fechada}" << "Não foi possível conectar à impressora em \"127.0.0.1:{fechada}\": conexão recusada.";
    }
    void portaIndisponivel() {
        QFETCH(QString, porta);
        QFETCH(QString, expected);
        if (porta.contains("{fechada}")) {
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost));
            const QString fechada = QString::number(s.serverPort());
            s.close();
            porta.replace("{fechada}", fechada);
            expected.replace("{fechada}", fechada);
        }
        ReceiptPrinter r;
        configura(r, porta);
        QCOMPARE(mensagemDe([&] { r.imprimeCabecalho("S", dados(), 1); }), expected);
        QVERIFY(!r.impressora().ativo());
        QCOMPARE(mensagemDe([&] { r.imprimeLinha("  linha"); }), QStringLiteral("A impressora não está ativa."));
    }

    void logNaPastaDeTrabalho() {
        QTemporaryDir dir;
        const QString anterior = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto volta = qScopeGuard([&] { QDir::setCurrent(anterior); });

        ReceiptPrinter r;
        QCOMPARE(r.impressora().arqLog(), QStringLiteral("acbrlog.txt"));
        r.impressora().setPorta("file:cupom.prn");
        r.impressora().setIntervaloAposComando(0);
        r.imprimeCabecalho("N", dados(), 0);
        r.imprimeLinha("Cláusula #027");
        r.finalizaCupom();
        r.impressora().setPorta("LPT1");
        mensagemDe([&] { r.imprimeCabecalho("N", dados(), 0); });

        QFile log(dir.filePath("acbrlog.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        QVERIFY(texto.contains(" - Ativar porta file:cupom.prn\n"));
        QVERIFY(texto.contains(" - TX #027@#015\n"));
        QVERIFY(texto.contains(" - TX Cl#225usula #027#010\n"));
        QVERIFY(texto.contains(" - Desativar\n"));
        QVERIFY(texto.contains(" - ERRO Porta da impressora inválida: \"LPT1\".\n"));

        // A log past its limit is moved aside, not grown for ever.
        log.close();
        QVERIFY(log.resize(Printer::kLimiteLog + 1));
        r.impressora().setPorta("file:cupom.prn");
        r.imprimeCabecalho("N", dados(), 0);
        QCOMPARE(QFileInfo(dir.filePath("acbrlog.txt.1")).size(), Printer::kLimiteLog + 1);
        QVERIFY(QFileInfo(dir.filePath("acbrlog.txt")).size() < 4096);

        // A log that cannot be written does not stop the receipt.
        r.impressora().setArqLog("sem-pasta/acbrlog.txt");
        r.imprimeCabecalho("N", dados(), 0);
        r.finalizaCupom();
    }

    void padroes() {
        ReceiptPrinter r;
        QCOMPARE(r.impressora().porta(), QStringLiteral("COM2"));
        QCOMPARE(r.impressora().intervaloAposComando(), 50);

        // The pause follows every command: the activation and the seven lines of a header.
        QTemporaryDir dir;
        r.impressora().setPorta("file:" + dir.filePath("cupom.prn"));
        r.impressora().setArqLog(QString());
        QElapsedTimer t;
        t.start();
        r.imprimeCabecalho("N", dados(), 0);
        QVERIFY(t.elapsed() >= 8 * 50);
    }
};

QTEST_GUILESS_MAIN(TestPrinter)
#include "test_printer.moc"
