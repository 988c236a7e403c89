#include "printing/lines.h"
#include "printing/port.h"

#include <QTest>

using namespace tarvona;

namespace {

// Takes numbers so that zero bytes and bytes above 127 can be listed plainly; a QByteArray made
// from a plain literal would end at the first zero.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

class TestLines : public QObject {
    Q_OBJECT
private slots:
    void alignment_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const QString endereco60 =
            QStringLiteral("Avenida Governador Roberto Silveira, 1234 - Centro - Niteroi");
        QVERIFY(endereco60.size() == 60);

        QTest::addRow("even gap splits evenly")
            << "centraliza"
            << "COMPROVANTE DE PAGAMENTO" << 46
            << QString(11, u' ') + "COMPROVANTE DE PAGAMENTO" + QString(11, u' ');
        QTest::addRow("odd blank goes to the right")
            << "centraliza"
            << "COMPROVANTE DE SERVICOS" << 46
            << QString(11, u' ') + "COMPROVANTE DE SERVICOS" + QString(12, u' ');
        QTest::addRow("entry number in the expanded field")
            << "centraliza"
            << "Entrada n*:  1234" << 23 << "   Entrada n*:  1234   ";
        QTest::addRow("longer text is never cut") << "centraliza" << endereco60 << 46 << endereco60;
        QTest::addRow("exact width unchanged") << "centraliza"
                                               << "ABCD" << 4 << "ABCD";
        QTest::addRow("empty text is all blanks") << "centraliza"
                                                  << "" << 5 << "     ";
        QTest::addRow("accents count as one column") << "centraliza"
                                                     << "Ação" << 8 << "  Ação  ";

        QTest::addRow("right: blanks in front") << "direita"
                                                << "12,50" << 10 << "     12,50";
        QTest::addRow("right: cut to the first letters") << "direita"
                                                         << "ABCDEFGHIJKL" << 10 << "ABCDEFGHIJ";
        QTest::addRow("right: exact width") << "direita"
                                            << "R$ 1,00" << 7 << "R$ 1,00";
        QTest::addRow("right: empty text") << "direita"
                                           << "" << 3 << "   ";
        QTest::addRow("right: zero width") << "direita"
                                           << "abc" << 0 << "";

        QTest::addRow("left: blanks after") << "esquerda"
                                            << "AB" << 4 << "AB  ";
        QTest::addRow("left: cut to the first letters") << "esquerda"
                                                        << "ABCDEF" << 4 << "ABCD";
        QTest::addRow("left: accents count as one column") << "esquerda"
                                                           << "Maçã" << 6 << "Maçã  ";
        QTest::addRow("left: negative width") << "esquerda"
                                              << "abc" << -1 << "";
    }
    void alignment() {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString got = op == "centraliza" ? centraliza(text, width)
                            : op == "direita"  ? alinhaDireita(text, width)
                                               : alinhaEsquerda(text, width);
        QCOMPARE(got, expected);
    }

    void printerCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("expected");
        const int w1252 = int(CodePage::Windows1252);
        const int cp850 = int(CodePage::Cp850);
        const int cp860 = int(CodePage::Cp860);

        QTest::addRow("ESC E in a line") << "  #027#069X" << w1252 << bytes({32, 32, 27, 69, 88});
        QTest::addRow("only two characters left") << "#12" << w1252 << bytes({12});
        QTest::addRow("letters are a zero byte") << "#ABC" << w1252 << bytes({0});
        QTest::addRow("hash at the very end") << "A#" << w1252 << bytes({'A', 0});
        QTest::addRow("dollar hexadecimal") << "#$1B" << w1252 << bytes({27});
        QTest::addRow("x hexadecimal") << "#x1b" << w1252 << bytes({27});
        QTest::addRow("capital X hexadecimal") << "#X7F" << w1252 << bytes({0x7F});
        QTest::addRow("0x hexadecimal") << "#0x1" << w1252 << bytes({1});
        QTest::addRow("prefix without digits") << "#0x" << w1252 << bytes({0});
        QTest::addRow("leading blank") << "# 27" << w1252 << bytes({27});
        QTest::addRow("plus sign") << "#+12" << w1252 << bytes({12});
        QTest::addRow("minus sign keeps the low 8 bits") << "#-01" << w1252 << bytes({0xFF});
        QTest::addRow("over 255 keeps the low 8 bits") << "#999" << w1252 << bytes({0xE7});
        QTest::addRow("trailing blank is not a number") << "#12 foo" << w1252 << QByteArray("\0foo", 4);
        QTest::addRow("hash inside the code") << "##027" << w1252
                                              << QByteArray("\0"
                                                            "7",
                                                            2);
        QTest::addRow("text after a code") << "#027a!" << w1252 << bytes({27, 'a', '!'});

        QTest::addRow("accent is one byte") << "Cláusula" << w1252 << QByteArray("Cl\xe1usula");
        QTest::addRow("euro sign") << "€ 5" << w1252 << QByteArray("\x80 5");
        QTest::addRow("character outside the code page") << "a→b" << w1252 << QByteArray("a?b");
        QTest::addRow("code above 127 is raw") << "#128" << w1252 << bytes({0x80});
        QTest::addRow("CP850 accent") << "Cláusula" << cp850 << QByteArray("Cl\xa0usula");
        QTest::addRow("CP850 leaves codes untouched") << "á#225" << cp850 << bytes({0xA0, 0xE1});
        // One byte per character as read, whatever form or code points the text came in.
        QTest::addRow("decomposed a-tilde is one letter")
            << QString::fromUtf8("Sa\u0303o Joa\u0303o") << w1252 << QByteArray("S\xe3o Jo\xe3o");
        QTest::addRow("decomposed in CP850")
            << QString::fromUtf8("Sa\u0303o") << cp850 << QByteArray("S\xc6o");
        QTest::addRow("decomposed in CP860")
            << QString::fromUtf8("Sa\u0303o") << cp860 << QByteArray("S\x84o");
        QTest::addRow("emoji is one question mark")
            << QString::fromUtf8("ok \U0001F697!") << w1252 << QByteArray("ok ?!");
        QTest::addRow("emoji with skin tone and selector")
            << QString::fromUtf8("a\U0001F44D\U0001F3FDb\u2764\uFE0Fc") << w1252 << QByteArray("a?b?c");
        QTest::addRow("flag of two code points")
            << QString::fromUtf8("\U0001F1E7\U0001F1F7") << w1252 << QByteArray("?");
        QTest::addRow("mark without a composed form keeps the letter")
            << QString::fromUtf8("q\u0303") << w1252 << QByteArray("q");
        QTest::addRow("mark alone") << QString::fromUtf8("\u0303x") << w1252 << QByteArray("?x");
        QTest::addRow("lone surrogate") << QString(QChar(0xD83D)) + "x" << w1252 << QByteArray("?x");
        QTest::addRow("replacement character is not a hole of the table")
            << QString(QChar(0xFFFD)) << w1252 << QByteArray("?");
        QTest::addRow("CR LF stays two bytes")
            << QString::fromUtf8("ã\r\nb") << w1252 << QByteArray("\xe3\r\nb");
        QTest::addRow("controls next to accents")
            << QString::fromUtf8("\x1b\x0e\x0fé\x1b\x14") << w1252 << QByteArray("\x1b\x0e\x0f\xe9\x1b\x14");
        QTest::addRow("code then a decomposed letter")
            << QString::fromUtf8("#027e\u0301") << w1252 << bytes({27, 0xE9});
    }
    void printerCodes() {
        QFETCH(QString, text);
        QFETCH(int, codePage);
        QFETCH(QByteArray, expected);
        QCOMPARE(expandeCodigos(text, static_cast<CodePage>(codePage)), expected);
    }

    void lineBreaks_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray x48(48, 'x');
        const QByteArray endereco = "  " + QByteArray(60, 'e');

        QTest::addRow("empty text is an empty line") << QByteArray() << QByteArray("\n");
        QTest::addRow("short line") << QByteArray("abc") << QByteArray("abc\n");
        QTest::addRow("exactly 48") << x48 << x48 + "\n";
        QTest::addRow("49 breaks after 48") << x48 + "y" << x48 + "\ny\n";
        QTest::addRow("62-character address as 48 and 14")
            << endereco << endereco.left(48) + "\n" + endereco.mid(48) + "\n";
        QTest::addRow("96 is two full lines") << x48 + x48 << x48 + "\n" + x48 + "\n";
        QTest::addRow("CR LF inside") << QByteArray("ab\r\ncd") << QByteArray("ab\ncd\n");
        QTest::addRow("LF inside") << QByteArray("ab\ncd") << QByteArray("ab\ncd\n");
        QTest::addRow("empty line inside") << QByteArray("a\n\nb") << QByteArray("a\n\nb\n");
        QTest::addRow("break at the end leaves an empty line") << QByteArray("a\r\n") << QByteArray("a\n\n");
        QTest::addRow("long piece after a break") << "ab\n" + x48 + "yz"
                                                  << "ab\n" + x48 + "\nyz\n";
        QTest::addRow("lone CR is kept") << QByteArray("a\rb") << QByteArray("a\rb\n");
        QTest::addRow("control bytes count as columns")
            << QByteArray("\0\x1b", 2) + QByteArray(46, 'x') + "y"
            << QByteArray("\0\x1b", 2) + QByteArray(46, 'x') + "\ny\n";
    }
    void lineBreaks() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        QCOMPARE(tarvona::quebraLinhas(command), expected);
    }

    void portForms_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("tcpPort");
        const int dev = int(PortTarget::Kind::Device);
        const int tcp = int(PortTarget::Kind::Tcp);
        const int file = int(PortTarget::Kind::File);

        QTest::addRow("built-in COM2") << "COM2" << true << dev << "/dev/ttyS1" << 0;
        QTest::addRow("COM1") << "COM1" << true << dev << "/dev/ttyS0" << 0;
        QTest::addRow("two digits, lower case") << "com10" << true << dev << "/dev/ttyS9" << 0;
        QTest::addRow("blanks around") << " COM3 " << true << dev << "/dev/ttyS2" << 0;
        QTest::addRow("COM0") << "COM0" << false << 0 << "" << 0;
        QTest::addRow("COM without number") << "COM" << false << 0 << "" << 0;
        QTest::addRow("USB printer device") << "/dev/usb/lp0" << true << dev << "/dev/usb/lp0" << 0;
        QTest::addRow("USB serial adapter") << "/dev/ttyUSB0" << true << dev << "/dev/ttyUSB0" << 0;
        QTest::addRow("network printer") << "192.168.0.50:9100" << true << tcp << "192.168.0.50" << 9100;
        QTest::addRow("network printer by name")
            << "impressora-balcao.local:9100" << true << tcp << "impressora-balcao.local" << 9100;
        QTest::addRow("IPv6 in brackets") << "[::1]:9100" << true << tcp << "::1" << 9100;
        QTest::addRow("IPv6 without brackets") << "::1:9100" << false << 0 << "" << 0;
        QTest::addRow("port zero") << "impressora:0" << false << 0 << "" << 0;
        QTest::addRow("port too large") << "impressora:70000" << false << 0 << "" << 0;
        QTest::addRow("port missing") << "impressora:" << false << 0 << "" << 0;
        QTest::addRow("host missing") << ":9100" << false << 0 << "" << 0;
        QTest::addRow("file") << "file:/tmp/cupom.prn" << true << file << "/tmp/cupom.prn" << 0;
        QTest::addRow("relative file") << "file:cupom.prn" << true << file << "cupom.prn" << 0;
        QTest::addRow("file without path") << "file:" << false << 0 << "" << 0;
        QTest::addRow("path outside /dev") << "/tmp/cupom.prn" << false << 0 << "" << 0;
        QTest::addRow("Windows printer name") << "LPT1" << false << 0 << "" << 0;
        QTest::addRow("Windows path") << "C:\\cupom.prn" << false << 0 << "" << 0;
        QTest::addRow("empty") << "" << false << 0 << "" << 0;
    }
    void portForms() {
        QFETCH(QString, porta);
        QFETCH(bool, valid);
        QFETCH(int, kind);
        QFETCH(QString, where);
        QFETCH(int, tcpPort);
        const auto target = parsePort(porta);
        QCOMPARE(target.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(int(target->kind), kind);
        QCOMPARE(target->kind == PortTarget::Kind::Tcp ? target->host : target->path, where);
        QCOMPARE(int(target->tcpPort), tcpPort);
    }
};

QTEST_GUILESS_MAIN(TestLines)
#include "test_lines.moc"
