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
        put(p, "; impressora da portaria\r\n[impressora]\r\nPORTA = COM1 \r\n[Vornex]\r\nCaixaVornexNome=Caixa1\r\n"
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
        QCOMPARE(get(p), QByteArray("; comentário\r\n[Impressora]\r\nPORTA=COM1\r\n\r\n[Vornex]\r\nCaixaVornexLoja=001\r\n"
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
