#include "core/codepage.h"
#include "core/errors.h"
#include "data/inifile.h"
#include "data/paths.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tarvona;
using namespace tarvona::data;

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
    // WriteOnly truncates, so nothing of an earlier row's file survives. The file closes as f goes
    // out of scope, which puts the bytes on disk before IniFile looks. A failed QVERIFY here
    // returns from put alone; the calling test runs on.
    static void put(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened comes back as an empty array, so it shows up as a mismatch in
    // the caller's comparison.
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
        // 0xE7 and 0xE3 are ç and ã in Windows-1252. The pair is not valid UTF-8, since 0xE7 would
        // need continuation bytes after it, so this file can only be read as ANSI.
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
        // Neither the file nor the section exists yet; the write makes both.
        ini.write("Impressora", "Porta", QString(3000, 'x'));
        QCOMPARE(ini.read("Impressora", "Porta").size(), IniFile::kMaxValue);
    }

    void databaseFileFoundWithoutRegardToCase() {
        // A folder of its own, because the first check needs one without a database. The steps
        // also need a file system that tells case apart, or both names would be one file.
        QTemporaryDir dir;
        // With no file there, the answer is still a path, in the standard spelling.
        QCOMPARE(databasePath(dir.path()), dir.filePath("DbTarvona.fdb"));
        put(dir.filePath("dbtarvona.fdb"), "x"); // as a restore of a Windows archive names it
        QCOMPARE(databasePath(dir.path()), dir.filePath("dbtarvona.fdb"));
        put(dir.filePath("DbTarvona.fdb"), "y");
        // With both spellings present, the exact one wins over the lower-case one.
        QCOMPARE(databasePath(dir.path()), dir.filePath("DbTarvona.fdb"));
    }

    void refusedWriteNamesTheFile() {
        IniFile ini(path("no/such/folder/tarv.ini"));
        try {
            ini.write("Impressora", "Porta", "COM1");
            // QFAIL records the failure and returns; it is reached only if write did not throw.
            QFAIL("write into a missing folder must fail");
        } catch (const Error& e) {
            QVERIFY(e.message().contains(ini.path()));
        }
    }

    // Writing one key leaves every other line as it was, byte for byte: bytes the code page leaves
    // undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are not turned into "?".
    void untouchedLinesKeepTheirBytes() {
        const QString p = path("bytes.ini");
        const QByteArray before = "; feito \x81\x8D no caixa\r\n[Vornex]\r\nCaixaVornexNome=Caixa\x8F\x90\r\n"
                                  "CaixaVornexLoja=001\r\n[Outra]\r\nX=\x9D\xFF\r\n";
        put(p, before);
        IniFile(p).write("Vornex", "CaixaVornexLoja", "002");
        QByteArray expected = before;
        expected.replace("CaixaVornexLoja=001", "CaixaVornexLoja=002");
        QCOMPARE(get(p), expected);
    }

    // Files as other editors save them: UTF-16 (with or without its mark), lines ending in a lone CR.
    // Each is read, and a write keeps its encoding and its endings.
    void readsOtherEditorsFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codec"); // how the whole file decodes, before and after the write
        const QString text =
            QStringLiteral("[Impressora]\r\nPorta=COM3\r\n[Vornex]\r\nCaixaVornexNome=São João\r\n");
        QTest::addRow("UTF-16 LE with its mark")
            << QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(text) << "utf-16le";
        QTest::addRow("UTF-16 BE with its mark")
            << QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE)(text) << "utf-16be";
        QTest::addRow("UTF-16 LE without a mark")
            << QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text)) << "utf-16le";
        QTest::addRow("CR line endings") << encode(QString(text).replace("\r\n", "\r")) << "cp1252";
        QTest::addRow("CR line endings, no ending at the last line")
            << encode(QString(text).replace("\r\n", "\r").chopped(1)) << "cp1252";
    }
    void readsOtherEditorsFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codec);
        const QString p = path("other.ini");
        put(p, bytes);
        IniFile ini(p);
        QCOMPARE(ini.read("Impressora", "Porta"), QStringLiteral("COM3"));
        QCOMPARE(ini.read("vornex", "caixavornexnome"), QStringLiteral("São João"));
        ini.write("Impressora", "Porta", "COM4");
        QCOMPARE(ini.read("Impressora", "Porta"), QStringLiteral("COM4"));
        QCOMPARE(ini.read("vornex", "caixavornexnome"), QStringLiteral("São João"));
        const QByteArray after = get(p);
        QCOMPARE(after.left(2), bytes.left(2)); // the mark, or the first bytes in the same encoding
        const auto text = [&](const QByteArray& b) {
            if (codec == "cp1252")
                return decode(b);
            QStringDecoder d(codec == "utf-16le" ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            return QString(d(b)).remove(QChar(0xFEFF));
        };
        QString expected = text(bytes).replace("Porta=COM3", "Porta=COM4");
        QCOMPARE(text(after), expected);
    }

    // What is no settings file is refused with a message that names it and says why, without
    // blocking (a FIFO) or reading without end (a device, a huge file).
    void refusesWhatIsNoSettingsFile_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("said");
        QTest::newRow("FIFO") << "fifo"
                              << "é um FIFO";
        QTest::newRow("folder") << "folder"
                                << "é uma pasta";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "é um dispositivo";
        QTest::newRow("two megabytes") << "huge"
                                       << "mais que os 1024 KB";
        QTest::newRow("binary") << "binary"
                                << "contém bytes nulos";
    }
    void refusesWhatIsNoSettingsFile() {
        QFETCH(QString, shape);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString p = dir.filePath("tarv.ini");
        if (shape == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        else if (shape == "folder")
            QVERIFY(QDir().mkpath(p));
        else if (shape == "zero")
            QVERIFY(QFile::link("/dev/zero", p));
        else if (shape == "huge")
            put(p, "[Impressora]\r\nPorta=" + QByteArray(2 << 20, 'x') + "\r\n");
        else
            put(p, QByteArray("[Impressora]\r\nPorta=COM1\r\n\0\0\0\x01\x02", 31));
        for (const bool writing : {false, true}) {
            try {
                IniFile ini(p);
                if (writing)
                    ini.write("Impressora", "Porta", "COM2");
                else
                    ini.read("Impressora", "Porta");
                QFAIL("read as a settings file");
            } catch (const Error& e) {
                QVERIFY2(e.message().startsWith("O arquivo de configuração " + p + " não pôde ser lido: ") &&
                             e.message().contains(said),
                         qPrintable(e.message()));
            }
        }
        if (shape == "huge" || shape == "binary")
            QCOMPARE(get(p).size(), shape == "huge" ? qsizetype((2 << 20) + 22) : qsizetype(31));
    }

    // A write that fails on the way (here a file size limit: the flush, not the open, fails, as on a
    // full disk) keeps the old file whole and says why; nothing is left beside it.
    void failedWriteKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString p = dir.filePath("tarv.ini");
        const QByteArray before =
            "[Impressora]\r\nPorta=COM1\r\n[Vornex]\r\nCaixaVornexNome=" + QByteArray(3000, 'c') + "\r\n";
        put(p, before);
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 1000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            IniFile(p).write("Impressora", "Porta", "COM2");
        } catch (const Error& e) {
            message = e.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY2(message.startsWith("Não foi possível gravar o arquivo " + p) &&
                     message.contains("O arquivo anterior foi mantido"),
                 qPrintable(message));
        QCOMPARE(get(p), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"tarv.ini"}));
        QCOMPARE(IniFile(p).read("Impressora", "Porta"), QStringLiteral("COM1"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file has to be included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
