#pragma once

#include <QString>

#include <optional>

namespace tarvona::documento {

// Check digits of a CPF given as its 11 digits (nothing else); a run of one repeated digit is refused.
bool cpfValido(const QString& digitos);

// Check digits of a CNPJ given as its 14 characters: twelve digits or capital letters (the
// alphanumeric form, each character worth its code minus 48) and two digits.
bool cnpjValido(const QString& caracteres);

// The CPF or CNPJ as typed into the field named `campo`: dots, dash, slash and blanks allowed, letters
// of a CNPJ in either case. Nothing when the text is empty or its check digits agree; otherwise the
// message for the attendant, naming the field and what is accepted.
std::optional<QString> erroCpfCnpj(const QString& texto, const QString& campo);

} // namespace tarvona::documento
