// The desk's monthly customers: a typed plate of an active customer, the line that says until when he
// paid, and the closing of his ticket (free while covered; overdue, three ways out).

#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "desk/conta.h"
#include "desk/lancamento.h"
#include "registry/mensalistas.h"
#include "ui/guard.h"

#include <QLabel>
#include <QLineEdit>

namespace tarvona::desk {

namespace c = data::col;
namespace cod = data::codigo;
using ui::Prompt;

namespace {

// The months that put "pago até" on or past `dia`, at least one.
int mesesParaCobrir(const mensal::Mensalista& m, const QDate& dia) {
    int k = 1;
    while (k < mensal::kMaxMeses && mensal::pagoAte(m.inicio, m.diaVencimento, m.meses() + k) < dia)
        ++k;
    return k;
}

} // namespace

void TFLancamento::reconheceMensalista() {
    if (editando() && m_servico.state() == data::DsState::Insert) {
        const auto m = mensal::mensalistaDaPlaca(modulo().db(), m_t.EditPlaca->text());
        const QString tipo = m_servico.text(c::TIPO);
        if (m && (tipo.isEmpty() || tipo == cod::kParticular)) {
            m_servico.setValue(c::TIPO, cod::kMensalista);
            m_servico.setValue(c::CONVENIO, m->nome.left(25));
            m_servico.setValue(c::CODCLIENTE, m->codigo);
        } else if (!m && tipo == cod::kMensalista) {
            // Another plate typed over a monthly customer's: a private ticket again.
            m_servico.setValue(c::TIPO, cod::kParticular);
            m_servico.setValue(c::CONVENIO, QStringLiteral("Particular"));
            m_servico.setValue(c::CODCLIENTE, QVariant());
        }
    }
    mostraMensalista();
}

void TFLancamento::escolheMensalista() {
    const QString placa = m_servico.text(c::PLACA);
    const auto m = mensal::mensalistaDaPlaca(modulo().db(), placa);
    if (!m) {
        m_servico.setValue(c::TIPO, cod::kParticular);
        m_servico.setValue(c::CONVENIO, QStringLiteral("Particular"));
        ui::refuse(
            QStringLiteral("A placa %1 não é de nenhum mensalista ativo.\rCadastre-a em \"Cadastros\", "
                           "aba \"Mensalistas\".")
                .arg(placa.isEmpty() ? QStringLiteral("(vazia)") : placa));
    }
    m_servico.setValue(c::CONVENIO, m->nome.left(25));
    m_servico.setValue(c::CODCLIENTE, m->codigo);
    mostraMensalista();
}

void TFLancamento::mostraMensalista() {
    QString texto;
    if (m_servico.active() && !m_servico.isEmpty() && m_servico.text(c::TIPO) == cod::kMensalista) {
        ui::guarded([&] {
            const auto m = mensal::leMensalista(modulo().db(), m_servico.integer(c::CODCLIENTE));
            if (!m)
                return;
            const QDate hoje = m_servicos.agora().date();
            texto = mensal::linhaMensalista(m->nome, m->pagoAte);
            if (!m->ativo)
                texto += QStringLiteral(" (plano cancelado em %1)").arg(fmt::date(m->cancelado));
            else if (m->pagoAte < hoje)
                texto += u'\n' + mensal::linhaVencida(m->pagoAte, hoje);
        });
    }
    m_t.LbMensalista->setText(texto);
    m_t.LbMensalista->setVisible(!texto.isEmpty());
}

void TFLancamento::imprimeReciboMensalidade(const mensal::Recibo& r) {
    m_servicos.ImprimeCabecalho(QStringLiteral("N"));
    for (const QString& l : mensal::corpoReciboMensalidade(r))
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

void TFLancamento::FechaMensalista() {
    data::Database& db = modulo().db();
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    const auto m = mensal::leMensalista(db, m_servico.integer(c::CODCLIENTE));
    if (!m)
        ui::refuse(
            QStringLiteral("O mensalista desta entrada (código %1) não existe mais: escolha outro tipo "
                           "de cliente.")
                .arg(m_servico.text(c::CODCLIENTE)));
    const QDateTime agora = m_servicos.agora();
    const QDate hoje = agora.date();
    // A car that entered while the plan was active leaves free after a cancellation.
    QString caminho = cod::kMensalCoberto;
    int meses = 0;
    mensal::Forma forma = mensal::Forma::Dinheiro;
    if (m->ativo && !mensal::cobre(m->pagoAte, mensal::carencia(db), hoje)) {
        const QString vencida = mensal::linhaVencida(m->pagoAte, hoje);
        const QString quem = QStringLiteral("Entrada Nº %1 - Placa %2 - %3")
                                 .arg(entradaN)
                                 .arg(m_servico.text(c::PLACA), m->nome);
        const Prompt::Answer receber = Prompt::message(
            QStringLiteral("%1\r%2\r\rReceber a mensalidade agora?").arg(vencida, quem),
            QStringLiteral("Mensalidade vencida"), Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
        if (receber == Prompt::Answer::Cancel)
            throw Abort();
        if (receber == Prompt::Answer::Yes) {
            QString texto = QString::number(mesesParaCobrir(*m, hoje));
            if (!Prompt::input(QStringLiteral("Receber mensalidade"),
                               QStringLiteral("Meses a receber de %1 (%2 por mês):")
                                   .arg(m->nome, fmt::currency(m->valor)),
                               texto))
                throw Abort();
            bool ok = false;
            meses = texto.trimmed().toInt(&ok);
            if (auto e = mensal::erroMeses(ok ? meses : 0))
                ui::refuse(*e);
            const QDate ate = mensal::pagoAte(m->inicio, m->diaVencimento, m->meses() + meses);
            if (!mensal::cobre(ate, mensal::carencia(db), hoje))
                ui::refuse(QStringLiteral("%1 mês(es) pagam só até %2, antes de hoje: receba ao menos %3.")
                               .arg(meses)
                               .arg(fmt::date(ate))
                               .arg(mesesParaCobrir(*m, hoje)));
            const Prompt::Answer pix = Prompt::message(
                QStringLiteral("%1 de %2: pago em PIX?\rSim: PIX. Não: dinheiro.")
                    .arg(fmt::currency(m->valor.times(meses)), m->nome),
                QStringLiteral("Forma de pagamento"), Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
            if (pix == Prompt::Answer::Cancel)
                throw Abort();
            forma = pix == Prompt::Answer::Yes ? mensal::Forma::Pix : mensal::Forma::Dinheiro;
        } else {
            const Prompt::Answer particular = Prompt::message(
                QStringLiteral("%1\r%2\r\rSim: cobrar esta estada como particular.\rNão: liberar o veículo e "
                               "anotar a estada como devida.")
                    .arg(vencida, quem),
                QStringLiteral("Mensalidade vencida"), Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
            if (particular == Prompt::Answer::Cancel)
                throw Abort();
            caminho = particular == Prompt::Answer::Yes ? cod::kMensalParticular : cod::kMensalDevido;
        }
    } else {
        confirmaFechamento(Money(), false);
    }
    data::Table& v = valores();
    m_servicos.tipoDoDia(agora.date());
    std::optional<mensal::Recibo> recibo;
    try {
        m_servicos.comando([&] {
            if (m_liquidacao.travaTicket().fechado)
                ui::refuse(QStringLiteral("Esta conta já foi fechada.\rAbra uma nova conta para efetuar a "
                                          "transação."),
                           QStringLiteral("Conta já fechada."));
            QDate ate = m->pagoAte;
            if (meses > 0) {
                recibo = mensal::recebeMensalidade(modulo(), m->codigo, meses, forma, agora);
                ate = recibo->ate;
            }
            m_servico.edit();
            // The stay is priced as a private one; covered, its time costs nothing.
            m_servico.setValue(c::TIPO, cod::kParticular);
            calculaConta(m_servico, v, agora);
            m_servico.setValue(c::TIPO, cod::kMensalista);
            if (caminho == cod::kMensalCoberto) {
                gravaDinheiro(m_servico, c::VRHORA, Money());
                gravaDinheiro(m_servico, c::VRDIARIA, Money());
                totaliza(m_servico);
                m_servico.setValue(
                    c::CALCULO, storeBreakdown(explainCovered(
                                    QStringLiteral("Mensalista: estadia coberta até %1").arg(fmt::date(ate)),
                                    campos(m_servico))));
                m_servico.setValue(c::VENCPAGO, ate);
            }
            m_servico.setValue(QStringLiteral("MENSAL"), caminho);
            const std::optional<Money> total = dinheiro(m_servico, c::TOTAL);
            if (caminho == cod::kMensalParticular ||
                (caminho == cod::kMensalCoberto && total && *total > Money()))
                m_liquidacao.FechaParticular(agora);
            m_servico.post();
        });
    } catch (...) {
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        ui::guarded([this] { m_servico.refresh(); });
        throw;
    }
    // Committed: the receipts now.
    m_ultimoFechado = entradaN;
    m_t.edt_NumSaida->clear();
    std::exception_ptr falha;
    if (recibo) {
        try {
            imprimeReciboMensalidade(*recibo);
        } catch (...) {
            falha = std::current_exception();
        }
    }
    if (!falha)
        falha = imprimeSo(entradaN, [this] { ImprimeCupomSaida(); });
    mostraFechado(entradaN, std::nullopt, {});
    if (falha)
        std::rethrow_exception(falha);
}

} // namespace tarvona::desk
