#include "registry/regras.h"

#include "printing/port.h"

namespace tarvona::registry {

// A blank name is reported as free; callers refuse it with a message of their own.
bool nomeEmUso(data::Database& db, const QString& nome, const QVariant& codigo) {
    const QString n = nome.trimmed();
    if (n.isEmpty())
        return false;
    // In SQL a comparison with NULL is not true, so a NULL code would filter out every row and
    // hide real duplicates. -1 takes its place.
    const QVariant c = codigo.isNull() ? QVariant(-1.0) : QVariant(codigo.toDouble());
    // Typed "ana " is trimmed to "ana" and matches a stored " Ana", as both become "ANA".
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM TBCLIENTE WHERE UPPER(TRIM(NOMEFANTASIA)) = "
                                    "UPPER(CAST(? AS VARCHAR(200))) "
                                    "AND CODCLIENTE <> ?"),
                     {n, c})
               .toLongLong() > 0;
}

Pendencias pendencias(data::Database& db, const QVariant& codigo) {
    Pendencias p;
    if (codigo.isNull())
        return p;
    // The receivables window finds a client's charges by the stored short name (an indexed column).
    const QVariant nome =
        db.scalar(QStringLiteral("SELECT NOMEFANTASIA FROM TBCLIENTE WHERE CODCLIENTE = ?"), {codigo.toDouble()});
    if (nome.isNull())
        return p;
    data::Statement& s = db.statement(
        QStringLiteral("SELECT COUNT(*), SUM(TOTAL) FROM TBRECEBER WHERE FANTASIA = ? AND SITUACAO IS NULL"));
    s.bind({nome});
    s.open();
    QVector<QVariant> row;
    if (s.fetch(row)) {
        p.quantidade = row[0].toLongLong();
        if (!row[1].isNull())
            p.total = row[1].value<Money>();
    }
    s.closeCursor();
    return p;
}

// Stops at the first fault and names its field, so the form can focus that editor. Lengths are
// taken after trimming: " 12 " counts as 2.
Recusa erroParametros(const Estacao& e) {
    if (e.CaixaVornexLoja.trimmed().size() > 3)
        return {QStringLiteral("A Loja tem no máximo 3 caracteres (\"%1\" tem %2).")
            .arg(e.CaixaVornexLoja)
            .arg(e.CaixaVornexLoja.trimmed().size()), &Estacao::CaixaVornexLoja};
    if (e.CaixaVornexTerminal.trimmed().size() > 3)
        return {QStringLiteral("O Terminal tem no máximo 3 caracteres (\"%1\" tem %2).")
            .arg(e.CaixaVornexTerminal)
            .arg(e.CaixaVornexTerminal.trimmed().size()), &Estacao::CaixaVornexTerminal};
    if (!e.Porta.trimmed().isEmpty() && !parsePort(e.Porta))
        return {QStringLiteral("A porta da impressora \"%1\" não é válida.\nUse uma destas formas: COM1 a COM999 "
                              "(porta serial), /dev/... (dispositivo), endereço:porta (impressora de rede, por "
                              "exemplo 192.168.0.50:9100) ou file:CAMINHO (arquivo). Vazia, vale COM2.")
            .arg(e.Porta), &Estacao::Porta};
    // The PIX receiver, when given or when the receipts are to carry its QR code.
    if (!e.PixChave.trimmed().isEmpty() || ligado(e.QrPix).value_or(false)) {
        QString Estacao::*campo = nullptr;
        const QString erro = erroPix(e, &campo);
        if (!erro.isEmpty())
            return {erro, campo};
    }
    return {};
}

} // namespace tarvona::registry
