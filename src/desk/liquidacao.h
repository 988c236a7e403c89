#pragma once

#include "core/pagamento.h"
#include "data/modulo.h"

#include <QDateTime>

// The settlement of a ticket by its customer type, on the current row of the data module's ticket
// dataset: the cash receipt of a private ticket, the receivable of an agreement ticket, the prepaid
// entry with its cash receipt, and the prepaid closing with its renewal ticket. No widgets and no
// questions: the caller checks and asks first, runs these inside one command (Servicos::comando)
// and prints after the commit.
namespace tarvona::desk {

class Liquidacao {
public:
    explicit Liquidacao(data::TModulo& modulo);

    // Private ticket: a cash receipt "Particular" of its TOTAL, dated the day of `agora`, paid as
    // `pago` says (the method, the cash tendered); returns the receipt's number.
    qint64 FechaParticular(const QDateTime& agora, const std::optional<pagamento::Pagamento>& pago = {});

    // An agreement ticket names a client: neither the private name nor the placeholder written when
    // "Convênio" was clicked, and a client code.
    bool clienteEscolhido() const { return clienteEscolhido(m_servico); }
    static bool clienteEscolhido(const data::Table& servico);
    // Agreement ticket: its receivable, unpaid, dated the day of `agora` (throws without a client).
    void FechaConvenio(const QDateTime& agora);

    // Prepaid entry.
    enum class Falta { Nada, Horas, Dias };
    // The quantity the ticket's species needs, when empty.
    Falta faltaQuantidade() const;
    // The due moment (VENCPAGO with its time of day), invalid when the stay was not paid.
    QDateTime vencimento() const;
    // Prices the period bought, sets the due moment, totals and saves the ticket, and writes its cash
    // receipt "Pré-Pago" paid as `pago` says; returns the receipt's number (0 for a species without
    // a period). Throws on a ticket already paid or without its quantity.
    qint64 EntraPago(const QDateTime& agora, const std::optional<pagamento::Pagamento>& pago = {});
    // The TOTAL the prepaid entry would write, for the question before it; the ticket is left as it was.
    Money totalPago();

    // Prepaid closing: stamps the exit and saves the ticket. When the exit is more than ten minutes
    // past the due moment, saves a renewal ticket for the extra time (private, hourly, from the due
    // moment, parked) and returns its number; 0 otherwise. Throws when the stay was never paid.
    qint64 FechaPago(const QDateTime& agora);

    // The ticket as the database has it now, its row locked until the command ends: another booth may
    // have closed or paid it since this desk read it. Throws while the other booth is saving it, or
    // when it was deleted there.
    struct NoBanco {
        bool fechado = false; // exit stamped
        bool pago = false;    // prepaid period paid
    };
    NoBanco travaTicket();

private:
    qint64 gravaRecebimento(const QString& maxSql, const QString& natureza, const QDateTime& agora,
                            const std::optional<pagamento::Pagamento>& pago);
    struct Periodo {
        QString preco; // the price column the period is charged in
        Money valor;
        QDateTime vence;
    };
    Periodo periodoPago();

    data::TModulo& m_modulo;
    data::Table& m_servico;
};

} // namespace tarvona::desk
