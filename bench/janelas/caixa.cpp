// The cash closing and the summary of closings.
#include "janelas.h"

#include "cash/caixa.h"
#include "cash/condicoes.h"
#include "cash/fechamento.h"
#include "cash/resumocaixa.h"
#include "cash/resumofechamentos.h"
#include "ui/prompt.h"

#include <QDateEdit>
#include <QHash>
#include <QPushButton>
#include <QTest>

using namespace tarvona;

namespace {

// Finds the button by its object name, without a check, so a renamed button breaks the suite here.
// The click is a simulated mouse press and release, as a user's would be.
void clica(QWidget* janela, const char* nome) {
    QTest::mouseClick(janela->findChild<QPushButton*>(QLatin1String(nome)), Qt::LeftButton);
}

// Only fills in the two dates; the suite then clicks the button that uses them.
void periodo(QWidget* janela, const QDate& d1, const QDate& d2) {
    janela->findChild<QDateEdit*>(QStringLiteral("DataInicial"))->setDate(d1);
    janela->findChild<QDateEdit*>(QStringLiteral("DataFinal"))->setDate(d2);
}

void caixa(bench::Bancada& b) {
    data::TModulo& m = b.modulo();
    Servicos& s = b.servicos();
    data::Database& db = m.db();
    const QDate hoje = b.hoje(), ontem = hoje.addDays(-1);

    // What the grid cannot do without: the receipts of a page with their tickets' plates, in the
    // cheaper of the server's two plans (walking the number's index or sorting the selection), as
    // the window's own statement gets it. Chosen before the timings.
    QHash<QString, QString> paginas;
    auto paginaSql = [&](const QString& condicao) {
        auto it = paginas.find(condicao);
        if (it == paginas.end())
            it = paginas.insert(
                condicao,
                bench::primeiraPagina(
                    db, QStringLiteral("TBRECEBIMENTOS R LEFT JOIN TBSERVICO S ON S.ENTRADAN = R.ENTRADAN"),
                    condicao, QStringLiteral("R.CODIGO"), 25, QStringLiteral("R.*, S.PLACA, S.VEICULO")));
        return *it;
    };
    auto pagina = [&](const QString& condicao) { bench::leTudo(db, paginaSql(condicao)); };
    auto soma = [&](const QString& expr, const QString& tabela, const QString& condicao) {
        bench::leTudo(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(expr, tabela, condicao));
    };
    auto anteriores = [&] {
        soma(QStringLiteral("COUNT(*), SUM(VALOR)"), QStringLiteral("TBRECEBIMENTOS"),
             cash::condicao::anteriores(hoje));
    };

    for (const QString& c : {cash::condicao::abertos(hoje, hoje), cash::condicao::abertos(ontem, hoje),
                             cash::condicao::abertosNatureza(cash::kParticular, ontem, hoje),
                             cash::condicao::abertosNatureza(cash::kConvenio, ontem, hoje),
                             cash::condicao::abertosNatureza(cash::kPrePago, ontem, hoje)})
        paginaSql(c);
    b.mede(
        QStringLiteral("caixa.abrir"),
        [&] {
            cash::TFCaixa w(s);
            w.show();
            bench::drena();
            w.close();
        },
        [&] {
            bench::leTudo(db, QStringLiteral("SELECT FIRST 25 * FROM TBCAIXA ORDER BY CODIGO DESC"));
            pagina(cash::condicao::abertos(hoje, hoje));
            anteriores();
        });

    cash::TFCaixa w(s);
    w.show();
    bench::drena();
    periodo(&w, ontem, hoje);
    b.mede(
        QStringLiteral("caixa.filtro_data"), [&] { clica(&w, "BtnFiltroData"); },
        [&] {
            const QString c = cash::condicao::abertos(ontem, hoje);
            pagina(c);
            soma(QStringLiteral("SUM(VALOR)"), QStringLiteral("TBRECEBIMENTOS"), c);
        });
    b.mede(
        QStringLiteral("caixa.cancela_filtro"), [&] { clica(&w, "BtnCancelaFiltro"); },
        [&] { pagina(cash::condicao::abertos(ontem, hoje)); });
    const std::pair<const char*, QString> naturezas[] = {{"BtnParticular", cash::kParticular},
                                                         {"BtnConvenio", cash::kConvenio},
                                                         {"BtnPrePago", cash::kPrePago}};
    for (const auto& [botao, natureza] : naturezas)
        b.mede(
            QStringLiteral("caixa.filtro_") + QLatin1String(botao).mid(3).toString().toLower(),
            [&] { clica(&w, botao); },
            [&] {
                const QString c = cash::condicao::abertosNatureza(natureza, ontem, hoje);
                pagina(c);
                soma(QStringLiteral("SUM(VALOR)"), QStringLiteral("TBRECEBIMENTOS"), c);
            });

    // Each closing takes the day's receipts; they are put back open between rounds.
    const QString doDia = cash::condicao::aFechar(hoje);
    auto reabre = [&] {
        db.executeImmediate(QStringLiteral("UPDATE TBRECEBIMENTOS SET FECHADO = NULL WHERE ") +
                            cash::condicao::fechados(hoje));
        db.executeImmediate(QStringLiteral("DELETE FROM TBCAIXA WHERE ") +
                            cash::condicao::caixas(hoje, hoje));
        m.ConfirmaTransacao();
    };
    // Chosen with the day's receipts closed, as the window lists them after closing.
    paginaSql(doDia);
    m.ConfirmaTransacao();
    db.executeImmediate(QStringLiteral("UPDATE TBRECEBIMENTOS SET FECHADO = 'S' WHERE ") + doDia);
    paginaSql(cash::condicao::fechados(hoje));
    reabre();
    const auto fechaSql = [&] {
        const QVariant total =
            db.scalar(QStringLiteral("SELECT SUM(VALOR) FROM TBRECEBIMENTOS WHERE ") + doDia);
        const qint64 codigo = db.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM TBCAIXA")).toLongLong() + 1;
        data::Statement& ins =
            db.statement(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (?, ?, ?)"));
        ins.bind({codigo, s.agora(), total});
        ins.execute();
        db.executeImmediate(QStringLiteral("UPDATE TBRECEBIMENTOS SET FECHADO = 'S' WHERE ") + doDia);
        m.ConfirmaTransacao();
    };
    b.mede(
        QStringLiteral("caixa.fechar"), [&] { clica(&w, "BtnFecharCaixa"); },
        [&] {
            fechaSql();
            pagina(doDia);
            anteriores();
        },
        reabre);
    // The closing alone, without the window: its share of the above.
    b.mede(
        QStringLiteral("caixa.fechamento"),
        [&] {
            cash::Fechamento f(m);
            const cash::Parcela visto = f.aFechar(doDia);
            s.comando([&] { f.fecha(doDia, visto, s.agora()); });
        },
        fechaSql, reabre);

    b.mede(
        QStringLiteral("caixa.imprimir"),
        [&] {
            ui::Prompt::queueAnswer(ui::Prompt::Answer::Yes);
            clica(&w, "BtnImprime");
        },
        [&] {
            bench::leTudo(db, QStringLiteral("SELECT FIRST 1 NOME, ENDERECO, FONE, EMAIL FROM TBVALOR"));
            const QString c = cash::condicao::fechados(hoje);
            soma(cash::expressoesResumo().join(QStringLiteral(", ")), QStringLiteral("TBRECEBIMENTOS"), c);
            pagina(c);
        });
    w.close();

    cash::TFResumo r(s);
    r.show();
    bench::drena();
    periodo(&r, hoje.addYears(-10), hoje);
    b.mede(
        QStringLiteral("resumo.totalizar_10_anos"), [&] { clica(&r, "BtnTotalizar"); },
        [&] {
            const QString c = cash::condicao::caixas(hoje.addYears(-10), hoje);
            bench::leTudo(db, QStringLiteral("SELECT FIRST 25 * FROM TBCAIXA WHERE ") + c +
                                  QStringLiteral(" ORDER BY CODIGO"));
            soma(QStringLiteral("SUM(TOTAL)"), QStringLiteral("TBCAIXA"), c);
        });
    r.close();
}

} // namespace

// Sorted by name, this suite runs after "cadastro" and works on the same database and services.
TARVONA_BENCH_JANELA("caixa", caixa);
