// Registrations: opening and closing the window, moving among clients, saving the rates, and the
// unpaid-charges check of a client's deletion.
#include "janelas.h"

#include "registry/cadastro.h"
#include "registry/dadoscliente.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tarvona;

namespace {

void cadastro(bench::Bancada& b) {
    data::Database& db = b.modulo().db();
    const auto janela = [&b] {
        auto* c = new registry::TFCadastro(b.servicos());
        c->show();
        return c;
    };
    // The statements opening cannot avoid: the last clients, the settings row, the makes.
    const auto abreSql = [&db] {
        bench::leTudo(db, QStringLiteral("SELECT * FROM TBCLIENTE ORDER BY CODCLIENTE DESC ROWS 24"));
        bench::leTudo(db, QStringLiteral("SELECT * FROM TBVALOR"));
        bench::leTudo(db, QStringLiteral("SELECT * FROM TBVEICULO ORDER BY VEICULO"));
    };

    b.medeDialogo(
        QStringLiteral("cadastro_abre_fecha"),
        [](Servicos& s) {
            registry::TFCadastro c(s);
            c.show();
            bench::drena();
            c.close();
        },
        abreSql);

    std::unique_ptr<registry::TFCadastro> c(janela());
    auto* abas = c->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    abas->setCurrentWidget(c->findChild<QWidget*>(QStringLiteral("TabConvenios")));
    bench::drena();
    auto* nome = c->findChild<QLineEdit*>(QStringLiteral("EditCliNome"));
    b.mede(
        QStringLiteral("cadastro_cliente_anterior_proximo"),
        [&] {
            nome->setFocus();
            QTest::keyClick(nome, Qt::Key_PageUp);
            QTest::keyClick(nome, Qt::Key_PageDown);
        },
        [&db] {
            bench::leTudo(db,
                          QStringLiteral(
                              "SELECT * FROM TBCLIENTE WHERE CODCLIENTE < ? ORDER BY CODCLIENTE DESC ROWS 1"),
                          {1000.0});
            bench::leTudo(
                db, QStringLiteral("SELECT * FROM TBCLIENTE WHERE CODCLIENTE > ? ORDER BY CODCLIENTE ROWS 1"),
                {0.0});
        });

    const QVariant codigo = b.modulo().TBCliente->value(QStringLiteral("CODCLIENTE"));
    b.mede(
        QStringLiteral("cadastro_cobrancas_em_aberto"), [&] { registry::pendencias(db, codigo); },
        [&] {
            const QVariant n =
                db.scalar(QStringLiteral("SELECT NOMEFANTASIA FROM TBCLIENTE WHERE CODCLIENTE = ?"),
                          {codigo.toDouble()});
            bench::leTudo(db,
                          QStringLiteral("SELECT COUNT(*), SUM(TOTAL) FROM TBRECEBER WHERE FANTASIA = ? AND "
                                         "SITUACAO IS NULL"),
                          {n});
        });

    abas->setCurrentWidget(c->findChild<QWidget*>(QStringLiteral("TabValores")));
    bench::drena();
    auto* hora = c->findChild<QLineEdit*>(QStringLiteral("EditVrHora"));
    auto* gravar = c->findChild<QPushButton*>(QStringLiteral("btnGravarValores"));
    int vez = 0;
    b.mede(
        QStringLiteral("cadastro_grava_valores"),
        [&] {
            hora->setFocus();
            hora->selectAll();
            QTest::keyClicks(hora, QStringLiteral("5,%1").arg(++vez % 100, 2, 10, QLatin1Char('0')));
            gravar->click();
        },
        [&] {
            b.modulo().comando([&] {
                db.statement(QStringLiteral("UPDATE TBVALOR SET VRHORA = ?, TIPODIA = ?"))
                    .bind({QVariant::fromValue(Money::fromCents(500 + ++vez % 100)), QStringLiteral("U")});
                db.statement(QStringLiteral("UPDATE TBVALOR SET VRHORA = ?, TIPODIA = ?")).execute();
            });
        });
    ui::Prompt::clear();
    c->close();
}

} // namespace

// The text is the name --only accepts; the function's name becomes part of the static object's
// name.
TARVONA_BENCH_JANELA("cadastro", cadastro);
