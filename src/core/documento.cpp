#include "core/documento.h"

namespace tarvona::documento {

namespace {

int valor(QChar c) {
    return c.unicode() - '0';
}

bool repetido(const QString& s) {
    return s.count(s.at(0)) == s.size();
}

bool soDigitos(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool cpfValido(const QString& d) {
    if (d.size() != 11 || !soDigitos(d) || repetido(d))
        return false;
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += valor(d.at(i)) * (n + 1 - i);
        if (soma * 10 % 11 % 10 != valor(d.at(n)))
            return false;
    }
    return true;
}

bool cnpjValido(const QString& d) {
    if (d.size() != 14 || !soDigitos(d.right(2)) || repetido(d))
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = d.at(i);
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
    }
    static const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int n = 12; n <= 13; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += valor(d.at(i)) * pesos[i + 13 - n];
        const int resto = soma % 11;
        if ((resto < 2 ? 0 : 11 - resto) != valor(d.at(n)))
            return false;
    }
    return true;
}

std::optional<QString> erroCpfCnpj(const QString& texto, const QString& campo) {
    QString c;
    for (const QChar ch : texto) {
        if (ch.isSpace() || ch == QLatin1Char('.') || ch == QLatin1Char('-') || ch == QLatin1Char('/'))
            continue;
        c += ch.toUpper();
    }
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    const QString aceito = QStringLiteral(
        "use os 11 dígitos do CPF ou os 14 caracteres do CNPJ, com ou sem pontos, barra e traço.");
    if (c.size() == 11 && soDigitos(c)) {
        if (cpfValido(c))
            return std::nullopt;
        return QStringLiteral(
                   "O campo %1 não tem um CPF válido: os dígitos verificadores de '%2' não conferem.")
            .arg(campo, texto.trimmed());
    }
    if (c.size() == 14) {
        if (cnpjValido(c))
            return std::nullopt;
        return QStringLiteral(
                   "O campo %1 não tem um CNPJ válido: os dígitos verificadores de '%2' não conferem.")
            .arg(campo, texto.trimmed());
    }
    return QStringLiteral("O campo %1 não tem um CPF nem um CNPJ: '%2'; %3")
        .arg(campo, texto.trimmed(), aceito);
}

} // namespace tarvona::documento
