#include "core/codepage.h"
#include "core/errors.h"
#include "data/inifile.h"
#include "data/paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvona;
using namespace tarvona::data;

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
    static void put(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray get(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void readsWithoutRegardToCase() {
        const QString p = path("a.ini");
        put(p, "; impressora da portaria\r\n[impressora]\r\nPORTA = COM1 "
               "\r\n[Vornex]\r\nCaixaVornexNome=Caixa1\r\n"
               "CaixaVornexCaminho=Lojas\\Movto\\\r\n");
        IniFile ini(p);
        QCOMPARE(ini.read("Impressora", "Porta"), QStringLiteral("COM1"));
        QCOMPARE(ini.read("VORNEX", "caixavornexnome"), QStringLiteral("Caixa1"));
        QCOMPARE(ini.read("Vornex", "CaixaVornexCaminho"), QStringLiteral("Lojas\\Movto\\"));
        QCOMPARE(ini.read("Vornex", "Porta"), QString()); // key of another section
        QCOMPARE(ini.read("Nada", "Porta"), QString());
        QCOMPARE(IniFile(path("missing.ini")).read("Impressora", "Porta"), QString());
    }

    void writeReplacesOnlyThatKeysLine() {
        const QString p = path("b.ini");
        put(p, "; comentário\r\n[Impressora]\r\nPorta=COM2\r\n\r\n[Vornex]\r\nCaixaVornexLoja=001\r\n");
        IniFile ini(p);
        ini.write("impressora", "PORTA", "COM1");
        ini.write("Vornex", "CaixaVornexTerminal", "002");
        ini.write("Novo", "Chave", "x");
        QCOMPARE(
            get(p),
            QByteArray("; comentário\r\n[Impressora]\r\nPORTA=COM1\r\n\r\n[Vornex]\r\nCaixaVornexLoja=001\r\n"
                       "CaixaVornexTerminal=002\r\n[Novo]\r\nChave=x\r\n"));
        QCOMPARE(ini.read("Impressora", "Porta"), QStringLiteral("COM1"));
    }

    void windows1252OnDisk() {
        const QString p = path("c.ini");
        put(p, QByteArray("[Vornex]\r\nCaixaVornexCaminho=Movimenta") + char(0xE7) + char(0xE3) + "o\r\n");
        IniFile ini(p);
        QCOMPARE(ini.read("Vornex", "CaixaVornexCaminho"), QStringLiteral("Movimentação"));
        ini.write("Vornex", "CaixaVornexNome", "Caixa São João");
        QVERIFY(get(p).contains(encode("Caixa São João")));
    }

    // An editor that saves UTF-8 (with or without the byte-order mark) must not change what is read,
    // and a write keeps the file in the encoding it was found in.
    void keepsTheFilesEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QByteArray>("written"); // the whole file after a write of "Caixa São João"
        const QByteArray utf8 = QStringLiteral("C:\\Pátio São João\\DbTarvona.fdb").toUtf8();
        const QByteArray ansi = encode(QStringLiteral("C:\\Pátio São João\\DbTarvona.fdb"));
        const QByteArray mark("\xEF\xBB\xBF");
        const QString accented = QStringLiteral("C:\\Pátio São João\\DbTarvona.fdb");
        QTest::addRow("windows-1252")
            << "[Banco]\r\nCaminho=" + ansi + "\r\n"
            << accented
            << "[Banco]\r\nCaminho=" + ansi + "\r\n[Vornex]\r\nCaixaVornexNome=" + encode("Caixa São João") +
                   "\r\n";
        QTest::addRow("utf-8") << "[Banco]\r\nCaminho=" + utf8 + "\r\n"
                               << accented
                               << "[Banco]\r\nCaminho=" + utf8 +
                                      "\r\n[Vornex]\r\nCaixaVornexNome=" + QByteArray("Caixa São João") +
                                      "\r\n";
        QTest::addRow("utf-8 with mark")
            << mark + "[Banco]\r\nCaminho=" + utf8 + "\r\n"
            << accented
            << mark + "[Banco]\r\nCaminho=" + utf8 +
                   "\r\n[Vornex]\r\nCaixaVornexNome=" + QByteArray("Caixa São João") + "\r\n";
        QTest::addRow("mark before a plain file")
            << mark + "[Banco]\nCaminho=D:\\Dados\\DbTarvona.fdb\n"
            << "D:\\Dados\\DbTarvona.fdb"
            << mark +
                   "[Banco]\nCaminho=D:\\Dados\\DbTarvona.fdb\n[Vornex]\n"
                   "CaixaVornexNome=" +
                   QByteArray("Caixa São João") + "\n";
        // Plain ASCII is both; the file stays in the ANSI code page it has always been written in.
        QTest::addRow("plain")
            << QByteArray("[Banco]\r\nCaminho=D:\\Dados\\DbTarvona.fdb\r\n") << "D:\\Dados\\DbTarvona.fdb"
            << "[Banco]\r\nCaminho=D:\\Dados\\DbTarvona.fdb\r\n[Vornex]\r\nCaixaVornexNome=" +
                   encode("Caixa São João") + "\r\n";
        // Bytes that are not valid UTF-8 are Windows-1252, even where some of them would pass for it.
        QTest::addRow("windows-1252 not valid as utf-8")
            << "[Banco]\r\nCaminho=" + encode("D:\\Ação\\Ã©") + "\r\n"
            << "D:\\Ação\\Ã©"
            << "[Banco]\r\nCaminho=" + encode("D:\\Ação\\Ã©") +
                   "\r\n[Vornex]\r\nCaixaVornexNome=" + encode("Caixa São João") + "\r\n";
    }
    void keepsTheFilesEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caminho);
        QFETCH(QByteArray, written);
        const QString p = path("enc.ini");
        put(p, bytes);
        IniFile ini(p);
        QCOMPARE(ini.read("banco", "caminho"), caminho);
        ini.write("Vornex", "CaixaVornexNome", "Caixa São João");
        QCOMPARE(get(p), written);
        QCOMPARE(ini.read("Banco", "Caminho"), caminho);
        QCOMPARE(ini.read("Vornex", "CaixaVornexNome"), QStringLiteral("Caixa São João"));
    }

    void createsFileAndCutsLongValues() {
        const QString p = path("new.ini");
        IniFile ini(p);
        ini.write("Impressora", "Porta", QString(3000, 'x'));
        QCOMPARE(ini.read("Impressora", "Porta").size(), IniFile::kMaxValue);
    }

    void databaseFileFoundWithoutRegardToCase() {
        QTemporaryDir dir;
        QCOMPARE(databasePath(dir.path()), dir.filePath("DbTarvona.fdb"));
        put(dir.filePath("dbtarvona.fdb"), "x"); // as a restore of a Windows archive names it
        QCOMPARE(databasePath(dir.path()), dir.filePath("dbtarvona.fdb"));
        put(dir.filePath("DbTarvona.fdb"), "y");
        QCOMPARE(databasePath(dir.path()), dir.filePath("DbTarvona.fdb"));
    }

    void refusedWriteNamesTheFile() {
        IniFile ini(path("no/such/folder/tarv.ini"));
        try {
            ini.write("Impressora", "Porta", "COM1");
            QFAIL("write into a missing folder must fail");
        } catch (const Error& e) {
            QVERIFY(e.message().contains(ini.path()));
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
