#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Monthly customers: a fixed fee per month covers the stays of up to three plates. Plain rules, shared
// by the register, the desk and the ledger checker.
namespace tarvona::mensal {

inline constexpr int kMaxPlacas = 3;
inline constexpr int kCarenciaPadrao = 5; // days past "pago até" still covered, when not set
inline const Money kValorMaximo = Money::fromUnits(100000);

// The plate as stored: capitals, without the blanks and the hyphen typed in it.
QString normalizaPlaca(const QString& texto);
// The old form (ABC1234) or the Mercosul form (ABC1D23), as normalizaPlaca gives it.
bool placaValida(const QString& normalizada);

struct Cadastro {
    QString nome;
    QString documento; // CPF or CNPJ as typed
    QString fone;
    QStringList placas; // as typed; empty ones are ignored
    QString valor;      // the monthly price as typed
    int diaVencimento = 0;
    QDate inicio;
};

// The first fault of the form, as a message naming the field and what is accepted; nothing when it can
// be saved. The plates already held by another active customer are the database's to tell.
std::optional<QString> erroCadastro(const Cadastro& c);
// The typed plates, normalised, without empty boxes.
QStringList placasDe(const Cadastro& c);

// The last day covered after `meses` months received: the due day of the month `meses` months after
// the start's; with none received, the day before the start.
QDate pagoAte(const QDate& inicio, int diaVencimento, int meses);
// The months received that put "pago até" at `ate`; -1 when no number of months does.
int mesesPagos(const QDate& inicio, int diaVencimento, const QDate& ate);

// An exit on `saida` is covered while it is no later than `ate` plus `carencia` days.
bool cobre(const QDate& ate, int carencia, const QDate& saida);
// Days past "pago até" on `dia`; 0 while covered by it.
int diasVencidos(const QDate& ate, const QDate& dia);

// Months to receive: 1 to 24.
inline constexpr int kMaxMeses = 24;
std::optional<QString> erroMeses(int meses);

// The desk's lines.
QString linhaMensalista(const QString& nome, const QDate& ate); // "Mensalista: João Silva — pago até …"
QString linhaVencida(const QDate& ate, const QDate& dia);       // "Mensalidade vencida em … (12 dias)"

// The months covered by a receipt that moved "pago até" from `de` to `ate`: "11/01/2027 a 10/02/2027".
QString periodo(const QDate& de, const QDate& ate);

struct Recibo {
    qint64 codigo = 0; // the customer's code
    QString nome;
    QString placas; // as the register holds them, separated by blanks
    int meses = 0;
    QDate de, ate; // "pago até" before and after
    Money valor;
    QString forma; // "Dinheiro" or "PIX"
    QDateTime momento;
};
// The body of the monthly-fee receipt, between the header and the paper feed.
QStringList corpoReciboMensalidade(const Recibo& r);

} // namespace tarvona::mensal
