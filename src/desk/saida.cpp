// The exit flow of the desk: closing a ticket, prepaid stays, wash items, the cash tendered and the
// ticket receipts. The charges are computed by conta.h and settled by liquidacao.h.

#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "desk/conta.h"
#include "desk/dialogoimp.h"
#include "desk/exportacao.h"
#include "desk/formapagamento.h"
#include "desk/lancamento.h"
#include "desk/perdido.h"
#include "desk/qrpix.h"
#include "desk/rules/cupom.h"
#include "ui/guard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <exception>

namespace tarvona::desk {

namespace c = data::col;
using data::DsState;
using data::LocateMode;
using data::Table;
using ui::Prompt;

namespace {

const QString kJaFechada =
    QStringLiteral("Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação.");

} // namespace

Table& TFLancamento::valores() {
    Table& v = *modulo().TBValores;
    if (!v.active())
        v.open();
    return v;
}

// ---------------------------------------------------------------------------------------------
// Closing

void TFLancamento::BtnFecharClick() {
    if (m_t.btncancelar->isEnabled())
        btngravarClick();
    if (!m_servico.active() || m_servico.isEmpty())
        return;
    // Closing twice would stamp a new exit, charge the stay again and write a second settlement.
    if (!m_servico.isNull(c::DATASAIDA))
        ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
    const QString tipo = m_servico.text(c::TIPO);
    if (tipo == data::codigo::kPrePago) {
        FechaPago();
        throw Abort();
    }
    if (tipo == data::codigo::kMensalista) {
        FechaMensalista();
        return;
    }
    // What can be checked is checked before the exit is stamped.
    if (tipo == data::codigo::kConvenio && !m_liquidacao.clienteEscolhido())
        ui::refuse(QStringLiteral("Selecione o Cliente, antes de Fechar."));
    confirmaFechamento();
    fechaConta(false);
}

void TFLancamento::fechaConta(bool segundaVia) {
    const QString tipo = m_servico.text(c::TIPO);
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    const QDateTime agora = m_servicos.agora();
    Table& v = valores();
    // The fee is for today: a desk open since another day reads or derives today's type.
    m_servicos.tipoDoDia(agora.date());
    try {
        m_servicos.comando([&] {
            // The other booth may have closed it since this desk read it.
            if (m_liquidacao.travaTicket().fechado)
                ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
            m_servico.edit();
            calculaConta(m_servico, v, agora);
            if (tipo == data::codigo::kParticular)
                m_liquidacao.FechaParticular(agora);
            else if (tipo == data::codigo::kConvenio)
                m_liquidacao.FechaConvenio(agora);
            m_servico.post();
        });
    } catch (...) {
        // Stopped after the stamp: the ticket goes back as it was, to be corrected and closed again.
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        // Closed elsewhere: shown as the database has it.
        ui::guarded([this] { m_servico.refresh(); });
        throw;
    }
    // Committed: a printer failure now loses nothing, and the closed ticket stays in front with its
    // total, the cash box ready.
    m_ultimoFechado = entradaN;
    m_t.edt_NumSaida->clear();
    const std::exception_ptr falha =
        imprimeSo(entradaN, [this, segundaVia] { ImprimeCupomSaida({}, segundaVia); });
    mostraFechado(entradaN);
    if (falha)
        std::rethrow_exception(falha);
}

void TFLancamento::TicketPerdidoClick() {
    if (editando())
        ErroCampo();
    QString placa;
    if (!Prompt::input(QStringLiteral("Ticket perdido"),
                       QStringLiteral("Placa do veículo estacionado (ou parte dela):"), placa))
        throw Abort();
    const QVector<Estacionado> achados = procuraEstacionados(modulo().db(), placa);
    if (achados.isEmpty())
        ui::refuse(QStringLiteral("Nenhum veículo estacionado com a placa \"%1\".").arg(placa.trimmed()),
                   QStringLiteral("Ticket perdido"));
    for (const Estacionado& e : achados) {
        if (Prompt::message(
                QStringLiteral("Ticket perdido: fechar a Entrada Nº %1 - Placa %2, entrada em %3?\r"
                               "Cobrado o tempo real de permanência.")
                    .arg(e.entradaN)
                    .arg(e.placa, fmt::dateTime(e.entrada)),
                QStringLiteral("Ticket perdido"), Prompt::Icon::Question,
                Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            continue;
        if (!localizaNaLista(e.entradaN)) {
            setRadioGroup2Index(1);
            RadioGroup2Click();
            if (!m_servico.locate(c::ENTRADAN, e.entradaN))
                ui::refuse(QStringLiteral("A Entrada Nº %1 não existe mais.").arg(e.entradaN),
                           QStringLiteral("Ticket perdido"));
        }
        // Closed as any closing; the other booth's closing meanwhile is refused the same way.
        if (!m_servico.isNull(c::DATASAIDA))
            ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
        const QString tipo = m_servico.text(c::TIPO);
        if (tipo == data::codigo::kPrePago) {
            FechaPago();
            throw Abort();
        }
        if (tipo == data::codigo::kMensalista) {
            FechaMensalista();
            return;
        }
        if (tipo == QLatin1String("C") && !m_liquidacao.clienteEscolhido())
            ui::refuse(QStringLiteral("Selecione o Cliente, antes de Fechar."));
        fechaConta(true);
        return;
    }
    throw Abort();
}

void TFLancamento::selecionaSo(qint64 entradaN, bool comoTexto) {
    m_servico.setFilter(comoTexto ? QStringLiteral("EntradaN='%1'").arg(entradaN)
                                  : QStringLiteral("EntradaN=%1").arg(entradaN));
    m_servico.setFiltered(true);
}

std::exception_ptr TFLancamento::imprimeSo(qint64 entradaN, const std::function<void()>& imprime) {
    std::exception_ptr falha;
    try {
        selecionaSo(entradaN, false);
        imprime();
    } catch (...) {
        falha = std::current_exception();
    }
    // Releasing the one-ticket selection may fail as any re-read: shown, and the desk goes on.
    ui::guarded([this, entradaN] {
        m_servico.setFiltered(false);
        m_servico.locate(c::ENTRADAN, entradaN);
    });
    return falha;
}

void TFLancamento::mostraFechado(qint64 entradaN) {
    habilitaGravaCancela(false);
    setRadioGroup2Index(1);
    RadioGroup2Click();
    m_servico.locate(c::ENTRADAN, entradaN);
    mostraQrPix(m_t.LBQrPix, payloadDoTicket(m_servicos, m_servico));
    m_t.EditDinheiro->setFocus();
    mostraFormaPagamento(m_t.EditDinheiro);
}

void TFLancamento::confirmaFechamento() {
    if (Prompt::message(QStringLiteral("Deseja registrar Fechamento?\rEntrada Nº %1 - Placa %2")
                            .arg(m_servico.integer(c::ENTRADAN))
                            .arg(m_servico.text(c::PLACA)),
                        QStringLiteral("Fechamento"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
}

// The receipt of the ticket last closed at this desk, wherever the list is; the current ticket's
// when none was closed here yet.
void TFLancamento::BtnReimprimeClick() {
    if (editando())
        ErroCampo();
    if (m_ultimoFechado != 0 && m_servico.active() &&
        (m_servico.isEmpty() || m_servico.integer(c::ENTRADAN) != m_ultimoFechado) &&
        !m_servico.locate(c::ENTRADAN, m_ultimoFechado)) {
        setRadioGroup2Index(1);
        RadioGroup2Click();
        if (!m_servico.locate(c::ENTRADAN, m_ultimoFechado)) {
            const qint64 sumiu = m_ultimoFechado;
            m_ultimoFechado = 0;
            ui::refuse(QStringLiteral("A entrada Nº %1, a última fechada aqui, foi excluída.").arg(sumiu),
                       QStringLiteral("Reimprime"));
        }
    }
    if (!m_servico.active() || m_servico.isEmpty())
        return;
    const bool prepago = m_servico.text(c::TIPO) == data::codigo::kPrePago && !m_servico.isNull(c::VENCPAGO);
    if (m_servico.isNull(c::DATASAIDA) && !prepago)
        ui::refuse(QStringLiteral("Esta conta ainda não foi fechada: não há recibo de pagamento."),
                   QStringLiteral("Reimprime"));
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    if (Prompt::message(QStringLiteral("Reimprimir o recibo da Entrada Nº %1 - Placa %2?")
                            .arg(entradaN)
                            .arg(m_servico.text(c::PLACA)),
                        QStringLiteral("Reimprime"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    const std::exception_ptr falha = imprimeSo(entradaN, [this] { ImprimeCupomSaida(); });
    mostraFechado(entradaN);
    if (falha)
        std::rethrow_exception(falha);
}

// ---------------------------------------------------------------------------------------------
// Prepaid

void TFLancamento::EntraPago() {
    const QDateTime pago = m_liquidacao.vencimento();
    if (pago.isValid())
        ui::refuse(
            QStringLiteral("Esta entrada pré-paga já foi paga até %1.\rPara mais tempo, feche a conta e abra "
                           "uma nova.")
                .arg(fmt::dateTime(pago)),
            QStringLiteral("Pré-Pago"));
    switch (m_liquidacao.faltaQuantidade()) {
    case Liquidacao::Falta::Horas:
        Prompt::message(QStringLiteral("Você precisa especificar a quantidade de horas."),
                        QStringLiteral("Atenção"));
        m_t.EditQtdHora->setFocus();
        throw Abort();
    case Liquidacao::Falta::Dias:
        Prompt::message(QStringLiteral("Você precisa especificar a quantidade de dias."),
                        QStringLiteral("Atenção"));
        m_t.EditQtdDias->setFocus();
        throw Abort();
    case Liquidacao::Falta::Nada:
        break;
    }
    const QString especie = m_servico.text(c::ESPECIE);
    if (especie != data::codigo::kPorHora && especie != data::codigo::kDiaria)
        return;
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    const QDateTime agora = m_servicos.agora();
    valores();
    try {
        m_servicos.comando([&] { m_liquidacao.EntraPago(agora); });
    } catch (...) {
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        throw;
    }
    // The payment is recorded; the dialog only offers its receipt.
    std::exception_ptr falha;
    try {
        selecionaSo(entradaN, true);
        TFDialogoImp dialogo(*this);
        dialogo.exec();
    } catch (...) {
        falha = std::current_exception();
    }
    ui::guarded([this, entradaN] {
        RadioGroup2Click();
        if (!m_servico.locate(c::ENTRADAN, entradaN)) {
            setRadioGroup2Index(1);
            RadioGroup2Click();
            m_servico.locate(c::ENTRADAN, entradaN);
        }
    });
    if (falha)
        std::rethrow_exception(falha);
}

void TFLancamento::FechaPago() {
    if (!m_liquidacao.vencimento().isValid())
        ui::refuse(QStringLiteral(
            "Não foi efetuado a rotina de entrada do veículo.\rIsto é necessário para efetuar o "
            "fechamento."));
    // Named before it closes, as every other ticket; an overdue one before its renewal.
    confirmaFechamento();
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    const QDateTime agora = m_servicos.agora();
    qint64 renovacao = 0;
    try {
        m_servicos.comando([&] { renovacao = m_liquidacao.FechaPago(agora); });
    } catch (...) {
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        throw;
    }
    m_ultimoFechado = entradaN;
    m_t.edt_NumSaida->clear();
    if (renovacao == 0) {
        Prompt::info(QStringLiteral("Fechamento efetuado com sucesso."), QStringLiteral("Fechamento"));
        return;
    }
    // The renewal ticket is saved and parked; closing it now charges the time past the due moment.
    if (m_servico.integer(c::ENTRADAN) != renovacao)
        m_servico.locate(c::ENTRADAN, renovacao);
    BtnFecharClick();
}

// ---------------------------------------------------------------------------------------------
// Receipts

void TFLancamento::ImprimeCupomEntrada() {
    const Table& v = valores();
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v](const QString& f) { return v.value(f); };
    m_servicos.ImprimeCabecalho(QStringLiteral("S"));
    m_servicos.ImprimeCodigoBarras();
    for (const QString& l : corpoCupomEntrada(ticket, ajustes))
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

void TFLancamento::ImprimeCupomSaida(const QString& rodape, bool segundaVia) {
    const Table& v = valores();
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v, rodape](const QString& f) -> QVariant {
        if (!rodape.isEmpty() && f.startsWith(QLatin1String("COMENTARIO")))
            return f == QLatin1String("COMENTARIO1") ? QVariant(rodape) : QVariant();
        return v.value(f);
    };
    m_servicos.ImprimeCabecalho(QStringLiteral("S"));
    for (const QString& l : corpoCupomSaida(ticket, ajustes, segundaVia))
        m_servicos.ImprimeLinha(l);
    m_servicos.ImprimeQrPix();
    m_servicos.FinalizaCupom();
}

void TFLancamento::btnimprimirClick() {
    const QString placa = m_t.EditPlaca->text();
    if (!m_servico.active() || m_servico.isEmpty())
        return;
    if (!m_servico.isNull(c::DATASAIDA))
        ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
    if (m_t.btncancelar->isEnabled())
        btngravarClick();
    if (m_servico.text(c::TIPO) == data::codigo::kPrePago) {
        EntraPago();
        m_t.edt_NumSaida->setFocus();
        return;
    }
    ui::sempre(
        [this] {
            if (Prompt::message(QStringLiteral("Deseja mesmo imprimir esta entrada?"),
                                QStringLiteral("Imprimir?"), Prompt::Icon::Question,
                                Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
                throw Abort();
            selecionaSo(m_servico.integer(c::ENTRADAN), true);
            ImprimeCupomEntrada();
            m_t.edt_NumSaida->setFocus();
        },
        [this, placa] { restauraLista(placa); });
}

void TFLancamento::restauraLista(const QString& placa) {
    RadioGroup2Click();
    if (!placa.isEmpty())
        m_servico.locate(c::PLACA, placa, LocateMode::PrefixNoCase);
}

void TFLancamento::BtnExportaVornexClick() {
    if (editando())
        ErroCampo();
    std::optional<exportacao::Venda> venda;
    if (m_servico.active() && !m_servico.isEmpty())
        venda = exportacao::Venda{m_servico.integer(c::ENTRADAN),
                                  dinheiro(m_servico, c::TOTAL).value_or(Money())};
    exportaCupom(m_servicos, venda);
}

// ---------------------------------------------------------------------------------------------
// Wash items and cash tendered

void TFLancamento::DBRadioGroup3Click(int index) {
    static const QString* const precos[] = {&c::VRINTERNA, &c::VREXTERNA, &c::VRCOMPLETA};
    if (index >= 0 && index < 3)
        m_servico.setValue(c::VRITENS, valores().value(*precos[index]));
    for (QCheckBox* b : {m_t.CkCera, m_t.CkMotor, m_t.CkServico})
        b->setEnabled(index != 0);
}

void TFLancamento::complementoClick(QCheckBox* box, const QString& campo) {
    // A click is a change of the ticket, as typing into one of its fields.
    if (m_servico.state() == DsState::Browse)
        m_servico.edit();
    m_servico.setValue(campo, box->isChecked() ? valores().value(campo) : QVariant());
}

void TFLancamento::mostraLavacao() {
    m_t.LbLavacao->setVisible(m_servico.active() && !m_servico.isEmpty() &&
                              m_servico.text(c::ITENS) == QLatin1String("L"));
}

void TFLancamento::mostraComplementos() {
    // The marks follow the ticket shown: checked when it carries the charge.
    const bool ativo = m_servico.active() && !m_servico.isEmpty();
    mostraLavacao();
    const QSignalBlocker a(m_t.CkCera), b(m_t.CkMotor);
    m_t.CkCera->setChecked(ativo && !m_servico.isNull(c::VRCERA));
    m_t.CkMotor->setChecked(ativo && !m_servico.isNull(c::VRMOTOR));
}

bool TFLancamento::teclaDinheiro(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Insert:
        acaoDoAtendente(&TFLancamento::btnnovoClick);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        executa([this] { EditDinheiroEnter(); });
        return true;
    default:
        break;
    }
    const QString t = key->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return false; // Backspace, Delete, arrows, Home, End, Tab
    return !(t.size() == 1 &&
             ((t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9')) || t[0] == QLatin1Char(',')));
}

namespace {

std::optional<Money> valorDigitado(const QString& texto) {
    const std::optional<Money> valor = Money::parse(texto);
    if (!valor || texto.contains(QLatin1Char('.')))
        return std::nullopt;
    return valor;
}

} // namespace

void TFLancamento::EditDinheiroEnter() {
    if (!valorDigitado(m_t.EditDinheiro->text()))
        ui::refuse(QStringLiteral("'%1' não é um valor válido.").arg(m_t.EditDinheiro->text()),
                   QStringLiteral("Troco"));
    trocoAoDigitar();
}

void TFLancamento::trocoAoDigitar() {
    const std::optional<Money> recebido = valorDigitado(m_t.EditDinheiro->text());
    if (!recebido) {
        m_t.LBTroco->clear();
        return;
    }
    const Money total = dinheiro(m_servico, c::TOTAL).value_or(Money());
    m_t.LBTroco->setText(fmt::reais(*recebido - total));
}

} // namespace tarvona::desk
