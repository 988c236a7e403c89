// The reports window: each period button over a day, a month, a year and ten years (first screen
// shown), the totals, vehicles still parked, the deletion log and a month's CSV and PDF export.
#include "janelas.h"

#include "data/preservacondicao.h"
#include "data/totaisdia.h"
#include "reports/filtros.h"
#include "reports/justificativa.h"
#include "reports/relatorios.h"
#include "ui/prompt.h"

#include <QDateEdit>
#include <QDir>
#include <QPushButton>

using namespace tarvona;
using reports::Filtro;

namespace {

// The first screen as the bare SQL reads it: a page of rows in the dataset's order (and the row that
// tells there are more), in the cheaper of the server's two ways.
QString primeiraTela(data::Database& db, const QString& condicao) {
    return bench::primeiraPagina(db, QStringLiteral("TBSERVICO"), condicao,
                                 QStringLiteral("PLACA, DATAENTRADA, ENTRADAN"), data::Table::kPage + 1);
}

// Used for the export's comparison, while the period buttons read the day totals instead. Both
// texts go in through one arg call, so a percent mark inside the condition is not taken for a
// placeholder.
QString totais(const QString& condicao) {
    return QStringLiteral("SELECT %1 FROM TBSERVICO WHERE (%2)")
        .arg(reports::expressoesTotais().join(QStringLiteral(", ")), condicao);
}

// The totals of the "Analítico" period as the window reads them: the day totals' sums.
void totaisDia(data::Database& db, const QDate& de, const QDate& ate) {
    data::readDayTotals(db, data::kTotalDia, reports::expressoesTotaisDia().join(QStringLiteral(", ")), de,
                        ate);
}

void relatorios(bench::Bancada& b) {
    data::Database& db = b.modulo().db();
    data::Table& servico = *b.modulo().TBServico;
    const QDate hoje = b.hoje();
    data::preservaCondicao(servico, [&] {
        reports::TFrmRelatorios w(b.servicos());
        w.show();
        bench::drena();
        auto botao = [&w](const char* nome) { return w.findChild<QPushButton*>(QLatin1String(nome)); };
        auto periodo = [&w](const QDate& de, const QDate& ate) {
            w.findChild<QDateEdit*>(QStringLiteral("Data1"))->setDate(de);
            w.findChild<QDateEdit*>(QStringLiteral("Data2"))->setDate(ate);
        };
        const struct {
            const char* nome;
            QDate de;
        } periodos[] = {
            {"dia", hoje},
            {"mes", hoje.addMonths(-1).addDays(1)},
            {"ano", hoje.addYears(-1).addDays(1)},
            {"10anos", hoje.addYears(-10).addDays(1)},
        };
        const struct {
            const char* nome;
            const char* botao;
            Filtro filtro;
        } botoes[] = {
            {"convenios", "SpeedButton3", Filtro::Convenios},
            {"particular", "SpeedButton1", Filtro::Particular},
            {"lavacao", "SpeedButton6", Filtro::Lavacao},
            {"analitico", "SpeedButton7", Filtro::Analitico},
        };
        for (const auto& bt : botoes)
            for (const auto& pe : periodos) {
                const QString cond = reports::condicao(bt.filtro, pe.de, hoje);
                const bool soma = bt.filtro == Filtro::Analitico;
                const QString tela = primeiraTela(db, cond);
                b.mede(
                    QStringLiteral("%1_%2").arg(QLatin1String(bt.nome), QLatin1String(pe.nome)),
                    [&] {
                        periodo(pe.de, hoje);
                        botao(bt.botao)->click();
                    },
                    [&] {
                        bench::leTudo(db, tela);
                        if (soma)
                            totaisDia(db, pe.de, hoje);
                    });
            }
        const QString estacionados = primeiraTela(db, reports::kEstacionados);
        b.mede(
            QStringLiteral("estacionados"), [&] { botao("BtCarroEst")->click(); },
            [&] { bench::leTudo(db, estacionados); });
        const QString todos = primeiraTela(db, {});
        b.mede(
            QStringLiteral("cancelar_filtro"), [&] { botao("BtCancelaFiltro")->click(); },
            [&] { bench::leTudo(db, todos); });

        const QDate mes = hoje.addMonths(-1).addDays(1);
        // The generated data deletes nothing: a deletion every other day of the ten years, in this
        // run's copy only.
        b.modulo().comando([&] {
            data::Statement& ins = db.statement(QStringLiteral(
                "INSERT INTO TBEXCLUSOES (CODIGO, DATAEXCLUSAO, HORAEXCLUSAO, JUSTIFICATIVA, VALOR, VEICULO, "
                "PLACA) "
                "VALUES (?, ?, '10:00:00', 'lançado em duplicidade', 12.5, 'GOL', 'ABC1234')"));
            const qint64 ja =
                db.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM TBEXCLUSOES")).toLongLong();
            for (int i = 0; i < 1826; ++i) {
                ins.bind({ja + i + 1, hoje.addDays(-2 * i)});
                ins.execute();
            }
        });
        const QString exclusoes = reports::condicaoExclusoes(mes, hoje);
        b.medeDialogo(
            QStringLiteral("excluidos_abre"),
            [&](Servicos& s) {
                reports::TFJustificativa j(s, &s == &b.servicos() ? &w : nullptr);
                j.show();
                bench::drena();
            },
            [&] { bench::leTudo(db, QStringLiteral("SELECT * FROM TBEXCLUSOES ORDER BY CODIGO"), {}, 25); },
            [&] {
                for (Servicos* s : {&b.servicos(), &b.vazio()}) {
                    s->modulo().TBExclusoes->close();
                    s->modulo().TBExclusoes->setFiltered(false);
                }
            });
        {
            reports::TFJustificativa j(b.servicos(), &w);
            j.show();
            bench::drena();
            j.findChild<QDateEdit*>(QStringLiteral("Data1"))->setDate(mes);
            b.mede(
                QStringLiteral("excluidos_filtra_mes"),
                [&] { j.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); },
                [&] {
                    bench::leTudo(
                        db,
                        QStringLiteral("SELECT * FROM TBEXCLUSOES WHERE %1 ORDER BY CODIGO").arg(exclusoes));
                });
            b.mede(
                QStringLiteral("excluidos_cancela_filtro"),
                [&] { j.findChild<QPushButton*>(QStringLiteral("Button2"))->click(); },
                [&] {
                    bench::leTudo(db, QStringLiteral("SELECT * FROM TBEXCLUSOES ORDER BY CODIGO"), {}, 25);
                },
                [&] { j.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); });
        }

        // A month's export after "Analítico".
        periodo(mes, hoje);
        botao("SpeedButton7")->click();
        bench::drena();
        const QString cond = reports::condicao(Filtro::Analitico, mes, hoje);
        const QString pasta = QDir(b.servicos().dataDir()).filePath(QStringLiteral("export"));
        QDir().mkpath(pasta);
        for (const bool pdf : {false, true}) {
            const QString arquivo =
                QDir(pasta).filePath(pdf ? QStringLiteral("mes.pdf") : QStringLiteral("mes.csv"));
            b.mede(
                pdf ? QStringLiteral("pdf_mes") : QStringLiteral("csv_mes"),
                [&] {
                    ui::Prompt::queueFile(arquivo);
                    ui::Prompt::queueAnswer(ui::Prompt::Answer::Ok);
                    botao(pdf ? "BtExportaPdf" : "BtExportaCsv")->click();
                },
                [&] {
                    bench::leTudo(db, totais(cond));
                    if (pdf)
                        bench::leTudo(
                            db, QStringLiteral("SELECT DATAENTRADA, SUM(TOTAL) FROM TBSERVICO WHERE (%1) "
                                               "GROUP BY DATAENTRADA")
                                    .arg(cond));
                    bench::leTudo(
                        db,
                        QStringLiteral("SELECT * FROM TBSERVICO WHERE (%1) ORDER BY DATAENTRADA").arg(cond));
                });
        }
        w.close();
    });
}

} // namespace

TARVONA_BENCH_JANELA("relatorios", relatorios);
