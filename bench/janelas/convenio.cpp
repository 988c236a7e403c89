// The agreement receivables window on the generated database: opening, every listing over one year
// and over ten years, a client's statement over a year and the payment of a client's month.
#include "janelas.h"

#include "data/preservacondicao.h"
#include "data/totaisdia.h"
#include "receivables/cobranca.h"
#include "receivables/receber.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

namespace tarvona::bench {

namespace {

using receivables::Situacao;

// The same text is typed into the window's combo, handed to receivables::condicao and compared
// with NOMEFANTASIA, so the generated database must hold a client of exactly this name.
const QString kCliente = QStringLiteral("CLIENTE 001");

// The bare SQL of a listing: the first page in the dataset's order (and the row that tells there are
// more), in the cheaper of the server's two ways, and the three totals: one aggregate over a
// client's charges, the sums of the day totals for every client's.
struct Lista {
    QString pagina, totais;
    QDate de, ate; // every client's: the day totals' period
};

// Builds the texts only and reads no listing rows or totals itself; le() runs them later, so one
// Lista can serve many rounds of a measurement.
Lista listaSql(data::Database& db, const QDate& de, const QDate& ate, Situacao situacao,
               const std::optional<QString>& cliente) {
    const QString cond = receivables::condicao(de, ate, situacao, cliente);
    // A charge whose SITUACAO is null fails the test for 'OK' and counts as unpaid. With a paid
    // charge of 10 and one of 20 with a null SITUACAO, the three sums are 30, 20 and 10.
    Lista l{primeiraPagina(db, QStringLiteral("TBRECEBER"), cond, QStringLiteral("CODIGO"),
                           data::Table::kPage + 1),
            QStringLiteral("SELECT SUM(TOTAL), SUM(CASE WHEN SITUACAO = 'OK' THEN NULL ELSE TOTAL END), "
                           "SUM(CASE WHEN SITUACAO = 'OK' THEN TOTAL END) FROM TBRECEBER WHERE ") +
                cond,
            {},
            {}};
    // Without a client the period is kept for the day totals, and the aggregate text in totais
    // stays unused. With one, both dates stay invalid, which is what le() tests.
    if (!cliente) {
        l.de = de;
        l.ate = ate;
    }
    return l;
}

void le(data::Database& db, const Lista& l) {
    leTudo(db, l.pagina);
    if (l.de.isValid())
        data::readDayTotals(db, data::kTotalReceber, receivables::expressoesTotaisDia(), l.de, l.ate);
    else
        leTudo(db, l.totais);
}

// The listings come before the payment because the payment's SQL changes SITUACAO, which the
// listings select by. One window serves everything after the opening, so the date, client and
// listing left by one step are the starting point of the next.
void convenio(Bancada& b) {
    data::TModulo& m = b.modulo();
    data::Database& db = m.db();
    const QDate hoje = b.hoje();
    data::preservaCondicao(*m.TBReceber, [&] {
        std::unique_ptr<receivables::TFReceber> w;
        const Lista hojeSql = listaSql(db, hoje, hoje, Situacao::Todas, std::nullopt);
        b.medeDialogo(
            QStringLiteral("convenio.abrir"),
            [&](Servicos& s) {
                // The window is local to the action, so each call builds a fresh one and destroys
                // it on return.
                receivables::TFReceber j(s);
                j.show();
                drena();
            },
            [&] { le(db, hojeSql); });
        w = std::make_unique<receivables::TFReceber>(b.servicos());
        w->show();
        drena();
        auto* de = w->findChild<QDateEdit*>(QStringLiteral("DataDe"));
        auto* ate = w->findChild<QDateEdit*>(QStringLiteral("DataAte"));
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboCliente"));
        auto botao = [&](const char* nome) { return w->findChild<QPushButton*>(QLatin1String(nome)); };
        // The end date stays at today for the whole run; the later steps move only the start date.
        ate->setDate(hoje);

        struct Botao {
            const char* nome;
            const char* objeto;
            Situacao situacao;
            bool cliente;
        };
        const Botao botoes[] = {
            {"todos_nao_pagos", "BtnTodosNaoPagos", Situacao::NaoPagas, false},
            {"todos_pagos", "BtnTodosPagos", Situacao::Pagas, false},
            {"todos", "BtnTodosGeral", Situacao::Todas, false},
            {"cliente_nao_pagos", "BtnNaoPagos", Situacao::NaoPagas, true},
            {"cliente_pagos", "BtnPagos", Situacao::Pagas, true},
            {"cliente_todos", "BtnTodos", Situacao::Todas, true},
        };
        for (int anos : {1, 10}) {
            // The extra day keeps both ends inside the period: with today at 2023-06-15, one year
            // starts at 2022-06-16 and holds 365 days.
            const QDate inicio = hoje.addYears(-anos).addDays(1);
            de->setDate(inicio);
            for (const Botao& bt : botoes) {
                const std::optional<QString> cliente =
                    bt.cliente ? std::optional<QString>(kCliente) : std::nullopt;
                // The condition must be built from the same period, status and client as the
                // button clicked below, or the two sides of the measurement would read different
                // rows.
                const Lista sql = listaSql(db, inicio, hoje, bt.situacao, cliente);
                b.mede(
                    QStringLiteral("convenio.%1_%2a").arg(QLatin1String(bt.nome)).arg(anos),
                    [&] { QTest::mouseClick(botao(bt.objeto), Qt::LeftButton); }, [&] { le(db, sql); },
                    [&] {
                        // Set before the round, outside the click. The buttons for every client
                        // put the prompt text back, so no client name from an earlier button stays
                        // in the combo.
                        combo->setEditText(bt.cliente ? kCliente : QStringLiteral("selecione o cliente"));
                    });
            }
        }

        // A client's statement over a year, printed to a file.
        const QDate umAno = hoje.addYears(-1).addDays(1);
        de->setDate(umAno);
        combo->setEditText(kCliente);
        // Brings the client's whole year on screen once, outside the measurement, so the rounds
        // below start from a loaded listing.
        QTest::mouseClick(botao("BtnTodos"), Qt::LeftButton);
        b.mede(
            QStringLiteral("convenio.extrato_1a"),
            [&] {
                // The answer is queued first because the click is delivered synchronously: a
                // question asked by the button's handler comes up before mouseClick returns.
                ui::Prompt::queueAnswer(ui::Prompt::Answer::Yes);
                QTest::mouseClick(botao("BtnExtrato"), Qt::LeftButton);
            },
            [&] {
                db.scalar(QStringLiteral("SELECT FIRST 1 CODCLIENTE FROM TBCLIENTE WHERE NOMEFANTASIA = ?"),
                          {kCliente});
                leTudo(db, QStringLiteral("SELECT PLACA, VEICULO, TOTAL, SITUACAO FROM TBRECEBER WHERE ") +
                               receivables::condicao(umAno, hoje, Situacao::Todas, kCliente) +
                               QStringLiteral(" ORDER BY CODIGO"));
            });

        // The payment of a client's month: put back as unpaid before every round.
        const QDate mes = hoje.addMonths(-1).addDays(1);
        const QString doMes = receivables::condicao(mes, hoje, Situacao::Todas, kCliente);
        // The window lists the client's unpaid charges before asking, and all of them afterwards.
        const Lista antes = listaSql(db, mes, hoje, Situacao::NaoPagas, kCliente);
        const Lista depois = listaSql(db, mes, hoje, Situacao::Todas, kCliente);
        // Marks where the receipts of the rounds begin. If the highest code is 40, a round adds 41
        // and the next preparation deletes everything above 40; an empty table gives 0, so every
        // positive code goes.
        const qint64 ultimoRecibo =
            db.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM TBRECEBIMENTOS")).toLongLong();
        de->setDate(mes);
        b.mede(
            QStringLiteral("convenio.receber_mes"),
            [&] {
                ui::Prompt::queueAnswer(ui::Prompt::Answer::Yes);
                QTest::mouseClick(botao("BtnReceber"), Qt::LeftButton);
            },
            [&] {
                le(db, antes);
                const QString naoPagas = receivables::condicao(mes, hoje, Situacao::NaoPagas, kCliente);
                leTudo(db, QStringLiteral("SELECT COUNT(*), SUM(TOTAL) FROM TBRECEBER WHERE ") + naoPagas);
                leTudo(db, QStringLiteral("SELECT PLACA, VEICULO, TOTAL, SITUACAO FROM TBRECEBER WHERE ") +
                               naoPagas + QStringLiteral(" ORDER BY CODIGO"));
                const qint64 codigo =
                    m.proximoCodigo(QStringLiteral("select max(Codigo) as Codigo from TbRecebimentos"));
                data::Statement& ins =
                    db.statement(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, "
                                                "CLIENTE, VALOR) VALUES (?, ?, ?, ?, ?)"));
                ins.bind(
                    {codigo, QDateTime(hoje, QTime(0, 0)), QStringLiteral("Convênio"), kCliente, QVariant()});
                ins.execute();
                // Runs after the count and the list, which need the charges still unpaid. The
                // receipt and this update go into one commit, and depois, built for all statuses,
                // still finds the charges just paid.
                db.executeImmediate(QStringLiteral("UPDATE TBRECEBER SET SITUACAO = 'OK' WHERE ") + naoPagas);
                db.commit();
                le(db, depois);
            },
            [&] {
                combo->setEditText(kCliente);
                // Uses doMes, which takes in paid charges as well: a condition for unpaid ones
                // would miss exactly those the previous round has marked 'OK'.
                db.executeImmediate(QStringLiteral("UPDATE TBRECEBER SET SITUACAO = NULL WHERE ") + doMes);
                db.executeImmediate(
                    QStringLiteral("DELETE FROM TBRECEBIMENTOS WHERE CODIGO > %1").arg(ultimoRecibo));
                db.commit();
            });
        // Destroys the window before control goes back to preservaCondicao; de, ate and combo
        // point into it and must not be used after this.
        w.reset();
    });
}

} // namespace

TARVONA_BENCH_JANELA("convenio", convenio);

} // namespace tarvona::bench
