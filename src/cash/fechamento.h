#pragma once

#include "cash/resumocaixa.h"
#include "data/modulo.h"

#include <QDateTime>
#include <QString>

// The cash closing: what a closing takes, and the closing itself, written as one TBCAIXA row whose
// total is exactly what it marks closed. No widgets and no questions: the caller shows what will be
// closed and asks first, runs fecha inside one command (Servicos::comando) and refuses with
// kSemLancamentos when it closed nothing.
namespace tarvona::cash {

inline const QString kSemLancamentos = QStringLiteral("Sem lancamentos a fechar");

class Fechamento {
public:
    explicit Fechamento(data::TModulo& modulo);

    // Count and sum of the receipts `condicao` (condicao::aFechar, condicao::aFecharAte) takes now.
    Parcela aFechar(const QString& condicao) const;

    // Closes the receipts `condicao` takes into a new closing dated `agora`, with their total and
    // PIX part, and marks them closed with its number. `visto` is what the attendant was shown:
    // another booth may have taken or closed receipts since, and then nothing is closed (throws).
    // Returns the closing's number; 0 when nothing is left to close. Throws when the receipts marked
    // closed are not those summed.
    qint64 fecha(const QString& condicao, const Parcela& visto, const QDateTime& agora);

private:
    data::TModulo& m_modulo;
};

} // namespace tarvona::cash
