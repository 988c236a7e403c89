#include "core/pix.h"

#include "core/documento.h"

#include <QRegularExpression>

namespace tarvona::pix {

namespace {

QString soDigitos(const QString& s) {
    QString d;
    for (const QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// campo("58", "BR") gives 5802BR. The length has two digits, so valor must stay below 100 bytes.
QByteArray campo(const char* id, const QByteArray& valor) {
    return QByteArray(id) + QByteArray::number(valor.size()).rightJustified(2, '0') + valor;
}

} // namespace

std::optional<Chave> validaChave(const QString& texto, QString* erro) {
    const auto falha = [erro](const QString& msg) -> std::optional<Chave> {
        if (erro)
            *erro = msg;
        return std::nullopt;
    };
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return falha(QStringLiteral("A chave PIX está vazia."));
    if (t.contains(QLatin1Char('@'))) {
        static const QRegularExpression email(
            QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
        if (t.size() > 77 || !email.match(t).hasMatch())
            return falha(QStringLiteral("A chave PIX '%1' não é um e-mail válido.").arg(t));
        return Chave{TipoChave::Email, t.toLower()};
    }
    if (t.startsWith(QLatin1Char('+'))) {
        // Area code (no leading zero) and an 8- or 9-digit number; a mobile's 9 digits start with 9.
        static const QRegularExpression fone(QStringLiteral("^\\+55[1-9][1-9](9\\d{8}|[2-8]\\d{7})$"));
        const QString f = QLatin1Char('+') + soDigitos(t);
        static const QRegularExpression permitido(QStringLiteral("^\\+[0-9 ()-]+$"));
        if (!permitido.match(t).hasMatch() || !fone.match(f).hasMatch())
            return falha(
                QStringLiteral("A chave PIX '%1' não é um telefone válido: use +55, o DDD e o número.")
                    .arg(t));
        return Chave{TipoChave::Telefone, f};
    }
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (uuid.match(t).hasMatch())
        return Chave{TipoChave::Aleatoria, t.toLower()};
    static const QRegularExpression documento(QStringLiteral("^[0-9./-]+$"));
    if (!documento.match(t).hasMatch())
        return falha(
            QStringLiteral("A chave PIX '%1' não é CPF, CNPJ, e-mail, telefone (+55) nem chave aleatória.")
                .arg(t));
    const QString d = soDigitos(t);
    if (d.size() == 11) {
        if (!documento::cpfValido(d))
            return falha(
                QStringLiteral("A chave PIX '%1' não é um CPF válido: os dígitos verificadores não conferem.")
                    .arg(t));
        return Chave{TipoChave::Cpf, d};
    }
    if (d.size() == 14) {
        if (!documento::cnpjValido(d))
            return falha(QStringLiteral(
                             "A chave PIX '%1' não é um CNPJ válido: os dígitos verificadores não conferem.")
                             .arg(t));
        return Chave{TipoChave::Cnpj, d};
    }
    return falha(QStringLiteral("A chave PIX '%1' não tem os 11 dígitos do CPF nem os 14 do CNPJ.").arg(t));
}

QString reduzTexto(const QString& texto, int limite) {
    QString r;
    // Form D splits "ã" into "a" and a combining mark, and the mark is then dropped.
    for (const QChar c : texto.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        if (u >= 0x20 && u <= 0x7e)
            r += c;
        else if (c.isSpace())
            r += QLatin1Char(' ');
    }
    // The cut can end on a blank, so the result is trimmed again: "Rio Claro" cut to 4 gives
    // "Rio".
    return r.simplified().left(limite).trimmed();
}

quint16 crc16(const QByteArray& dados) {
    // The usual check text "123456789" gives 0x29B1.
    quint16 crc = 0xFFFF;
    for (const char ch : dados) {
        crc ^= quint16(quint8(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray payload(const Cobranca& cobranca, const QString& referencia) {
    const std::optional<Chave> chave = validaChave(cobranca.chave);
    const QByteArray nome = reduzTexto(cobranca.nome, kNomeMax).toLatin1();
    const QByteArray cidade = reduzTexto(cobranca.cidade, kCidadeMax).toLatin1();
    if (!chave || nome.isEmpty() || cidade.isEmpty() || cobranca.valor < Money())
        return {};
    QByteArray p = campo("00", "01");
    p += campo("26", campo("00", "br.gov.bcb.pix") + campo("01", chave->valor.toLatin1()));
    p += campo("52", "0000");
    p += campo("53", "986");
    if (!cobranca.valor.isZero()) {
        const qint64 c = cobranca.valor.cents();
        p += campo("54",
                   QByteArray::number(c / 100) + '.' + QByteArray::number(c % 100).rightJustified(2, '0'));
    }
    p += campo("58", "BR");
    p += campo("59", nome);
    p += campo("60", cidade);
    // The transaction id allows letters and digits only, up to 25.
    QByteArray id = QByteArray::number(cobranca.entradaN).right(25);
    if (!referencia.isEmpty()) {
        id.clear();
        for (const QChar c : referencia)
            if (c.isLetterOrNumber() && c.unicode() < 0x80)
                id += char(c.unicode());
        id = id.left(25);
    }
    p += campo("62", campo("05", id));
    p += "6304";
    p += QByteArray::number(crc16(p), 16).toUpper().rightJustified(4, '0');
    return p;
}

} // namespace tarvona::pix
