#include "verificacao.h"

#include "core/formats.h"
#include "core/money.h"
#include "data/codigos.h"
#include "data/database.h"
#include "desk/rules/breakdown.h"
#include "desk/rules/mensalidade.h"

#include <functional>

namespace tarvona::tools {

namespace {

// Looks the column up in Firebird's system table, where unquoted names are kept in upper case, so
// both names must be passed in upper case. A missing table also gives false, since the count is
// then 0.
bool temColuna(data::Database& db, const char* tabela, const char* coluna) {
    return db.scalar(
                 QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND "
                                "RDB$FIELD_NAME = ?"),
                 {QString::fromLatin1(tabela), QString::fromLatin1(coluna)})
               .toLongLong() > 0;
}

// Each row the query returns is one violation of `regra`, described by `detalhe`.
void linhas(data::Database& db, const QString& sql, const QString& regra,
            const std::function<QString(const QVector<QVariant>&)>& detalhe, QVector<Violacao>& out) {
    // The lambdas read the row by position, so r[0] is the first column of the SELECT. Adding or
    // moving a column in a query means renumbering the indexes in its lambda.
    data::Statement& s = db.statement(sql);
    s.bind({});
    s.open();
    QVector<QVariant> row;
    while (s.fetch(row))
        out.append({regra, detalhe(row)});
    s.closeCursor();
}

// A null amount prints as a default Money(), so the text alone does not tell a null TOTAL from
// that value.
QString valor(const QVariant& v) {
    return fmt::currency(v.isNull() ? Money() : v.value<Money>());
}

// Keeps a null number visible in the message, where toLongLong alone would turn it into 0.
QString n(const QVariant& v) {
    return v.isNull() ? QStringLiteral("(vazio)") : QString::number(v.toLongLong());
}

// Shows the day only; the time part of a timestamp is dropped.
QString dia(const QVariant& v) {
    return v.isNull() ? QStringLiteral("(sem data)") : fmt::date(v.toDate());
}

void liquidacoes(data::Database& db, QVector<Violacao>& out) {
    const bool mensal = temColuna(db, "TBSERVICO", "MENSAL");
    // Counted per ticket in one pass over each table; only the tickets that break the rule come back.
    linhas(
        db,
        QStringLiteral(
            "SELECT * FROM (SELECT s.ENTRADAN, s.TIPO, s.DATASAIDA, s.VENCPAGO, COALESCE(r.P, 0) AS P, "
            "%1 AS MENSAL, s.TOTAL, "
            "COALESCE(r.G, 0) AS G, COALESCE(r.O, 0) AS O, COALESCE(c.N, 0) AS N FROM TBSERVICO s "
            "LEFT JOIN (SELECT ENTRADAN, SUM(IIF(NATUREZA = 'Particular', 1, 0)) AS P, "
            "SUM(IIF(NATUREZA = 'Pré-Pago', 1, 0)) AS G, "
            "SUM(IIF(NATUREZA IN ('Particular', 'Pré-Pago'), 0, 1)) AS O "
            "FROM TBRECEBIMENTOS WHERE ENTRADAN IS NOT NULL GROUP BY ENTRADAN) r ON r.ENTRADAN = s.ENTRADAN "
            "LEFT JOIN (SELECT ENTRADAN, COUNT(*) AS N FROM TBRECEBER WHERE ENTRADAN IS NOT NULL GROUP BY "
            "ENTRADAN) c ON c.ENTRADAN = s.ENTRADAN) x "
            "WHERE NOT (O = 0 AND (CASE "
            // Prepaid: its receipt is written when the stay is paid, at entry.
            "WHEN TIPO = 'G' AND (VENCPAGO IS NOT NULL OR DATASAIDA IS NOT NULL) "
            "THEN IIF(G = 1 AND P = 0 AND N = 0, 1, 0) "
            "WHEN TIPO = 'G' OR DATASAIDA IS NULL THEN IIF(G + P + N = 0, 1, 0) "
            "WHEN TIPO = 'C' THEN IIF(N = 1 AND G + P = 0, 1, 0) "
            // A monthly customer: covered by the plan (wash items on a private receipt), charged as
            // private, or let out owing the stay.
            "WHEN TIPO = 'M' THEN IIF(G + N = 0 AND ((MENSAL = 'C' AND P = IIF(COALESCE(TOTAL, 0) > 0, 1, "
            "0)) "
            "OR (MENSAL = 'P' AND P = 1) OR (MENSAL = 'D' AND P = 0)), 1, 0) "
            "ELSE IIF(P = 1 AND G + N = 0, 1, 0) END) = 1) "
            "ORDER BY ENTRADAN")
            .arg(mensal ? QStringLiteral("s.MENSAL") : QStringLiteral("CAST(NULL AS CHAR(1))")),
        QStringLiteral("entrada liquidada de forma errada"),
        [](const QVector<QVariant>& r) {
            const QString tipo = r[1].toString();
            const QString estado = r[2].isNull() ? QStringLiteral("estacionada") : QStringLiteral("fechada");
            QString nota;
            if (tipo == data::codigo::kPrePago && r[3].isNull())
                nota = QStringLiteral(", não paga");
            else if (tipo == data::codigo::kMensalista)
                nota = QStringLiteral(", mensalista %1")
                           .arg(r[5].isNull() ? QStringLiteral("sem liquidação")
                                              : QStringLiteral("'%1'").arg(r[5].toString()));
            return QStringLiteral(
                       "entrada %1 (tipo %2, %3%4): %5 recebimento(s) Particular, %6 Pré-Pago, %7 de "
                       "outra natureza, %8 cobrança(s) de convênio")
                .arg(n(r[0]), tipo.isEmpty() ? QStringLiteral("?") : tipo, estado, nota)
                .arg(r[4].toLongLong())
                .arg(r[7].toLongLong())
                .arg(r[8].toLongLong())
                .arg(r[9].toLongLong());
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT r.CODIGO, r.ENTRADAN, r.VALOR FROM TBRECEBIMENTOS r WHERE r.ENTRADAN IS NOT NULL "
            "AND NOT EXISTS (SELECT 1 FROM TBSERVICO s WHERE s.ENTRADAN = r.ENTRADAN) ORDER BY r.CODIGO"),
        QStringLiteral("recebimento de entrada inexistente"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("recebimento %1 (%2) da entrada %3").arg(n(r[0]), valor(r[2]), n(r[1]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.ENTRADAN, c.TOTAL FROM TBRECEBER c WHERE c.ENTRADAN IS NOT NULL AND NOT "
            "EXISTS (SELECT 1 FROM TBSERVICO s WHERE s.ENTRADAN = c.ENTRADAN) ORDER BY c.CODIGO"),
        QStringLiteral("cobrança de entrada inexistente"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("cobrança %1 (%2) da entrada %3").arg(n(r[0]), valor(r[2]), n(r[1]));
        },
        out);
}

void fechamentos(data::Database& db, QVector<Violacao>& out) {
    const bool ligados = temColuna(db, "TBRECEBIMENTOS", "CODCAIXA");
    // Closings that name no receipt (all of them in an older database) took the closed receipts of their day.
    const QString semLigados =
        ligados ? QStringLiteral("NOT EXISTS (SELECT 1 FROM TBRECEBIMENTOS r WHERE r.CODCAIXA = "
                                 "c.CODIGO)") +
                      (temColuna(db, "TBCAIXA", "ESPERADO") ? QStringLiteral(" AND c.ESPERADO IS NULL")
                                                            : QString())
                : QStringLiteral("1 = 1");
    const QString antigos = QStringLiteral("r.FECHADO IS NOT NULL") +
                            (ligados ? QStringLiteral(" AND r.CODCAIXA IS NULL") : QString());
    if (ligados) {
        linhas(
            db,
            QStringLiteral(
                "SELECT r.CODIGO, r.VALOR, r.CODCAIXA, r.FECHADO FROM TBRECEBIMENTOS r WHERE "
                "r.CODCAIXA IS NOT NULL AND (r.FECHADO IS NULL OR NOT EXISTS (SELECT 1 FROM TBCAIXA c "
                "WHERE c.CODIGO = r.CODCAIXA)) ORDER BY r.CODIGO"),
            QStringLiteral("recebimento fora de fechamento"),
            [](const QVector<QVariant>& r) {
                return r[3].isNull()
                           ? QStringLiteral("recebimento %1 (%2) em aberto, mas ligado ao fechamento %3")
                                 .arg(n(r[0]), valor(r[1]), n(r[2]))
                           : QStringLiteral("recebimento %1 (%2) fechado no fechamento %3, que não existe")
                                 .arg(n(r[0]), valor(r[1]), n(r[2]));
            },
            out);
        linhas(
            db,
            QStringLiteral(
                "SELECT c.CODIGO, c.DATA, c.TOTAL, x.N, x.SOMA FROM TBCAIXA c JOIN (SELECT CODCAIXA, "
                "COUNT(*) AS N, SUM(COALESCE(VALOR, 0)) AS SOMA FROM TBRECEBIMENTOS WHERE CODCAIXA IS "
                "NOT NULL GROUP BY CODCAIXA) x ON x.CODCAIXA = c.CODIGO WHERE c.TOTAL IS DISTINCT FROM "
                "x.SOMA ORDER BY c.CODIGO"),
            QStringLiteral("total do fechamento diferente dos seus recebimentos"),
            [](const QVector<QVariant>& r) {
                return QStringLiteral("fechamento %1 de %2: total %3, %4 recebimento(s) somando %5")
                    .arg(n(r[0]), dia(r[1]), valor(r[2]))
                    .arg(r[3].toLongLong())
                    .arg(valor(r[4]));
            },
            out);
    }
    // Older closings: all of a day's together against the day's closed receipts that name no closing.
    linhas(
        db,
        QStringLiteral(
            "SELECT DIA, SUM(CAIXAS), SUM(RECEBIDO), SUM(NCAIXAS), SUM(NRECEB) FROM ("
            "SELECT CAST(c.DATA AS DATE) AS DIA, COALESCE(c.TOTAL, 0) AS CAIXAS, 0 AS RECEBIDO, 1 AS "
            "NCAIXAS, 0 AS NRECEB FROM TBCAIXA c WHERE %1 "
            "UNION ALL SELECT CAST(r.DATA AS DATE), 0, COALESCE(r.VALOR, 0), 0, 1 FROM TBRECEBIMENTOS r "
            "WHERE %2) GROUP BY DIA HAVING SUM(CAIXAS) <> SUM(RECEBIDO) OR SUM(NCAIXAS) = 0 OR "
            "SUM(NRECEB) = 0 ORDER BY DIA")
            .arg(semLigados, antigos),
        QStringLiteral("fechamentos do dia diferentes dos recebimentos fechados"),
        [](const QVector<QVariant>& r) {
            if (r[3].toLongLong() == 0)
                return QStringLiteral("dia %1: %2 recebimento(s) fechado(s) (%3) sem fechamento de caixa")
                    .arg(dia(r[0]))
                    .arg(r[4].toLongLong())
                    .arg(valor(r[2]));
            if (r[4].toLongLong() == 0)
                return QStringLiteral("dia %1: %2 fechamento(s) (%3) sem nenhum recebimento")
                    .arg(dia(r[0]))
                    .arg(r[3].toLongLong())
                    .arg(valor(r[1]));
            return QStringLiteral("dia %1: %2 fechamento(s) somando %3, recebimentos fechados somando %4")
                .arg(dia(r[0]))
                .arg(r[3].toLongLong())
                .arg(valor(r[1]), valor(r[2]));
        },
        out);
}

// How the customer paid: PIX only on a private customer's receipt, and a closing's PIX part the sum of
// its receipts paid so.
void formas(data::Database& db, QVector<Violacao>& out) {
    if (!temColuna(db, "TBRECEBIMENTOS", "FORMA"))
        return;
    linhas(
        db,
        QStringLiteral(
            "SELECT CODIGO, FORMA, NATUREZA FROM TBRECEBIMENTOS WHERE FORMA IS NOT NULL AND (FORMA "
            "<> 'P' OR NATUREZA IS NULL OR NATUREZA NOT IN ('Particular', 'Pré-Pago', 'Mensalidade')) ORDER "
            "BY CODIGO"),
        QStringLiteral("forma de pagamento inválida"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("recebimento %1: forma \"%2\" em recebimento %3")
                .arg(n(r[0]), r[1].toString(), r[2].toString());
        },
        out);
    // The cash tendered is kept for a cash payment only, and is never less than the amount taken.
    if (temColuna(db, "TBRECEBIMENTOS", "RECEBIDO"))
        linhas(
            db,
            QStringLiteral(
                "SELECT CODIGO, RECEBIDO, VALOR, FORMA FROM TBRECEBIMENTOS WHERE RECEBIDO IS NOT NULL AND "
                "(FORMA IS NOT NULL OR RECEBIDO < COALESCE(VALOR, 0)) ORDER BY CODIGO"),
            QStringLiteral("dinheiro recebido inválido"),
            [](const QVector<QVariant>& r) {
                return r[3].isNull() ? QStringLiteral("recebimento %1: recebido %2, menos que o valor %3")
                                           .arg(n(r[0]), valor(r[1]), valor(r[2]))
                                     : QStringLiteral("recebimento %1 pago em PIX com dinheiro recebido %2")
                                           .arg(n(r[0]), valor(r[1]));
            },
            out);
    if (!temColuna(db, "TBCAIXA", "PIX") || !temColuna(db, "TBRECEBIMENTOS", "CODCAIXA"))
        return;
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.DATA, c.PIX, x.PIX FROM TBCAIXA c JOIN (SELECT CODCAIXA, SUM(CASE WHEN FORMA "
            "= 'P' AND NATUREZA IN ('Particular', 'Pré-Pago', 'Mensalidade') THEN VALOR ELSE 0 END) AS PIX "
            "FROM "
            "TBRECEBIMENTOS WHERE "
            "CODCAIXA IS NOT NULL GROUP BY CODCAIXA) x ON x.CODCAIXA = c.CODIGO WHERE COALESCE(c.PIX, 0) <> "
            "x.PIX ORDER BY c.CODIGO"),
        QStringLiteral("PIX do fechamento diferente dos seus recebimentos"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("fechamento %1 de %2: PIX %3, recebimentos em PIX somando %4")
                .arg(n(r[0]), dia(r[1]), valor(r[2]), valor(r[3]));
        },
        out);
}

// A PIX the institution confirmed: the receipt is marked PIX and carries the payment's end-to-end id,
// and one payment (one end-to-end id) or one charge (one txid) serves one receipt only.
void confirmacoes(data::Database& db, QVector<Violacao>& out) {
    if (!temColuna(db, "TBRECEBIMENTOS", "ENDTOENDID"))
        return;
    linhas(
        db,
        QStringLiteral(
            "SELECT CODIGO, VALOR, ENDTOENDID, DATACONFIRMACAO, FORMA FROM TBRECEBIMENTOS WHERE "
            "(DATACONFIRMACAO IS NOT NULL OR ENDTOENDID IS NOT NULL) AND (ENDTOENDID IS NULL OR "
            "DATACONFIRMACAO IS NULL OR FORMA IS DISTINCT FROM 'P' OR TXID IS NULL) ORDER BY CODIGO"),
        QStringLiteral("PIX confirmado incompleto"),
        [](const QVector<QVariant>& r) {
            const QString falta =
                r[2].isNull()   ? QStringLiteral("sem id fim a fim")
                : r[3].isNull() ? QStringLiteral("com id fim a fim sem momento da confirmação")
                : r[4].toString() != data::codigo::kPix ? QStringLiteral("confirmado sem a forma PIX")
                                                        : QStringLiteral("confirmado sem txid");
            return QStringLiteral("recebimento %1 (%2) %3").arg(n(r[0]), valor(r[1]), falta);
        },
        out);
    const struct {
        const char* coluna;
        QString nome;
    } unicos[] = {{"ENDTOENDID", QStringLiteral("id fim a fim")}, {"TXID", QStringLiteral("txid")}};
    for (const auto& u : unicos)
        linhas(
            db,
            QStringLiteral(
                "SELECT %1, COUNT(*), MIN(CODIGO), MAX(CODIGO) FROM TBRECEBIMENTOS WHERE %1 IS NOT NULL "
                "GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                .arg(QLatin1String(u.coluna)),
            QStringLiteral("PIX em mais de um recebimento"),
            [nome = u.nome](const QVector<QVariant>& r) {
                return QStringLiteral("%1 %2 em %3 recebimentos (%4 a %5)")
                    .arg(nome, r[0].toString())
                    .arg(r[1].toLongLong())
                    .arg(n(r[2]), n(r[3]));
            },
            out);
}

// The drawer: each movement closed by a closing that exists, a closing's float and withdrawals the sums
// of its movements (so a closed movement changed or deleted shows), its expected cash float + cash
// receipts − withdrawals and its difference count − expected, and only its booth's rows (or rows of
// no booth) in it.
void gaveta(data::Database& db, QVector<Violacao>& out) {
    if (!temColuna(db, "TBMOVIMENTOS", "CODCAIXA") || !temColuna(db, "TBCAIXA", "ESPERADO") ||
        !temColuna(db, "TBRECEBIMENTOS", "ESTACAO"))
        return;
    linhas(
        db,
        QStringLiteral(
            "SELECT m.CODIGO, m.TIPO, m.VALOR, m.CODCAIXA FROM TBMOVIMENTOS m WHERE m.TIPO NOT IN ('S', "
            "'R') OR m.VALOR IS NULL OR m.VALOR <= 0 OR (m.CODCAIXA IS NOT NULL AND NOT EXISTS "
            "(SELECT 1 FROM TBCAIXA c WHERE c.CODIGO = m.CODCAIXA AND c.ESPERADO IS NOT NULL)) "
            "ORDER BY m.CODIGO"),
        QStringLiteral("movimento de caixa inválido"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("movimento %1 (tipo \"%2\", %3) no fechamento %4")
                .arg(n(r[0]), r[1].toString(), valor(r[2]), n(r[3]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.DATA, c.SUPRIMENTO, c.SANGRIAS, COALESCE(x.S, 0), COALESCE(x.R, 0) FROM "
            "TBCAIXA c "
            "LEFT JOIN (SELECT CODCAIXA, SUM(IIF(TIPO = 'S', VALOR, 0)) AS S, SUM(IIF(TIPO = 'R', VALOR, 0)) "
            "AS R "
            "FROM TBMOVIMENTOS WHERE CODCAIXA IS NOT NULL GROUP BY CODCAIXA) x ON x.CODCAIXA = c.CODIGO "
            "WHERE (c.ESPERADO IS NOT NULL OR x.CODCAIXA IS NOT NULL) AND (c.SUPRIMENTO IS DISTINCT FROM "
            "COALESCE(x.S, 0) OR c.SANGRIAS IS DISTINCT FROM COALESCE(x.R, 0)) ORDER BY c.CODIGO"),
        QStringLiteral("suprimento ou sangrias do fechamento diferentes dos seus movimentos"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral(
                       "fechamento %1 de %2: suprimento %3 e sangrias %4, movimentos somando %5 e %6")
                .arg(n(r[0]), dia(r[1]), valor(r[2]), valor(r[3]), valor(r[4]), valor(r[5]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT CODIGO, DATA, ESPERADO, SUPRIMENTO, TOTAL, PIX, SANGRIAS, CONTADO, DIFERENCA FROM "
            "TBCAIXA "
            "WHERE ESPERADO IS NOT NULL AND (ESPERADO IS DISTINCT FROM COALESCE(SUPRIMENTO, 0) + "
            "COALESCE(TOTAL, 0) - COALESCE(PIX, 0) - COALESCE(SANGRIAS, 0) OR DIFERENCA IS DISTINCT FROM "
            "CONTADO - ESPERADO) ORDER BY CODIGO"),
        QStringLiteral("dinheiro esperado ou diferença do fechamento errados"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral(
                       "fechamento %1 de %2: esperado %3 (suprimento %4 + recebimentos %5 - PIX %6 - "
                       "sangrias %7), contado %8, diferença %9")
                .arg(n(r[0]), dia(r[1]), valor(r[2]), valor(r[3]), valor(r[4]), valor(r[5]), valor(r[6]),
                     r[7].isNull() ? QStringLiteral("(não contado)") : valor(r[7]),
                     r[8].isNull() ? QStringLiteral("(vazia)") : valor(r[8]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.TOTAL FROM TBCAIXA c WHERE c.ESPERADO IS NOT NULL AND COALESCE(c.TOTAL, 0) "
            "<> 0 AND "
            "NOT EXISTS (SELECT 1 FROM TBRECEBIMENTOS r WHERE r.CODCAIXA = c.CODIGO) ORDER BY c.CODIGO"),
        QStringLiteral("total do fechamento diferente dos seus recebimentos"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("fechamento %1: total %2 sem nenhum recebimento").arg(n(r[0]), valor(r[1]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT x.QUAL, x.CODIGO, x.ESTACAO, c.CODIGO, c.ESTACAO FROM (SELECT 'recebimento' AS QUAL, "
            "CODIGO, "
            "ESTACAO, CODCAIXA FROM TBRECEBIMENTOS WHERE CODCAIXA IS NOT NULL AND ESTACAO IS NOT NULL UNION "
            "ALL "
            "SELECT 'movimento', CODIGO, ESTACAO, CODCAIXA FROM TBMOVIMENTOS WHERE CODCAIXA IS NOT NULL AND "
            "ESTACAO IS NOT NULL) x JOIN TBCAIXA c ON c.CODIGO = x.CODCAIXA WHERE c.ESTACAO IS DISTINCT FROM "
            "x.ESTACAO ORDER BY c.CODIGO, x.QUAL, x.CODIGO"),
        QStringLiteral("fechamento com linhas de outra estação"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("%1 %2 da estação \"%3\" no fechamento %4 da estação \"%5\"")
                .arg(r[0].toString().trimmed(), n(r[1]), r[2].toString(), n(r[3]), r[4].toString());
        },
        out);
}

// Checks the client name copied into each charge, first by name and then by client code. One
// charge can appear under both rules: if its client was renamed and no other client bears the old
// name, an unpaid charge fails each test.
void clientes(data::Database& db, QVector<Violacao>& out) {
    // Only charges with a null SITUACAO are looked at. A null FANTASIA equals no client name, so
    // such a charge is listed as well.
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.FANTASIA, c.CODCLIENTE, c.TOTAL FROM TBRECEBER c WHERE c.SITUACAO IS NULL "
            "AND NOT EXISTS (SELECT 1 FROM TBCLIENTE k WHERE k.NOMEFANTASIA = c.FANTASIA) ORDER BY "
            "c.CODIGO"),
        QStringLiteral("cobrança não paga sem cliente com o seu nome"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("cobrança %1 (%2) em nome de \"%3\", cliente %4")
                .arg(n(r[0]), valor(r[3]), r[1].toString(), n(r[2]));
        },
        out);
    // Here SITUACAO does not matter, so settled charges are compared too. The join drops a charge
    // whose CODCLIENTE is null or matches no client.
    linhas(
        db,
        QStringLiteral(
            "SELECT c.CODIGO, c.FANTASIA, c.CODCLIENTE, k.NOMEFANTASIA FROM TBRECEBER c JOIN TBCLIENTE k "
            "ON k.CODCLIENTE = c.CODCLIENTE WHERE k.NOMEFANTASIA IS DISTINCT FROM c.FANTASIA ORDER BY "
            "c.CODIGO"),
        QStringLiteral("cobrança com nome antigo do cliente"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("cobrança %1 em nome de \"%2\", mas o cliente %3 chama-se \"%4\"")
                .arg(n(r[0]), r[1].toString(), n(r[2]), r[3].toString());
        },
        out);
}

void numeros(data::Database& db, QVector<Violacao>& out) {
    const QString entradas =
        temColuna(db, "TBEXCLUSOES", "ENTRADAN")
            ? QStringLiteral("SELECT ENTRADAN AS N FROM TBSERVICO UNION ALL SELECT ENTRADAN FROM "
                             "TBEXCLUSOES WHERE ENTRADAN IS NOT NULL")
            : QStringLiteral("SELECT ENTRADAN AS N FROM TBSERVICO");
    const struct {
        QString origem;
        QString nome;
    } listas[] = {
        {entradas, QStringLiteral("entrada (entradas e exclusões)")},
        {QStringLiteral("SELECT CODIGO AS N FROM TBRECEBIMENTOS"), QStringLiteral("recebimento")},
        {QStringLiteral("SELECT CODIGO AS N FROM TBCAIXA"), QStringLiteral("fechamento de caixa")},
        {QStringLiteral("SELECT CODIGO AS N FROM TBRECEBER"), QStringLiteral("cobrança de convênio")},
        {QStringLiteral("SELECT CODIGO AS N FROM TBEXCLUSOES"), QStringLiteral("exclusão")},
        {QStringLiteral("SELECT CODIGO AS N FROM TBMOVIMENTOS"), QStringLiteral("movimento de caixa")},
    };
    const bool movimentos = temColuna(db, "TBMOVIMENTOS", "CODIGO");
    for (const auto& l : listas)
        if (movimentos || !l.origem.contains(QLatin1String("TBMOVIMENTOS")))
            linhas(
                db,
                QStringLiteral(
                    "SELECT N, COUNT(*) FROM (%1) GROUP BY N HAVING COUNT(*) > 1 OR N IS NULL ORDER BY N")
                    .arg(l.origem),
                QStringLiteral("número repetido"),
                [nome = l.nome](const QVector<QVariant>& r) {
                    return r[0].isNull()
                               ? QStringLiteral("%1 sem número: %2 linha(s)").arg(nome).arg(r[1].toLongLong())
                               : QStringLiteral("%1 nº %2 usado %3 vezes")
                                     .arg(nome, n(r[0]))
                                     .arg(r[1].toLongLong());
                },
                out);
}

// The charge explained on the desk and the receipt adds up to the ticket's total.
void calculos(data::Database& db, QVector<Violacao>& out) {
    if (!temColuna(db, "TBSERVICO", "CALCULO"))
        return;
    data::Statement& s = db.statement(
        QStringLiteral("SELECT ENTRADAN, CALCULO, TOTAL FROM TBSERVICO WHERE CALCULO IS NOT NULL "
                       "ORDER BY ENTRADAN"));
    s.bind({});
    s.open();
    QVector<QVariant> row;
    while (s.fetch(row)) {
        const Money soma = desk::sumOf(desk::loadBreakdown(row[1].toString()));
        const Money total = row[2].isNull() ? Money() : row[2].value<Money>();
        if (soma != total)
            out.append({QStringLiteral("cálculo que não dá o total"),
                        QStringLiteral("entrada %1: as linhas somam %2, o total é %3")
                            .arg(n(row[0]), fmt::currency(soma), fmt::currency(total))});
    }
    s.closeCursor();
}

// Monthly customers: a covered ticket had a plan covering its exit (or entered before the plan was
// cancelled); each "Mensalidade" receipt names a customer and months no other receipt of it covers;
// "pago até" is the start plus the months received; the plate register matches the customers.
void mensalistas(data::Database& db, QVector<Violacao>& out) {
    if (!temColuna(db, "TBRECEBIMENTOS", "CODMENSAL") || !temColuna(db, "TBSERVICO", "MENSAL"))
        return;
    linhas(
        db,
        QStringLiteral(
            "SELECT s.ENTRADAN, s.CODCLIENTE, s.DATAENTRADA, s.DATASAIDA, s.VENCPAGO, m.CODIGO, m.PAGOATE, "
            "m.SITUACAO, m.CANCELADO FROM TBSERVICO s LEFT JOIN TBMENSALISTA m ON m.CODIGO = s.CODCLIENTE "
            "WHERE s.TIPO = 'M' AND (m.CODIGO IS NULL OR (s.DATASAIDA IS NOT NULL AND s.MENSAL = 'C' AND NOT "
            "(m.SITUACAO = 'C' AND m.CANCELADO >= s.DATAENTRADA) AND (s.VENCPAGO IS NULL OR s.VENCPAGO > "
            "m.PAGOATE OR s.DATASAIDA > s.VENCPAGO + COALESCE((SELECT FIRST 1 CARENCIAMENSAL FROM TBVALOR), "
            "%1)))) ORDER BY s.ENTRADAN")
            .arg(mensal::kCarenciaPadrao),
        QStringLiteral("entrada de mensalista sem plano que a cubra"),
        [](const QVector<QVariant>& r) {
            if (r[5].isNull())
                return QStringLiteral("entrada %1: mensalista %2 não existe").arg(n(r[0]), n(r[1]));
            return QStringLiteral(
                       "entrada %1 (saída %2) saiu coberta por pago até %3; o mensalista %4 tem pago "
                       "até %5")
                .arg(n(r[0]), dia(r[3]), dia(r[4]), n(r[1]), dia(r[6]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT r.CODIGO, r.CODMENSAL, r.VALOR FROM TBRECEBIMENTOS r WHERE r.NATUREZA = 'Mensalidade' "
            "AND "
            "(r.CODMENSAL IS NULL OR r.MESES IS NULL OR r.MESES < 1 OR r.REFDE IS NULL OR r.REFATE IS NULL "
            "OR "
            "NOT EXISTS (SELECT 1 FROM TBMENSALISTA m WHERE m.CODIGO = r.CODMENSAL)) ORDER BY r.CODIGO"),
        QStringLiteral("mensalidade sem mensalista"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("recebimento %1 (%2) do mensalista %3, sem o mensalista ou os meses")
                .arg(n(r[0]), valor(r[2]), n(r[1]));
        },
        out);
    linhas(
        db,
        QStringLiteral(
            "SELECT a.CODIGO, b.CODIGO, a.CODMENSAL FROM TBRECEBIMENTOS a JOIN TBRECEBIMENTOS b ON "
            "b.CODMENSAL = "
            "a.CODMENSAL AND b.CODIGO > a.CODIGO AND b.REFDE < a.REFATE AND a.REFDE < b.REFATE WHERE "
            "a.NATUREZA = 'Mensalidade' AND b.NATUREZA = 'Mensalidade' ORDER BY a.CODIGO, b.CODIGO"),
        QStringLiteral("mês recebido duas vezes"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("recebimentos %1 e %2 do mensalista %3 cobrem os mesmos dias")
                .arg(n(r[0]), n(r[1]), n(r[2]));
        },
        out);
    // The months of each receipt, and "pago até", by the rule that moves it.
    data::Statement& s = db.statement(QStringLiteral("SELECT m.CODIGO, m.INICIO, m.DIAVENC, m.PAGOATE, "
                                                     "r.CODIGO, r.MESES, r.REFDE, r.REFATE FROM TBMENSALISTA "
                                                     "m LEFT JOIN TBRECEBIMENTOS r ON r.CODMENSAL = m.CODIGO "
                                                     "AND r.NATUREZA = 'Mensalidade' AND r.MESES > 0 "
                                                     "ORDER BY m.CODIGO, r.REFDE"));
    s.bind({});
    s.open();
    QVector<QVariant> row;
    struct Soma {
        qint64 codigo = -1;
        QDate inicio, pagoAte;
        int dia = 0, meses = 0;
    } atual;
    const auto fechaMensalista = [&] {
        if (atual.codigo < 0)
            return;
        const QDate esperado = mensal::pagoAte(atual.inicio, atual.dia, atual.meses);
        if (esperado != atual.pagoAte)
            out.append(
                {QStringLiteral("pago até diferente das mensalidades"),
                 QStringLiteral("mensalista %1: pago até %2, mas %3 mês(es) recebido(s) desde %4 dão %5")
                     .arg(atual.codigo)
                     .arg(fmt::date(atual.pagoAte))
                     .arg(atual.meses)
                     .arg(fmt::date(atual.inicio), fmt::date(esperado))});
    };
    while (s.fetch(row)) {
        if (row[0].toLongLong() != atual.codigo) {
            fechaMensalista();
            atual = {row[0].toLongLong(), row[1].toDate(), row[3].toDate(), row[2].toInt(), 0};
        }
        if (row[4].isNull())
            continue;
        const int antes = mensal::mesesPagos(atual.inicio, atual.dia, row[6].toDate());
        const int meses = row[5].toInt();
        if (antes < 0 || mensal::pagoAte(atual.inicio, atual.dia, antes + meses) != row[7].toDate())
            out.append({QStringLiteral("mensalidade com meses que não conferem"),
                        QStringLiteral("recebimento %1 do mensalista %2: %3 mês(es) de %4 a %5")
                            .arg(n(row[4]))
                            .arg(atual.codigo)
                            .arg(meses)
                            .arg(dia(row[6]), dia(row[7]))});
        atual.meses += meses;
    }
    s.closeCursor();
    fechaMensalista();
    // The plate register: one row per plate of each active customer, and nothing else.
    linhas(
        db,
        QStringLiteral(
            "SELECT p.PLACA, p.CODMENSAL FROM TBMENSALPLACA p LEFT JOIN TBMENSALISTA m ON m.CODIGO = "
            "p.CODMENSAL "
            "WHERE m.CODIGO IS NULL OR m.SITUACAO <> 'A' OR p.PLACA NOT IN (COALESCE(m.PLACA1, ''), "
            "COALESCE(m.PLACA2, ''), COALESCE(m.PLACA3, '')) "
            "UNION ALL SELECT x.PLACA, x.CODIGO FROM (SELECT CODIGO, PLACA1 AS PLACA FROM TBMENSALISTA WHERE "
            "SITUACAO = 'A' UNION ALL SELECT CODIGO, PLACA2 FROM TBMENSALISTA WHERE SITUACAO = 'A' UNION ALL "
            "SELECT CODIGO, PLACA3 FROM TBMENSALISTA WHERE SITUACAO = 'A') x WHERE x.PLACA IS NOT NULL AND "
            "NOT "
            "EXISTS (SELECT 1 FROM TBMENSALPLACA q WHERE q.PLACA = x.PLACA AND q.CODMENSAL = x.CODIGO)"),
        QStringLiteral("placa de mensalista fora do registro"),
        [](const QVector<QVariant>& r) {
            return QStringLiteral("placa %1 do mensalista %2").arg(r[0].toString(), n(r[1]));
        },
        out);
}

} // namespace

QVector<Violacao> verificaBanco(data::Database& db) {
    QVector<Violacao> out;
    liquidacoes(db, out);
    fechamentos(db, out);
    formas(db, out);
    confirmacoes(db, out);
    gaveta(db, out);
    clientes(db, out);
    numeros(db, out);
    calculos(db, out);
    mensalistas(db, out);
    return out;
}

// Every violation ends with its own newline, so main can print the count line straight after this
// text.
QString descreve(const QVector<Violacao>& violacoes) {
    QString texto;
    for (const Violacao& v : violacoes)
        texto += v.regra + QStringLiteral(": ") + v.detalhe + QLatin1Char('\n');
    return texto;
}

} // namespace tarvona::tools
