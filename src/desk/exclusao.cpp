#include "desk/exclusao.h"

#include "core/formats.h"
#include "data/colunas.h"

namespace tarvona::desk {

namespace c = data::col;
using data::Table;

namespace {

bool g_emCurso = false;

QString valorDe(const QVariant& v) {
    return fmt::currency(v.isNull() ? Money() : v.value<Money>());
}

// The unpaid charges of a ticket, for the deletion log; empty when there are none.
QString cobrancasAbertas(data::Database& db, const QVariant& entrada) {
    data::Statement& s = db.statement(QStringLiteral(
        "SELECT CODIGO, TOTAL FROM TBRECEBER WHERE ENTRADAN = ? AND SITUACAO IS NULL ORDER BY CODIGO"));
    s.bind({entrada});
    s.open();
    QStringList partes;
    QVector<QVariant> row;
    while (s.fetch(row))
        partes << QStringLiteral("nº %1 (%2)").arg(row[0].toLongLong()).arg(valorDe(row[1]));
    s.closeCursor();
    return partes.join(QStringLiteral(", "));
}

void registraExclusao(data::TModulo& m, const QVariant& entrada, const QString& justificativa,
                      const QDateTime& agora) {
    const Table& servico = *m.TBServico;
    Table& exclusoes = *m.TBExclusoes;
    const auto fecha = [&] {
        exclusoes.close();
        m.Query1->close();
    };
    try {
        exclusoes.open();
        exclusoes.refresh();
        const qint64 codigo =
            m.proximoCodigo(QStringLiteral("select max(Codigo) as codigo from tbExclusoes"));
        exclusoes.insert();
        exclusoes.setValue(c::CODIGO, codigo);
        exclusoes.setValue(c::ENTRADAN, entrada);
        exclusoes.setValue(QStringLiteral("DATAEXCLUSAO"), agora.date());
        exclusoes.setValue(QStringLiteral("HORAEXCLUSAO"), agora.time());
        exclusoes.setValue(c::VALOR, servico.value(c::TOTAL));
        exclusoes.setValue(QStringLiteral("JUSTIFICATIVA"), justificativa);
        exclusoes.setValue(c::VEICULO, servico.value(c::VEICULO));
        exclusoes.setValue(c::PLACA, servico.value(c::PLACA));
        exclusoes.post();
    } catch (...) {
        // The first failure is the one to report; the command rolls back either way.
        try {
            fecha();
        } catch (...) {
        }
        throw;
    }
    fecha();
}

} // namespace

QString recusaExclusao(data::Database& db, const QVariant& entrada) {
    if (entrada.isNull())
        return {};
    data::Statement& r = db.statement(
        QStringLiteral("SELECT FIRST 1 r.VALOR, r.DATA, c.CODIGO, c.DATA FROM TBRECEBIMENTOS r LEFT JOIN "
                       "TBCAIXA c ON c.CODIGO = "
                       "r.CODCAIXA WHERE r.ENTRADAN = ? AND r.FECHADO IS NOT NULL ORDER BY r.CODIGO"));
    r.bind({entrada});
    r.open();
    QVector<QVariant> row;
    const bool fechado = r.fetch(row);
    r.closeCursor();
    if (fechado) {
        const QDate dia = row[1].toDate();
        QVariant numero = row[2], quando = row[3];
        if (numero.isNull() && dia.isValid()) {
            // Closings made before they named their receipts took the receipts of their own day.
            data::Statement& cx = db.statement(QStringLiteral(
                "SELECT FIRST 1 CODIGO, DATA FROM TBCAIXA WHERE DATA >= ? AND DATA < ? ORDER BY CODIGO"));
            cx.bind({dia, dia.addDays(1)});
            cx.open();
            QVector<QVariant> caixa;
            if (cx.fetch(caixa)) {
                numero = caixa[0];
                quando = caixa[1];
            }
            cx.closeCursor();
        }
        const QString valor = valorDe(row[0]);
        if (numero.isNull())
            return QStringLiteral(
                       "Esta entrada não pode ser excluída: o seu recebimento (%1) já foi fechado no "
                       "caixa.")
                .arg(valor);
        return QStringLiteral(
                   "Esta entrada não pode ser excluída: o seu recebimento (%1) está no fechamento de "
                   "caixa nº %2, de %3.")
            .arg(valor)
            .arg(numero.toLongLong())
            .arg(fmt::date(quando.toDateTime().date()));
    }
    data::Statement& p =
        db.statement(QStringLiteral("SELECT FIRST 1 CODIGO, TOTAL FROM TBRECEBER WHERE ENTRADAN = ? AND "
                                    "SITUACAO IS NOT NULL ORDER BY CODIGO"));
    p.bind({entrada});
    p.open();
    const bool pago = p.fetch(row);
    p.closeCursor();
    if (pago)
        return QStringLiteral(
                   "Esta entrada não pode ser excluída: a sua cobrança de convênio nº %1 (%2) já foi "
                   "recebida.")
            .arg(row[0].toLongLong())
            .arg(valorDe(row[1]));
    return {};
}

QString excluiEntrada(data::TModulo& m, const QString& motivo, const QDateTime& agora) {
    data::Database& db = m.db();
    Table& servico = *m.TBServico;
    const QVariant entrada = servico.value(c::ENTRADAN);
    QString justificativa = motivo;
    if (!entrada.isNull()) {
        const QString cobrancas = cobrancasAbertas(db, entrada);
        if (!cobrancas.isEmpty())
            justificativa +=
                QStringLiteral("\r\nCobrança de convênio não paga excluída com a entrada: ") + cobrancas;
    }
    registraExclusao(m, entrada, justificativa, agora);

    // By the ticket's number among all rows, whatever condition another window left on its dataset.
    // Agreement payments carry no entry number: never matched.
    if (!entrada.isNull()) {
        for (const char* sql : {"DELETE FROM TBRECEBIMENTOS WHERE ENTRADAN = ? AND FECHADO IS NULL",
                                "DELETE FROM TBRECEBER WHERE ENTRADAN = ? AND SITUACAO IS NULL"}) {
            data::Statement& s = db.statement(QLatin1String(sql));
            s.bind({entrada});
            s.execute();
        }
        if (const QString recusa = recusaExclusao(db, entrada); !recusa.isEmpty())
            return recusa;
    }
    struct EmCurso {
        EmCurso() { g_emCurso = true; }
        ~EmCurso() { g_emCurso = false; }
    } emCurso;
    servico.remove();
    return {};
}

bool exclusaoEmCurso() {
    return g_emCurso;
}

} // namespace tarvona::desk
