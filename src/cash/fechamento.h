#pragma once

#include "cash/resumocaixa.h"
#include "data/modulo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The cash closing: what a closing takes, and the closing itself, written as one TBCAIXA row whose
// total is exactly what it marks closed. No widgets and no questions: the caller shows what will be
// closed and asks first, runs fecha inside one command (Servicos::comando) and refuses with
// kSemLancamentos when it closed nothing. A closing takes only its booth's receipts and drawer
// movements (the modulo's workstation) and those that name no workstation.
namespace tarvona::cash {

inline const QString kSemLancamentos = QStringLiteral("Sem lancamentos a fechar");

// What the attendant counted, for a blind closing; no count: the closing is not counted.
struct Contagem {
    QString atendente;
    std::optional<Money> contado;
};

// A closing as recorded. The expected cash is the float plus the cash receipts (the total less its
// PIX part) less the withdrawals; the difference is the count less the expected cash.
struct Fechado {
    qint64 codigo = 0;
    QDateTime data;
    Money total, pix, suprimento, sangrias, esperado;
    std::optional<Money> contado;
    QString estacao, atendente;
    std::optional<Money> diferenca() const;
};

class Fechamento {
public:
    explicit Fechamento(data::TModulo& modulo);

    // Count and sum of the booth's receipts `condicao` (condicao::aFechar, condicao::aFecharAte) takes now.
    Parcela aFechar(const QString& condicao) const;
    // The booth's open drawer movements, which every closing takes.
    qint64 movimentosAFechar() const;

    // Closes the booth's receipts `condicao` takes and its open movements into a new closing dated
    // `agora`, with their total, PIX part, float, withdrawals and expected cash, and `contagem` when
    // counted; marks them closed with its number. `visto` is what the attendant was shown: another
    // booth may have taken or closed receipts since, and then nothing is closed (throws). Returns the
    // closing's number; 0 when nothing is left to close. Throws when the rows marked closed are not
    // those summed, or on a blank attendant of a counted closing.
    qint64 fecha(const QString& condicao, const Parcela& visto, const QDateTime& agora,
                 const Contagem& contagem = {});

private:
    QString condicaoRecebimentos(const QString& condicao) const;
    data::TModulo& m_modulo;
};

// A closing by its number (codigo 0 when there is none).
Fechado leFechamento(data::Database& db, qint64 codigo);
// "Sobra R$ 2,00", "Falta R$ 5,00" or "Sem diferença".
QString textoDiferenca(Money diferenca);
// The closing's printout between the header and the paper feed: number, moment, booth and attendant,
// the receipts with PIX apart (it is not in the drawer), float, withdrawals, expected cash and, when
// counted, the count and the difference.
QStringList linhasFechamento(const Fechado& f);

// The closings of a period as CSV: one line per closing (number, moment, booth, attendant, total, PIX,
// float, withdrawals, expected, counted, difference), then the period's totals; ";" separated, dates
// dd/mm/yyyy, money with a decimal comma, UTF-8 with its byte-order mark, CRLF.
QByteArray csvFechamentos(data::Database& db, const QDate& d1, const QDate& d2);

} // namespace tarvona::cash
