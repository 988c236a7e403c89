#include "desk/liquidacao.h"
#include "data/codigos.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "desk/conta.h"
#include "desk/rules/fees.h"
#include "desk/rules/tariff_settings.h"

namespace tarvona::desk {

namespace c = data::col;
using data::Table;

Liquidacao::Liquidacao(data::TModulo& modulo) : m_modulo(modulo), m_servico(*modulo.TBServico) {}

qint64 Liquidacao::gravaRecebimento(const QString& maxSql, const QString& natureza, const QDateTime& agora,
                                    const std::optional<pagamento::Pagamento>& pago) {
    const qint64 codigo = m_modulo.proximoCodigo(maxSql);
    Table& r = *m_modulo.TBRecebimentos;
    const bool aberta = r.active();
    if (!aberta)
        r.open();
    r.refresh();
    r.insert();
    r.setValue(c::CODIGO, codigo);
    r.setValue(c::ENTRADAN, m_servico.value(c::ENTRADAN));
    r.setValue(c::DATA, agora.date());
    r.setValue(c::CLIENTE, QStringLiteral("Particular"));
    r.setValue(c::NATUREZA, natureza);
    r.setValue(c::VALOR, m_servico.value(c::TOTAL));
    if (!m_modulo.estacao().isEmpty())
        r.setValue(QStringLiteral("ESTACAO"), m_modulo.estacao());
    if (pago && pago->metodo == pagamento::Metodo::Pix)
        r.setValue(QStringLiteral("FORMA"), QString(QLatin1Char(pagamento::kFormaPix)));
    else if (pago)
        r.setValue(QStringLiteral("RECEBIDO"), QVariant::fromValue(pago->recebido));
    r.post();
    if (!aberta)
        r.close();
    return codigo;
}

qint64 Liquidacao::FechaParticular(const QDateTime& agora, const std::optional<pagamento::Pagamento>& pago) {
    return gravaRecebimento(QStringLiteral("Select max(Codigo) as codigo from TbRecebimentos"),
                            QStringLiteral("Particular"), agora, pago);
}

bool Liquidacao::clienteEscolhido(const data::Table& servico) {
    const QString cliente = servico.text(c::CONVENIO);
    return !cliente.isEmpty() && cliente != QLatin1String("Particular") &&
           cliente != QLatin1String("Convenio") && !servico.isNull(c::CODCLIENTE);
}

void Liquidacao::FechaConvenio(const QDateTime& agora) {
    if (!clienteEscolhido())
        throw Error(QStringLiteral("Selecione o Cliente, antes de Fechar."));
    const qint64 codigo =
        m_modulo.proximoCodigo(QStringLiteral("Select max(Codigo) as codigo from TbReceber"));
    Table& r = *m_modulo.TBReceber;
    const bool aberta = r.active();
    if (!aberta)
        r.open();
    r.refresh();
    r.insert();
    r.setValue(c::CODIGO, codigo);
    r.setValue(c::DATA, agora.date());
    r.setValue(c::SITUACAO, QVariant());
    r.setValue(c::CODCLIENTE, m_servico.value(c::CODCLIENTE));
    r.setValue(c::FANTASIA, m_servico.value(c::CONVENIO));
    for (const QString& col : {c::ENTRADAN,    c::VEICULO,     c::PLACA,     c::ITENS,     c::COMPLEMENTO,
                               c::HORAENTRADA, c::DATAENTRADA, c::DATASAIDA, c::HORASAIDA, c::VRDIARIA,
                               c::VRHORA,      c::VRITENS,     c::VRCERA,    c::VRMOTOR,   c::VRTERCEIRO,
                               c::QTDDIAS,     c::QTDHORA,     c::SUBTOTAL,  c::DESCONTO,  c::TOTAL})
        r.setValue(col, m_servico.value(col));
    r.post();
    if (!aberta)
        r.close();
}

Liquidacao::NoBanco Liquidacao::travaTicket() {
    const QByteArray chave = m_servico.bookmark().dbKey;
    if (chave.isEmpty())
        throw Error(QStringLiteral("Nenhuma conta selecionada."));
    data::Statement& s = m_modulo.db().statement(QStringLiteral(
        "SELECT DATASAIDA, VENCPAGO FROM TBSERVICO WHERE RDB$DB_KEY = ? AND ENTRADAN = ? WITH LOCK"));
    QVector<QVariant> row;
    bool achou = false;
    try {
        // The number confirms the key: a freed place may hold another ticket by now.
        s.bind({chave, m_servico.value(c::ENTRADAN)});
        s.open();
        achou = s.fetch(row);
        s.closeCursor();
    } catch (const data::DbError& e) {
        s.closeCursor();
        if (e.lockConflict())
            throw Error(QStringLiteral(
                "Esta conta está sendo gravada em outra estação.\rTente de novo em instantes."));
        throw;
    }
    if (!achou)
        throw Error(QStringLiteral("Esta conta foi excluída em outra estação."));
    return {!row.value(0).isNull(), !row.value(1).isNull()};
}

Liquidacao::Falta Liquidacao::faltaQuantidade() const {
    const QString especie = m_servico.text(c::ESPECIE);
    if (especie == data::codigo::kPorHora && m_servico.isNull(c::QTDHORA))
        return Falta::Horas;
    if (especie == data::codigo::kDiaria && m_servico.isNull(c::QTDDIAS))
        return Falta::Dias;
    return Falta::Nada;
}

QDateTime Liquidacao::vencimento() const {
    // Tickets paid before the time of day was kept fall due at the start of their day.
    return momento(m_servico, c::VENCPAGO, c::HORAVENCPAGO);
}

Liquidacao::Periodo Liquidacao::periodoPago() {
    const QString especie = m_servico.text(c::ESPECIE);
    const QDateTime entrada = momento(m_servico, c::DATAENTRADA, c::HORAENTRADA);
    Table& v = *m_modulo.TBValores;
    if (!v.active())
        v.open();
    const bool horas = especie == data::codigo::kPorHora;
    Periodo p;
    p.preco = horas ? c::VRHORA : c::VRDIARIA;
    const Money unidade = dinheiro(m_servico, p.preco).value_or(dinheiro(v, p.preco).value_or(Money()));
    if (horas) {
        const Hundredths qtd = dinheiro(m_servico, c::QTDHORA)->cents();
        p.vence = prepaidDueByHours(entrada, qtd);
        // Priced as a private stay of that length would be, when the fee rules go beyond the seed's.
        p.valor =
            prepaidHoursPrice(qtd, dinheiro(m_servico, c::VRHORA), readTariff(campos(v)), v.text(c::TIPODIA));
    } else {
        const qint64 dias = m_servico.integer(c::QTDDIAS);
        p.vence = entrada.addDays(dias);
        p.valor = unidade.times(dias);
    }
    return p;
}

Money Liquidacao::totalPago() {
    const Periodo p = periodoPago();
    const bool editava = m_servico.state() != data::DsState::Browse;
    if (!editava)
        m_servico.edit();
    const QVariant antes = m_servico.value(p.preco), totalAntes = m_servico.value(c::TOTAL),
                   subAntes = m_servico.value(c::SUBTOTAL);
    gravaDinheiro(m_servico, p.preco, p.valor);
    totaliza(m_servico);
    const Money total = dinheiro(m_servico, c::TOTAL).value_or(Money());
    if (editava) {
        m_servico.setValue(p.preco, antes);
        m_servico.setValue(c::TOTAL, totalAntes);
        m_servico.setValue(c::SUBTOTAL, subAntes);
    } else {
        m_servico.cancel();
    }
    return total;
}

qint64 Liquidacao::EntraPago(const QDateTime& agora, const std::optional<pagamento::Pagamento>& pago) {
    // A second entry would charge the period again and write a second receipt; the other booth may
    // have made it.
    if (travaTicket().pago && m_servico.state() == data::DsState::Browse)
        m_servico.refresh();
    const QDateTime jaPago = vencimento();
    if (jaPago.isValid())
        throw Error(
            QStringLiteral("Esta entrada pré-paga já foi paga até %1.\rPara mais tempo, feche a conta e abra "
                           "uma nova.")
                .arg(fmt::dateTime(jaPago)));
    if (faltaQuantidade() != Falta::Nada)
        throw Error(QStringLiteral("Falta a quantidade do período pré-pago."));
    const QString especie = m_servico.text(c::ESPECIE);
    if (especie != data::codigo::kPorHora && especie != data::codigo::kDiaria)
        return 0;
    const Periodo p = periodoPago();
    if (m_servico.state() == data::DsState::Browse)
        m_servico.edit();
    m_servico.setValue(c::VENCPAGO, p.vence.date());
    m_servico.setValue(c::HORAVENCPAGO, p.vence.time());
    gravaDinheiro(m_servico, p.preco, p.valor);
    totaliza(m_servico);
    // The amount asked before the commit is the amount taken.
    if (pago && dinheiro(m_servico, c::TOTAL).value_or(Money()) != pago->devido)
        throw Error(QStringLiteral("O valor do pré-pago mudou enquanto era perguntado: pague de novo."));
    m_servico.post();
    return gravaRecebimento(QStringLiteral("Select max(Codigo) as Codigo from TbRecebimentos"),
                            QStringLiteral("Pré-Pago"), agora, pago);
}

qint64 Liquidacao::FechaPago(const QDateTime& agora) {
    if (travaTicket().fechado)
        throw Error(
            QStringLiteral("Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação."));
    const QDateTime vence = vencimento();
    if (!vence.isValid())
        throw Error(QStringLiteral(
            "Não foi efetuado a rotina de entrada do veículo.\rIsto é necessário para efetuar o "
            "fechamento."));
    if (m_servico.state() == data::DsState::Browse)
        m_servico.edit();
    m_servico.setValue(c::DATASAIDA, agora.date());
    m_servico.setValue(c::HORASAIDA, agora.time());
    m_servico.post();
    if (agora <= vence.addSecs(10 * 60))
        return 0;
    // The time beyond the paid period is a private hourly ticket from the due moment.
    const QVariant placa = m_servico.value(c::PLACA);
    const QVariant veiculo = m_servico.value(c::VEICULO);
    const qint64 numero = m_modulo.proximaEntrada();
    m_servico.insert();
    m_servico.setValue(c::ENTRADAN, numero);
    m_servico.setValue(c::DATAENTRADA, vence.date());
    m_servico.setValue(c::HORAENTRADA, vence.time());
    m_servico.setValue(c::PLACA, placa);
    m_servico.setValue(c::VEICULO, veiculo);
    m_servico.setValue(c::ESPECIE, data::codigo::kPorHora);
    m_servico.setValue(c::TIPO, data::codigo::kParticular);
    m_servico.setValue(c::CONVENIO, QStringLiteral("Particular"));
    m_servico.post();
    // Another desk may have taken the number meanwhile: the one saved.
    return m_servico.integer(c::ENTRADAN);
}

} // namespace tarvona::desk
