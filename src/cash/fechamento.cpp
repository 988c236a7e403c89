#include "cash/fechamento.h"

#include "cash/formas.h"
#include "core/errors.h"
#include "data/colunas.h"

namespace tarvona::cash {

namespace c = data::col;

namespace {

QString onde(const QString& condicao) {
    return condicao.trimmed().isEmpty() ? QString()
                                        : QStringLiteral(" WHERE (") + condicao + QLatin1Char(')');
}

} // namespace

Fechamento::Fechamento(data::TModulo& modulo) : m_modulo(modulo) {}

Parcela Fechamento::aFechar(const QString& condicao) const {
    const QVector<QVariant> soma =
        m_modulo.db().row(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM TBRECEBIMENTOS") + onde(condicao));
    return {soma.value(0).toLongLong(), dinheiro(soma.value(1))};
}

qint64 Fechamento::fecha(const QString& condicao, const Parcela& visto, const QDateTime& agora) {
    // Summed and closed under the same condition inside the one command, so the closing's total is
    // exactly what it marks closed.
    const QStringList expressoes =
        QStringList{QStringLiteral("COUNT(*)"), QStringLiteral("SUM(VALOR)")} + expressoesPix();
    const QVector<QVariant> soma =
        m_modulo.db().row(QStringLiteral("SELECT ") + expressoes.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM TBRECEBIMENTOS") + onde(condicao));
    const qint64 qtd = soma.value(0).toLongLong();
    if (qtd == 0)
        return 0;
    if (qtd != visto.qtd || dinheiro(soma.value(1)) != visto.valor)
        throw Error(QStringLiteral("Os recebimentos a fechar mudaram enquanto a pergunta estava na tela "
                                   "(outra estação): o caixa não foi fechado. Confira e feche de novo."));
    data::Table& caixa = *m_modulo.TBCaixa;
    const qint64 codigo = m_modulo.proximoCodigo(QStringLiteral("Select max(Codigo) as Codigo from TbCaixa"));
    caixa.open();
    caixa.append();
    caixa.setValue(c::CODIGO, codigo);
    caixa.setValue(c::DATA, agora);
    caixa.setValue(c::TOTAL, QVariant::fromValue(dinheiro(soma.value(1))));
    const Parcela pix = pixDe(soma.mid(2));
    if (pix.qtd > 0)
        caixa.setValue(QStringLiteral("PIX"), QVariant::fromValue(pix.valor));
    caixa.post();
    // The number saved: another booth may have taken the one read.
    const QVariant numero = caixa.value(c::CODIGO);
    data::Statement& marca = m_modulo.db().statement(
        QStringLiteral("UPDATE TBRECEBIMENTOS SET FECHADO = 'S', CODCAIXA = ?") + onde(condicao));
    marca.bind({numero});
    const quint64 fechados = marca.execute();
    if (static_cast<qint64>(fechados) != qtd)
        throw Error(
            QStringLiteral("O caixa não foi fechado: %1 recebimentos somados e %2 marcados como fechados.")
                .arg(qtd)
                .arg(fechados));
    return numero.toLongLong();
}

} // namespace tarvona::cash
