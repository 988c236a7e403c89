// The desk beside another booth on the same database: what the list was read from, and numbers the
// list does not hold yet.
#include "desk/lancamento.h"

#include "data/colunas.h"

namespace tarvona::desk {

QString TFLancamento::assinaturaLista() {
    data::Statement& s = modulo().db().statement(
        QStringLiteral("SELECT (SELECT MAX(ENTRADAN) FROM TBSERVICO), (SELECT COUNT(*) FROM TBSERVICO WHERE "
                       "DATASAIDA IS NULL) FROM RDB$DATABASE"));
    QString assinatura;
    s.bind({});
    s.open();
    QVector<QVariant> row;
    if (s.fetch(row))
        assinatura = row.value(0).toString() + QLatin1Char('/') + row.value(1).toString();
    s.closeCursor();
    return assinatura;
}

void TFLancamento::anotaLeituraDaLista() {
    // Read before the list: a ticket saved meanwhile makes the next watch re-read. Unknown (the
    // server did not answer) differs from any signature, so the next watch re-reads too.
    try {
        m_assinatura = assinaturaLista();
    } catch (const Error& e) {
        m_assinatura = QStringLiteral("?");
        qWarning("Verificação da outra estação: %s", qPrintable(e.message()));
    }
}

bool TFLancamento::localizaNaLista(qint64 entradaN) {
    if (m_servico.active() && !m_servico.isEmpty() && m_servico.locate(data::col::ENTRADAN, entradaN))
        return true;
    // Saved at the other booth since the list was read: the list is read again to hold it.
    if (modulo()
            .db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = ?"), {entradaN})
            .toLongLong() == 0)
        return false;
    if (!m_servico.active() || editando())
        return false;
    anotaLeituraDaLista();
    m_servico.refresh();
    return m_servico.locate(data::col::ENTRADAN, entradaN);
}

} // namespace tarvona::desk
