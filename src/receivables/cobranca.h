#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace tarvona::data {
class Database;
class Table;
class TModulo;
} // namespace tarvona::data

namespace tarvona::receivables {

// Agreement charges (TBRECEBER) without widgets: which rows a listing selects, their totals, the
// client behind a short name and the payment of a client's unpaid charges.

inline constexpr QLatin1StringView kPago{"OK"};
inline constexpr QStringView kNatureza{u"Convênio"};

enum class Situacao { Todas, NaoPagas, Pagas };

// The charges recorded in [de, ate], of one client when `cliente` is given (its short name, as a
// quoted literal), optionally only unpaid or only paid ones.
QString condicao(const QDate& de, const QDate& ate, Situacao situacao,
                 const std::optional<QString>& cliente = {});

struct Totais {
    Money total, naoPago, pago;
};
// The three totals of the rows `receber` holds under its condition, in one aggregate. A charge is
// paid when SITUACAO is "OK" and unpaid otherwise; a NULL TOTAL counts nowhere.
Totais totaliza(const data::Table& receber);
// The same totals of the charges `condicao(de, ate, situacao, cliente)` selects; every client's come
// from the day totals when they are ready.
Totais totaliza(data::Database& db, const QDate& de, const QDate& ate, Situacao situacao,
                const std::optional<QString>& cliente = {});
// The sums over the day totals by state: unpaid (SITUACAO null), paid, any other state.
QString expressoesTotaisDia();

struct Cliente {
    qint64 codigo = 0;
    QString nome;
};
// The client whose short name is `nome` (the first by code); none when no client has it.
std::optional<Cliente> cliente(data::Database& db, const QString& nome);

struct Cobranca {
    QString placa, veiculo;
    std::optional<Money> total;
    bool pago = false;
};
// The charges that `condicao` selects, in the dataset's order (by CODIGO); all when it is empty.
QVector<Cobranca> cobrancas(data::Database& db, const QString& condicao);

struct Pagamento {
    qint64 codigo = 0; // the cash receipt written; 0 when there was nothing to pay
    Money valor;
    QVector<Cobranca> cobrancas; // the charges it paid, as they were before
};
// Writes one cash receipt of nature "Convênio" dated `hoje` for the sum of the client's unpaid charges
// in the period and marks those charges paid. Commits nothing: run it inside one command.
Pagamento recebe(data::TModulo& modulo, const QString& cliente, const QDate& de, const QDate& ate,
                 const QDate& hoje);

} // namespace tarvona::receivables
