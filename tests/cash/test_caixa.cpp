#include "cash/caixa.h"
#include "cash/resumofechamentos.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "printing/lines.h"
#include "services/servicos.h"
#include "support/ajudantes.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::cash::TFCaixa;
using tarvona::cash::TFResumo;
using tarvona::ui::Prompt;
using teste::clica;
using teste::conta;
using teste::mensagens;
using teste::TestClock;

namespace {

// The printout's header is expected to carry these four values, so a change here must be repeated
// in imprimeResumoDoDia().
const QString kValores = QStringLiteral("INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL) VALUES "
                                        "('ESTACIONAMENTO CENTRAL', 'RUA A, 1', '5555-0101', "
                                        "'a@b.c')");

// A cash receipt; entrada and valor may be "NULL", fechado "NULL" or "'S'".
QString recebimento(int codigo, const QString& data, const QString& natureza, const QString& valor,
                    const QString& fechado = QStringLiteral("NULL"),
                    const QString& entrada = QStringLiteral("NULL")) {
    // Date and nature get their quotes here; the amount, the closed mark and the ticket number go
    // in bare, so that NULL stays a NULL and a caller passes 'S' with its own quotes. The second
    // arg() call fills %2 to %6 in one pass.
    return QStringLiteral(
               "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, CLIENTE, VALOR, FECHADO) "
               "VALUES (%1, %2, '%3', '%4', 'Particular', %5, %6)")
        .arg(codigo)
        .arg(entrada, data, natureza, valor, fechado);
}

// The total goes in unquoted, so "NULL" makes a closing without an amount.
QString fechamento(int codigo, const QString& data, const QString& total) {
    return QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (%1, '%2', %3)")
        .arg(codigo)
        .arg(data, total);
}

// Finds a control by its object name and type. A missing one aborts the whole run, since callers
// use the result without a null check; renaming a control in a window therefore means changing the
// tests.
template <typename T> T* filho(QWidget* w, const char* nome) {
    T* c = w->findChild<T*>(QLatin1String(nome));
    if (!c)
        qFatal("controle %s não encontrado", nome);
    return c;
}

// The grid's rows, one column of them.
QStringList coluna(QWidget* janela, int c = 0) {
    // The cash window and the summary both name their grid this way, so one helper serves both.
    auto* grid = filho<ui::DbGrid>(janela, "DBGrid1");
    QAbstractItemModel* model = grid->model();
    // A model may load its rows in portions, and rowCount() counts just those loaded; without this
    // loop a long list could look shorter than it is.
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

QString texto(QWidget* janela, const char* nome) {
    return filho<QLabel>(janela, nome)->text();
}

void escolhePeriodo(QWidget* janela, const QDate& d1, const QDate& d2) {
    filho<QDateEdit>(janela, "DataInicial")->setDate(d1);
    filho<QDateEdit>(janela, "DataFinal")->setDate(d2);
}

// Gives empty bytes when nothing has been printed, so a comparison with the expected slip fails
// instead of stopping here.
QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCaixa : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    // Numbers the database folders: all of them live in the same temporary directory until the run
    // ends, so a name must not come back.
    int m_n = 0;
    QString m_cupom;
    // Module, services and window are declared in the order they depend on each other, so their
    // destruction in reverse order is right as well.
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<TFCaixa> m_caixa;

    void abreBanco(const QStringList& linhas) {
        const QString pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(pasta));
        QVERIFY(QFile::copy(m_modelo, databasePath(pasta)));
        m = std::make_unique<TModulo>(connectionSettings(pasta));
        // One commit per line: a trigger needs its exception committed.
        for (const QString& sql : QStringList{kValores} + linhas) {
            m->db().executeImmediate(sql);
            m->ConfirmaTransacao();
        }
        m_servicos = std::make_unique<Servicos>(*m, pasta);
        m_cupom = QDir(pasta).filePath(QStringLiteral("cupom.prn"));
        Printer& impressora = m_servicos->impressora().impressora();
        impressora.setPorta(QStringLiteral("file:") + m_cupom);
        impressora.setIntervaloAposComando(0);
        impressora.setArqLog({});
    }
    TFCaixa* abreCaixa(const QStringList& linhas) {
        abreBanco(linhas);
        m_caixa = std::make_unique<TFCaixa>(*m_servicos);
        m_caixa->show();
        m_caixa->activateWindow();
        if (!QTest::qWaitForWindowActive(m_caixa.get()))
            qWarning("janela do caixa não ativa");
        return m_caixa.get();
    }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    // What the database keeps: the shared transaction's pending work is dropped first.
    qint64 gravado(const QString& sql) {
        m->db().rollback();
        return conta(*m, sql);
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        const QString pasta = m_dir.filePath(QStringLiteral("modelo"));
        { TModulo criaTabelas(connectionSettings(pasta)); }
        m_modelo = databasePath(pasta);
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(18, 30, 15)));
    }
    void cleanup() {
        m_caixa.reset();
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void closingTheCashClosesTheDaysReceipts() {
        TFCaixa* w = abreCaixa({fechamento(7, "2026-12-13 19:00:00", "12.00"),
                                recebimento(1, "2026-12-14", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Particular", "5.50"),
                                recebimento(3, "2026-12-14", "Pré-Pago", "30.00"),
                                recebimento(4, "2026-12-13", "Particular", "7.00"),
                                recebimento(5, "2026-12-14", "Particular", "99.00", "'S'")});
        QCOMPARE(coluna(w), (QStringList{"1", "2", "3"}));
        // Today's open total, and the last closing named as such.
        QCOMPARE(texto(w, "TextTotal"), QStringLiteral("R$   45,50"));
        QCOMPARE(texto(w, "LabelPeriodo"), QStringLiteral("De: 14/12/2026 A: 14/12/2026"));
        QCOMPARE(texto(w, "LabelUltimoFechamento"),
                 QStringLiteral("Último fechamento: 13/12/2026 19:00:00, total R$ 12,00"));

        // Yesterday's open receipt is offered; declined, it stays open. Then the closing is asked,
        // naming what is closed; a No closes nothing.
        const QString anteriores =
            QStringLiteral("Há 1 recebimento(s) em aberto de dias anteriores, no total de R$ 7,00.\r"
                           "Incluí-los neste fechamento?");
        const QString pergunta =
            QStringLiteral("Fechar o caixa do dia 14/12/2026?\n3 recebimentos, total R$ 45,50.\n"
                           "O fechamento não pode ser desfeito.");
        Prompt::queueAnswer(Prompt::Answer::No);
        Prompt::queueAnswer(Prompt::Answer::No);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens(), (QStringList{anteriores, pergunta}));
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Fechar Caixa"));
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA"), 1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO = 'S'"), 1);
        Prompt::clear();

        Prompt::queueAnswer(Prompt::Answer::No);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens(), (QStringList{anteriores, pergunta}));
        Prompt::clear();
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 8 AND DATA = '2026-12-14 18:30:15' AND "
                         "TOTAL = 45.50"),
                 1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO = 'S'"), 4);
        // The closing names the receipts it took.
        QCOMPARE(
            campo("SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM TBRECEBIMENTOS WHERE CODCAIXA = 8 ORDER BY "
                  "CODIGO)")
                .toString(),
            QStringLiteral("1,2,3"));
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 4 AND FECHADO IS NULL"), 1);
        QCOMPARE(texto(w, "TextTotal"), QStringLiteral("R$   45,50"));
        QCOMPARE(texto(w, "LabelPeriodo"), QStringLiteral("14/12/2026"));
        QCOMPARE(texto(w, "LabelUltimoFechamento"),
                 QStringLiteral("Último fechamento: 14/12/2026 18:30:15, total R$ 45,50"));
        QCOMPARE(coluna(w), QStringList{});

        // Nothing new since: a second closing writes nothing.
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::No);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens().value(1), QStringLiteral("Sem lancamentos a fechar"));
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA"), 2);

        // A receipt taken after the first closing goes into a closing of its own.
        m->db().executeImmediate(recebimento(6, "2026-12-14", "Particular", "3.25"));
        m->ConfirmaTransacao();
        TestClock::advanceSeconds(600);
        Prompt::queueAnswer(Prompt::Answer::No);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 9 AND DATA = '2026-12-14 18:40:15' AND "
                         "TOTAL = 3.25"),
                 1);
    }

    // A receipt that cannot be closed stops the whole closing: no receipt closed, no closing row, also
    // after the next commit of anything else.
    void failedClosingWritesNothing() {
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Particular", "5.50"),
                                recebimento(3, "2026-12-14", "Particular", "30.00"),
                                "CREATE EXCEPTION RECEBIMENTO_TRAVADO 'recebimento travado'",
                                "CREATE TRIGGER TRAVA FOR TBRECEBIMENTOS BEFORE UPDATE AS BEGIN "
                                "IF (NEW.CODIGO = 2) THEN EXCEPTION RECEBIMENTO_TRAVADO; END"});
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(Prompt::asked().size(), 2);
        QVERIFY2(Prompt::asked().at(1).text.contains("recebimento travado"),
                 qPrintable(mensagens().join(' ')));

        m->db().executeImmediate("INSERT INTO TBEXCLUSOES (CODIGO) VALUES (1)");
        m->ConfirmaTransacao();
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBEXCLUSOES"), 1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NOT NULL"), 0);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA"), 0);
        QCOMPARE(coluna(w), (QStringList{"1", "2", "3"}));
        QCOMPARE(texto(w, "TextTotal"), QString()); // the closing row that was not written
    }

    void filters_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QDate>("d1");
        QTest::addColumn<QDate>("d2");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("periodo");
        const QDate d13(2026, 12, 13), d14(2026, 12, 14);
        QTest::addRow("date filter over yesterday and today")
            << "BtnFiltroData" << d13 << d14 << QStringList{"1", "2", "3", "4", "7", "8"} << "R$   69,50"
            << "De: 13/12/2026 A: 14/12/2026";
        QTest::addRow("private, an empty amount counts nothing")
            << "BtnParticular" << d14 << d14 << QStringList{"2", "8"} << "R$    5,50"
            << "De: 14/12/2026 A: 14/12/2026";
        QTest::addRow("agreement, a payment at 19:00 on the last day counts")
            << "BtnConvenio" << d14 << d14 << QStringList{"3", "7"} << "R$   34,00"
            << "De: 14/12/2026 A: 14/12/2026";
        QTest::addRow("prepaid over a day without any")
            << "BtnPrePago" << d13 << d13 << QStringList{} << "R$    0,00"
            << "De: 13/12/2026 A: 13/12/2026";
        QTest::addRow("cancel lists without summing")
            << "BtnCancelaFiltro" << d14 << d14 << QStringList{"2", "3", "4", "7", "8"} << "R$   10,00"
            << "De: 13/12/2026 A: 13/12/2026";
    }
    void filters() {
        QFETCH(QString, botao);
        QFETCH(QDate, d1);
        QFETCH(QDate, d2);
        QFETCH(QStringList, codigos);
        QFETCH(QString, total);
        QFETCH(QString, periodo);
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-13", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Particular", "5.50"),
                                recebimento(3, "2026-12-14", "Convênio", "30.00"),
                                recebimento(4, "2026-12-14", "Pré-Pago", "20.00"),
                                recebimento(5, "2026-12-14", "Particular", "8.00", "'S'"),
                                recebimento(6, "2026-12-15", "Particular", "1.00"),
                                recebimento(7, "2026-12-14 19:00:00", "Convênio", "4.00"),
                                recebimento(8, "2026-12-14", "Particular", "NULL")});
        // A sum shown before: each sum replaces it, the cancel keeps it.
        escolhePeriodo(w, QDate(2026, 12, 13), QDate(2026, 12, 13));
        clica(w, "BtnParticular");
        escolhePeriodo(w, d1, d2);
        clica(w, qPrintable(botao));
        QCOMPARE(coluna(w), codigos);
        QCOMPARE(texto(w, "TextTotal"), total);
        QCOMPARE(texto(w, "LabelPeriodo"), periodo);
    }

    // Monthly fees have a nature button of their own, and only they are summed by it.
    void monthlyFeeNatureFilter() {
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Mensalidade", "250.00"),
                                recebimento(3, "2026-12-13", "Mensalidade", "180.00")});
        escolhePeriodo(w, QDate(2026, 12, 14), QDate(2026, 12, 14));
        clica(w, "BtnMensalidade");
        QCOMPARE(coluna(w), QStringList{"2"});
        QCOMPARE(texto(w, "TextTotal"), QStringLiteral("R$  250,00"));
    }

    void plateAndMakeOfTheTicket() {
        TFCaixa* w = abreCaixa(
            {"INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (41, 'ABC1234', 'GOL')",
             "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (42, 'XYZ9876', 'FUSCA')",
             recebimento(1, "2026-12-14", "Particular", "10.00", "NULL", "42"),
             recebimento(2, "2026-12-14", "Convênio", "30.00"), // an agreement payment has no ticket
             recebimento(3, "2026-12-14", "Particular", "5.00", "NULL", "41"),
             recebimento(4, "2026-12-14", "Particular", "5.00", "NULL", "99")}); // its ticket was deleted
        QCOMPARE(coluna(w, 1), (QStringList{"XYZ9876", "", "ABC1234", ""}));
        QCOMPARE(coluna(w, 2), (QStringList{"FUSCA", "", "GOL", ""}));
        QCOMPARE(coluna(w, 3), (QStringList{"14/12/2026", "14/12/2026", "14/12/2026", "14/12/2026"}));
        QCOMPARE(coluna(w, 6), (QStringList{"10,00", "30,00", "5,00", "5,00"}));
    }

    // The printout states the day its figures cover, whatever period the pickers hold.
    void printsTheDaysSummary() {
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00", "'S'"),
                                recebimento(2, "2026-12-14", "Particular", "10.00", "'S'"),
                                recebimento(3, "2026-12-14", "Pré-Pago", "20.00", "'S'"),
                                recebimento(4, "2026-12-14", "Convênio", "NULL", "'S'"),
                                recebimento(5, "2026-12-14", "Outros", "3.00", "'S'"),
                                recebimento(6, "2026-12-13", "Particular", "50.00", "'S'"),
                                recebimento(7, "2026-12-14", "Convênio", "7.00")});
        escolhePeriodo(w, QDate(2026, 12, 1), QDate(2026, 12, 10));

        Prompt::queueAnswer(Prompt::Answer::No);
        clica(w, "BtnImprime");
        QCOMPARE(mensagens(), QStringList{"Deseja mesmo imprimir o Resumo do Caixa"});
        QCOMPARE(Prompt::asked().at(0).title, QStringLiteral("Imprimir?"));
        QVERIFY(!QFile::exists(m_cupom));
        QCOMPARE(coluna(w), QStringList{"7"});

        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnImprime");
        const QString regua = QString(8, ' ') + QString(34, '-') + QString(6, ' ');
        QStringList linhas =
            linhasCabecalho("N", {"ESTACIONAMENTO CENTRAL", "RUA A, 1", "5555-0101", "a@b.c"}, 0);
        linhas << "  " + QString(15, ' ') + "RESUMO DO CAIXA" + QString(16, ' ')
               << QString(16, ' ') + "De: 14/12/2026" + QString(16, ' ')
               << QString(15, ' ') + "Ate: 14/12/2026" + QString(16, ' ') << regua
               << "  Natureza            Qtd           Valor" << regua
               << "  Particular:           2           20,00"
               << "  Convenio:             1            0,00"
               << "  Pre-Pago:             1           20,00" << regua
               << "  Total:                4           40,00";
        for (int i = 0; i < 10; ++i)
            linhas << " ";
        QCOMPARE(conteudo(m_cupom), "\x1b@\x0f" + linhas.join('\n').toLatin1() + '\n');
        QCOMPARE(coluna(w), (QStringList{"1", "2", "3", "4", "5"}));
    }

    // Receipts marked PIX split the total: the drawer is counted against the cash alone. Receipts
    // without the mark, as every one written before it, are cash.
    void summarySplitsCashAndPix() {
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00", "'S'"),
                                recebimento(2, "2026-12-14", "Particular", "12.50", "'S'"),
                                recebimento(3, "2026-12-14", "Pré-Pago", "20.00", "'S'"),
                                recebimento(4, "2026-12-14", "Particular", "4.00"),
                                recebimento(5, "2026-12-14", "Particular", "6.00"),
                                "UPDATE TBRECEBIMENTOS SET FORMA = 'P' WHERE CODIGO IN (2, 5)"});
        escolhePeriodo(w, QDate(2026, 12, 14), QDate(2026, 12, 14));
        clica(w, "BtnFiltroData");
        QCOMPARE(texto(w, "TextTotal"), QStringLiteral("R$   10,00  (dinheiro R$ 4,00, PIX R$ 6,00)"));

        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnImprime");
        const QString regua = QString(8, ' ') + QString(34, '-') + QString(6, ' ');
        const QByteArray cupom = conteudo(m_cupom);
        const QByteArray esperado = ("  Total:                3           42,50\n" + regua +
                                     "\n  Em dinheiro:          2           30,00"
                                     "\n  Em PIX:               1           12,50\n")
                                        .toLatin1();
        QVERIFY2(cupom.contains(esperado), cupom.right(400).constData());

        // The closing takes both kinds.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens().size(), 2); // the printing question and the closing's
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO = 'S'"), 5);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FORMA = 'P'"), 2);
        // The closing keeps its PIX part (the two receipts still open), and the summary splits the total.
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA WHERE TOTAL = 10 AND PIX = 6"), 1);
        TFResumo resumo(*m_servicos, w);
        resumo.show();
        clica(&resumo, "BtnTotalizar");
        QCOMPARE(texto(&resumo, "TextTotal"), QStringLiteral("   10,00  (dinheiro R$ 4,00, PIX R$ 6,00)"));
    }

    // PIX confirmed by the institution (an end-to-end id stored) and PIX not confirmed, apart.
    void printoutSplitsConfirmedPix() {
        TFCaixa* w =
            abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00", "'S'"),
                       recebimento(2, "2026-12-14", "Particular", "12.50", "'S'"),
                       recebimento(3, "2026-12-14", "Particular", "7.00", "'S'"),
                       "UPDATE TBRECEBIMENTOS SET FORMA = 'P', TXID = 'TVAAAAAA' || LPAD(CODIGO, 10, '0') "
                       "|| '20261214100000' WHERE CODIGO IN (2, 3)",
                       "UPDATE TBRECEBIMENTOS SET ENDTOENDID = 'E12345678202612141000abcdefghijk', "
                       "DATACONFIRMACAO = '2026-12-14 10:00:00' WHERE CODIGO = 2"});
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnImprime");
        const QByteArray cupom = conteudo(m_cupom);
        const QByteArray esperado = QStringLiteral("\n  Em dinheiro:          1           10,00"
                                                   "\n  Em PIX:               2           19,50"
                                                   "\n   PIX confirmado:      1           12,50"
                                                   "\n   PIX n")
                                        .toLatin1();
        QVERIFY2(cupom.contains(esperado), cupom.right(400).constData());
        QVERIFY2(cupom.contains("o confirm:     1            7,00\n"), cupom.right(400).constData());
    }

    void warningAboutEarlierDays_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("aviso");
        QTest::addRow("none") << QStringList{recebimento(1, "2026-12-14", "Particular", "10.00"),
                                             recebimento(2, "2026-12-13", "Particular", "7.00", "'S'")}
                              << "";
        QTest::addRow("one")
            << QStringList{recebimento(1, "2026-12-10", "Particular", "7.00")}
            << "Há 1 recebimento em aberto de dias anteriores (R$ 7,00): o próximo fechamento de caixa pode "
               "incluí-lo.";
        QTest::addRow("several, one without amount")
            << QStringList{recebimento(1, "2025-01-02", "Pré-Pago", "1200.00"),
                           recebimento(2, "2026-12-13 23:59:59", "Convênio", "30.50"),
                           recebimento(3, "2026-12-13", "Particular", "NULL"),
                           recebimento(4, "2026-12-14", "Particular", "10.00")}
            << "Há 3 recebimentos em aberto de dias anteriores (R$ 1.230,50): o próximo fechamento de caixa "
               "pode incluí-los.";
    }
    void warningAboutEarlierDays() {
        QFETCH(QStringList, linhas);
        QFETCH(QString, aviso);
        TFCaixa* w = abreCaixa(linhas);
        auto* label = filho<QLabel>(w, "LabelAnteriores");
        QCOMPARE(label->isVisible() ? label->text() : QString(), aviso);
        // Closing today without them leaves them where they were.
        if (conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE DATA >= '2026-12-14'") > 0) {
            if (!aviso.isEmpty())
                Prompt::queueAnswer(Prompt::Answer::No);
            Prompt::queueAnswer(Prompt::Answer::Yes);
            clica(w, "BtnFecharCaixa");
        }
        QCOMPARE(label->isVisible() ? label->text() : QString(), aviso);
    }

    // The attendant opens the window before midnight and closes after it: the closing takes the new
    // day's receipts and records the moment of the click; yesterday's are offered, by count and amount.
    // Declined, they stay open and announced; accepted, the same closing takes them and its printout
    // shows them on a line of their own.
    void closingAfterMidnight_data() {
        QTest::addColumn<bool>("inclui");
        QTest::addRow("declined") << false;
        QTest::addRow("accepted") << true;
    }
    void closingAfterMidnight() {
        QFETCH(bool, inclui);
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 50)));
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Pré-Pago", "5.50"),
                                recebimento(3, "2026-12-15", "Particular", "6.00")});
        QCOMPARE(coluna(w), (QStringList{"1", "2"}));
        QVERIFY(filho<QLabel>(w, "LabelAnteriores")->isHidden());
        TestClock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 10)));
        Prompt::queueAnswer(inclui ? Prompt::Answer::Yes : Prompt::Answer::No);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens().value(0), QStringLiteral("Há 2 recebimento(s) em aberto de dias anteriores, no "
                                                      "total de R$ 15,50.\rIncluí-los neste fechamento?"));
        QCOMPARE(mensagens().value(1).section(QLatin1Char('\n'), 0, 1),
                 inclui ? QStringLiteral("Fechar o caixa do dia 15/12/2026?\n3 recebimentos, total R$ 21,50.")
                        : QStringLiteral("Fechar o caixa do dia 15/12/2026?\n1 recebimento, total R$ 6,00."));
        QCOMPARE(
            gravado(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 1 AND DATA = '2026-12-15 "
                                   "00:00:10' AND TOTAL = %1")
                        .arg(inclui ? "21.50" : "6")),
            1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NULL"), inclui ? 0 : 2);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODCAIXA = 1"), inclui ? 3 : 1);
        QCOMPARE(filho<QLabel>(w, "LabelAnteriores")->isVisible() ? texto(w, "LabelAnteriores") : QString(),
                 inclui
                     ? QString()
                     : QStringLiteral("Há 2 recebimentos em aberto de dias anteriores (R$ 15,50): o próximo "
                                      "fechamento de caixa pode incluí-los."));
        QCOMPARE(texto(w, "LabelPeriodo"), QStringLiteral("15/12/2026"));

        // The day's printout covers what its closings took.
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnImprime");
        const QString cupom = QString::fromLatin1(conteudo(m_cupom));
        QVERIFY2(cupom.contains("  Particular:           1            6,00\n"), qPrintable(cupom));
        QCOMPARE(cupom.contains("  Dias anteriores:      2           15,50\n"), inclui);
        QVERIFY2(cupom.contains(inclui ? "  Total:                3           21,50\n"
                                       : "  Total:                1            6,00\n"),
                 qPrintable(cupom));
        const QVector<tools::Violacao> v = tools::verificaBanco(m->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
    }

    // Two booths press "Fechar Caixa" together: the second finds nothing left once its command runs,
    // says so and writes no empty closing.
    void twoBoothsCloseAtTheSameTime() {
        TFCaixa* w = abreCaixa({recebimento(1, "2026-12-14", "Particular", "10.00"),
                                recebimento(2, "2026-12-14", "Particular", "5.50")});
        // The other booth: its own connection to the same database, its own window.
        TModulo outroModulo(connectionSettings(m_servicos->dataDir()));
        Servicos outros(outroModulo, m_servicos->dataDir());
        bool uma = true;
        m->TBRecebimentos->afterOpen.add([&](Table&) {
            // Right after this booth read the day's receipts, before its command.
            if (!std::exchange(uma, false))
                return;
            TFCaixa outra(outros);
            outra.BtnFecharCaixaClick();
        });
        Prompt::queueAnswer(Prompt::Answer::Yes); // the other booth's closing question
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnFecharCaixa");
        QCOMPARE(mensagens().size(), 2);
        QCOMPARE(mensagens().last(), QStringLiteral("Sem lancamentos a fechar"));
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA"), 1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBCAIXA WHERE TOTAL = 15.50"), 1);
        QCOMPARE(gravado("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODCAIXA = 1"), 2);
        const QVector<tools::Violacao> v = tools::verificaBanco(m->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
    }

    void summaryAddsThePeriodsClosings_data() {
        QTest::addColumn<QDate>("d1");
        QTest::addColumn<QDate>("d2");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("total");
        const QDate d13(2026, 12, 13), d14(2026, 12, 14), d16(2026, 12, 16), d17(2026, 12, 17);
        QTest::addRow("14 to 16: the evening closing and an empty total count")
            << d14 << d16 << QStringList{"2", "3", "4"} << "   75,50";
        QTest::addRow("one day, closed at 19:00") << d14 << d14 << QStringList{"2", "3"} << "   75,50";
        QTest::addRow("one second before midnight") << d13 << d13 << QStringList{"1"} << "    3,00";
        QTest::addRow("at midnight belongs to the new day") << d17 << d17 << QStringList{"5"} << "   12,00";
        QTest::addRow("night the clocks go back")
            << QDate(2026, 11, 1) << QDate(2026, 11, 1) << QStringList{"6"} << "    2,00";
        QTest::addRow("no closing") << QDate(2026, 12, 1) << QDate(2026, 12, 5) << QStringList{}
                                    << "    0,00";
        QTest::addRow("first day after the last") << d17 << d14 << QStringList{} << "    0,00";
    }
    void summaryAddsThePeriodsClosings() {
        QFETCH(QDate, d1);
        QFETCH(QDate, d2);
        QFETCH(QStringList, codigos);
        QFETCH(QString, total);
        abreBanco(
            {fechamento(1, "2026-12-13 23:59:59", "3.00"), fechamento(2, "2026-12-14 08:00:00", "45.50"),
             fechamento(3, "2026-12-14 19:00:00", "30.00"), fechamento(4, "2026-12-16 23:59:59", "NULL"),
             fechamento(5, "2026-12-17 00:00:00", "12.00"), fechamento(6, "2026-11-01 01:30:00", "2.00")});
        TFResumo r(*m_servicos);
        r.show();
        QCOMPARE(coluna(&r), (QStringList{"1", "2", "3", "4", "5", "6"}));
        escolhePeriodo(&r, d1, d2);
        clica(&r, "BtnTotalizar");
        QCOMPARE(coluna(&r), codigos);
        QCOMPARE(texto(&r, "TextTotal"), total);
        clica(&r, "BtnCancelaFiltro");
        QCOMPARE(coluna(&r).size(), 6);
        QCOMPARE(texto(&r, "TextTotal"), total);
    }

    // The summary opened from the cash window leaves its period on the closings while the cash window
    // is open; closing the cash window gives every shared dataset back its condition.
    void windowsGiveTheConditionsBack() {
        abreBanco({fechamento(1, "2026-12-10 19:00:00", "3.00"),
                   fechamento(2, "2026-12-14 19:00:00", "45.50"),
                   recebimento(1, "2026-12-14", "Particular", "10.00"),
                   recebimento(2, "2026-12-11", "Particular", "10.00", "'S'")});
        Table& recebimentos = *m->TBRecebimentos;
        recebimentos.setFilter("Fechado='S'");
        recebimentos.setFiltered(true);
        recebimentos.open();
        QStringList noResumo, naVolta;
        QString totalResumo;
        QTimer::singleShot(0, this, [&] {
            auto* caixa = qobject_cast<TFCaixa*>(QApplication::activeModalWidget());
            QVERIFY(caixa);
            QTimer::singleShot(0, this, [&] {
                auto* resumo = qobject_cast<TFResumo*>(QApplication::activeModalWidget());
                QVERIFY(resumo);
                escolhePeriodo(resumo, QDate(2026, 12, 14), QDate(2026, 12, 14));
                clica(resumo, "BtnTotalizar");
                noResumo = coluna(resumo);
                totalResumo = texto(resumo, "TextTotal");
                resumo->close();
            });
            clica(caixa, "BtnResumo");
            naVolta << m->TBCaixa->filter() << texto(caixa, "TextTotal");
            QTest::keyClick(caixa, Qt::Key_Escape);
        });
        cash::abreCaixa(*m_servicos);
        QCOMPARE(noResumo, QStringList{"2"});
        QCOMPARE(totalResumo, QStringLiteral("   45,50"));
        QCOMPARE(naVolta,
                 (QStringList{"Data >= cast('12/14/2026' as date) and Data < cast('12/15/2026' as date)",
                              "R$   45,50"}));
        QVERIFY(recebimentos.active());
        QVERIFY(recebimentos.filtered());
        QCOMPARE(recebimentos.filter(), QStringLiteral("Fechado='S'"));
        QCOMPARE(recebimentos.integer("CODIGO"), 2);
        QVERIFY(!m->TBCaixa->active());
        QVERIFY(!m->TBCaixa->filtered());
        QVERIFY(m->TBCaixa->filter().isEmpty());
    }
};

int main(int argc, char** argv) {
    // Days and moments must not depend on the machine's zone: run under one with daylight saving.
    qputenv("TZ", "America/New_York");
    // The zone is set before the application object exists, so that Qt's date conversions start
    // out with it. The night of 1 November in the summary test depends on this zone.
    QApplication app(argc, argv);
    TestCaixa t;
    // The number of failed tests becomes the exit code, so zero means that all passed.
    return QTest::qExec(&t, argc, argv);
}

#include "test_caixa.moc"
