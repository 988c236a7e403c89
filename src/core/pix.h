#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvona::pix {

// Limits of the receiver's fields in the payload.
inline constexpr int kNomeMax = 25;
inline constexpr int kCidadeMax = 15;

enum class TipoChave { Cpf, Cnpj, Email, Telefone, Aleatoria };

struct Chave {
    TipoChave tipo;
    QString valor; // as it goes into the payload: digits only, lower-case e-mail or UUID, "+55..."
};

// The key as the attendant typed it, told apart by its form: CPF or CNPJ (dots, dash and slash
// allowed) with valid check digits, e-mail, phone as "+55" with area code, or a random key (UUID).
// Nothing when it is none of them; `erro` then says why, in Portuguese.
std::optional<Chave> validaChave(const QString& texto, QString* erro = nullptr);

// Text reduced to what the payload carries: accents dropped, anything outside printable ASCII dropped,
// blanks squeezed, then cut to `limite` characters.
QString reduzTexto(const QString& texto, int limite);

// CRC16-CCITT-FALSE (poly 0x1021, initial 0xFFFF, no reflection, no final xor).
quint16 crc16(const QByteArray& dados);

struct Cobranca {
    QString chave; // already validated
    QString nome;
    QString cidade;
    Money valor; // omitted from the payload when zero
    qint64 entradaN = 0;
};

// The static BR Code of a charge: merchant-presented EMV fields, the transaction id made of the ticket
// number (or `referencia`, its letters and digits cut to the 25 the field holds, when given), the CRC
// over the whole text. Empty when the key is not valid or the name or city is empty
// after reduction.
QByteArray payload(const Cobranca& cobranca, const QString& referencia = {});

} // namespace tarvona::pix
