#include "fixture.h"

#include "core/formats.h"
#include "reports/relatorios.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>

#include <algorithm>

using namespace tarvona;
using namespace tarvona::teste;
using reports::TFrmRelatorios;
using ui::Prompt;

namespace {

const QDate kHoje(2026, 12, 14);

// One ticket of each kind around the 14th of December 2026 (today).
QStringList movimento() {
    return {
        fechado(1, "2026-12-14", "2026-12-14"),
        fechado(2, "2026-12-14", "2026-12-14", {{"TIPO", "'C'"}}),
        fechado(3, "2026-12-13", "2026-12-14"),
        ticket(4, {{"TIPO", "'C'"}}), // parked agreement ticket
        fechado(5, "2026-12-10", "2026-12-12", {{"ITENS", "'I'"}}),
        fechado(6, "2026-12-01", "2026-12-31", {{"HORASAIDA", "'23:59:59'"}}), // last day, last second
        fechado(7, "2026-12-01", "2027-01-01", {{"HORASAIDA", "'00:00:00'"}}),
        fechado(8, "2026-12-14", "2026-12-14", {{"TIPO", "'G'"}}),
        fechado(9, "2026-11-30", "2026-12-01", {{"TIPO", "'C'"}, {"ITENS", "'C'"}}),
        ticket(10, {{"DATAENTRADA", "'2026-11-20'"}}), // parked since November
    };
}

} // namespace

class TestRelatorios : public QObject {
    Q_OBJECT

    Programa p;
    std::unique_ptr<TFrmRelatorios> w;

    data::Table& servico() { return *p.m->TBServico; }
    void abreJanela(const QStringList& linhas) {
        QVERIFY(p.abre(linhas));
        w = std::make_unique<TFrmRelatorios>(*p.servicos);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void periodo(const QDate& de, const QDate& ate) {
        w->findChild<QDateEdit*>("Data1")->setDate(de);
        w->findChild<QDateEdit*>("Data2")->setDate(ate);
    }
    // A missing label gives a marker text with its name, so the comparison fails and says which
    // label is gone instead of crashing on a null pointer.
    QString rotulo(const char* nome) {
        auto* l = w->findChild<QLabel*>(QLatin1String(nome));
        return l ? l->text() : QStringLiteral("<sem %1>").arg(QLatin1String(nome));
    }
    // The order is the one the expected lists in this class use; failedTotalsLeaveTheLabelsEmpty()
    // and otherButtonsLeaveTheTotals() also pick entries by index.
    QStringList totais() {
        return {rotulo("LbLavador"), rotulo("LbEstacionamento"), rotulo("LbDesconto"), rotulo("LbTotal"),
                rotulo("LbCobrado")};
    }
    int linhasDaGrade() { return w->findChild<ui::DbGrid*>("DBGrid2")->model()->rowCount(); }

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

    void opensOnTodayWithEmptyTotals() {
        abreJanela(movimento());
        QCOMPARE(w->windowTitle(), QStringLiteral("Relatórios"));
        QCOMPARE(w->findChild<QDateEdit*>("Data1")->date(), kHoje);
        QCOMPARE(w->findChild<QDateEdit*>("Data2")->date(), kHoje);
        // Empty labels mean that nothing has been added up yet, which differs from the R$ 0,00
        // shown for a period without tickets.
        QCOMPARE(totais(), QStringList(5, QString()));
        QVERIFY(servico().active());
        // Opened over the desk's list of parked vehicles, which it shows until a button is pressed.
        QCOMPARE(listados(servico(), "ENTRADAN"), (QList<int>{4, 10}));
        QCOMPARE(w->filtro(), reports::Filtro::Estacionados);
    }

    void periodButtons_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<QList<int>>("esperado");
        const QDate d1(2026, 12, 1), d31(2026, 12, 31);
        QTest::addRow("Convênios with both dates on today")
            << "SpeedButton3" << kHoje << kHoje << QList<int>{2};
        QTest::addRow("Particular with both dates on today")
            << "SpeedButton1" << kHoje << kHoje << QList<int>{1, 3};
        QTest::addRow("Analítico today: by entry day, parked tickets too")
            << "SpeedButton7" << kHoje << kHoje << QList<int>{1, 2, 4, 8};
        QTest::addRow("Lavação over December: wash items by exit day")
            << "SpeedButton6" << d1 << d31 << QList<int>{5, 9};
        QTest::addRow("Particular over December: the last day counts whole")
            << "SpeedButton1" << d1 << d31 << QList<int>{1, 3, 5, 6};
        QTest::addRow("Convênios over December: a parked agreement ticket never shows")
            << "SpeedButton3" << d1 << d31 << QList<int>{2, 9};
        QTest::addRow("Analítico over December")
            << "SpeedButton7" << d1 << d31 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::addRow("Particular from the 15th to the 14th lists nothing")
            << "SpeedButton1" << kHoje.addDays(1) << kHoje << QList<int>{};
        QTest::addRow("Analítico from the 15th to the 14th lists nothing")
            << "SpeedButton7" << kHoje.addDays(1) << kHoje << QList<int>{};
        QTest::addRow("Estacionados ignores the dates")
            << "BtCarroEst" << kHoje.addDays(1) << kHoje << QList<int>{4, 10};
        QTest::addRow("Cancelar Filtro lists every ticket")
            << "BtCancelaFiltro" << kHoje << kHoje << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    void periodButtons() {
        QFETCH(QString, botao);
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QFETCH(QList<int>, esperado);
        Prompt::queueAnswer(Prompt::Answer::Ok); // none expected; keeps a failure readable
        abreJanela(movimento());
        periodo(de, ate);
        clica(w.get(), qPrintable(botao));
        QCOMPARE(avisos(), QStringList{});
        QCOMPARE(linhasDaGrade(), esperado.size());
        QCOMPARE(listados(servico(), "ENTRADAN"), esperado);
    }

    // Each button reads anew: a ticket closed meanwhile shows on a second press.
    void pressingAgainReadsAgain() {
        abreJanela(movimento());
        clica(w.get(), "SpeedButton1");
        QCOMPARE(listados(servico(), "ENTRADAN"), (QList<int>{1, 3}));
        // The update goes straight to the database, past the open dataset. Ticket 10 had no exit
        // day before, so it can only appear if the second click runs the query again.
        p.m->db().executeImmediate("UPDATE TBSERVICO SET DATASAIDA = '2026-12-14' WHERE ENTRADAN = 10");
        clica(w.get(), "SpeedButton1");
        QCOMPARE(listados(servico(), "ENTRADAN"), (QList<int>{1, 3, 10}));
    }

    void analiticoTotals_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("esperado"); // Lavador, Estacionamento, Descontos, Total, Total cobrado
        auto t = [](int n, QMap<QString, QString> c) { return fechado(n, "2026-12-14", "2026-12-14", c); };
        QTest::addRow("hourly ticket counts VrHora although VrDiaria is filled")
            << QStringList{t(1, {{"ESPECIE", "'H'"}, {"VRHORA", "10"}, {"VRDIARIA", "50"}, {"TOTAL", "10"}})}
            << QStringList{"R$    0,00", "R$   10,00", "R$    0,00", "R$   10,00", "R$   10,00"};
        QTest::addRow("daily ticket counts VrDiaria although VrHora is filled")
            << QStringList{t(1, {{"ESPECIE", "'D'"}, {"VRHORA", "10"}, {"VRDIARIA", "50"}, {"TOTAL", "50"}})}
            << QStringList{"R$    0,00", "R$   50,00", "R$    0,00", "R$   50,00", "R$   50,00"};
        QTest::addRow("another species or none adds no parking")
            << QStringList{t(1, {{"ESPECIE", "NULL"}, {"VRHORA", "7"}}),
                           t(2, {{"ESPECIE", "'X'"}, {"VRDIARIA", "9"}})}
            << QStringList{"R$    0,00", "R$    0,00", "R$    0,00", "R$    0,00", "R$    0,00"};
        QTest::addRow("washer: items, wax and outside services, not the engine wash")
            << QStringList{t(1, {{"VRITENS", "20"},
                                 {"VRCERA", "5.5"},
                                 {"VRMOTOR", "15"},
                                 {"VRTERCEIRO", "30"},
                                 {"TOTAL", "70.5"}}),
                           t(2, {{"VRITENS", "NULL"}, {"VRCERA", "1.25"}})}
            << QStringList{"R$   56,75", "R$    0,00", "R$    0,00", "R$   56,75", "R$   70,50"};
        QTest::addRow("discounts are taken off the total")
            << QStringList{t(1, {{"VRHORA", "40"}, {"DESCONTO", "5"}, {"TOTAL", "35"}}),
                           t(2, {{"VRHORA", "8"}, {"DESCONTO", "NULL"}, {"TOTAL", "8"}})}
            << QStringList{"R$    0,00", "R$   48,00", "R$    5,00", "R$   43,00", "R$   43,00"};
        QTest::addRow("12345.6 fills the eight characters")
            << QStringList{t(1, {{"VRHORA", "12345.6"}, {"TOTAL", "12345.6"}})}
            << QStringList{"R$    0,00", "R$12345,60", "R$    0,00", "R$12345,60", "R$12345,60"};
        QTest::addRow("larger amounts grow longer")
            << QStringList{t(1, {{"VRDIARIA", "1234567.89"}, {"ESPECIE", "'D'"}, {"TOTAL", "1234567.89"}})}
            << QStringList{"R$    0,00", "R$1234567,89", "R$    0,00", "R$1234567,89", "R$1234567,89"};
        QTest::addRow("the charged amount shows where TOTAL differs from the sum")
            << QStringList{t(1, {{"VRHORA", "10"}, {"VRMOTOR", "15"}, {"TOTAL", "25"}}),
                           t(2, {{"TOTAL", "NULL"}})}
            << QStringList{"R$    0,00", "R$   10,00", "R$    0,00", "R$   10,00", "R$   25,00"};
        QTest::addRow("tickets of other days are left out")
            << QStringList{fechado(1, "2026-12-13", "2026-12-14", {{"VRHORA", "10"}, {"TOTAL", "10"}})}
            << QStringList(5, "R$    0,00");
        QTest::addRow("no tickets at all") << QStringList{} << QStringList(5, "R$    0,00");
    }
    void analiticoTotals() {
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, esperado);
        abreJanela(linhas);
        clica(w.get(), "SpeedButton7");
        QCOMPARE(totais(), esperado);
    }

    void startAfterEndTotalsZero() {
        abreJanela(movimento());
        periodo(kHoje.addDays(1), kHoje);
        clica(w.get(), "SpeedButton7");
        QCOMPARE(totais(), QStringList(5, "R$    0,00"));
    }

    // The aggregate against the three passes over the rows, on a month of varied tickets.
    void totalsMatchThreePasses() {
        QRandomGenerator rnd(17);
        auto valor = [&rnd]() -> QString {
            if (rnd.bounded(4) == 0)
                return "NULL";
            return QString::number(rnd.bounded(100000) / 100.0, 'f', 2);
        };
        const char* especies[] = {"'H'", "'D'", "NULL", "'X'"};
        QStringList linhas;
        for (int n = 1; n <= 300; ++n) {
            const QDate e = QDate(2026, 11, 25).addDays(rnd.bounded(40));
            linhas << fechado(n, e.toString(Qt::ISODate), e.addDays(1).toString(Qt::ISODate),
                              {{"ESPECIE", especies[rnd.bounded(4)]},
                               {"VRHORA", valor()},
                               {"VRDIARIA", valor()},
                               {"VRITENS", valor()},
                               {"VRCERA", valor()},
                               {"VRMOTOR", valor()},
                               {"VRTERCEIRO", valor()},
                               {"DESCONTO", valor()},
                               {"TOTAL", valor()}});
        }
        abreJanela(linhas);
        periodo(QDate(2026, 12, 1), QDate(2026, 12, 31));
        clica(w.get(), "SpeedButton7");

        Money lavador, estacionamento, desconto, cobrado;
        data::Table& t = servico();
        int n = 0;
        for (t.first(); !t.eof(); t.next(), ++n) {
            for (const char* c : {"VRITENS", "VRCERA", "VRTERCEIRO"})
                lavador += t.value(c).value<Money>();
            const QString esp = t.text("ESPECIE");
            if (esp == "H")
                estacionamento += t.value("VRHORA").value<Money>();
            else if (esp == "D")
                estacionamento += t.value("VRDIARIA").value<Money>();
            desconto += t.value("DESCONTO").value<Money>();
            cobrado += t.value("TOTAL").value<Money>();
        }
        QVERIFY(n > 150);
        QVERIFY(!lavador.isZero() && !estacionamento.isZero() && !desconto.isZero());
        QCOMPARE(totais(),
                 (QStringList{fmt::reais(lavador), fmt::reais(estacionamento), fmt::reais(desconto),
                              fmt::reais(lavador + estacionamento - desconto), fmt::reais(cobrado)}));
    }

    void otherButtonsLeaveTheTotals() {
        abreJanela(movimento() << fechado(11, "2026-12-14", "2026-12-14", {{"VRHORA", "3"}, {"TOTAL", "3"}}));
        clica(w.get(), "SpeedButton7");
        const QStringList antes = totais();
        QCOMPARE(antes[1], QStringLiteral("R$    3,00"));
        for (const char* b : {"SpeedButton3", "SpeedButton1", "BtCarroEst", "BtCancelaFiltro"}) {
            periodo(QDate(2026, 1, 1), QDate(2026, 12, 31));
            clica(w.get(), b);
            QCOMPARE(totais(), antes);
        }
    }

    // Lavação fills the totals with its own selection's: the washes that left in the period, and
    // neither a ticket without items nor one still parked.
    void lavacaoShowsTheTotalsOfItsWashes() {
        abreJanela(
            {fechado(
                 1, "2026-12-10", "2026-12-10",
                 {{"ITENS", "'I'"}, {"VRITENS", "20"}, {"VRHORA", "5"}, {"DESCONTO", "1"}, {"TOTAL", "24"}}),
             fechado(2, "2026-12-11", "2026-12-12",
                     {{"ITENS", "'E'"},
                      {"VRITENS", "30"},
                      {"VRCERA", "7"},
                      {"ESPECIE", "'D'"},
                      {"VRDIARIA", "40"},
                      {"TOTAL", "77"}}),
             fechado(3, "2026-12-10", "2026-12-10", {{"VRHORA", "900"}, {"TOTAL", "900"}}),
             fechado(4, "2026-11-10", "2026-11-10", {{"ITENS", "'I'"}, {"VRITENS", "500"}}),
             ticket(5, {{"ITENS", "'I'"}, {"VRITENS", "600"}})});
        QCOMPARE(totais(), QStringList(5, QString()));
        periodo(QDate(2026, 12, 1), QDate(2026, 12, 31));
        clica(w.get(), "SpeedButton6");
        QCOMPARE(listados(servico(), "ENTRADAN"), (QList<int>{1, 2}));
        QCOMPARE(totais(), (QStringList{fmt::reais(Money::fromUnits(57)), fmt::reais(Money::fromUnits(45)),
                                        fmt::reais(Money::fromUnits(1)), fmt::reais(Money::fromUnits(101)),
                                        fmt::reais(Money::fromUnits(101))}));
        // A period without washes shows zeros, never the figures of the one before.
        periodo(QDate(2026, 12, 20), QDate(2026, 12, 31));
        clica(w.get(), "SpeedButton6");
        QCOMPARE(totais()[3], fmt::reais(Money()));
    }

    // TOTAL reads as an amount, and every column, TIPO the last, shows whole without scrolling.
    void gridShowsAmountsRightAlignedAndEveryColumnWhole() {
        abreJanela(movimento());
        clica(w.get(), "BtCancelaFiltro");
        auto* grade = w->findChild<ui::DbGrid*>("DBGrid2");
        QAbstractItemModel* modelo = grade->model();
        int total = -1, tipo = -1;
        for (int c = 0; c < modelo->columnCount(); ++c) {
            const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
            if (titulo == QLatin1String("TOTAL"))
                total = c;
            if (titulo == QLatin1String("TIPO"))
                tipo = c;
        }
        QVERIFY(total >= 0 && tipo == modelo->columnCount() - 1);
        QVERIFY(modelo->rowCount() > 0);
        QVERIFY(modelo->index(0, total).data(Qt::TextAlignmentRole).value<int>() & Qt::AlignRight);
        QFont negrito = grade->horizontalHeader()->font();
        QVERIFY(grade->columnWidth(tipo) > QFontMetrics(negrito).horizontalAdvance(QStringLiteral("TIPO")));
        QVERIFY2(grade->columnViewportPosition(tipo) + grade->columnWidth(tipo) <= grade->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(grade->columnViewportPosition(tipo))
                                .arg(grade->columnWidth(tipo))
                                .arg(grade->viewport()->width())));
        QVERIFY(w->width() <= 1024);
    }

    // A sum the server cannot hold: no figures stay on screen as if they were the period's totals.
    void failedTotalsLeaveTheLabelsEmpty() {
        abreJanela(
            {fechado(1, "2026-12-14", "2026-12-14", {{"VRHORA", "3"}, {"TOTAL", "3"}}),
             fechado(2, "2026-12-15", "2026-12-15", {{"ESPECIE", "'D'"}, {"VRDIARIA", "90000000000000000"}}),
             fechado(3, "2026-12-15", "2026-12-15",
                     {{"ESPECIE", "'D'"}, {"VRDIARIA", "90000000000000000"}})});
        clica(w.get(), "SpeedButton7");
        QCOMPARE(totais()[3], QStringLiteral("R$    3,00"));
        periodo(kHoje, kHoje.addDays(1));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), "SpeedButton7");
        QCOMPARE(totais(), QStringList(5, QString()));
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(Prompt::asked()[0].icon, Prompt::Icon::Error);
        QVERIFY2(Prompt::asked()[0].text.contains("overflow", Qt::CaseInsensitive),
                 qPrintable(Prompt::asked()[0].text));
        // The listing itself is there.
        QCOMPARE(listados(servico(), "ENTRADAN"), (QList<int>{1, 2, 3}));
    }

    void otherWindows_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("janela");
        QTest::addRow("Caixa") << "BtCaixa" << int(Servicos::Janela::Caixa);
        QTest::addRow("Receber Convênio") << "SpeedButton8" << int(Servicos::Janela::Convenio);
    }
    void otherWindows() {
        QFETCH(QString, botao);
        QFETCH(int, janela);
        abreJanela({});
        // Not there yet: the window says so.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w.get(), qPrintable(botao));
        QCOMPARE(avisos(), QStringList{"Esta janela ainda não está disponível nesta versão."});
        Prompt::clear();
        int aberta = 0;
        p.servicos->registra(static_cast<Servicos::Janela>(janela), [&] { ++aberta; });
        clica(w.get(), qPrintable(botao));
        QCOMPARE(aberta, 1);
        QCOMPARE(avisos(), QStringList{});
    }

    void excluidosOpensTheDeletionLog() {
        abreJanela({exclusao(1, "2026-12-14", "duplicado")});
        QString titulo;
        // The dialog is modal, so the click does not return while it is open. The title is copied
        // out by the second function, which gets the open dialog, and is compared after it has
        // closed.
        comModal([&] { clica(w.get(), "BTExcluidos"); }, [&](QDialog& d) { titulo = d.windowTitle(); });
        QCOMPARE(titulo, QStringLiteral("Relação de Exclusões"));
    }

    void sairClosesTheTicketDataset() {
        abreJanela(movimento());
        clica(w.get(), "SpeedButton1");
        clica(w.get(), "SpeedButton9");
        QVERIFY(!w->isVisible());
        // Leaving by this button closes the table itself. When the window is run by executa() over
        // the desk, the table has to be open again afterwards, as the next test shows.
        QVERIFY(!servico().active());
    }

    // The window over the desk, as the menu opens it: afterwards the desk lists its parked tickets
    // again, on the row it was on.
    void deskListsParkedTicketsAfterwards() {
        QVERIFY(p.abre(movimento()));
        data::Table& t = servico();
        QVERIFY(t.filtered());
        QCOMPARE(listados(t, "ENTRADAN"), (QList<int>{4, 10}));
        QVERIFY(t.locate("ENTRADAN", qint64(10)));
        const QString condicao = t.filter();
        auto* grade = p.balcao->findChild<ui::DbGrid*>("DBGrid1");
        QVERIFY(grade);
        QList<int> dentro;
        comModal(
            [&] { QVERIFY(ui::guarded([&] { TFrmRelatorios::executa(*p.servicos, p.principal.get()); })); },
            [&](QDialog& d) {
                clica(&d, "BtCancelaFiltro");
                dentro = listados(t, "ENTRADAN");
                clica(&d, "SpeedButton1");
            });
        QCOMPARE(dentro.size(), 10);
        QVERIFY(t.active());
        QVERIFY(t.filtered());
        QCOMPARE(t.filter(), condicao);
        QCOMPARE(t.integer("ENTRADAN"), 10);
        QCOMPARE(grade->model()->rowCount(), 2);
        QCOMPARE(listados(t, "ENTRADAN"), (QList<int>{4, 10}));
    }

    void refusedWhileATicketIsTyped() {
        QVERIFY(p.abre(movimento()));
        QVERIFY(p.balcao->executa([&] { p.balcao->btnnovoClick(); }));
        QCOMPARE(servico().state(), data::DsState::Insert);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!ui::guarded([&] { TFrmRelatorios::executa(*p.servicos, p.principal.get()); }));
        QCOMPARE(avisos(),
                 QStringList{
                     "Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação."});
        QCOMPARE(servico().state(), data::DsState::Insert);
    }
};

QTEST_MAIN(TestRelatorios)
#include "test_relatorios.moc"
