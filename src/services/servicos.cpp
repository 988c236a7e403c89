#include "services/servicos.h"
#include "data/codigos.h"
#include "data/colunas.h"

#include "core/clock.h"
#include "core/pix.h"
#include "data/paths.h"
#include "ui/guard.h"

namespace tarvona {

Servicos::Servicos(data::TModulo& modulo, const QString& dataDir, QObject* parent)
    : QObject(parent), m_modulo(modulo), m_dataDir(dataDir) {
    // Signal to signal, so the status bar needs to know only this object and not the printer. No
    // settings are read yet: both code switches stay off until carregaEstacao runs.
    connect(&m_printer.impressora(), &Printer::mensagem, this, &Servicos::mensagem);
}

void Servicos::ConfirmaTransacao() {
    m_modulo.ConfirmaTransacao();
}

void Servicos::comando(const std::function<void()>& writes) {
    // A count and not a flag, so that a command started inside another does not make emComando
    // false while the outer one still runs. It must come down on both ways out; missed on a throw,
    // emComando would stay true from then on.
    ++m_emComando;
    try {
        m_modulo.comando(writes);
    } catch (...) {
        --m_emComando;
        throw;
    }
    --m_emComando;
}

void Servicos::registraFechamento(std::function<bool()> podeFechar) {
    m_fechamento.push_back(std::move(podeFechar));
}

// Asks in the order of registration and stops at the first refusal, so the windows after it are
// not asked. With nothing registered the answer is true.
bool Servicos::podeFechar() {
    for (const auto& pode : m_fechamento)
        if (!pode())
            return false;
    return true;
}

void Servicos::registraEncerramento(std::function<void()> encerra) {
    m_encerramento.push_back(std::move(encerra));
}

void Servicos::encerramento() {
    // Nobody is there to answer a message box: failures go to the log and the next window goes on.
    for (const auto& encerra : m_encerramento) {
        try {
            encerra();
        } catch (const std::exception& e) {
            qWarning("Encerramento: %s", e.what());
        }
    }
}

void Servicos::ErroCampoExecute() {
    const data::DsState st = m_modulo.TBServico->state();
    if (data::editing(st))
        ui::refuse(kGravarOuCancelar, QStringLiteral("Atenção"), ui::Prompt::Icon::Error);
}

void Servicos::carregaEstacao() {
    m_estacao = leEstacao(data::iniPath(m_dataDir));
    // An empty port leaves the printer on the one it already has.
    if (!m_estacao.Porta.isEmpty())
        m_printer.impressora().setPorta(m_estacao.Porta);
    const QString erro = m_printer.configura(m_estacao.PaginaCodigo, m_estacao.TabelaCodigo, m_estacao.Corte);
    // Codes asked for without what they need refuse every receipt, as other printer settings do.
    m_codigoBarras = ligado(m_estacao.CodigoBarras).value_or(false);
    // An unrecognised value counts as off here, while erroCodigos below turns it into an error.
    m_qrPix = ligado(m_estacao.QrPix).value_or(false);
    const QString erroCod = erroCodigos(m_estacao);
    // An error from configura comes first: the one about the codes is set only when there is no
    // other.
    if (erro.isEmpty() && !erroCod.isEmpty())
        m_printer.impressora().setErroConfiguracao(erroCod);
}

QByteArray Servicos::payloadPix(qint64 entradaN, Money total) const {
    // The QR setting is not consulted, so a payload can be had with the receipt code switched off
    // as long as the receiver is valid.
    if (m_estacao.PixChave.trimmed().isEmpty() || !erroPix(m_estacao).isEmpty())
        return {};
    return pix::payload({m_estacao.PixChave, m_estacao.PixNome, m_estacao.PixCidade, total, entradaN});
}

void Servicos::ImprimeCodigoBarras() {
    data::Table* servico = m_modulo.TBServico;
    if (!m_codigoBarras || !servico->active() || servico->isEmpty())
        return;
    // Six digits at least: a scanner's burst is told from typing by its length too.
    m_printer.imprimeCodigoBarras(
        QByteArray::number(servico->integer(data::col::ENTRADAN)).rightJustified(6, '0'));
}

void Servicos::ImprimeQrPix(const QByteArray& codigo) {
    if (m_qrPix && !codigo.isEmpty())
        m_printer.imprimeQrCode(codigo);
}

void Servicos::cobraPix(const pagamento::PixPedido& pedido,
                        std::function<void(const pagamento::ResultadoPix&)> imprime) {
    if (m_etapaPix) {
        m_etapaPix(pedido, std::move(imprime));
        return;
    }
    imprime({payloadPix(pedido.entradaN, pedido.valor), false});
}

QDateTime Servicos::agora() const {
    return Clock::now();
}

void Servicos::ImprimeCabecalho(const QString& flag) {
    CabecalhoDados dados;
    data::Statement& s =
        m_modulo.db().statement(QStringLiteral("SELECT FIRST 1 NOME, ENDERECO, FONE, EMAIL FROM TBVALOR"));
    s.bind({});
    s.open();
    QVector<QVariant> row;
    if (s.fetch(row)) {
        dados.nome = row[0].toString();
        dados.endereco = row[1].toString();
        dados.fone = row[2].toString();
        dados.email = row[3].toString();
    }
    s.closeCursor();
    data::Table* servico = m_modulo.TBServico;
    const qint64 entrada = servico->active() ? servico->integer(data::col::ENTRADAN) : 0;
    m_printer.imprimeCabecalho(flag, dados, entrada);
}

void Servicos::registra(Janela janela, std::function<void()> abrir) {
    m_janelas[janela] = std::move(abrir);
}

void Servicos::abre(Janela janela) {
    const auto it = m_janelas.find(janela);
    // Covers a window never registered and one registered with an empty function. The call below
    // relies on refuse not returning, as the iterator may be the end.
    if (it == m_janelas.end() || !it->second)
        ui::refuse(QStringLiteral("Esta janela ainda não está disponível nesta versão."));
    it->second();
}

} // namespace tarvona
