// The exit flow of the desk: closing a ticket, settlement by customer type, prepaid stays, wash
// items, the cash tendered and the ticket receipts.

#include "app/principal.h"
#include "core/clock.h"
#include "core/formats.h"
#include "desk/dialogoimp.h"
#include "desk/lancamento.h"
#include "desk/rules/cupom.h"
#include "desk/rules/fees.h"
#include "export/exportacao.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace tarvona::desk {

using data::DsState;
using data::LocateMode;
using data::Table;
using ui::Prompt;

namespace {

// Shared by closing and by printing the entry, which both refuse a ticket that already has an exit
// date.
const QString kJaFechada = QStringLiteral("Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação.");

// An absent amount is written as NULL, which keeps "no charge" distinct from a charge of zero.
QVariant valorDe(const std::optional<Money>& m) { return m ? QVariant::fromValue(*m) : QVariant(); }

HourRates taxasHora(const Table& v, const char* bloco, const char* preco, const char* fracao) {
    // A quantity column is read through Money and kept in hundredths: 2.00 becomes 200.
    auto qtd = [&](const char* c) -> OptQty {
        const QVariant x = v.value(QLatin1String(c));
        return x.isNull() ? OptQty() : OptQty(x.value<Money>().cents());
    };
    auto din = [&](const char* c) -> OptMoney {
        const QVariant x = v.value(QLatin1String(c));
        return x.isNull() ? OptMoney() : OptMoney(x.value<Money>());
    };
    return {qtd(bloco), din(preco), din(fracao)};
}

// The columns are the same as in the function of this name in conta.cpp. A rate added to one of
// them must be added to the other, or the two calculations give different bills.
Rates taxas(const Table& v) {
    Rates r;
    r.workingDay = taxasHora(v, "QTDHORAINICIAL", "VRHORA", "VRHORAFRACAO");
    r.weekend = taxasHora(v, "QTDHORAINICIALFINALSEMANA", "VRHORAFIMDESEMANA", "VRHORAFIMDESEMANAFRACAO");
    r.holiday = taxasHora(v, "QTDHORAINICIALFERIADO", "VRHORAFERIADO", "VRHORAFERIADOFRACAO");
    const QVariant h = v.value(QStringLiteral("VRHORA")), d = v.value(QStringLiteral("VRDIARIA"));
    r.hourly = h.isNull() ? OptMoney() : OptMoney(h.value<Money>());
    r.daily = d.isNull() ? OptMoney() : OptMoney(d.value<Money>());
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void TFLancamento::ligaSaida() {
    connect(DBRadioGroup3, &ui::DbRadioGroup::changed, this,
            [this](int i) { executa([this, i] { DBRadioGroup3Click(i); }); });
    // The signal is clicked, not toggled: it is emitted for the user's action and not for
    // setChecked, so showing another ticket's marks never writes to that ticket.
    connect(CkCera, &QCheckBox::clicked, this,
            [this] { executa([this] { complementoClick(CkCera, QStringLiteral("VRCERA")); }); });
    connect(CkMotor, &QCheckBox::clicked, this,
            [this] { executa([this] { complementoClick(CkMotor, QStringLiteral("VRMOTOR")); }); });
    // This extra has no price in the settings to copy; the click just leads to the field where the
    // amount is typed.
    connect(CkServico, &QCheckBox::clicked, this, [this] { EditVrTerceiro->setFocus(); });
    connect(&m_servico, &Table::dataChanged, this, [this] { mostraComplementos(); });
}

// Opens the settings on first use and leaves them open, so the reference stays usable for the rest
// of the command.
Table& TFLancamento::valores() {
    Table& v = *m_modulo.TBValores;
    if (!v.active())
        v.open();
    return v;
}

std::optional<Money> TFLancamento::dinheiro(const QString& campo) const {
    const QVariant v = m_servico.value(campo);
    return v.isNull() ? std::nullopt : std::optional<Money>(v.value<Money>());
}

void TFLancamento::gravaDinheiro(const QString& campo, const std::optional<Money>& valor) {
    m_servico.setValue(campo, valorDe(valor));
}

// Works on a row already in edit or insert, after the charges have been written: it reads them
// back from the row. A NULL DESCONTO counts as zero.
void TFLancamento::totaliza() {
    const Money sub = subtotal(dinheiro(QStringLiteral("VRDIARIA")), dinheiro(QStringLiteral("VRHORA")),
                               dinheiro(QStringLiteral("VRITENS")), dinheiro(QStringLiteral("VRCERA")),
                               dinheiro(QStringLiteral("VRMOTOR")), dinheiro(QStringLiteral("VRTERCEIRO")));
    gravaDinheiro(QStringLiteral("SUBTOTAL"), sub);
    gravaDinheiro(QStringLiteral("TOTAL"), sub - dinheiro(QStringLiteral("DESCONTO")).value_or(Money()));
}

QDateTime TFLancamento::momento(const QString& data, const QString& hora) const {
    const QDate d = m_servico.value(data).toDate();
    const QTime t = m_servico.value(hora).toTime();
    // An empty time counts as 00:00 of the day, which is what vencimento relies on for tickets
    // with a due date alone.
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

// An invalid result means the prepaid entry was never carried out; FechaPago refuses to close on
// it.
QDateTime TFLancamento::vencimento() const {
    if (m_servico.isNull(QStringLiteral("VENCPAGO")))
        return {};
    // Tickets paid before the time of day was kept fall due at the start of their day.
    return momento(QStringLiteral("VENCPAGO"), QStringLiteral("HORAVENCPAGO"));
}

// ---------------------------------------------------------------------------------------------
// Closing

void TFLancamento::BtnFecharClick() {
    // An enabled btncancelar is the sign of unsaved changes. They are saved first, so the checks
    // below look at the stored ticket. FechaPago depends on this step for the extra ticket it
    // inserts.
    if (btncancelar->isEnabled())
        btngravarClick();
    if (!m_servico.active() || m_servico.isEmpty())
        return;
    // Closing twice would stamp a new exit, charge the stay again and write a second settlement.
    if (!m_servico.isNull(QStringLiteral("DATASAIDA")))
        ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
    // Prepaid tickets have a flow of their own, which confirms its transaction itself. Abort then
    // ends the command, so none of the regular closing below runs on top of it.
    if (m_servico.text(QStringLiteral("TIPO")) == QLatin1String("G")) {
        FechaPago();
        throw Abort();
    }
    if (Prompt::message(QStringLiteral("Deseja registrar Fechamento?"), QStringLiteral("Fechamento"),
                        Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    // Kept because filtering and reloading move the cursor; the ticket is found again by this
    // number.
    const qint64 entradaN = m_servico.integer(QStringLiteral("ENTRADAN"));
    try {
        m_servico.edit();
    } catch (const data::DbError&) {
        Prompt::message(QStringLiteral("Erro edit"), QStringLiteral("Fechamento"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo);
    }
    const QString tipo = m_servico.text(QStringLiteral("TIPO"));
    if (tipo == QLatin1String("P") || tipo == QLatin1String("C")) {
        const QDateTime agora = Clock::now();
        m_servico.setValue(QStringLiteral("DATASAIDA"), agora.date());
        m_servico.setValue(QStringLiteral("HORASAIDA"), agora.time());
        // Emptied so that the quantities come from the stay just ended. Other customer types keep
        // the exit and quantities already on the row.
        m_servico.setValue(QStringLiteral("QTDDIAS"), QVariant());
        m_servico.setValue(QStringLiteral("QTDHORA"), QVariant());
    }
    const QString especie = m_servico.text(QStringLiteral("ESPECIE"));
    // A species other than H or D gets no stay charge; its total is made of the charges already on
    // the ticket.
    if (especie == QLatin1String("H"))
        FechaHora();
    else if (especie == QLatin1String("D"))
        FechaDia();
    // Must stand between the charges and the settlement: it adds up the former, and the latter
    // copies TOTAL into its own record.
    totaliza();
    // Comes before the post because FechaConvenio may refuse for lack of a client, and the exit
    // must not be stored in that case.
    if (tipo == QLatin1String("P"))
        FechaParticular();
    else if (tipo == QLatin1String("C"))
        FechaConvenio();
    m_servico.post();
    {
        // Runs also when printing throws, so the list is not left narrowed to one ticket.
        const auto solta = qScopeGuard([this, entradaN] {
            m_servico.setFiltered(false);
            m_servico.locate(QStringLiteral("ENTRADAN"), entradaN);
        });
        selecionaSo(entradaN, false);
        ImprimeCupomSaida();
    }
    // Reached after the receipt; an exception while printing leaves the method before the
    // confirmation.
    m_principal.ConfirmaTransacao();
    habilitaGravaCancela(false);
    setRadioGroup2Index(1);
    RadioGroup2Click();
    // The reload above moved the cursor. EditDinheiroEnter reads TOTAL from the current row, so
    // the change would be worked out on another ticket without this.
    m_servico.locate(QStringLiteral("ENTRADAN"), entradaN);
    EditDinheiro->setFocus();
}

// Narrows the dataset to one ticket, which the receipts then read as the current row. For ticket
// 42 the filter is EntradaN=42, or EntradaN='42' with comoTexto. It stays on until the caller
// removes it.
void TFLancamento::selecionaSo(qint64 entradaN, bool comoTexto) {
    m_servico.setFilter(comoTexto ? QStringLiteral("EntradaN='%1'").arg(entradaN)
                                  : QStringLiteral("EntradaN=%1").arg(entradaN));
    m_servico.setFiltered(true);
}

void TFLancamento::FechaHora() {
    const QString tipo = m_servico.text(QStringLiteral("TIPO"));
    if (tipo == QLatin1String("P") || tipo == QLatin1String("C")) {
        const qint64 minutos = stayMinutes(momento(QStringLiteral("DATAENTRADA"), QStringLiteral("HORAENTRADA")),
                                           momento(QStringLiteral("DATASAIDA"), QStringLiteral("HORASAIDA")));
        // Stored before the charge is worked out, since the lines below read the quantity back
        // from the row. For other customer types they find the quantity that was entered.
        gravaDinheiro(QStringLiteral("QTDHORA"), Money::fromCents(hoursMinutes(minutos)));
    }
    const std::optional<Money> qtd = dinheiro(QStringLiteral("QTDHORA"));
    const OptQty horas = qtd ? OptQty(qtd->cents()) : OptQty();
    const Table& v = valores();
    // TIPODIA in the settings picks the working day, weekend or holiday rates. A VRHORA already on
    // the ticket goes in as an input and is replaced by the result.
    gravaDinheiro(QStringLiteral("VRHORA"), hourlyCharge(horas, dinheiro(QStringLiteral("VRHORA")),
                                                         taxas(v).forDayType(v.text(QStringLiteral("TIPODIA")))));
    // The wash rule adjusts a finished hourly charge, so it has to follow it: it takes the QTDHORA
    // just stored and rewrites both hour fields.
    if (!m_servico.isNull(QStringLiteral("ITENS")))
        Lavacao();
}

void TFLancamento::FechaDia() {
    // The exit must be stamped by now. A stay of 2 days and 3 hours gives 183600 seconds.
    const qint64 segundos = momento(QStringLiteral("DATAENTRADA"), QStringLiteral("HORAENTRADA"))
                                .secsTo(momento(QStringLiteral("DATASAIDA"), QStringLiteral("HORASAIDA")));
    const DailyCharge c = dailyCharge(segundos, dinheiro(QStringLiteral("VRDIARIA")), dinheiro(QStringLiteral("VRHORA")),
                                      taxas(valores()));
    // The hour fields are touched only when there are hours beside the days; 3 hours are stored as
    // 300 hundredths, that is 3.00.
    if (c.hasHours) {
        gravaDinheiro(QStringLiteral("QTDHORA"), Money::fromCents(c.hours * 100));
        gravaDinheiro(QStringLiteral("VRHORA"), c.vrHora);
    }
    m_servico.setValue(QStringLiteral("QTDDIAS"), c.days);
    gravaDinheiro(QStringLiteral("VRDIARIA"), c.vrDiaria);
}

void TFLancamento::Lavacao() {
    const qint64 segundos = momento(QStringLiteral("DATAENTRADA"), QStringLiteral("HORAENTRADA"))
                                .secsTo(momento(QStringLiteral("DATASAIDA"), QStringLiteral("HORASAIDA")));
    const std::optional<Money> qtd = dinheiro(QStringLiteral("QTDHORA"));
    // The wash rule takes the general hourly rate, whatever the day type, and a NULL rate is
    // passed on as absent.
    const QVariant taxa = valores().value(QStringLiteral("VRHORA"));
    const WashStay w = washStay(segundos, qtd ? OptQty(qtd->cents()) : OptQty(),
                                taxa.isNull() ? OptMoney() : OptMoney(taxa.value<Money>()));
    // An absent quantity empties the column, so no earlier count of hours stays beside the new
    // charge.
    gravaDinheiro(QStringLiteral("QTDHORA"), w.qtdHora ? std::optional<Money>(Money::fromCents(*w.qtdHora)) : std::nullopt);
    gravaDinheiro(QStringLiteral("VRHORA"), w.vrHora);
}

// ---------------------------------------------------------------------------------------------
// Settlement

void TFLancamento::gravaRecebimento(const QString& maxSql, const QString& natureza) {
    // Writes one payment record for the current ticket. Both callers run totaliza first, because
    // VALOR is copied from TOTAL as it stands.
    const qint64 codigo = m_modulo.proximoCodigo(maxSql);
    Table& r = *m_modulo.TBRecebimentos;
    // Closes the table on every way out, a failed post included.
    const auto fecha = qScopeGuard([&r] { r.close(); });
    r.open();
    r.refresh();
    r.insert();
    r.setValue(QStringLiteral("CODIGO"), codigo);
    r.setValue(QStringLiteral("ENTRADAN"), m_servico.value(QStringLiteral("ENTRADAN")));
    // Midnight is set on purpose: the column carries the day of the payment and no time of day.
    r.setValue(QStringLiteral("DATA"), QDateTime(Clock::today(), QTime(0, 0)));
    r.setValue(QStringLiteral("CLIENTE"), QStringLiteral("Particular"));
    // CLIENTE is the same text for both kinds of payment, so NATUREZA is what tells a prepaid one
    // from a private one.
    r.setValue(QStringLiteral("NATUREZA"), natureza);
    r.setValue(QStringLiteral("VALOR"), m_servico.value(QStringLiteral("TOTAL")));
    r.post();
}

void TFLancamento::FechaParticular() {
    gravaRecebimento(QStringLiteral("Select max(Codigo) as codigo from TbRecebimentos"), QStringLiteral("Particular"));
}

void TFLancamento::FechaConvenio() {
    // The placeholder written when "Convênio" was clicked names no client either.
    const QString cliente = m_servico.text(QStringLiteral("CONVENIO"));
    // Both the name and the code are required: the charge stores the two, and without CODCLIENTE
    // it would belong to nobody.
    if (cliente.isEmpty() || cliente == QLatin1String("Particular") || cliente == QLatin1String("Convenio") ||
        m_servico.isNull(QStringLiteral("CODCLIENTE")))
        ui::refuse(QStringLiteral("Selecione o Cliente, antes de Fechar."));
    const qint64 codigo = m_modulo.proximoCodigo(QStringLiteral("Select max(Codigo) as codigo from TbReceber"));
    Table& r = *m_modulo.TBReceber;
    const auto fecha = qScopeGuard([&r] { r.close(); });
    r.open();
    r.refresh();
    r.insert();
    r.setValue(QStringLiteral("CODIGO"), codigo);
    r.setValue(QStringLiteral("DATA"), Clock::today());
    // NULL is the state of a charge not yet paid; the day totals count it apart from the paid
    // ones.
    r.setValue(QStringLiteral("SITUACAO"), QVariant());
    r.setValue(QStringLiteral("CODCLIENTE"), m_servico.value(QStringLiteral("CODCLIENTE")));
    r.setValue(QStringLiteral("FANTASIA"), cliente);
    // The charge keeps its own copy of the ticket's figures under the same column names, so each
    // name here must exist in both tables. The totals must be final by now, because nothing in
    // this method computes them.
    for (const char* c : {"ENTRADAN", "VEICULO", "PLACA", "ITENS", "COMPLEMENTO", "HORAENTRADA", "DATAENTRADA",
                          "DATASAIDA", "HORASAIDA", "VRDIARIA", "VRHORA", "VRITENS", "VRCERA", "VRMOTOR", "VRTERCEIRO",
                          "QTDDIAS", "QTDHORA", "SUBTOTAL", "DESCONTO", "TOTAL"})
        r.setValue(QLatin1String(c), m_servico.value(QLatin1String(c)));
    r.post();
}

// ---------------------------------------------------------------------------------------------
// Prepaid

void TFLancamento::EntraPago() {
    const QString especie = m_servico.text(QStringLiteral("ESPECIE"));
    const QDateTime entrada = momento(QStringLiteral("DATAENTRADA"), QStringLiteral("HORAENTRADA"));
    const Table& v = valores();
    if (especie == QLatin1String("H")) {
        const std::optional<Money> qtd = dinheiro(QStringLiteral("QTDHORA"));
        // The due moment and the price both derive from the quantity, so without it nothing is
        // written and the focus goes to the missing field.
        if (!qtd) {
            Prompt::message(QStringLiteral("Você precisa especificar a quantidade de horas."), QStringLiteral("Atenção"));
            EditQtdHora->setFocus();
            throw Abort();
        }
        const QDateTime vence = prepaidDueByHours(entrada, qtd->cents());
        m_servico.edit();
        m_servico.setValue(QStringLiteral("VENCPAGO"), vence.date());
        m_servico.setValue(QStringLiteral("HORAVENCPAGO"), vence.time());
        const std::optional<Money> preco = dinheiro(QStringLiteral("VRHORA"));
        const QVariant taxa = v.value(QStringLiteral("VRHORA"));
        // A price on the ticket wins over the settings; with neither, the unit price is zero.
        const Money unidade = preco ? *preco : (taxa.isNull() ? Money() : taxa.value<Money>());
        // From here on VRHORA holds the price of all the hours paid, not of one, which is what
        // totaliza adds up.
        gravaDinheiro(QStringLiteral("VRHORA"), priceOfQuantity(unidade, qtd->cents()));
        m_servico.post();
        Gerapago();
        m_principal.ConfirmaTransacao();
    } else if (especie == QLatin1String("D")) {
        if (m_servico.isNull(QStringLiteral("QTDDIAS"))) {
            Prompt::message(QStringLiteral("Você precisa especificar a quantidade de dias."), QStringLiteral("Atenção"));
            EditQtdDias->setFocus();
            throw Abort();
        }
        const qint64 dias = m_servico.integer(QStringLiteral("QTDDIAS"));
        // addDays keeps the time of day: entry on the 10th at 14:30 with 3 days falls due on the
        // 13th at 14:30.
        const QDateTime vence = entrada.addDays(dias);
        m_servico.edit();
        m_servico.setValue(QStringLiteral("VENCPAGO"), vence.date());
        m_servico.setValue(QStringLiteral("HORAVENCPAGO"), vence.time());
        const std::optional<Money> preco = dinheiro(QStringLiteral("VRDIARIA"));
        const QVariant taxa = v.value(QStringLiteral("VRDIARIA"));
        const Money unidade = preco ? *preco : (taxa.isNull() ? Money() : taxa.value<Money>());
        // With a daily price of 30.00 and 3 days the field becomes 90.00. The row is still in edit
        // here; Gerapago totals and posts it.
        gravaDinheiro(QStringLiteral("VRDIARIA"), unidade.times(dias));
        Gerapago();
    }
}

void TFLancamento::Gerapago() {
    const qint64 entradaN = m_servico.integer(QStringLiteral("ENTRADAN"));
    m_servico.edit();
    totaliza();
    m_servico.post();
    {
        // Back to the list the desk shows, on this ticket, whatever the dialog did.
        const auto volta = qScopeGuard([this, entradaN] {
            // The guard runs in a destructor, where an escaping exception would end the program,
            // hence the inner ui::guarded.
            ui::guarded([this, entradaN] {
                RadioGroup2Click();
                // The list as the desk had it may not hold this ticket. The second attempt
                // switches to option 1 and searches there.
                if (!m_servico.locate(QStringLiteral("ENTRADAN"), entradaN)) {
                    setRadioGroup2Index(1);
                    RadioGroup2Click();
                    m_servico.locate(QStringLiteral("ENTRADAN"), entradaN);
                }
            });
        });
        // The dialog's labels and the receipt both read the current row, so the ticket is isolated
        // before the dialog is made.
        selecionaSo(entradaN, true);
        TFDialogoImp dialogo(*this);
        // The answer is not looked at: cancelling gives up the paper, not the payment.
        dialogo.exec();
    }
    // Stands after the block because it reads ENTRADAN and TOTAL from the current row, which the
    // guard has just put back on this ticket.
    gravaRecebimento(QStringLiteral("Select max(Codigo) as Codigo from TbRecebimentos"), QStringLiteral("Pré-Pago"));
}

void TFLancamento::FechaPago() {
    const QDateTime vence = vencimento();
    if (!vence.isValid())
        ui::refuse(QStringLiteral("Não foi efetuado a rotina de entrada do veículo.\rIsto é necessário para efetuar o "
                                  "fechamento."));
    const QDateTime agora = Clock::now();
    // The prepaid ticket gets its exit whether or not time was exceeded; the excess is charged on
    // a ticket of its own.
    m_servico.edit();
    m_servico.setValue(QStringLiteral("DATASAIDA"), agora.date());
    m_servico.setValue(QStringLiteral("HORASAIDA"), agora.time());
    m_servico.post();
    // Ten minutes of tolerance, the limit included: with a due time of 14:00, an exit at 14:10:00
    // is in time and one at 14:10:01 opens the extra ticket.
    if (agora <= vence.addSecs(10 * 60)) {
        Prompt::info(QStringLiteral("Fechamento efetuado com sucesso."), QStringLiteral("Fechamento"));
    } else {
        // The time beyond the paid period is a private hourly ticket from the due moment to now.
        const QVariant placa = m_servico.value(QStringLiteral("PLACA"));
        // Read before the insert, which makes a new row current and puts these values out of
        // reach.
        const QVariant veiculo = m_servico.value(QStringLiteral("VEICULO"));
        const qint64 numero = m_modulo.proximoCodigo(QStringLiteral("Select max(EntradaN) as EntradaN from TbServico"));
        m_servico.insert();
        // BtnFecharClick looks at btncancelar to decide whether to save first, so the buttons are
        // set before it is called.
        habilitaGravaCancela(true);
        m_servico.setValue(QStringLiteral("ENTRADAN"), numero);
        // Counted from the due moment itself, without the tolerance: due at 14:00 and leaving at
        // 14:25, the customer is charged for 25 minutes.
        m_servico.setValue(QStringLiteral("DATAENTRADA"), vence.date());
        m_servico.setValue(QStringLiteral("HORAENTRADA"), vence.time());
        m_servico.setValue(QStringLiteral("PLACA"), placa);
        m_servico.setValue(QStringLiteral("VEICULO"), veiculo);
        m_servico.setValue(QStringLiteral("ESPECIE"), QStringLiteral("H"));
        // Being private and hourly, the new ticket takes the regular path of BtnFecharClick and
        // does not come back here.
        m_servico.setValue(QStringLiteral("TIPO"), QStringLiteral("P"));
        m_servico.setValue(QStringLiteral("CONVENIO"), QStringLiteral("Particular"));
        // Asks for confirmation like any other closing; a refusal throws Abort and the
        // confirmation below is not reached.
        BtnFecharClick();
    }
    m_principal.ConfirmaTransacao();
}

// ---------------------------------------------------------------------------------------------
// Receipts

void TFLancamento::ImprimeCupomEntrada() {
    const Table& v = valores();
    // The receipt text is built from two field readers, one for the ticket and one for the
    // settings, so the layout rules need no dataset. This one follows the current row, which must
    // be the ticket to print.
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v](const QString& f) { return v.value(f); };
    m_principal.ImprimeCabecalho(QStringLiteral("S"));
    for (const QString& l : corpoCupomEntrada(ticket, ajustes))
        m_principal.ImprimeLinha(l);
    m_principal.FinalizaCupom();
}

void TFLancamento::ImprimeCupomSaida(const QString& rodape) {
    const Table& v = valores();
    const Campos ticket = [this](const QString& f) { return m_servico.value(f); };
    const Campos ajustes = [&v, rodape](const QString& f) -> QVariant {
        // A chosen footer takes the place of all the comments: COMENTARIO1 gives the chosen text
        // and the other COMENTARIO fields give NULL. Other settings fields are read as usual.
        if (!rodape.isEmpty() && f.startsWith(QLatin1String("COMENTARIO")))
            return f == QLatin1String("COMENTARIO1") ? QVariant(rodape) : QVariant();
        return v.value(f);
    };
    m_principal.ImprimeCabecalho(QStringLiteral("S"));
    for (const QString& l : corpoCupomSaida(ticket, ajustes))
        m_principal.ImprimeLinha(l);
    m_principal.FinalizaCupom();
}

void TFLancamento::btnimprimirClick() {
    // Taken now, because filtering the list moves the cursor; restauraLista searches for this
    // plate afterwards.
    const QString placa = EditPlaca->text();
    if (!m_servico.active() || m_servico.isEmpty())
        return;
    if (!m_servico.isNull(QStringLiteral("DATASAIDA")))
        ui::refuse(kJaFechada, QStringLiteral("Conta já fechada."));
    if (btncancelar->isEnabled())
        btngravarClick();
    // For a prepaid ticket this button takes the payment instead of printing an entry. It returns
    // before the guard below is made, since Gerapago restores the list itself.
    if (m_servico.text(QStringLiteral("TIPO")) == QLatin1String("G")) {
        EntraPago();
        edt_NumSaida->setFocus();
        return;
    }
    // Made before the question, so the list is reloaded after a "No" as well as after printing.
    const auto restaura = qScopeGuard([this, placa] { ui::guarded([this, placa] { restauraLista(placa); }); });
    if (Prompt::message(QStringLiteral("Deseja mesmo imprimir esta entrada?"), QStringLiteral("Imprimir?"),
                        Prompt::Icon::Question, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    selecionaSo(m_servico.integer(QStringLiteral("ENTRADAN")), true);
    ImprimeCupomEntrada();
    edt_NumSaida->setFocus();
}

void TFLancamento::restauraLista(const QString& placa) {
    RadioGroup2Click();
    // A case-blind prefix search: abc finds ABC1234. With an empty plate the cursor stays where
    // the reload left it.
    if (!placa.isEmpty())
        m_servico.locate(QStringLiteral("PLACA"), placa, LocateMode::PrefixNoCase);
}

void TFLancamento::BtnExportaVornexClick() {
    if (editando())
        ErroCampo();
    // Stays empty when no ticket is current, and the export is then called without a sale. A
    // ticket without TOTAL is passed with zero.
    std::optional<exportacao::Venda> venda;
    if (m_servico.active() && !m_servico.isEmpty())
        venda = exportacao::Venda{m_servico.integer(QStringLiteral("ENTRADAN")),
                                  dinheiro(QStringLiteral("TOTAL")).value_or(Money())};
    exportacao::exporta(m_principal.servicos(), venda);
}

void TFLancamento::BitBtn1Click() {}

// ---------------------------------------------------------------------------------------------
// Wash items and cash tendered

void TFLancamento::DBRadioGroup3Click(int index) {
    // The order must match the options of DBRadioGroup3, because the index picks the price column.
    static const char* const precos[] = {"VRINTERNA", "VREXTERNA", "VRCOMPLETA"};
    if (index >= 0 && index < 3) {
        const QVariant preco = valores().value(QLatin1String(precos[index]));
        // The price is copied into the ticket at the click, so a later change of the settings does
        // not alter this ticket. An index outside the three options leaves VRITENS as it is.
        m_servico.setValue(QStringLiteral("VRITENS"), preco);
    }
    for (QCheckBox* c : {CkCera, CkMotor, CkServico})
        c->setEnabled(index != 0);
}

void TFLancamento::complementoClick(QCheckBox* box, const QString& campo) {
    // A click is a change of the ticket, as typing into one of its fields.
    if (m_servico.state() == DsState::Browse)
        m_servico.edit();
    // The charge has the same column name in the settings and in the ticket. Unchecking writes
    // NULL, which mostraComplementos shows as an unmarked box.
    m_servico.setValue(campo, box->isChecked() ? valores().value(campo) : QVariant());
}

void TFLancamento::mostraComplementos() {
    // The marks follow the ticket shown: checked when it carries the charge.
    const bool ativo = m_servico.active() && !m_servico.isEmpty();
    // Signals are held back while the boxes are set, because this is display and not a choice by
    // the attendant.
    const QSignalBlocker a(CkCera), b(CkMotor);
    CkCera->setChecked(ativo && !m_servico.isNull(QStringLiteral("VRCERA")));
    CkMotor->setChecked(ativo && !m_servico.isNull(QStringLiteral("VRMOTOR")));
}

// True means the key has been dealt with and must not reach the field; false lets the field have
// it.
bool TFLancamento::teclaDinheiro(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Insert:
        executa([this] { btnnovoClick(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        executa([this] { EditDinheiroEnter(); });
        return true;
    // Backspace carries a control character, which the printable test below would let through, so
    // it needs its own case to be held back.
    case Qt::Key_Backspace:
        return true;
    default:
        break;
    }
    const QString t = key->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return false; // Delete, arrows, Tab
    // Of the printable keys, digits and the decimal comma pass: 7 gives false, while a letter, a
    // space or a point gives true.
    return !(t.size() == 1 && ((t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9')) || t[0] == QLatin1Char(',')));
}

void TFLancamento::EditDinheiroEnter() {
    const std::optional<Money> recebido = Money::parse(EditDinheiro->text());
    // The point is refused separately, since text can be pasted past the key filter and the
    // decimal sign here is the comma.
    if (!recebido || EditDinheiro->text().contains(QLatin1Char('.')))
        ui::refuse(QStringLiteral("'%1' não é um valor válido.").arg(EditDinheiro->text()), QStringLiteral("Troco"));
    const Money total = dinheiro(QStringLiteral("TOTAL")).value_or(Money());
    // 50,00 tendered for a total of 32,50 shows 17,50. A smaller amount than the total gives a
    // negative result, and a NULL TOTAL counts as zero.
    LBTroco->setText(fmt::reais(*recebido - total));
}

void TFLancamento::saiDinheiro() {
    // Both are cleared so that the next customer's ticket does not appear beside the previous
    // change.
    EditDinheiro->clear();
    LBTroco->clear();
    edt_NumSaida->setFocus();
}

} // namespace tarvona::desk
