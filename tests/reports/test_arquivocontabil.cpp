#include "fixture.h"

#include "core/codepage.h"
#include "reports/relatorios.h"
#include "support/relogio.h"

#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>

#include <sys/mount.h>
#include <unistd.h>

using namespace tarvona;
using namespace tarvona::teste;
using reports::TFrmRelatorios;
using ui::Prompt;

namespace {

const QDate kHoje(2026, 12, 14);

QStringList movimento() {
    return {
        fechado(1, "2026-12-05", "2026-12-05",
                {{"PLACA", "'ABC1D23'"},
                 {"VEICULO", "'Citroën'"},
                 {"TIPO", "'C'"},
                 {"CONVENIO", "'Associação; São João'"},
                 {"HORAENTRADA", "'08:00:00'"},
                 {"HORASAIDA", "'10:30:00'"},
                 {"QTDHORA", "2.30"},
                 {"VRHORA", "1234.56"},
                 {"VRITENS", "20"},
                 {"ITENS", "'I'"},
                 {"SUBTOTAL", "1254.56"},
                 {"DESCONTO", "4.56"},
                 {"TOTAL", "1250"}}),
        fechado(2, "2026-12-06", "2026-12-07",
                {{"VEICULO", "'=HYPERLINK(\"x\")'"},
                 {"ESPECIE", "'D'"},
                 {"QTDDIAS", "1"},
                 {"VRDIARIA", "50"},
                 {"SUBTOTAL", "50"},
                 {"TOTAL", "50"}}),
        ticket(3), // parked, entered on the 14th
        fechado(4, "2026-11-30", "2026-12-01", {{"VRHORA", "99"}, {"TOTAL", "99"}}), // entered in November
    };
}

QString pdfTexto(const QString& caminho) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QStringLiteral("<pdftotext falhou: %1>")
            .arg(QString::fromLocal8Bit(pdftotext.readAllStandardError()));
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class TestExportacao : public QObject {
    Q_OBJECT

    Programa p;
    std::unique_ptr<TFrmRelatorios> w;

    void abreJanela(const QStringList& linhas) {
        QVERIFY(p.abre(linhas));
        w = std::make_unique<TFrmRelatorios>(*p.servicos);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void analitico(const QDate& de, const QDate& ate) {
        w->findChild<QDateEdit*>("Data1")->setDate(de);
        w->findChild<QDateEdit*>("Data2")->setDate(ate);
        clica(w.get(), "SpeedButton7");
    }
    QString arquivo(const QString& nome) { return QDir(p.pasta()).filePath(nome); }
    QStringList arquivos() { return QDir(p.pasta()).entryList({"saida*"}, QDir::Files); }

private slots:
    void initTestCase() { p.prepara(); }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(kHoje, QTime(9, 15, 30)));
    }
    void cleanup() {
        w.reset();
        p.fecha();
        TestClock::reset();
    }

    void csvHoldsRowsAndTotals() {
        abreJanela(movimento());
        analitico(QDate(2026, 12, 1), QDate(2026, 12, 31));
        const QString caminho = arquivo("saida.csv");
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaCsv");
        QCOMPARE(avisos(), QStringList{"3 entradas exportadas para\r" + QDir::toNativeSeparators(caminho)});

        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Windows-1252: one byte per accented letter, none of UTF-8's pairs.
        QVERIFY(bytes.contains("Data sa\xED"
                               "da"));
        QVERIFY(!bytes.contains('\xC3'));
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList linhas = decode(bytes).split("\r\n");
        const QStringList esperado{
            "Entrada Nº;Placa;Veículo;Tipo;Convênio;Data entrada;Hora entrada;Data saída;Hora saída;Qtd "
            "Dias;Qtd Hora;"
            "Espécie;Itens;Vr Hora;Vr Diária;Vr Itens;Vr Cera;Vr Motor;Vr Terceiro;Subtotal;Desconto;Total",
            "1;ABC1D23;Citroën;C;\"Associação; São "
            "João\";05/12/2026;08:00:00;05/12/2026;10:30:00;;2:30;H;I;1234,56;;20,00;;;;"
            "1254,56;4,56;1250,00",
            // A text a spreadsheet would run as a formula stays text.
            "2;AAA0002;\"'=HYPERLINK(\"\"x\"\")\";P;Particular;06/12/2026;08:00:00;07/12/"
            "2026;10:00:00;1;;D;;;50,00;;;;;50,00;;"
            "50,00",
            "3;AAA0003;GOL;P;Particular;14/12/2026;08:00:00;;;;;H;;;;;;;;;;",
            "",
            "Filtro;Analítico",
            "Período;01/12/2026 a 31/12/2026",
            "Entradas;3",
            "Lavador;20,00",
            "Estacionamento;1284,56",
            "Descontos;4,56",
            "Total;1300,00",
            "Total cobrado;1300,00",
            "",
        };
        QCOMPARE(linhas, esperado);
    }

    void pdfHoldsTheTotals_data() {
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<QStringList>("textos");
        QTest::addRow("a month, charged per day") << QDate(2026, 12, 1) << QDate(2026, 12, 31)
                                                  << QStringList{"Relatório de movimentação",
                                                                 "Filtro: Analítico",
                                                                 "Período: 01/12/2026 a 31/12/2026",
                                                                 "Valor cobrado por dia",
                                                                 "ABC1D23",
                                                                 "Data saída",
                                                                 "1.250,00",
                                                                 "2:30",
                                                                 "R$ 20,00",
                                                                 "R$ 1.284,56",
                                                                 "R$ 4,56",
                                                                 "R$ 1.300,00",
                                                                 "Total cobrado",
                                                                 "Entradas",
                                                                 "Página 1"};
        QTest::addRow("ten years, charged per month")
            << QDate(2017, 1, 1) << QDate(2026, 12, 31)
            << QStringList{"Período: 01/01/2017 a 31/12/2026", "Valor cobrado por mês", "R$ 1.399,00",
                           "AAA0004"};
        QTest::addRow("an empty period")
            << QDate(2026, 12, 20) << QDate(2026, 12, 19)
            << QStringList{"Nenhum valor cobrado no período.", "Nenhuma entrada no período.", "R$ 0,00"};
    }
    void pdfHoldsTheTotals() {
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QFETCH(QStringList, textos);
        // The receipt header's shop is the report's too.
        abreJanela(movimento() << "INSERT INTO TBVALOR (NOME) SELECT '' FROM RDB$DATABASE WHERE NOT EXISTS "
                                  "(SELECT 1 FROM TBVALOR)"
                               << "UPDATE TBVALOR SET NOME = 'Estacionamento Bom Lugar', "
                                  "ENDERECO = 'Rua das Palmeiras, 120'");
        analitico(de, ate);
        const QString caminho = arquivo("saida.pdf");
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaPdf");
        QCOMPARE(avisos().size(), 1);
        const QString texto = pdfTexto(caminho);
        for (const QString& t : textos + QStringList{"Estacionamento Bom Lugar", "Rua das Palmeiras, 120"})
            QVERIFY2(texto.contains(t), qPrintable(t + " não está em:\n" + texto));
        QVERIFY2(!texto.contains("icket", Qt::CaseInsensitive), qPrintable(texto));
    }

    void pdfRowsGoOnOverPages() {
        QStringList linhas;
        for (int n = 1; n <= 150; ++n)
            linhas << fechado(n, "2026-12-10", "2026-12-10", {{"TOTAL", "1"}});
        abreJanela(linhas);
        analitico(QDate(2026, 12, 10), QDate(2026, 12, 10));
        const QString caminho = arquivo("saida.pdf");
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaPdf");
        const QString texto = pdfTexto(caminho);
        QVERIFY2(texto.contains("Página 3"), qPrintable(texto.right(500)));
        for (int n : {1, 75, 150})
            QVERIFY(texto.contains(QStringLiteral("AAA%1").arg(n, 4, 10, QLatin1Char('0'))));
        QVERIFY(texto.contains("R$ 150,00"));
    }

    // A cancelled export leaves what was there before and nothing half written.
    void cancelLeavesNoPartialFile_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("nome");
        QTest::addRow("CSV") << "BtExportaCsv"
                             << "saida.csv";
        QTest::addRow("PDF") << "BtExportaPdf"
                             << "saida.pdf";
    }
    void cancelLeavesNoPartialFile() {
        QFETCH(QString, botao);
        QFETCH(QString, nome);
        QStringList linhas;
        for (int n = 1; n <= 400; ++n)
            linhas << fechado(n, "2026-12-10", "2026-12-10", {{"TOTAL", "1"}});
        abreJanela(linhas);
        analitico(QDate(2026, 12, 1), QDate(2026, 12, 31));
        const QString caminho = arquivo(nome);
        QFile antes(caminho);
        QVERIFY(antes.open(QIODevice::WriteOnly));
        antes.write("anterior");
        antes.close();
        Prompt::queueFile(caminho);
        bool cancelado = false;
        QTimer::singleShot(0, [&] {
            if (auto* d = w->findChild<QProgressDialog*>("Progresso")) {
                d->cancel();
                cancelado = true;
            }
        });
        clica(w.get(), qPrintable(botao));
        QVERIFY(cancelado);
        QCOMPARE(avisos(), QStringList{});
        QFile depois(caminho);
        QVERIFY(depois.open(QIODevice::ReadOnly));
        QCOMPARE(depois.readAll(), QByteArray("anterior"));
        QCOMPARE(arquivos(), QStringList{nome});
        QVERIFY(!w->findChild<QProgressDialog*>("Progresso"));
    }

    // On a full disk (a small file system mounted for the test) the export says it failed, names the
    // file, and the file that was there stays as it was: never "exportados" over a cut file.
    void fullDiskKeepsTheOldFile_data() { cancelLeavesNoPartialFile_data(); }
    void fullDiskKeepsTheOldFile() {
        QFETCH(QString, botao);
        QFETCH(QString, nome);
        if (::geteuid() != 0)
            QSKIP("a small file system is mounted only as root");
        const QString cheio = arquivo("cheio");
        QVERIFY(QDir().mkpath(cheio));
        if (::mount("tmpfs", QFile::encodeName(cheio).constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("no file system could be mounted here");
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(cheio)};
        QStringList linhas;
        for (int n = 1; n <= 400; ++n)
            linhas << fechado(n, "2026-12-10", "2026-12-10", {{"TOTAL", "1"}});
        abreJanela(linhas);
        analitico(QDate(2026, 12, 1), QDate(2026, 12, 31));
        const QString caminho = QDir(cheio).filePath(nome);
        QFile antes(caminho);
        QVERIFY(antes.open(QIODevice::WriteOnly));
        antes.write("anterior");
        antes.close();
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), qPrintable(botao));
        QCOMPARE(avisos().size(), 1);
        QVERIFY2(avisos().first().contains(QDir::toNativeSeparators(caminho)) &&
                     !avisos().first().contains("exportadas"),
                 qPrintable(avisos().first()));
        QFile depois(caminho);
        QVERIFY(depois.open(QIODevice::ReadOnly));
        QCOMPARE(depois.readAll(), QByteArray("anterior"));
        QCOMPARE(QDir(cheio).entryList(QDir::Files | QDir::Hidden), QStringList{nome});
    }

    void fileChoice_data() {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QStringList>("criados");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("dialog cancelled: nothing written") << "" << QStringList{} << "";
        QTest::addRow("a name without extension gets .csv")
            << "saida" << QStringList{"saida.csv"} << "exportadas";
        QTest::addRow("a folder that does not exist")
            << "nao-existe/saida.csv" << QStringList{} << "Não foi possível gravar o arquivo";
    }
    void fileChoice() {
        QFETCH(QString, escolhido);
        QFETCH(QStringList, criados);
        QFETCH(QString, mensagem);
        abreJanela(movimento());
        analitico(QDate(2026, 12, 1), QDate(2026, 12, 31));
        Prompt::queueFile(escolhido.isEmpty() ? QString() : arquivo(escolhido));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaCsv");
        QCOMPARE(arquivos(), criados);
        if (mensagem.isEmpty()) {
            QCOMPARE(avisos(), QStringList{});
        } else {
            QCOMPARE(avisos().size(), 1);
            QVERIFY2(avisos()[0].contains(mensagem), qPrintable(avisos()[0]));
        }
    }

    // The export follows the listing on screen, whatever filter made it.
    void exportFollowsTheListing() {
        abreJanela(movimento());
        clica(w.get(), "BtCarroEst");
        const QString caminho = arquivo("saida.csv");
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaCsv");
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList linhas = decode(f.readAll()).split("\r\n");
        QCOMPARE(linhas.size(), 2 + 9 + 1);
        QVERIFY(linhas[1].startsWith("3;AAA0003;"));
        QVERIFY(linhas.contains("Filtro;Estacionados"));
        QVERIFY(linhas.contains("Período;todos os dias"));
        QVERIFY(linhas.contains("Entradas;1"));

        clica(w.get(), "BtCancelaFiltro"); // every entry, named in Portuguese
        Prompt::queueFile(caminho);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "BtExportaCsv");
        QFile todas(caminho);
        QVERIFY(todas.open(QIODevice::ReadOnly));
        const QStringList todasAsLinhas = decode(todas.readAll()).split("\r\n");
        QVERIFY2(todasAsLinhas.contains("Filtro;Todas as entradas"), qPrintable(todasAsLinhas.join(" | ")));
        QVERIFY(todasAsLinhas.contains("Entradas;4"));
    }
};

QTEST_MAIN(TestExportacao)
#include "test_arquivocontabil.moc"
