/*
 * Checks the text and the file names that hand a sale over to a point-of-sale system through a
 * pick-up folder. registros() turns store, terminal and sale into a Movimento, with either two
 * fixed-column lines in conteudo or a message in erro, and entradaDoMovimento() reads the entry
 * number back out of that text. arquivoRecolha() gives the final file name, and
 * arquivoTemporario() derives from it the name used during writing. Qt Test runs a slot once for
 * each row added by the slot of the same name ending in _data.
 */
#include "core/codepage.h"
#include "export/registros.h"

#include <QTest>

using namespace tarvona;
using namespace tarvona::exportacao;

namespace {

// Amounts in the tables are whole cents: 1250 has to come out as 12,50.
Money centavos(qint64 c) {
    return Money::fromCents(c);
}

} // namespace

class TestRegistros : public QObject {
    Q_OBJECT

private slots:
    void records_data() {
        QTest::addColumn<QString>("loja");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<qint64>("entrada");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QByteArray>("esperado");

        QTest::addRow("store 01, no terminal, entry 1234, 12,50")
            << "01"
            << "" << qint64(1234) << qint64(1250)
            << QByteArray(
                   "C,01 ,1234      ,0         ,          12,50,              0,          12,50,001\r\n"
                   "P,01 ,1234      ,001           ,             1,         12,50,             0,001\r\n");
        QTest::addRow("terminal 7 fills with blanks")
            << "01"
            << "7" << qint64(1234) << qint64(1250)
            << QByteArray(
                   "C,01 ,1234      ,0         ,          12,50,              0,          12,50,7  \r\n"
                   "P,01 ,1234      ,001           ,             1,         12,50,             0,7  \r\n");
        // The two defaults differ: a missing store leaves its three columns blank, while a missing
        // terminal is written as 001.
        QTest::addRow("no settings: three blanks and 001")
            << ""
            << "" << qint64(5) << qint64(700)
            << QByteArray(
                   "C,   ,5         ,0         ,           7,00,              0,           7,00,001\r\n"
                   "P,   ,5         ,001           ,             1,          7,00,             0,001\r\n");
        // Trimming comes before the width check: " 02 " has four characters, yet it gives "02 "
        // instead of a refusal. A total of zero is accepted.
        QTest::addRow("blanks around the codes are trimmed")
            << "  1 "
            << " 02 " << qint64(9) << qint64(0)
            << QByteArray(
                   "C,1  ,9         ,0         ,           0,00,              0,           0,00,02 \r\n"
                   "P,1  ,9         ,001           ,             1,          0,00,             0,02 \r\n");
        // Both limits at once: 2147483647 fills the ten characters of the entry field, and
        // 99999999999 cents is 999.999.999,99, whose 14 characters leave no blank in the P line.
        QTest::addRow("thousands grouped, widest amount that fits the P field")
            << "ABC"
            << "999" << qint64(2147483647) << qint64(99999999999)
            << QByteArray(
                   "C,ABC,2147483647,0         , 999.999.999,99,              0, 999.999.999,99,999\r\n"
                   "P,ABC,2147483647,001           ,             1,999.999.999,99,             0,999\r\n");
    }
    void records() {
        QFETCH(QString, loja);
        QFETCH(QString, terminal);
        QFETCH(qint64, entrada);
        QFETCH(qint64, total);
        QFETCH(QByteArray, esperado);
        const Movimento m = registros(loja, terminal, Venda{entrada, centavos(total)});
        // Compared before the content, so that a refused sale shows its message and not just a
        // difference against empty bytes.
        QCOMPARE(m.erro, QString());
        QCOMPARE(m.conteudo, esperado);
    }

    // Every entry number from 1 to 10 digits and amounts from 1 to 14 characters keep each field
    // at its column.
    void columnsStayPut() {
        // left() gives 1, 12, 123 and so on up to 1234567890, one number for each width of the
        // entry field.
        for (int digitos = 1; digitos <= 10; ++digitos) {
            const qint64 entrada = QStringLiteral("1234567890").left(digitos).toLongLong();
            for (qint64 total :
                 {qint64(0), qint64(5), qint64(99999), qint64(123456789), qint64(99999999999)}) {
                const Movimento m =
                    registros(QStringLiteral("01"), QStringLiteral("002"), Venda{entrada, centavos(total)});
                QCOMPARE(m.erro, QString());
                // Both lines end in LF, so the split gives three pieces with an empty one last.
                // The CR stays on each line and is the extra 1 in the sizes below.
                const QList<QByteArray> linhas = m.conteudo.split('\n');
                QCOMPARE(linhas.size(), 3);
                QCOMPARE(linhas[2], QByteArray());
                const QByteArray c = linhas[0], p = linhas[1];
                QCOMPARE(c.size(), 79 + 1);
                QCOMPARE(p.size(), 80 + 1);
                QVERIFY(c.endsWith('\r') && p.endsWith('\r'));
                // Separators are checked by column, counted from 1, because amounts contain a
                // comma of their own and splitting on commas would cut them in two.
                for (int col : {2, 6, 17, 28, 44, 60, 76})
                    QCOMPARE(c.at(col - 1), ',');
                for (int col : {2, 6, 17, 32, 47, 62, 77})
                    QCOMPARE(p.at(col - 1), ',');
                QCOMPARE(c.mid(6, 10).trimmed().toLongLong(), entrada);
                QCOMPARE(entradaDoMovimento(m.conteudo), entrada);
                // The C line carries the total twice, in columns 29 to 43 and 61 to 75; mid()
                // counts from 0. The P line repeats it in a field one character narrower, so that
                // comparison trims the blanks first.
                QCOMPARE(c.mid(28, 15), c.mid(60, 15));
                QCOMPARE(p.mid(47, 14).trimmed(), c.mid(28, 15).trimmed());
                QCOMPARE(c.mid(76, 3), QByteArray("002"));
                QCOMPARE(p.mid(77, 3), QByteArray("002"));
            }
        }
    }

    // A value wider than its column would shift every later column: refused, naming what is wrong.
    void refusesWhatDoesNotFit_data() {
        QTest::addColumn<QString>("loja");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<qint64>("entrada");
        QTest::addColumn<qint64>("total");
        // Text that the message has to contain: the name of the setting, the formatted amount or
        // the entry.
        QTest::addColumn<QString>("culpado");

        QTest::addRow("store code of 4") << "0123"
                                         << "" << qint64(1) << qint64(100) << "CaixaVornexLoja";
        QTest::addRow("terminal of 4") << "01"
                                       << "0007" << qint64(1) << qint64(100) << "CaixaVornexTerminal";
        QTest::addRow("one billion") << "01"
                                     << "" << qint64(1) << qint64(100000000000) << "1.000.000.000,00";
        // This would fit the 15 characters of the C line but not the 14 of the P line, so the
        // narrower field sets the limit.
        QTest::addRow("negative amount of 15 characters")
            << "01"
            << "" << qint64(1) << qint64(-99999999999) << "-999.999.999,99";
        // Two characters fit the column, so the sign is the reason here. -1 is also what
        // entradaDoMovimento() returns for a text without an entry number.
        QTest::addRow("negative entry") << "01"
                                        << "" << qint64(-1) << qint64(100) << "Entrada -1";
        // Three characters, as many as the field holds: this row and the next are refused for
        // their content, not their width.
        QTest::addRow("store code outside the code page")
            << "0Ω1"
            << "" << qint64(1) << qint64(100) << "CaixaVornexLoja";
        QTest::addRow("store code with a control character")
            << "0\t1"
            << "" << qint64(1) << qint64(100) << "CaixaVornexLoja";
        // The terminal is also part of the pick-up file's name, where a slash would act as a path
        // separator.
        QTest::addRow("terminal that breaks the file name")
            << "01"
            << "7/" << qint64(1) << qint64(100) << "CaixaVornexTerminal";
        QTest::addRow("terminal with smbclient's separator")
            << "01"
            << "7;" << qint64(1) << qint64(100) << "CaixaVornexTerminal";
    }
    void refusesWhatDoesNotFit() {
        QFETCH(QString, loja);
        QFETCH(QString, terminal);
        QFETCH(qint64, entrada);
        QFETCH(qint64, total);
        QFETCH(QString, culpado);
        const Movimento m = registros(loja, terminal, Venda{entrada, centavos(total)});
        QVERIFY2(m.erro.contains(culpado), qPrintable(m.erro));
        // A refusal leaves no partial text behind that a caller could write to the folder.
        QCOMPARE(m.conteudo, QByteArray());
    }

    void names_data() {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QDateTime>("momento");
        QTest::addColumn<QString>("trabalho");
        QTest::addColumn<QString>("recolha");
        QTest::addColumn<QString>("temporario");

        QTest::addRow("terminal 002")
            << "002" << QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)) << "Mov_Pdv_Esc_20261214100510.txt"
            << "Terminal002_Mov_Pdv_Esc_20261214100510.est"
            << "~tarvona_002_20261214100510.tmp";
        QTest::addRow("terminal 7 as read")
            << "7" << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) << "Mov_Pdv_Esc_20260102030405.txt"
            << "Terminal7_Mov_Pdv_Esc_20260102030405.est"
            << "~tarvona_7_20260102030405.tmp";
        // Unlike in the records, an empty terminal does not become 001 here. The temporary name
        // then has two underscores in a row.
        QTest::addRow("no terminal: nothing after Terminal")
            << "" << QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)) << "Mov_Pdv_Esc_20261214000000.txt"
            << "Terminal_Mov_Pdv_Esc_20261214000000.est"
            << "~tarvona__20261214000000.tmp";
        QTest::addRow("last second of the year stays in its day")
            << "002" << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "Mov_Pdv_Esc_20261231235959.txt"
            << "Terminal002_Mov_Pdv_Esc_20261231235959.est"
            << "~tarvona_002_20261231235959.tmp";
    }
    void names() {
        QFETCH(QString, terminal);
        QFETCH(QDateTime, momento);
        QFETCH(QString, trabalho);
        QFETCH(QString, recolha);
        QFETCH(QString, temporario);
        QCOMPARE(arquivoTrabalho(momento), trabalho);
        QCOMPARE(arquivoRecolha(terminal, momento), recolha);
        // While written, the file carries a name that shares nothing with the pick-up pattern, so the
        // point-of-sale system never takes it; it is still one name per pick-up file.
        const QString tmp = arquivoTemporario(recolha);
        QCOMPARE(tmp, temporario);
        // Letter case is ignored because Windows file names ignore it too.
        for (const char* parte : {"Terminal", "Mov_Pdv_Esc", ".est"})
            QVERIFY2(!tmp.contains(QLatin1String(parte), Qt::CaseInsensitive), parte);
        // A sale one second later gets another temporary name, also in the row where
        // 20261231235959 is followed by 20270101000000.
        QVERIFY(arquivoTemporario(arquivoRecolha(terminal, momento.addSecs(1))) != tmp);
    }

    // What the pick-up folder holds under a name is this sale's file only when its C line says so.
    void entryOfAPickUpFile_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<qint64>("entrada");
        // Built with registros() itself, so that the reader is checked against the writer.
        QTest::addRow("a sale's file")
            << registros("01", "002", Venda{1234, centavos(1250)}).conteudo << qint64(1234);
        QTest::addRow("ten digits") << registros("", "", Venda{2147483647, centavos(0)}).conteudo
                                    << qint64(2147483647);
        // -1 means that no entry number was found. It cannot be confused with a real one, since
        // registros() refuses negative entries.
        QTest::addRow("empty") << QByteArray() << qint64(-1);
        QTest::addRow("another program's text") << QByteArray("lido pelo PDV\r\n") << qint64(-1);
        // No comma closes the field, so 1234 might be just the start of a longer number.
        QTest::addRow("cut inside the entry") << QByteArray("C,01 ,1234") << qint64(-1);
        QTest::addRow("not a number") << QByteArray("C,01 ,12a4      ,0") << qint64(-1);
        // The number stands in the right columns; the first letter alone rules the text out.
        QTest::addRow("P line first") << QByteArray("P,01 ,1234      ,001") << qint64(-1);
    }
    void entryOfAPickUpFile() {
        QFETCH(QByteArray, conteudo);
        QFETCH(qint64, entrada);
        QCOMPARE(entradaDoMovimento(conteudo), entrada);
    }

    // The result is a network path in capitals, \\name\drive\path\, with a single backslash at the
    // end whether or not the setting already has one.
    void pickUpFolder_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("pasta");
        QTest::addRow("example") << "PDV2"
                                 << "K"
                                 << "mov\\recep"
                                 << "\\\\PDV2\\K\\MOV\\RECEP\\";
        QTest::addRow("already ends in a backslash") << "caixa1"
                                                     << "c"
                                                     << "Vornex\\Recep\\"
                                                     << "\\\\CAIXA1\\C\\VORNEX\\RECEP\\";
        // Empty parts leave their separators: two in front, one after the name and one after the
        // drive. The empty path adds no fifth.
        QTest::addRow("no settings: four backslashes") << ""
                                                       << ""
                                                       << ""
                                                       << "\\\\\\\\";
    }
    void pickUpFolder() {
        QFETCH(QString, nome);
        QFETCH(QString, drive);
        QFETCH(QString, caminho);
        QFETCH(QString, pasta);
        QCOMPARE(pastaRecolha(nome, drive, caminho), pasta);
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_GUILESS_MAIN(TestRegistros)
#include "test_registros.moc"
