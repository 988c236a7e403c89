#include "app/principal.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/money.h"
#include "desk/lancamento.h"
#include "desk/painel.h"
#include "desk/rules/breakdown.h"
#include "desk/rules/pricetable.h"
#include "desk/rules/tariff_settings.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/pty.h"
#include "support/relogio.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::TestClock;

namespace {

// A block of 1 h at 5,00 and the seed's further hour at 2,00 on working days; VRDIARIA 30,00.
const QString kValores = QStringLiteral("INSERT INTO TBVALOR (NOME, COMENTARIO1, VRINTERNA, VRCERA, VRHORA, "
                                        "VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, "
                                        "VRHORAFIMDESEMANA, VRHORAFIMDESEMANAFRACAO, "
                                        "QTDHORAINICIALFINALSEMANA, VRHORAFERIADO, VRHORAFERIADOFRACAO, "
                                        "QTDHORAINICIALFERIADO, TIPODIA) VALUES ('ESTACIONAMENTO CENTRAL', "
                                        "'Volte sempre', 15, 10, 5, 30, 2, 1, 8, 3, 2, "
                                        "10, 4, 3, 'U')");

// A ticket parked since `entrada` on 14/12/2026 (or `dias` days before).
QString ticket(int n, const QString& placa, const QTime& entrada,
               const QString& especie = QStringLiteral("H"), int diasAntes = 0,
               const QString& tipo = QStringLiteral("P")) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
               "HORAENTRADA) VALUES (%1, '%2', 'GOL', '%6', '%3', 'Particular', '%4', '%5')")
        .arg(n)
        .arg(placa, especie, QDate(2026, 12, 14).addDays(-diasAntes).toString(Qt::ISODate),
             entrada.toString(QStringLiteral("HH:mm:ss")), tipo);
}

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

class TestTarifas : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    TFLancamento* d = nullptr;
    std::unique_ptr<Pty> m_pty;

    void abre(const QStringList& linhas) {
        m_pty = std::make_unique<Pty>();
        d = teste::abreBalcao(m_modelo, m_dir.filePath(QString::number(++m_n)),
                              QStringList{kValores} + linhas, m_pty->path(), m, m_servicos, m_principal);
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    Table& servico() { return *m->TBServico; }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    Money dinheiro(const QString& sql) { return campo(sql).value<Money>(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(foco(), k, mod); }
    void fecha(qint64 entradaN) {
        QVERIFY(servico().locate("ENTRADAN", entradaN));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F5);
    }
    QString cupom() { return decode(m_pty->available()); }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        // A Monday: the working-day rates.
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
    }
    void cleanup() {
        if (m)
            teste::verificaLivro(m->db());
        m_principal.reset();
        d = nullptr;
        m.reset();
        m_pty.reset();
        TestClock::reset();
        QVERIFY2(!teste::mensagens().join(' ').contains("Teste sem resposta"),
                 qPrintable(teste::mensagens().join(" | ")));
    }

    // Closed at the desk by keys: the charge, the explanation under the total and on the receipt, the
    // explanation adding up to the total.
    void closingExplained_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("vrHora"); // -1: empty
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("lines");
        const QString fracoes = QStringLiteral("TOLERANCIAMIN = 15, FRACAOMIN = 15, VRFRACAO = 1.5");
        QTest::addRow("defaults: the seed's rule")
            << QString() << ticket(1, "ABC1234", QTime(7, 10)) << 900LL << 900LL
            << QStringList{"Permanência: 2 h 50 min", "1ª hora: R$ 5,00",
                           "2 horas adicionais × R$ 2,00: R$ 4,00"};
        QTest::addRow("inside the tolerance")
            << fracoes << ticket(1, "ABC1234", QTime(9, 50)) << 0LL << 0LL
            << QStringList{"Tolerância: 15 min", "Dentro da tolerância: R$ 0,00"};
        QTest::addRow("fractions") << fracoes << ticket(1, "ABC1234", QTime(8, 44)) << 800LL << 800LL
                                   << QStringList{"Permanência: 1 h 16 min", "1ª hora: R$ 5,00",
                                                  "2 frações de 15 min × R$ 1,50: R$ 3,00"};
        QTest::addRow("a day and a rest under the cap")
            << fracoes + QStringLiteral(", TETODIARIO = 'S'") << ticket(1, "ABC1234", QTime(8, 50), "H", 1)
            << 3650LL << 3650LL
            << QStringList{"24 h pelo teto diário: R$ 30,00", "Restante: 1 h 10 min",
                           "1 fração de 15 min × R$ 1,50: R$ 1,50"};
        QTest::addRow("a daily ticket's one-day minimum")
            << QStringLiteral("DIARIAMINIMA = 'S'") << ticket(1, "ABC1234", QTime(9, 56), "D") << -1LL
            << 3000LL << QStringList{"Diária mínima (menos de 24 h): R$ 30,00"};
    }
    void closingExplained() {
        QFETCH(QString, settings);
        QFETCH(QString, row);
        QFETCH(qint64, vrHora);
        QFETCH(qint64, total);
        QFETCH(QStringList, lines);
        QStringList linhas{row};
        if (!settings.isEmpty())
            linhas << QStringLiteral("UPDATE TBVALOR SET ") + settings;
        abre(linhas);
        fecha(1);
        const QVariant hora = campo("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = 1");
        QCOMPARE(hora.isNull() ? -1 : hora.value<Money>().cents(), vrHora);
        QCOMPARE(dinheiro("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").cents(), total);
        const desk::Breakdown calculo =
            desk::loadBreakdown(campo("SELECT CALCULO FROM TBSERVICO WHERE ENTRADAN = 1").toString());
        QCOMPARE(desk::sumOf(calculo), Money::fromCents(total));
        const QString tela = d->findChild<QLabel*>("LbCalculo")->text();
        const QString papel = cupom();
        QVERIFY2(papel.contains("  Cálculo do valor:\n"), qPrintable(papel));
        for (const QString& l : lines) {
            QVERIFY2(tela.contains(l), qPrintable(tela));
            QVERIFY2(papel.contains(l.section(QStringLiteral(": R$"), 0, 0)), qPrintable(papel));
        }
    }

    // The sign and the desk agree: every stay of the table closed at the desk costs what the table says.
    void priceTableAgreesWithTheDesk() {
        QStringList linhas{QStringLiteral("UPDATE TBVALOR SET TOLERANCIAMIN = 15, FRACAOMIN = 15, "
                                          "FRACAOCARENCIAMIN = 3, VRFRACAO = 1.5, TETODIARIO = 'S'")};
        const QVector<qint64> estadas{15, 30, 45, 60, 90, 120, 180, 240, 360, 720};
        const QDateTime agora(QDate(2026, 12, 14), QTime(10, 0));
        for (int i = 0; i < estadas.size(); ++i) {
            const QDateTime entrada = agora.addSecs(-estadas[i] * 60);
            linhas << ticket(i + 1, QStringLiteral("TAB%1").arg(i), entrada.time(), "H",
                             int(entrada.date().daysTo(agora.date())));
        }
        abre(linhas);
        Table& v = *m->TBValores;
        v.open();
        const desk::PriceTable tabela = desk::priceTable(
            desk::readTariff([&v](const QString& c) { return v.value(c); }),
            [&v](const QString& c) { return v.value(c); }, false);
        QCOMPARE(tabela.minutes, estadas);
        for (int i = 0; i < estadas.size(); ++i) {
            fecha(i + 1);
            QCOMPARE(dinheiro(QStringLiteral("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = %1").arg(i + 1)),
                     tabela.days[0].prices[i]);
        }
    }

    void entryReceiptShowsTheTolerance() {
        abre({ticket(1, "ABC1234", QTime(9, 58)), QStringLiteral("UPDATE TBVALOR SET TOLERANCIAMIN = 10")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F4);
        QVERIFY2(cupom().contains("  Tolerância: 10 minutos\n"), qPrintable(teste::mensagens().join('|')));
    }

    void clockToTheMinute() {
        abre({});
        auto* relogio = d->findChild<QLabel*>("LbRelogio");
        QVERIFY(relogio && relogio->isVisible());
        QCOMPARE(relogio->text(), QStringLiteral("14/12/2026  10:00"));
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
        QTRY_COMPARE_WITH_TIMEOUT(relogio->text(), QStringLiteral("14/12/2026  23:59"), 10000);
    }

    void freeSpaces() {
        abre({ticket(1, "ABC1234", QTime(8, 0)), ticket(2, "DEF5678", QTime(9, 0)),
              ticket(3, "GHI9012", QTime(9, 0), "H", 0, "P"),
              QStringLiteral("UPDATE TBVALOR SET VAGAS = 3")});
        auto* vagas = d->findChild<QLabel*>("LbVagas");
        QVERIFY(vagas);
        QCOMPARE(vagas->text(), QStringLiteral("Vagas livres: 0 de 3"));
        // A full lot asks before a new entry; Não leaves no ticket started.
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_F2);
        QCOMPARE(teste::mensagens().last(),
                 QStringLiteral("Estacionamento lotado (3 de 3 vagas). Registrar a entrada mesmo assim?"));
        QCOMPARE(servico().state(), DsState::Browse);
        fecha(1);
        QCOMPARE(vagas->text(), QStringLiteral("Vagas livres: 1 de 3"));
        // The other booth parks a car: counted by the database, shown at the next look.
        m->db().executeImmediate(ticket(4, "JKL3456", QTime(9, 59)));
        m->ConfirmaTransacao();
        d->acompanhaOutraCabine();
        QCOMPARE(vagas->text(), QStringLiteral("Vagas livres: 0 de 3"));
        // Sim lets the car in all the same.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F2);
        QCOMPARE(servico().state(), DsState::Insert);
        d->executa([this] { d->btncancelarClick(); });
    }

    void noSpacesSetShowsNothing() {
        abre({ticket(1, "ABC1234", QTime(8, 0))});
        QVERIFY(!d->findChild<QLabel*>("LbVagas")->isVisible());
        tecla(Qt::Key_F2);
        QCOMPARE(servico().state(), DsState::Insert);
        QVERIFY(teste::mensagens().isEmpty());
        d->executa([this] { d->btncancelarClick(); });
    }

    // A lost ticket: found by part of the plate, asked by name, closed for the real time, "2ª via".
    void lostTicket() {
        abre({ticket(1, "ABC1234", QTime(8, 0)), ticket(2, "XBC1299", QTime(9, 0)),
              ticket(3, "QQQ0001", QTime(9, 0))});
        Prompt::queueInput(QStringLiteral("bc-12"));
        Prompt::queueAnswer(Prompt::Answer::No);  // not the oldest
        Prompt::queueAnswer(Prompt::Answer::Yes); // this one
        Prompt::queueAnswer(Prompt::Answer::Yes); // paid in cash, the exact amount
        tecla(Qt::Key_T, Qt::ControlModifier);
        const QStringList m = teste::mensagens();
        QCOMPARE(m.size(), 4);
        QCOMPARE(m[3],
                 QStringLiteral(
                     "Deseja registrar Fechamento?\rEntrada Nº 2 - Placa XBC1299\rTotal a pagar: R$ 5,00"));
        QVERIFY2(m[1].contains("Entrada Nº 1") && m[1].contains("ABC1234"), qPrintable(m[1]));
        QVERIFY2(m[2].contains("Entrada Nº 2") && m[2].contains("XBC1299"), qPrintable(m[2]));
        QVERIFY(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 2").toTime(), QTime(10, 0));
        // The real time, no fine: one hour.
        QCOMPARE(dinheiro("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 2").cents(), 500);
        const QString papel = cupom();
        QVERIFY2(papel.contains("2ª via") && papel.contains("XBC1299"), qPrintable(papel));

        Prompt::clear();
        Prompt::queueInput(QStringLiteral("zzz"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(teste::mensagens().last(),
                 QStringLiteral("Nenhum veículo estacionado com a placa \"zzz\"."));
    }
};

QTEST_MAIN(TestTarifas)
#include "test_tarifas.moc"
