#include "printing/lines.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tarvona {

QString centraliza(const QString& text, int width) {
    if (text.size() >= width)
        return text;
    const qsizetype k = (width - text.size()) / 2;
    QString out = QString(k, u' ') + text + QString(k, u' ');
    if (out.size() < width)
        out += u' ';
    return out;
}

QString alinhaDireita(const QString& text, int width) {
    width = std::max(width, 0);
    if (text.size() > width)
        return text.left(width);
    return QString(width - text.size(), u' ') + text;
}

QString alinhaEsquerda(const QString& text, int width) {
    width = std::max(width, 0);
    if (text.size() > width)
        return text.left(width);
    return text + QString(width - text.size(), u' ');
}

namespace {

int digito(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < base ? d : -1;
}

// Integer value of the characters after "#": leading blanks and a sign are accepted, "$", "x" or "0x"
// makes the rest hexadecimal; anything that is not a number is 0.
int valorCodigo(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negativo = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size())
        return 0;
    int valor = 0;
    for (; i < s.size(); ++i) {
        const int d = digito(s[i], base);
        if (d < 0)
            return 0;
        valor = valor * base + d;
    }
    return negativo ? -valor : valor;
}

bool ascii(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Combining marks and variation selectors: they change the character before them.
bool modificador(char32_t u) {
    switch (QChar::category(u)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xE0100 && u <= 0xE01EF);
    }
}

// Text in the code page, one byte for every character as the reader sees it: composed forms first
// (a decomposed "ã" is one letter), a letter with a mark the code page lacks prints without the mark,
// and anything else it lacks (an emoji, however many code points it takes) is one "?".
QByteArray codifica(QStringView s, CodePage cp) {
    if (ascii(s))
        return s.toLatin1();
    const QString nfc = s.toString().normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(nfc.size());
    QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme, nfc);
    qsizetype inicio = 0;
    for (qsizetype fim = grafemas.toNextBoundary(); fim != -1; fim = grafemas.toNextBoundary()) {
        const QStringView g = QStringView(nfc).sliced(inicio, fim - inicio);
        inicio = fim;
        if (ascii(g)) { // plain letters, and CR LF kept as two bytes
            out += g.toLatin1();
            continue;
        }
        const QList<uint> pontos = g.toUcs4();
        const char32_t base = pontos.front();
        const bool soMarcas =
            std::all_of(pontos.begin() + 1, pontos.end(), [](uint u) { return modificador(u); });
        // U+FFFD marks the holes of the code-page tables: never let it match one.
        const bool imprimivel = base <= 0xFFFF && base != 0xFFFD && !QChar::isSurrogate(base);
        if (imprimivel && !modificador(base) && soMarcas)
            out += encode(QString(QChar(static_cast<char16_t>(base))), cp);
        else
            out += '?';
    }
    return out;
}

} // namespace

QByteArray expandeCodigos(const QString& text, CodePage cp) {
    QByteArray out;
    out.reserve(text.size());
    const QStringView s(text);
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype hash = s.indexOf(u'#', i);
        const qsizetype fim = hash < 0 ? s.size() : hash;
        out += codifica(s.sliced(i, fim - i), cp);
        if (hash < 0)
            break;
        const QStringView codigo = s.sliced(hash + 1).left(3);
        out += static_cast<char>(valorCodigo(codigo) & 0xFF);
        i = hash + 1 + codigo.size();
    }
    return out;
}

QByteArray quebraLinhas(const QByteArray& command) {
    QByteArray out;
    out.reserve(command.size() + command.size() / kColunas + 1);
    for (QByteArray linha : command.split('\n')) {
        if (linha.endsWith('\r'))
            linha.chop(1);
        if (linha.isEmpty())
            out += '\n';
        for (qsizetype p = 0; p < linha.size(); p += kColunas) {
            out += linha.mid(p, kColunas);
            out += '\n';
        }
    }
    return out;
}

QString regua() {
    return kMargem + centraliza(QString(34, u'-'), kCampo);
}

QStringList linhasCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN) {
    QStringList linhas{
        regua(),
        kMargem + centraliza(dados.nome, kCampo),
        kMargem + centraliza(dados.endereco, kCampo),
        kMargem + centraliza(QStringLiteral("Fone: ") + dados.fone, kCampo),
        kMargem + centraliza(QStringLiteral("E-mail: ") + dados.email, kCampo),
        QStringLiteral(" "),
    };
    if (flag != u"N")
        linhas << kMargem + kExpandidoLiga +
                      centraliza(QStringLiteral("Entrada n*:  ") + QString::number(entradaN),
                                 kCampoExpandido) +
                      kExpandidoDesliga;
    linhas << regua();
    return linhas;
}

} // namespace tarvona
