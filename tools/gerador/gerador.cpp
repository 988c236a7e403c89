#include "gerador.h"

#include "core/money.h"
#include "data/codigos.h"
#include "data/database.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <map>
#include <random>

namespace tarvona::tools {
namespace {

const char* const kMarcas[] = {"GOL",   "UNO",     "PALIO",   "ONIX",    "HB20",  "CORSA",  "FIESTA",
                               "KA",    "CIVIC",   "COROLLA", "SANDERO", "LOGAN", "STRADA", "S10",
                               "HILUX", "COMPASS", "KWID",    "MOBI",    "ARGO",  "T-CROSS"};

QVariant money(qint64 cents) {
    return QVariant::fromValue(Money::fromCents(cents));
}

class Rng {
public:
    explicit Rng(uint64_t seed) : m_gen(seed) {}
    // Gives 0 to n - 1, so n must be positive. The C++ standard fixes the sequence of the engine,
    // and a plain remainder keeps the results equal everywhere, while
    // std::uniform_int_distribution may differ between libraries.
    int upTo(int n) { return static_cast<int>(m_gen() % static_cast<uint64_t>(n)); }
    // chance(8) holds for the draws 0 to 7 out of 0 to 99, and uses up one draw whatever the
    // outcome.
    bool chance(int percent) { return upTo(100) < percent; }

private:
    std::mt19937_64 m_gen;
};

// Three letters, a digit, a letter and two digits, as in ABC1D23. Nothing compares the plates with
// each other, so two vehicles may get the same one.
QString plate(Rng& r) {
    QString p;
    for (int i = 0; i < 3; ++i)
        p += QChar('A' + r.upTo(26));
    p += QChar('0' + r.upTo(10));
    p += QChar('A' + r.upTo(26));
    p += QChar('0' + r.upTo(10));
    p += QChar('0' + r.upTo(10));
    return p;
}

// Bulk loading is far quicker with the secondary indexes rebuilt once at the end.
QStringList userIndexes(data::Database& db) {
    // Indexes that back a constraint are left out, because Firebird does not let those of primary,
    // unique or foreign keys be switched off. TRIM removes the blanks that pad the system name
    // column.
    return db.column(QStringLiteral(
        "SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
        "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
        "AND I.RDB$RELATION_NAME IN ('TBSERVICO', 'TBRECEBIMENTOS', 'TBRECEBER', 'TBCAIXA')"));
}

// Switching an index to ACTIVE makes Firebird build it again from the rows in the table, which is
// why this runs once before the load and once after it.
void setIndexes(data::Database& db, const QStringList& names, bool active) {
    for (const QString& n : names)
        db.executeImmediate(QStringLiteral("ALTER INDEX %1 %2").arg(n, active ? "ACTIVE" : "INACTIVE"));
    db.commit();
}

} // namespace

GeradorResumo gerarDados(data::Database& db, const GeradorOpcoes& o) {
    Rng rng(o.seed);
    GeradorResumo resumo;
    QElapsedTimer clock;
    clock.start();
    const QStringList indexes = userIndexes(db);
    setIndexes(db, indexes, false);

    db.executeImmediate(QStringLiteral(
        "INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL, CLAUSULA, COMENTARIO1, VRINTERNA, VREXTERNA, "
        "VRCOMPLETA, VRCERA, VRMOTOR, VRHORA, VRDIARIA, VRHORAFRACAO, VRHORAFIMDESEMANA, "
        "VRHORAFIMDESEMANAFRACAO, "
        "VRHORAFERIADO, VRHORAFERIADOFRACAO, QTDHORAINICIAL, QTDHORAINICIALFINALSEMANA, "
        "QTDHORAINICIALFERIADO, "
        "TIPODIA) VALUES ('ESTACIONAMENTO CENTRAL', 'RUA DAS FLORES, 100 - CENTRO', '(11) 5555-0101', "
        "'contato@exemplo.com.br', 'Não nos responsabilizamos por objetos deixados no veículo.', "
        "'Obrigado pela preferência!', 15, 20, 30, 10, 12, 5, 30, 2, 6, 3, 7, 4, 1, 1, 1, 'U')"));
    QStringList clientes;
    data::Statement& cli = db.statement(
        QStringLiteral("INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA, DATA) VALUES (?, ?, ?, ?)"));
    for (int c = 1; c <= o.clients; ++c) {
        clientes << QStringLiteral("CLIENTE %1").arg(c, 3, 10, QLatin1Char('0'));
        cli.bind({c, QStringLiteral("Empresa Cliente %1 Ltda").arg(c), clientes.last(),
                  QDateTime(o.today.addYears(-o.years), QTime(9, 0), Qt::UTC)});
        cli.execute();
    }

    const qint64 vehicles = std::max<qint64>(50, o.tickets / 15);
    QVector<QPair<QString, QString>> frota;
    frota.reserve(vehicles);
    for (qint64 v = 0; v < vehicles; ++v)
        frota.append({plate(rng), QString::fromLatin1(kMarcas[rng.upTo(std::size(kMarcas))])});

    data::Statement& ins = db.statement(QStringLiteral(
        "INSERT INTO TBSERVICO (ENTRADAN, VEICULO, PLACA, TIPO, ITENS, DATAENTRADA, HORAENTRADA, DATASAIDA, "
        "HORASAIDA, VRDIARIA, VRHORA, VRITENS, QTDDIAS, QTDHORA, CONVENIO, CODCLIENTE, SUBTOTAL, DESCONTO, "
        "TOTAL, "
        "ESPECIE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    data::Statement& rec = db.statement(QStringLiteral(
        "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, CLIENTE, VALOR, FECHADO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    data::Statement& rcb =
        db.statement(QStringLiteral("INSERT INTO TBRECEBER (CODIGO, CODCLIENTE, FANTASIA, ENTRADAN, VEICULO, "
                                    "PLACA, DATAENTRADA, HORAENTRADA, "
                                    "DATASAIDA, HORASAIDA, VRHORA, QTDHORA, SUBTOTAL, TOTAL, SITUACAO, DATA) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    // Wall-clock times in UTC: local times would ask the system for the time zone at every row.
    const QDateTime start(o.today.addYears(-o.years), QTime(7, 0), Qt::UTC);
    const qint64 span = start.secsTo(QDateTime(o.today, QTime(7, 0), Qt::UTC));
    const QDate openDay = o.today.addDays(-1);
    std::map<QDate, qint64> fechadosDoDia; // cents of the closed receipts of each day
    for (qint64 n = 1; n <= o.tickets; ++n) {
        const auto& [placa, marca] = frota[rng.upTo(static_cast<int>(frota.size()))];
        const QDateTime entrada =
            start.addSecs(span * (n - 1) / std::max<qint64>(1, o.tickets) + rng.upTo(3600));
        const bool parked = n > o.tickets - o.parked;
        const int kind = rng.upTo(100);
        const QString tipo = kind < 80   ? data::codigo::kParticular
                             : kind < 95 ? data::codigo::kConvenio
                                         : data::codigo::kPrePago;
        const bool daily = rng.chance(8);
        const QVariant itens = rng.chance(10) ? QVariant(QString(QChar("IEC"[rng.upTo(3)]))) : QVariant();
        const int stayMin = daily ? 24 * 60 + rng.upTo(72 * 60) : 15 + rng.upTo(6 * 60);
        const QDateTime saida = entrada.addSecs(stayMin * 60);
        const qint64 days = stayMin / (24 * 60);
        const qint64 hourCents = daily ? 0 : 500 + 200 * (stayMin / 60);
        const qint64 diariaCents = days * 3000;
        const qint64 itensCents = itens.isNull() ? 0 : 2000;
        const qint64 total = hourCents + diariaCents + itensCents;
        const int cliente = rng.upTo(o.clients) + 1;
        const bool agreement = tipo == data::codigo::kConvenio;
        QVector<QVariant> v{n,
                            marca,
                            placa,
                            tipo,
                            itens,
                            entrada.date(),
                            entrada.time(),
                            parked ? QVariant() : QVariant(saida.date()),
                            parked ? QVariant() : QVariant(saida.time()),
                            parked || !daily ? QVariant() : money(diariaCents),
                            parked || daily ? QVariant() : money(hourCents),
                            itens.isNull() ? QVariant() : money(itensCents),
                            parked || !daily ? QVariant() : QVariant(days),
                            parked || daily ? QVariant() : money((stayMin / 60) * 100 + stayMin % 60),
                            agreement ? clientes[cliente - 1] : QStringLiteral("Particular"),
                            agreement ? QVariant(cliente) : QVariant(),
                            parked ? QVariant() : money(total),
                            QVariant(),
                            parked ? QVariant() : money(total),
                            daily ? data::codigo::kDiaria : data::codigo::kPorHora};
        ins.bind(v);
        ins.execute();
        ++resumo.tickets;
        if (parked)
            continue;
        if (agreement) {
            ++resumo.receivables;
            rcb.bind({resumo.receivables, cliente, clientes[cliente - 1], n, marca, placa, entrada.date(),
                      entrada.time(), saida.date(), saida.time(), v[10], v[13], money(total), money(total),
                      saida.date() < openDay.addDays(-30) ? QVariant(QStringLiteral("OK")) : QVariant(),
                      saida.date()});
            rcb.execute();
        } else {
            ++resumo.receipts;
            rec.bind(
                {resumo.receipts, n, QDateTime(saida.date(), QTime(0, 0), Qt::UTC),
                 tipo == data::codigo::kPrePago ? QStringLiteral("Pré-Pago") : QStringLiteral("Particular"),
                 QStringLiteral("Particular"), money(total),
                 saida.date() < openDay ? QVariant(QStringLiteral("S")) : QVariant()});
            rec.execute();
            if (saida.date() < openDay)
                fechadosDoDia[saida.date()] += total;
        }
    }
    // One closing an evening that had receipts, of exactly the receipts it closed (as closings were
    // made before they named their receipts: the day's).
    data::Statement& cx =
        db.statement(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (?, ?, ?)"));
    for (const auto& [d, cents] : fechadosDoDia) {
        cx.bind({++resumo.closings, QDateTime(d, QTime(19, 0), Qt::UTC), money(cents)});
        cx.execute();
    }
    db.commit();
    qInfo("linhas gravadas em %.1f s", double(clock.elapsed()) / 1000);
    setIndexes(db, indexes, true);
    qInfo("índices refeitos em %.1f s", double(clock.elapsed()) / 1000);
    return resumo;
}

} // namespace tarvona::tools
