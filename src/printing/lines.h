#pragma once

#include "core/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvona {

// Receipt geometry: 48 columns, a margin of two blanks and a field of 46; expanded lines have 23.
inline constexpr int kColunas = 48;
inline constexpr int kCampo = 46;
inline constexpr int kCampoExpandido = 23;
inline constexpr QLatin1StringView kMargem{"  "};
inline constexpr QLatin1StringView kExpandidoLiga{"\x1b\x0e\x0f"}; // ESC SO SI
inline constexpr QLatin1StringView kExpandidoDesliga{"\x1b\x14"};  // ESC DC4

// `text` centred in `width`; the odd blank goes to the right; a longer text is never cut.
QString centraliza(const QString& text, int width);
// `text` in exactly `width` characters: blanks in front, or cut to its first `width`.
QString alinhaDireita(const QString& text, int width);
// `text` in exactly `width` characters: blanks after, or cut to its first `width`.
QString alinhaEsquerda(const QString& text, int width);

// One receipt line as printer bytes: "#" and the (up to) three characters after it become one raw
// byte, the rest of the text is converted to the single-byte code page, one byte per character as
// read (composed first; "?" for what the code page lacks).
QByteArray expandeCodigos(const QString& text, CodePage cp = CodePage::Windows1252);

// What the printer receives for one command: every line ended by LF, a CR LF or LF inside starts a
// new line, and a line longer than 48 bytes is broken into pieces of 48.
QByteArray quebraLinhas(const QByteArray& command);

// The rule line: 34 hyphens centred in the field, after the margin.
QString regua();

struct CabecalhoDados {
    QString nome;
    QString endereco;
    QString fone;
    QString email;
};

// The header block, one text per line; flag "N" leaves out the entry-number line.
QStringList linhasCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN);

} // namespace tarvona
