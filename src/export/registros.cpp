#include "export/registros.h"

#include "core/codepage.h"
#include "core/formats.h"

namespace tarvona::exportacao {
namespace {

constexpr int kLarguraCodigo = 3; // store code and terminal
constexpr int kLarguraEntrada = 10;
constexpr int kLarguraValorP = 14; // the P line's amount field is the narrower one
const QString kPrefixo = QStringLiteral("_Mov_Pdv_Esc_");

// One printable Windows-1252 byte per character, so a field keeps its width in the file.
bool imprimivel(const QString& s) {
    // Control characters are refused before the round trip below, which would let through one that
    // the code page maps both ways, such as a tab.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return decode(encode(s)) == s;
}

// Characters a Windows share refuses in a name, and the separator of smbclient's commands.
bool cabeEmNome(const QString& s) {
    static const QString proibidos = QStringLiteral("\\/:*?\"<>|;");
    for (const QChar c : s)
        if (proibidos.contains(c))
            return false;
    return imprimivel(s);
}

QString campoCodigo(const QString& chave, const QString& valor, QString& erro) {
    // An overlong value is returned uncut with erro set, and registros then stops before building
    // a record. A short one is padded: "7" becomes "7" and two blanks.
    if (valor.size() > kLarguraCodigo)
        erro = QStringLiteral("%1 do tarv.ini tem mais de %2 caracteres: \"%3\"")
                   .arg(chave)
                   .arg(kLarguraCodigo)
                   .arg(valor);
    else if (!imprimivel(valor))
        erro = QStringLiteral("%1 do tarv.ini tem caracteres que o arquivo do Vornex não aceita").arg(chave);
    return valor.leftJustified(kLarguraCodigo, QLatin1Char(' '));
}

} // namespace

Movimento registros(const QString& loja, const QString& terminal, const Venda& venda) {
    Movimento m;
    QString erro;
    const QString L = campoCodigo(QStringLiteral("CaixaVornexLoja"), loja.trimmed(), erro);
    const QString t = terminal.trimmed();
    const QString R =
        campoCodigo(QStringLiteral("CaixaVornexTerminal"), t.isEmpty() ? QStringLiteral("001") : t, erro);
    if (erro.isEmpty() && !cabeEmNome(terminal))
        erro = QStringLiteral(
            "CaixaVornexTerminal do tarv.ini tem caracteres que não cabem num nome de arquivo");
    const QString n = QString::number(venda.entradaN);
    if (erro.isEmpty() && (venda.entradaN < 0 || n.size() > kLarguraEntrada))
        erro = QStringLiteral("Entrada %1 não cabe nos %2 caracteres do registro do Vornex")
                   .arg(n)
                   .arg(kLarguraEntrada);
    const QString A = fmt::money(venda.total);
    if (erro.isEmpty() && A.size() > kLarguraValorP)
        erro = QStringLiteral("Valor %1 não cabe nos %2 caracteres do registro do Vornex")
                   .arg(A)
                   .arg(kLarguraValorP);
    if (!erro.isEmpty()) {
        m.erro = erro;
        return m;
    }
    const QString N = n.leftJustified(kLarguraEntrada, QLatin1Char(' '));
    const QChar b = QLatin1Char(' ');
    const QString c = QStringLiteral("C,") + L + u',' + N + u',' + QStringLiteral("0").leftJustified(10, b) +
                      u',' + A.rightJustified(15, b) + u',' + QStringLiteral("0").rightJustified(15, b) +
                      u',' + A.rightJustified(15, b) + u',' + R + QStringLiteral("\r\n");
    const QString p = QStringLiteral("P,") + L + u',' + N + u',' +
                      QStringLiteral("001").leftJustified(14, b) + u',' +
                      QStringLiteral("1").rightJustified(14, b) + u',' + A.rightJustified(kLarguraValorP, b) +
                      u',' + QStringLiteral("0").rightJustified(14, b) + u',' + R + QStringLiteral("\r\n");
    m.conteudo = encode(c + p);
    return m;
}

QString carimbo(const QDateTime& momento) {
    return momento.date().toString(QStringLiteral("yyyyMMdd")) +
           momento.time().toString(QStringLiteral("HHmmss"));
}

QString arquivoTrabalho(const QDateTime& momento) {
    return QStringLiteral("Mov_Pdv_Esc_") + carimbo(momento) + QStringLiteral(".txt");
}

QString arquivoRecolha(const QString& terminal, const QDateTime& momento) {
    return QStringLiteral("Terminal") + terminal + kPrefixo + carimbo(momento) + QStringLiteral(".est");
}

QString arquivoTemporario(const QString& recolha) {
    // Terminal001_Mov_Pdv_Esc_ with a stamp and .est becomes ~tarvona_001_ with the same stamp and
    // .tmp.
    QString meio = recolha.endsWith(QLatin1String(".est")) ? recolha.chopped(4) : recolha;
    if (meio.startsWith(QLatin1String("Terminal")))
        meio.remove(0, 8);
    meio.replace(kPrefixo, QStringLiteral("_"));
    return QStringLiteral("~tarvona_") + meio + QStringLiteral(".tmp");
}

qint64 entradaDoMovimento(const QByteArray& conteudo) {
    // C line: "C," store code, ",", the entry number in columns 7-16.
    if (!conteudo.startsWith("C,") || conteudo.size() < 17 || conteudo.at(5) != ',' || conteudo.at(16) != ',')
        return -1;
    bool ok = false;
    const qint64 n = conteudo.mid(6, kLarguraEntrada).trimmed().toLongLong(&ok);
    // "1234" and six blanks give 1234; a blank field fails the conversion and, like a negative
    // number, gives -1.
    return ok && n >= 0 ? n : -1;
}

QString pastaRecolha(const QString& nome, const QString& drive, const QString& caminho) {
    QString f = (QStringLiteral("\\\\") + nome + u'\\' + drive + u'\\' + caminho).toUpper();
    if (!f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('\\');
    return f;
}

} // namespace tarvona::exportacao
