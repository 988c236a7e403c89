#include "printing/receipt_printer.h"
#include "support/pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; nomeSemResposta copies the list to build its
// child's environment.
extern char** environ;

using namespace tarvona;

namespace {

// How many descriptors of this process are open on `path`.
int openDescriptors(const QString& path) {
    // An entry whose link cannot be read is skipped, since a descriptor may close while the
    // directory is being walked. If /proc/self/fd cannot be opened at all, the iterator starts at
    // its end and the count is 0.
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

// ESC @ followed by SI: what activation sends before any text. The log test sees the same three
// bytes as "#027@#015".
const QByteArray kInicio("\x1b@\x0f");
// Exactly 60 characters, so that with the two-blank margin it makes 62 and has to wrap on a
// 48-column receipt.
const QString kEndereco60 = QStringLiteral("Avenida Governador Roberto Silveira, 1234 - Centro - Niteroi");

CabecalhoDados dados() {
    return {QStringLiteral("Estacionamento São Jorge"), kEndereco60, QStringLiteral("(21) 2622-1234"),
            QString()};
}

// Two blanks of margin and 46 columns of content, 6 + 34 + 6, fill the 48 columns. The other
// centred lines of the header keep the same sum, for example 11 + 24 + 11 for the shop's name.
QByteArray regra() {
    return "  " + blanks(6) + QByteArray(34, '-') + blanks(6) + "\n";
}

// The header of dados() as the printer must receive it, with the given entry-number line (or none),
// after `inicio` (the reset, and the character table when one is set); `nome` is the shop's name in
// the printer's code page.
QByteArray cabecalho(const QByteArray& linhaEntrada, const QByteArray& inicio = kInicio,
                     const QByteArray& nome = "Estacionamento S\xe3o Jorge") {
    const QByteArray endereco = "  " + kEndereco60.toLatin1();
    return inicio + regra() + "  " + blanks(11) + nome + blanks(11) + "\n" + endereco.left(48) + "\n" +
           endereco.mid(48) + "\n" + "  " + blanks(13) + "Fone: (21) 2622-1234" + blanks(13) + "\n" + "  " +
           blanks(19) + "E-mail: " + blanks(19) + "\n" + " \n" + linhaEntrada + regra();
}

// The expanded text is centred in 23 characters, half of the usual 46, because each takes two
// columns: 3 + 17 + 3 here. With an odd remainder the extra blank goes right, so a one-digit
// number gives 4 + 14 + 5.
QByteArray entrada1234() {
    return "  \x1b\x0e\x0f" + blanks(3) + "Entrada n*:  1234" + blanks(3) + "\x1b\x14\n";
}

QByteArray finalCupom() {
    return QByteArray(" \n").repeated(10);
}

// The pause is zeroed so that tests do not wait 50 ms per command, and the log name is emptied
// because the default acbrlog.txt would land in the working directory. esperaMs bounds how long a
// silent printer is waited for; tests that expect a stall pass a short one.
void configura(ReceiptPrinter& r, const QString& porta, int esperaMs = 2000) {
    r.impressora().setPorta(porta);
    r.impressora().setIntervaloAposComando(0);
    r.impressora().setTempoEspera(esperaMs);
    r.impressora().setArqLog(QString());
}

// A file that cannot be opened reads as empty, so a test that cares whether the file exists has to
// ask separately, as ajustesInvalidos does.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A receipt of realistic length: header, thirty lines, the ten blank lines.
void cupomCompleto(ReceiptPrinter& r) {
    // Each of the thirty lines has 47 characters, because the number is padded to two columns, so
    // none of them wraps and the expected text is simply one line per call.
    r.imprimeCabecalho("S", dados(), 1234);
    for (int i = 0; i < 30; ++i)
        r.imprimeLinha(QStringLiteral("  Linha %1 do cupom, com texto ate a margem....").arg(i, 2));
    r.finalizaCupom();
}

// An empty result means that nothing was thrown. Only PrinterError is caught; any other exception
// goes on to the test framework and is not mistaken for a printer message.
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
    void serialHeader_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qint64>("entradaN");
        QTest::addColumn<QByteArray>("linhaEntrada");
        QTest::addRow("receipts print the entry number") << "S" << qint64(1234) << entrada1234();
        QTest::addRow("N leaves it out") << "N" << qint64(1234) << QByteArray();
        QTest::addRow("any other flag prints it, odd blank right")
            << "n" << qint64(7) << "  \x1b\x0e\x0f" + blanks(4) + "Entrada n*:  7" + blanks(5) + "\x1b\x14\n";
    }
    void serialHeader() {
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

    void serialLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray endereco = "  " + kEndereco60.toLatin1();
        QTest::addRow("ESC E by code notation") << "  #027#069X"
                                                << QByteArray("  \x1b"
                                                              "EX\n");
        QTest::addRow("two characters after the hash") << "#12" << QByteArray("\x0c\n");
        QTest::addRow("not a number is a zero byte") << "#ABC" << QByteArray("\0\n", 2);
        QTest::addRow("62-character address as 48 and 14")
            << "  " + kEndereco60 << endereco.left(48) + "\n" + endereco.mid(48) + "\n";
        QTest::addRow("empty line") << "" << QByteArray("\n");
        QTest::addRow("accent as one Windows-1252 byte") << "  Cláusula" << QByteArray("  Cl\xe1usula\n");
        QTest::addRow("clause of two lines") << "  Linha 1\r\nLinha 2" << QByteArray("  Linha 1\nLinha 2\n");
        QTest::addRow("expanded total line") << "  \x1b\x0e\x0fTotal: R$ 12,50\x1b\x14"
                                             << QByteArray("  \x1b\x0e\x0fTotal: R$ 12,50\x1b\x14\n");
    }
    void serialLine() {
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
        QVERIFY(!(t.c_oflag & OPOST)); // LF must not become CR LF
        QVERIFY(!(t.c_iflag & IXON));
    }

    void finishingClosesThePort() {
        Pty pty;
        ReceiptPrinter r;
        configura(r, pty.path());
        r.imprimeCabecalho("N", dados(), 0);
        r.imprimeLinha("  Corpo");
        QCOMPARE(openDescriptors(pty.path()), 2);
        r.finalizaCupom();
        QVERIFY(!r.impressora().ativo());
        QCOMPARE(openDescriptors(pty.path()), 1); // only the test's own
        const QByteArray expected = cabecalho({}) + "  Corpo\n" + finalCupom();
        QCOMPARE(pty.readUntil(expected), expected);

        r.impressora().desativar();
        QVERIFY(!r.impressora().ativo());
        QCOMPARE(pty.readQuiet(), QByteArray());
    }

    // A printer that stops reading fails the command, and the next receipt prints whole.
    void stalledSerialPrinter() {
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
                                      "Verifique se está ligada, conectada e com papel.")
                           .arg(pty.path()));
        QVERIFY(r.impressora().ativo());

        QStringList mensagens;
        for (const auto& args : spy)
            mensagens << args.at(0).toString();
        QVERIFY2(mensagens.contains("Impressora está trabalhando"), qPrintable(mensagens.join('|')));
        QVERIFY2(mensagens.contains("Aguardando a resposta da Impressora: 1 segundos"),
                 qPrintable(mensagens.join('|')));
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

    void networkReceipt() {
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
        QCOMPARE(conexao->state(), QAbstractSocket::UnconnectedState); // the receipt closed the connection
    }

    // The image commands reach the printer whole and unbroken, between ordinary lines; the QR data
    // here is longer than a receipt line and holds a newline and a NUL, which must pass untouched.
    void imageCodesOverTheNetwork() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        ReceiptPrinter r;
        configura(r, QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()));
        const QByteArray qr = QByteArray("00020101").repeated(40) + QByteArray("\n\0x", 3);
        r.imprimeCabecalho("S", dados(), 1234);
        r.imprimeCodigoBarras("1234");
        r.imprimeLinha("  Placa:        ABC1D23");
        r.imprimeQrCode(qr);
        r.imprimeQrCode({});
        r.imprimeCodigoBarras({});
        r.finalizaCupom();

        QVERIFY(servidor.waitForNewConnection(5000));
        QTcpSocket* conexao = servidor.nextPendingConnection();
        QByteArray recebido;
        while (conexao->state() == QAbstractSocket::ConnectedState && conexao->waitForReadyRead(5000))
            recebido += conexao->readAll();
        recebido += conexao->readAll();

        const QByteArray centro("\x1b"
                                "a\x01",
                                3),
            esquerda("\x1b"
                     "a\x00",
                     3);
        // GS H 2 (digits below), GS h 80, GS w 2, GS k 73 n "{B" digits.
        const QByteArray barras =
            centro + QByteArray("\x1dH\x02\x1dh\x50\x1dw\x02\x1dk\x49\x06{B1234\n", 20) + esquerda;
        const int n = qr.size() + 3; // pL pH count cn, fn, m and the data
        const QByteArray qrCmd = centro +
                                 QByteArray("\x1d(k\x04\x00"
                                            "1A2\x00",
                                            9) // model 2
                                 + QByteArray("\x1d(k\x03\x00"
                                              "1C\x05",
                                              8) // module of 5 dots
                                 + QByteArray("\x1d(k\x03\x00"
                                              "1E1",
                                              8) // correction M
                                 + QByteArray("\x1d(k", 3) + char(n % 256) + char(n / 256) + "1P0" + qr +
                                 QByteArray("\x1d(k\x03\x00"
                                            "1Q0",
                                            8) +
                                 "\n" // print
                                 + esquerda;
        QCOMPARE(n / 256, 1);
        QCOMPARE(recebido,
                 cabecalho(entrada1234()) + barras + "  Placa:        ABC1D23\n" + qrCmd + finalCupom());
    }

    void stalledNetworkPrinter() {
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
        QList<QTcpSocket*> conexoes; // the stalled one, then the new receipt's
        while (conexoes.size() < 2 &&
               (servidor.hasPendingConnections() || servidor.waitForNewConnection(5000)))
            conexoes << servidor.nextPendingConnection();
        QCOMPARE(conexoes.size(), 2);
        QTcpSocket* nova = conexoes.at(1);
        const QByteArray expected = cabecalho({});
        QByteArray recebido;
        while (recebido.size() < expected.size() && nova->waitForReadyRead(5000))
            recebido += nova->readAll();
        QCOMPARE(recebido, expected);
    }

    // A network printer that accepts the connection and stops reading: the system hands the bytes to
    // the operating system at once, but the printer never acknowledges them.
    void networkPrinterThatNeverReads() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        const int minimo = 1; // the smallest window a printer can have
        ::setsockopt(int(servidor.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &minimo, sizeof minimo);
        ReceiptPrinter r;
        configura(r, QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()), 700);
        QSignalSpy spy(&r.impressora(), &Printer::mensagem);

        QElapsedTimer t;
        t.start();
        const QString erro = mensagemDe([&] { cupomCompleto(r); });
        QCOMPARE(erro, QStringLiteral("A impressora não responde na porta \"127.0.0.1:%1\". "
                                      "Verifique se está ligada, conectada e com papel.")
                           .arg(servidor.serverPort()));
        QVERIFY2(t.elapsed() < 20000, "the bounded wait must end the receipt");
        QVERIFY(r.impressora().ativo()); // the failed receipt leaves it for the next header to close
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.first().at(0).toString(),
                 QStringLiteral("Aguardando a resposta da Impressora: 1 segundos"));
        QCOMPARE(spy.last().at(0).toString(), QString());

        // Nothing was read: the accepted connection holds far less than the receipt.
        QVERIFY(servidor.waitForNewConnection(5000));
        QTcpSocket* conexao = servidor.nextPendingConnection();
        QVERIFY(conexao->bytesAvailable() < 3000);
    }

    // The same receipt to a printer that reads it prints whole and closes the connection gracefully.
    void networkPrinterThatReads() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        const int minimo = 1; // a small window, emptied as the printer prints
        ::setsockopt(int(servidor.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &minimo, sizeof minimo);
        ReceiptPrinter r;
        configura(r, QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()), 5000);
        QByteArray recebido;
        bool fechou = false;
        // The printer reads on its own, as a real one would.
        const int fdServidor = int(servidor.socketDescriptor());
        std::thread impressora([&] {
            pollfd p{fdServidor, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return;
            const int c = ::accept(fdServidor, nullptr, nullptr);
            char buf[256];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0) {
                recebido.append(buf, n);
                ::usleep(1000); // slower than the system writes
            }
            fechou = n == 0;
            ::close(c);
        });
        const QString erro = mensagemDe([&] { cupomCompleto(r); });
        impressora.join();
        QCOMPARE(erro, QString());
        QVERIFY(!r.impressora().ativo());
        QVERIFY(fechou);
        QByteArray linhas;
        for (int i = 0; i < 30; ++i)
            linhas +=
                QStringLiteral("  Linha %1 do cupom, com texto ate a margem....\n").arg(i, 2).toLatin1();
        QCOMPARE(recebido, cabecalho(entrada1234()) + linhas + finalCupom());
    }

    // A printer that hangs up in the middle of a receipt: an error in Portuguese, not a crash.
    void networkPrinterHangsUp() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        ReceiptPrinter r;
        const QString porta = QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort());
        configura(r, porta);
        r.impressora().ativar();
        QVERIFY(servidor.waitForNewConnection(5000));
        QTcpSocket* conexao = servidor.nextPendingConnection();
        conexao->abort();
        QString erro;
        for (int i = 0; i < 50 && erro.isEmpty(); ++i)
            erro = mensagemDe([&] { r.imprimeLinha("  linha"); });
        QCOMPARE(erro, QStringLiteral("Erro de comunicação com a impressora na porta \"%1\": "
                                      "a impressora encerrou a conexão.")
                           .arg(porta));
    }

    // A name is looked up like an address, every address of it tried in turn ("localhost" has an
    // IPv6 one the listener does not take).
    void networkPrinterByName() {
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        ReceiptPrinter r;
        configura(r, QStringLiteral("localhost:%1").arg(servidor.serverPort()));
        r.imprimeCabecalho("N", dados(), 0);
        r.finalizaCupom();
        QVERIFY(servidor.waitForNewConnection(5000));
        QTcpSocket* conexao = servidor.nextPendingConnection();
        QByteArray recebido;
        while (conexao->state() == QAbstractSocket::ConnectedState && conexao->waitForReadyRead(5000))
            recebido += conexao->readAll();
        recebido += conexao->readAll();
        QCOMPARE(recebido, cabecalho({}) + finalCupom());
    }

    // A name server that never answers: the lookup is bound by the printer's wait. Runs in a mount
    // namespace of its own where /etc/resolv.conf names a silent server this test holds.
    void silentNameServer() {
        if (qEnvironmentVariableIsSet("TARVONA_TESTE_DNS_MUDO"))
            return silentNameServerInItsNamespace();

        // An address of this run's own: suites running side by side share the loopback network.
        const unsigned n = static_cast<unsigned>(::getpid());
        const QByteArray servidor = QByteArray("127.77.") + QByteArray::number(n / 250 % 250 + 1) + '.' +
                                    QByteArray::number(n % 250 + 1);
        QTemporaryDir dir;
        const QString conf = dir.filePath("resolv.conf");
        {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nameserver " + servidor + "\noptions timeout:30 attempts:3\n");
        }
        // Everything the child needs is made before the fork: it only calls the system.
        const QByteArray confC = QFile::encodeName(conf);
        QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
        QByteArray funcao("silentNameServer"), silencioso("-silent");
        char* argv[] = {exe.data(), silencioso.data(), funcao.data(), nullptr};
        QList<QByteArray> ambiente;
        for (char** e = environ; *e; ++e)
            ambiente << QByteArray(*e);
        ambiente << "TARVONA_TESTE_DNS_MUDO=" + servidor;
        std::vector<char*> envp;
        for (QByteArray& e : ambiente)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(confC.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
                ::_exit(77);
            ::execve(exe.constData(), argv, envp.data());
            ::_exit(78);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            QSKIP("no mount namespace of our own (needs root, or CAP_SYS_ADMIN) to point the resolver at a "
                  "silent name server");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void printerSettings_data() {
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("corte");
        QTest::addColumn<QByteArray>("inicio");
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QByteArray>("acentos");
        QTest::addColumn<QByteArray>("fim");
        const QByteArray nome1252("Estacionamento S\xe3o Jorge"),
            acentos1252("  S\xe3o Jo\xe3o, a\xe7\xe3o\n");
        QTest::addRow("all off: the bytes as they always were")
            << ""
            << ""
            << "" << kInicio << nome1252 << acentos1252 << QByteArray();
        QTest::addRow("Windows-1252 table announced, full cut")
            << "1252"
            << "16"
            << "Total" << kInicio + "\x1bt\x10" << nome1252 << acentos1252 << QByteArray("\x1dV\x00", 3);
        QTest::addRow("CP850, partial cut")
            << "850"
            << "2"
            << "Parcial" << kInicio + "\x1bt\x02" << QByteArray("Estacionamento S\xc6o Jorge")
            << QByteArray("  S\xc6o Jo\xc6o, a\x87\xc6o\n") << QByteArray("\x1dV\x01", 3);
        QTest::addRow("CP860 by its other name, table 0, no cut")
            << " cp860 "
            << "0"
            << "nenhum" << kInicio + QByteArray("\x1bt\x00", 3) << QByteArray("Estacionamento S\x84o Jorge")
            << QByteArray("  S\x84o Jo\x84o, a\x87\x84o\n") << QByteArray();
        QTest::addRow("character set alone changes no command")
            << "850"
            << ""
            << "" << kInicio << QByteArray("Estacionamento S\xc6o Jorge")
            << QByteArray("  S\xc6o Jo\xc6o, a\x87\xc6o\n") << QByteArray();
    }
    void printerSettings() {
        QFETCH(QString, pagina);
        QFETCH(QString, tabela);
        QFETCH(QString, corte);
        QFETCH(QByteArray, inicio);
        QFETCH(QByteArray, nome);
        QFETCH(QByteArray, acentos);
        QFETCH(QByteArray, fim);
        QTemporaryDir dir;
        const QString caminho = dir.filePath("cupom.prn");
        ReceiptPrinter r;
        configura(r, "file:" + caminho);
        QCOMPARE(r.configura(pagina, tabela, corte), QString());
        r.imprimeCabecalho("S", dados(), 1234);
        r.imprimeLinha(QStringLiteral("  São João, ação"));
        r.finalizaCupom();
        QCOMPARE(lerArquivo(caminho), cabecalho(entrada1234(), inicio, nome) + acentos + finalCupom() + fim);
    }

    // A "file:" port that is a FIFO nobody reads: the receipt is refused at once with a message,
    // instead of holding the desk in the open.
    void fifoNobodyReadsIsRefused() {
        QTemporaryDir dir;
        const QString caminho = dir.filePath("cupom.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
        ReceiptPrinter r;
        configura(r, "file:" + caminho);
        const QString dito = mensagemDe([&] { r.imprimeCabecalho("S", dados(), 1); });
        QVERIFY2(dito.contains(caminho) && dito.contains("FIFO"), qPrintable(dito));
        QVERIFY(!r.impressora().ativo());
    }

    void invalidPrinterSettings_data() {
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("corte");
        QTest::addColumn<QString>("expected");
        const QString inicio =
            QStringLiteral("Configuração inválida da impressora em tarv.ini, seção Impressora: ");
        QTest::addRow("unknown character set")
            << "437"
            << ""
            << "" << inicio + "PaginaCodigo=\"437\" (use 1252, 850 ou 860).";
        QTest::addRow("table past a byte")
            << ""
            << "256"
            << "" << inicio + "TabelaCodigo=\"256\" (use um número de 0 a 255).";
        QTest::addRow("table not a number")
            << ""
            << "dois"
            << "" << inicio + "TabelaCodigo=\"dois\" (use um número de 0 a 255).";
        QTest::addRow("unknown cut") << ""
                                     << ""
                                     << "meio" << inicio + "Corte=\"meio\" (use Total, Parcial ou Nenhum).";
        QTest::addRow("every fault named") << "utf-8"
                                           << "-1"
                                           << "x"
                                           << inicio + "PaginaCodigo=\"utf-8\" (use 1252, 850 ou 860); "
                                                       "TabelaCodigo=\"-1\" (use um número de 0 a 255); "
                                                       "Corte=\"x\" (use Total, Parcial ou Nenhum).";
    }
    void invalidPrinterSettings() {
        QFETCH(QString, pagina);
        QFETCH(QString, tabela);
        QFETCH(QString, corte);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString caminho = dir.filePath("cupom.prn");
        ReceiptPrinter r;
        configura(r, "file:" + caminho);
        QCOMPARE(r.configura(pagina, tabela, corte), expected);
        // Every receipt refuses with the message; nothing reaches the printer.
        QCOMPARE(mensagemDe([&] { r.imprimeCabecalho("S", dados(), 1); }), expected);
        QVERIFY(!r.impressora().ativo());
        QVERIFY(!QFile::exists(caminho));

        // Fixed settings print again.
        QCOMPARE(r.configura("", "", ""), QString());
        r.imprimeCabecalho("N", dados(), 0);
        r.finalizaCupom();
        QCOMPARE(lerArquivo(caminho), cabecalho({}) + finalCupom());
    }

    void fileKeepsWhatItHeld() {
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

    void deviceThatIsNotATerminal() {
        ReceiptPrinter r;
        configura(r, "/dev/null");
        r.imprimeCabecalho("S", dados(), 1);
        r.finalizaCupom();
        QVERIFY(!r.impressora().ativo());
    }

    void unavailablePort_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("expected");
        QTest::addRow("serial port that does not exist")
            << "COM99"
            << "Não foi possível abrir a porta da impressora \"COM99\": porta inexistente.";
        QTest::addRow("device that does not exist") << "/dev/tarvona-sem-impressora"
                                                    << "Não foi possível abrir a porta da impressora "
                                                       "\"/dev/tarvona-sem-impressora\": porta inexistente.";
        QTest::addRow("file in a missing folder")
            << "file:/tarvona-sem-pasta/cupom.prn"
            << "Não foi possível abrir a porta da impressora \"file:/tarvona-sem-pasta/cupom.prn\": porta "
               "inexistente.";
        QTest::addRow("unknown port") << "LPT1"
                                      << "Porta da impressora inválida: \"LPT1\".";
        QTest::addRow("file that is a folder")
            << "file:/tmp"
            << "Não foi possível abrir a porta da impressora \"file:/tmp\": o caminho é uma pasta.";
        QTest::addRow("file on a full disk")
            << "file:/dev/full"
            << "Erro de comunicação com a impressora na porta \"file:/dev/full\": sem espaço em disco.";
        QTest::addRow("device that fails to write")
            << "/dev/full"
            << "Erro de comunicação com a impressora na porta \"/dev/full\": sem espaço em disco.";
        QTest::addRow("network printer refusing")
            << "127.0.0.1:{fechada}"
            << "Não foi possível conectar à impressora em \"127.0.0.1:{fechada}\": conexão recusada.";
    }
    void unavailablePort() {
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
        QCOMPARE(mensagemDe([&] { r.imprimeLinha("  linha"); }),
                 QStringLiteral("A impressora não está ativa."));
    }

    void logInTheWorkingFolder() {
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

    void defaults() {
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

private:
    void silentNameServerInItsNamespace() {
        // The name server: an address that takes the questions and never answers.
        const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = inet_addr(qgetenv("TARVONA_TESTE_DNS_MUDO").constData());
        QVERIFY(dns >= 0 && ::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);

        ReceiptPrinter r;
        const QString porta = QStringLiteral("impressora.tarvona-teste:9100");
        configura(r, porta, 1500);
        QSignalSpy spy(&r.impressora(), &Printer::mensagem);
        // The second receipt finds the first lookup still waiting on the server: bound just the same.
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            QCOMPARE(
                mensagemDe([&] { r.imprimeCabecalho("S", dados(), 1); }),
                QStringLiteral(
                    "Não foi possível conectar à impressora em \"%1\": o servidor de nomes não respondeu.")
                    .arg(porta));
            QVERIFY2(t.elapsed() < 15000, "the resolver alone would wait 90 seconds");
            QVERIFY(!r.impressora().ativo());
        }
        QStringList mensagens;
        for (const auto& args : spy)
            mensagens << args.at(0).toString();
        const QStringList umaEspera{"Aguardando a resposta da Impressora: 2 segundos",
                                    "Aguardando a resposta da Impressora: 1 segundos", ""};
        QCOMPARE(mensagens, umaEspera + umaEspera);
    }
};

// Creates a QCoreApplication without a graphical interface, so no display is needed; it also
// provides the program path that nomeSemResposta uses to start itself again.
QTEST_GUILESS_MAIN(TestPrinter)
#include "test_printer.moc"
