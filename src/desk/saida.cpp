// The exit flow of the desk: closing a ticket, prepaid stays, wash items, the cash tendered and the
// ticket receipts. The charges are computed by conta.h and settled by liquidacao.h.

#include "core/formats.h"
#include "core/pagamento.h"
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
#include <QPointer>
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

// Opens the settings table on first use, so callers can read a field without checking. Some call
// it just to have the table open before a command starts.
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
    fechaPorTipo(false);
}

// The closing as the ticket's type asks; the lost-ticket closing takes the same road.
void TFLancamento::fechaPorTipo(bool segundaVia) {
    // Closing twice would stamp a new exit, charge the stay again and write a second settlement; the
    // other booth's closing meanwhile is refused the same way.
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
        exigeCliente();
    fechaConta(segundaVia);
}

void TFLancamento::fechaConta(bool segundaVia) {
    const QString tipo = m_servico.text(c::TIPO);
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    const QDateTime agora = m_servicos.agora();
    Table& v = valores();
    // The fee is for today: a desk open since another day reads or derives today's type.
    m_servicos.tipoDoDia(agora.date());
    // The bill first, so that the question names the amount due; nothing is written until Sim.
    Money devido;
    try {
        m_servico.edit();
        calculaConta(m_servico, v, agora);
        devido = dinheiro(m_servico, c::TOTAL).value_or(Money());
    } catch (...) {
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        throw;
    }
    m_servico.cancel();
    habilitaGravaCancela(false);
    const bool noBalcao = tipo == data::codigo::kParticular && devido > Money();
    const std::optional<pagamento::Pagamento> pago = confirmaFechamento(devido, noBalcao);
    qint64 recebimento = 0;
    try {
        m_servicos.comando([&] {
            // The other booth may have closed it since this desk read it.
            if (m_liquidacao.travaTicket().fechado)
                ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
            m_servico.edit();
            calculaConta(m_servico, v, agora);
            // The amount asked is the amount taken: a change meanwhile (the other booth) asks again.
            if (dinheiro(m_servico, c::TOTAL).value_or(Money()) != devido)
                ui::refuse(
                    QStringLiteral("O total da Entrada Nº %1 mudou enquanto era perguntado: feche de novo.")
                        .arg(entradaN),
                    QStringLiteral("Fechamento"));
            if (tipo == data::codigo::kParticular)
                recebimento = m_liquidacao.FechaParticular(agora, pago);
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
    // total and its change.
    m_ultimoFechado = entradaN;
    m_t.edt_NumSaida->clear();
    entregaRecibo(entradaN, recebimento, pago, segundaVia);
}

void TFLancamento::entregaRecibo(qint64 entradaN, qint64 recebimento,
                                 const std::optional<pagamento::Pagamento>& pago, bool segundaVia) {
    if (pago && pago->metodo == pagamento::Metodo::Pix) {
        const QString placa = m_servico.text(c::PLACA);
        const QPointer<TFLancamento> eu(this);
        m_servicos.cobraPix({recebimento, entradaN, placa, pago->devido},
                            [eu, entradaN, pago, segundaVia](const pagamento::ResultadoPix& r) {
                                if (!eu)
                                    return;
                                ui::guarded([&] {
                                    const std::exception_ptr falha = eu->imprimeSo(
                                        entradaN, [&] { eu->ImprimeCupomSaida({}, r.codigo, segundaVia); });
                                    eu->mostraFechado(entradaN, pago, r.codigo);
                                    if (falha)
                                        std::rethrow_exception(falha);
                                });
                            });
        return;
    }
    const std::exception_ptr falha =
        imprimeSo(entradaN, [this, segundaVia] { ImprimeCupomSaida({}, {}, segundaVia); });
    mostraFechado(entradaN, pago, {});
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
        // Closed as any closing.
        fechaPorTipo(true);
        return;
    }
    throw Abort();
}

// Narrows the list to one ticket, for example EntradaN=57, or EntradaN='57' when comoTexto is set.
// The filter stays on until the caller releases it.
void TFLancamento::selecionaSo(qint64 entradaN, bool comoTexto) {
    m_servico.setFilter(comoTexto ? QStringLiteral("EntradaN='%1'").arg(entradaN)
                                  : QStringLiteral("EntradaN=%1").arg(entradaN));
    m_servico.setFiltered(true);
}

// Selects one ticket, runs the print function and releases the selection whether or not printing
// worked. It hands back the failure, or null, instead of throwing: the caller must rethrow it once
// the desk is in order. The ticket is located again because removing the filter can leave another
// row current.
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

void TFLancamento::mostraFechado(qint64 entradaN, const std::optional<pagamento::Pagamento>& pago,
                                 const QByteArray& codigoPix) {
    habilitaGravaCancela(false);
    setRadioGroup2Index(1);
    RadioGroup2Click();
    m_servico.locate(c::ENTRADAN, entradaN);
    mostraPago(pago, codigoPix);
}

void TFLancamento::mostraPago(const std::optional<pagamento::Pagamento>& pago, const QByteArray& codigoPix) {
    // The focus ready for the next car; what was taken stays in sight until the next ticket.
    m_t.edt_NumSaida->setFocus();
    limpaDinheiro();
    mostraQrPix(m_t.LBQrPix, codigoPix);
    if (pago && pago->metodo == pagamento::Metodo::Dinheiro) {
        m_t.EditDinheiro->setPlaceholderText(fmt::money(pago->recebido));
        m_t.LBTroco->setText(fmt::currency(pago->troco()));
    } else if (pago) {
        m_t.LBTroco->setText(QStringLiteral("PIX"));
    }
}

std::optional<pagamento::Pagamento> TFLancamento::confirmaFechamento(Money devido, bool noBalcao) {
    QString texto = QStringLiteral("Deseja registrar Fechamento?\rEntrada Nº %1 - Placa %2")
                        .arg(m_servico.integer(c::ENTRADAN))
                        .arg(m_servico.text(c::PLACA));
    if (noBalcao)
        texto += QStringLiteral("\rTotal a pagar: %1").arg(fmt::currency(devido));
    else if (m_servico.text(c::TIPO) == data::codigo::kConvenio)
        texto += QStringLiteral("\rTotal: %1, cobrado de %2")
                     .arg(fmt::currency(devido), m_servico.text(c::CONVENIO));
    else if (m_servico.text(c::TIPO) == data::codigo::kParticular)
        texto += QStringLiteral("\rNada a pagar");
    if (noBalcao) {
        std::optional<pagamento::Pagamento> pago =
            Prompt::payment(texto, QStringLiteral("Fechamento"), devido);
        if (!pago)
            throw Abort();
        return pago;
    }
    if (Prompt::message(texto, QStringLiteral("Fechamento"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    return std::nullopt;
}

// The receipt of the closed ticket on screen; with a parked or new ticket on screen, of the one
// last closed at this desk. Printed as a second copy.
void TFLancamento::BtnReimprimeClick() {
    if (editando())
        ErroCampo();
    const auto temRecibo = [this] {
        if (!m_servico.active() || m_servico.isEmpty())
            return false;
        const bool prepago =
            m_servico.text(c::TIPO) == data::codigo::kPrePago && !m_servico.isNull(c::VENCPAGO);
        return !m_servico.isNull(c::DATASAIDA) || prepago;
    };
    if (!temRecibo() && m_ultimoFechado != 0 && m_servico.active() &&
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
    if (!temRecibo())
        ui::refuse(QStringLiteral("Esta conta ainda não foi fechada: não há recibo de pagamento."),
                   QStringLiteral("Reimprime"));
    const qint64 entradaN = m_servico.integer(c::ENTRADAN);
    if (Prompt::message(QStringLiteral("Reimprimir o recibo (2ª via) da Entrada Nº %1 - Placa %2?")
                            .arg(entradaN)
                            .arg(m_servico.text(c::PLACA)),
                        QStringLiteral("Reimprime"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    const std::optional<pagamento::Pagamento> pago = pagamentoGravado(entradaN);
    const QByteArray codigo = pago && pago->metodo == pagamento::Metodo::Pix
                                  ? m_servicos.payloadPix(entradaN, pago->devido)
                                  : QByteArray();
    const std::exception_ptr falha =
        imprimeSo(entradaN, [this, &codigo] { ImprimeCupomSaida({}, codigo, true); });
    mostraFechado(entradaN, pago, codigo);
    if (falha)
        std::rethrow_exception(falha);
}

std::optional<pagamento::Pagamento> TFLancamento::pagamentoGravado(qint64 entradaN) {
    data::Statement& s = modulo().db().statement(QStringLiteral(
        "SELECT FIRST 1 FORMA, RECEBIDO, VALOR FROM TBRECEBIMENTOS WHERE ENTRADAN = ? ORDER BY CODIGO DESC"));
    s.bind({entradaN});
    s.open();
    QVector<QVariant> row;
    if (!s.fetch(row))
        return std::nullopt;
    pagamento::Pagamento p;
    p.devido = row[2].isNull() ? Money() : row[2].value<Money>();
    p.metodo = row[0].toString() == QString(QLatin1Char(pagamento::kFormaPix)) ? pagamento::Metodo::Pix
                                                                               : pagamento::Metodo::Dinheiro;
    // Written before the amount received was kept: as paid exactly.
    p.recebido = row[1].isNull() ? p.devido : row[1].value<Money>();
    return p;
}

// ---------------------------------------------------------------------------------------------
// Prepaid

void TFLancamento::EntraPago() {
    const QDateTime vence = m_liquidacao.vencimento();
    if (vence.isValid())
        ui::refuse(
            QStringLiteral("Esta entrada pré-paga já foi paga até %1.\rPara mais tempo, feche a conta e abra "
                           "uma nova.")
                .arg(fmt::dateTime(vence)),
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
    // The amount to collect, named in the question that takes the payment.
    const Money devido = m_liquidacao.totalPago();
    habilitaGravaCancela(editando());
    const std::optional<pagamento::Pagamento> pago = Prompt::payment(
        QStringLiteral("Registrar o pagamento do pré-pago?\rEntrada Nº %1 - Placa %2\rTotal a pagar: %3")
            .arg(entradaN)
            .arg(m_servico.text(c::PLACA), fmt::currency(devido)),
        QStringLiteral("Pré-Pago"), devido);
    if (!pago)
        throw Abort();
    qint64 recebimento = 0;
    try {
        m_servicos.comando([&] { recebimento = m_liquidacao.EntraPago(agora, pago); });
    } catch (...) {
        if (editando())
            m_servico.cancel();
        habilitaGravaCancela(false);
        throw;
    }
    // The payment is recorded; the dialog only offers its receipt (and its footer).
    const auto recibo = [this, entradaN, pago](const QByteArray& codigo) {
        std::exception_ptr falha;
        try {
            selecionaSo(entradaN, true);
            TFDialogoImp dialogo(*this, codigo);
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
        mostraPago(pago, codigo);
        if (falha)
            std::rethrow_exception(falha);
    };
    if (pago->metodo == pagamento::Metodo::Pix) {
        const QPointer<TFLancamento> eu(this);
        m_servicos.cobraPix({recebimento, entradaN, m_servico.text(c::PLACA), devido},
                            [eu, recibo](const pagamento::ResultadoPix& r) {
                                if (eu)
                                    ui::guarded([&] { recibo(r.codigo); });
                            });
        return;
    }
    recibo({});
}

void TFLancamento::FechaPago() {
    if (!m_liquidacao.vencimento().isValid())
        ui::refuse(QStringLiteral(
            "Não foi efetuado a rotina de entrada do veículo.\rIsto é necessário para efetuar o "
            "fechamento."));
    // Named before it closes, as every other ticket; an overdue one before its renewal.
    confirmaFechamento(Money(), false);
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
    // Fields are read from the current row while the lines are built, so the caller must have
    // selected the ticket first.
    const Table& v = valores();
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v](const QString& f) { return v.value(f); };
    m_servicos.ImprimeCabecalho(QStringLiteral("S"));
    m_servicos.ImprimeCodigoBarras();
    for (const QString& l : corpoCupomEntrada(ticket, ajustes))
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

void TFLancamento::ImprimeCupomSaida(const QString& rodape, const QByteArray& codigoPix, bool segundaVia) {
    const Table& v = valores();
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v, rodape](const QString& f) -> QVariant {
        if (!rodape.isEmpty() && f.startsWith(QLatin1String("COMENTARIO")))
            return f == QLatin1String("COMENTARIO1") ? QVariant(rodape) : QVariant();
        return v.value(f);
    };
    const std::optional<pagamento::Pagamento> pago = pagamentoGravado(m_servico.integer(c::ENTRADAN));
    m_servicos.ImprimeCabecalho(QStringLiteral("S"));
    // How it was paid; an agreement ticket is paid later, by its client.
    const QStringList comoPago = pago && m_servico.text(c::TIPO) != data::codigo::kConvenio
                                     ? pagamento::linhasCupom(*pago)
                                     : QStringList();
    for (const QString& l : corpoCupomSaida(ticket, ajustes, segundaVia, comoPago))
        m_servicos.ImprimeLinha(l);
    if (pago && pago->metodo == pagamento::Metodo::Pix)
        m_servicos.ImprimeQrPix(codigoPix);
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

// The plate may be partial: the locate matches its beginning and ignores case. With no plate the
// list is just reloaded.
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
    // The order must match the radio buttons, as the index picks the price: 0 reads VRINTERNA, 2
    // reads VRCOMPLETA. An index outside 0 to 2 leaves VRITENS untouched.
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
    // Unchecking stores null, not zero, because mostraComplementos reads any present value as a
    // checked box and the receipt would print a zero charge.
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
    // Signals are blocked while the boxes are set, so showing a ticket is not taken for the
    // attendant changing it.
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
    // A dot is refused whatever the parser makes of it, which also covers pasted text that never
    // passed teclaDinheiro.
    if (!valor || texto.contains(QLatin1Char('.')))
        return std::nullopt;
    return valor;
}

} // namespace

bool TFLancamento::pagaNoBalcao() const {
    if (!m_servico.active() || m_servico.isEmpty())
        return false;
    const QString tipo = m_servico.text(c::TIPO);
    if (tipo == data::codigo::kPrePago)
        return !m_servico.isNull(c::VENCPAGO);
    return tipo == data::codigo::kParticular && !m_servico.isNull(c::DATASAIDA) &&
           dinheiro(m_servico, c::TOTAL).value_or(Money()) > Money();
}

void TFLancamento::EditDinheiroEnter() {
    if (!pagaNoBalcao())
        ui::refuse(
            QStringLiteral("A Entrada Nº %1 não tem pagamento no balcão: o caixa recebe dinheiro só de uma "
                           "entrada particular fechada ou de um pré-pago.")
                .arg(m_servico.active() && !m_servico.isEmpty() ? m_servico.integer(c::ENTRADAN) : 0),
            QStringLiteral("Troco"));
    if (!valorDigitado(m_t.EditDinheiro->text()))
        ui::refuse(QStringLiteral("'%1' não é um valor válido.").arg(m_t.EditDinheiro->text()),
                   QStringLiteral("Troco"));
    trocoAoDigitar();
}

void TFLancamento::trocoAoDigitar() {
    const std::optional<Money> recebido = valorDigitado(m_t.EditDinheiro->text());
    if (!recebido || !pagaNoBalcao()) {
        m_t.LBTroco->clear();
        return;
    }
    const Money total = dinheiro(m_servico, c::TOTAL).value_or(Money());
    m_t.LBTroco->setText(fmt::reais(*recebido - total));
}

} // namespace tarvona::desk
