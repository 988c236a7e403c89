#include "receivables/receber.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "data/preservacondicao.h"
#include "printing/printer_error.h"
#include "services/servicos.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvona::receivables {

using ui::Prompt;

namespace {

const QString kSelecioneMsg = QStringLiteral("Selecione o Cliente, antes de efetuar a operação");
const QColor kNaoPago(Qt::red);
const QColor kPagoCor(0, 0, 128); // navy

// An invalid colour, which is what a default QColor holds, leaves the palette alone. LbTotal and
// LbPeriodo pass `{}` to keep the normal text colour.
void pinta(QLabel* l, const QColor& cor) {
    if (!cor.isValid())
        return;
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
}

QLabel* texto(const char* nome, const QColor& cor, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    l->setMinimumWidth(110);
    pinta(l, cor);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Refills the list just before it drops down. Nothing opens when the fill was stopped, or when it
// left the list without entries.
void ComboCliente::showPopup() {
    if (aoAbrir && !ui::guarded(aoAbrir))
        return;
    if (count() > 0)
        QComboBox::showPopup();
}

// Keeps references to the services and to their charges dataset, so both must outlive the window.
// Nothing is listed here; the first listing waits for showEvent.
TFReceber::TFReceber(Servicos& servicos, QWidget* parent)
    : QDialog(parent), m_servicos(servicos), m_receber(*servicos.modulo().TBReceber) {
    setObjectName(QStringLiteral("TFReceber"));
    setWindowTitle(QStringLiteral("Convênios"));
    montaTela();
}

// Makes a button whose click runs the member function through executa, so a refusal or an Abort
// thrown by the command ends there instead of travelling through Qt's signal delivery.
QPushButton* TFReceber::botao(QWidget* pai, const char* nome, const QString& texto,
                              void (TFReceber::*comando)()) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Enter in the client box must not take a payment.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this,
            [this, comando] { executa([this, comando] { (this->*comando)(); }); });
    return b;
}

// Calling one of the public Btn methods directly does not pass through here, so what it throws
// reaches that caller.
void TFReceber::executa(const std::function<void()>& comando) {
    ui::guarded(comando);
}

void TFReceber::montaTela() {
    const QDate hoje = m_servicos.agora().date();

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    m_de = new ui::CampoData(periodo, "DataDe", hoje);
    m_ate = new ui::CampoData(periodo, "DataAte", hoje);
    auto* lp = new QGridLayout(periodo);
    lp->addWidget(new QLabel(QStringLiteral("De:"), periodo), 0, 0);
    lp->addWidget(m_de, 0, 1);
    lp->addWidget(new QLabel(QStringLiteral("Até:"), periodo), 1, 0);
    lp->addWidget(m_ate, 1, 1);

    auto* grupo = new QGroupBox(QStringLiteral("Cliente:"), this);
    m_cliente = new ComboCliente(grupo);
    m_cliente->setObjectName(QStringLiteral("ComboCliente"));
    m_cliente->setEditable(true);
    m_cliente->setInsertPolicy(QComboBox::NoInsert);
    m_cliente->setMinimumWidth(220);
    m_cliente->setEditText(kSelecione);
    m_cliente->aoAbrir = [this] { preencheClientes(); };
    connect(m_cliente, &QComboBox::textActivated, this, [this] { executa([this] { clienteEscolhido(); }); });
    connect(m_cliente->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { executa([this] { clienteEscolhido(); }); });
    auto* lc = new QGridLayout(grupo);
    lc->addWidget(m_cliente, 0, 0, 1, 3);
    lc->addWidget(botao(grupo, "BtnReceber", QStringLiteral("&Receber"), &TFReceber::BtnReceberClick), 0, 3);
    lc->addWidget(
        botao(grupo, "BtnExtrato", QStringLiteral("&Imprimir Extrato"), &TFReceber::BtnExtratoClick), 0, 4);
    lc->addWidget(botao(grupo, "BtnPagos", QStringLiteral("&Pagos"), &TFReceber::BtnPagosClick), 1, 0);
    lc->addWidget(botao(grupo, "BtnNaoPagos", QStringLiteral("&Não Pagos"), &TFReceber::BtnNaoPagosClick), 1,
                  1);
    lc->addWidget(botao(grupo, "BtnTodos", QStringLiteral("&Todos"), &TFReceber::BtnTodosClick), 1, 2);

    auto* gerais = new QVBoxLayout;
    gerais->addWidget(botao(this, "BtnTodosNaoPagos", QStringLiteral("Todos Não P&agos"),
                            &TFReceber::BtnTodosNaoPagosClick));
    gerais->addWidget(
        botao(this, "BtnTodosPagos", QStringLiteral("To&dos Pagos"), &TFReceber::BtnTodosPagosClick));
    gerais->addWidget(botao(this, "BtnTodosGeral", QStringLiteral("Tod&os"), &TFReceber::BtnTodosGeralClick));
    auto* geraisDir = new QVBoxLayout;
    geraisDir->addWidget(botao(this, "BtnCancelaFiltro", QStringLiteral("&Cancela Filtro"),
                               &TFReceber::BtnCancelaFiltroClick));
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    sair->setAutoDefault(false);
    connect(sair, &QPushButton::clicked, this, &QDialog::accept);
    geraisDir->addWidget(sair);
    geraisDir->addStretch();

    auto* topo = new QHBoxLayout;
    topo->addWidget(periodo);
    topo->addWidget(grupo, 1);
    topo->addLayout(gerais);
    topo->addLayout(geraisDir);

    auto coluna = [](const QString& campo, const QString& titulo) {
        data::DatasetModel::Column c;
        c.field = campo;
        c.title = titulo;
        return c;
    };
    m_grid = new ui::DbGrid(&m_receber,
                            {coluna(data::col::CODIGO, QStringLiteral("Código")),
                             coluna(data::col::DATA, QStringLiteral("DATA")),
                             coluna(data::col::FANTASIA, QStringLiteral("Nome")),
                             coluna(data::col::PLACA, QStringLiteral("PLACA")),
                             coluna(data::col::SUBTOTAL, QStringLiteral("SUBTOTAL")),
                             coluna(data::col::DESCONTO, QStringLiteral("DESCONTO")),
                             coluna(data::col::TOTAL, QStringLiteral("TOTAL")),
                             coluna(data::col::SITUACAO, QStringLiteral("Situação")),
                             coluna(data::col::ENTRADAN, QStringLiteral("Nº Entrada")),
                             coluna(data::col::DATAENTRADA, QStringLiteral("Data entrada")),
                             coluna(data::col::HORAENTRADA, QStringLiteral("Hora entrada")),
                             coluna(data::col::DATASAIDA, QStringLiteral("Data saída")),
                             coluna(data::col::HORASAIDA, QStringLiteral("Hora Saída"))},
                            this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->datasetModel()->setRowColor([](const data::Table& t, int row) {
        return t.windowValue(row, t.fieldIndex(data::col::SITUACAO)).isNull() ? kNaoPago : kPagoCor;
    });

    m_total = texto("LbTotal", {}, this);
    m_naoPago = texto("LbNaoPago", kNaoPago, this);
    m_pago = texto("LbPago", kPagoCor, this);
    m_periodo = texto("LbPeriodo", {}, this);
    auto* rodape = new QGridLayout;
    auto* capTotal = new QLabel(QStringLiteral("Total"), this);
    auto* capNaoPago = new QLabel(QStringLiteral("Não Pago"), this);
    pinta(capNaoPago, kNaoPago);
    auto* capPago = new QLabel(QStringLiteral("Pago"), this);
    pinta(capPago, kPagoCor);
    rodape->addWidget(new QLabel(QStringLiteral("Data da Movimentação"), this), 0, 0);
    rodape->addWidget(m_periodo, 1, 0);
    rodape->setColumnStretch(1, 1);
    rodape->addWidget(capTotal, 0, 2);
    rodape->addWidget(m_total, 1, 2);
    rodape->addWidget(capNaoPago, 0, 3);
    rodape->addWidget(m_naoPago, 1, 3);
    rodape->addWidget(capPago, 0, 4);
    rodape->addWidget(m_pago, 1, 4);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(topo);
    lay->addWidget(m_grid, 1);
    lay->addLayout(rodape);
    resize(1000, 600);
}

// Qt can send this event again, for example when the window is restored, and a second pass would
// replace the user's listing with every client's. The flag is set before the command, so a listing
// that fails is not repeated at the next show either.
void TFReceber::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        executa([this] { BtnCancelaFiltroClick(); });
    }
}

// ---------------------------------------------------------------------------------------------
// Listings

QString TFReceber::nomeCliente() const {
    return m_cliente->currentText();
}

// Returns just when a name is there, since refuse throws. The name may still belong to nobody,
// because the box takes free text; clienteCadastrado checks that.
QString TFReceber::exigeCliente() {
    const QString nome = nomeCliente();
    // A blank box names nobody either.
    if (nome == kSelecione || nome.trimmed().isEmpty())
        ui::refuse(kSelecioneMsg);
    return nome;
}

// Dereferencing `c` at the end relies on refuse not returning when the optional is empty.
Cliente TFReceber::clienteCadastrado(const QString& nome) {
    const std::optional<Cliente> c = cliente(m_servicos.modulo().db(), nome);
    if (!c)
        ui::refuse(QStringLiteral("Não há cliente cadastrado com o nome \"%1\".\rEscolha o cliente na lista.")
                       .arg(nome));
    return *c;
}

// The dates are read once, so the condition and the remembered period cannot differ. The
// remembered values change after open() has returned, and Totalizar comes last because it reads
// them.
void TFReceber::lista(Situacao situacao, const std::optional<QString>& nome) {
    const QDate de = m_de->date(), ate = m_ate->date();
    // Closed first so the new condition costs one read, also when its text did not change.
    m_receber.close();
    m_receber.setFilter(condicao(de, ate, situacao, nome));
    m_receber.setFiltered(true);
    m_receber.open();
    // Empty text stands for every client. It cannot clash with a chosen name, because exigeCliente
    // and clienteEscolhido let no blank one through.
    m_listado = nome.value_or(QString());
    m_situacao = situacao;
    m_listaDe = de;
    m_listaAte = ate;
    Totalizar();
}

void TFReceber::listaCliente(Situacao situacao) {
    lista(situacao, exigeCliente());
}

// The box goes back to the prompt so that it agrees with the grid, and so that leaving it later
// does not list a single client again.
void TFReceber::listaTodos(Situacao situacao) {
    m_cliente->setEditText(kSelecione);
    lista(situacao, std::nullopt);
}

// Leaves the grid alone when it already shows this client and period, which keeps a listing of
// paid or unpaid charges as it is. With client A listed as Pagas, a new end date lists A again as
// Pagas, while another name in the box lists that client as Todas.
void TFReceber::emDia(const QString& nome) {
    if (nome != m_listado || m_de->date() != m_listaDe || m_ate->date() != m_listaAte)
        lista(nome == m_listado ? m_situacao : Situacao::Todas, nome);
}

void TFReceber::BtnNaoPagosClick() {
    listaCliente(Situacao::NaoPagas);
}
void TFReceber::BtnPagosClick() {
    listaCliente(Situacao::Pagas);
}
void TFReceber::BtnTodosClick() {
    listaCliente(Situacao::Todas);
}
void TFReceber::BtnTodosNaoPagosClick() {
    listaTodos(Situacao::NaoPagas);
}
void TFReceber::BtnTodosPagosClick() {
    listaTodos(Situacao::Pagas);
}
void TFReceber::BtnTodosGeralClick() {
    listaTodos(Situacao::Todas);
}
void TFReceber::BtnCancelaFiltroClick() {
    listaTodos(Situacao::Todas);
}

// Runs also when the box merely loses focus. Without the comparison with m_listado, that would
// turn a listing of unpaid charges back into one of all states.
void TFReceber::clienteEscolhido() {
    const QString nome = nomeCliente();
    if (nome == kSelecione || nome.trimmed().isEmpty() || nome == m_listado)
        return;
    lista(Situacao::Todas, nome);
}

void TFReceber::preencheClientes() {
    // Saved because clear() empties the edit text too, and opening the list must not lose what the
    // user typed.
    const QString texto = nomeCliente();
    QStringList nomes = m_servicos.modulo().nomesClientes();
    // Clients without a short name would appear as blank entries, which exigeCliente refuses.
    nomes.removeAll(QString());
    {
        // Clearing and refilling would otherwise emit change signals for a choice the user did not
        // make.
        const QSignalBlocker quieto(m_cliente);
        m_cliente->clear();
        m_cliente->addItems(nomes);
        // Adding to an empty box selects its first entry. Dropping that selection also clears the
        // edit text, so the saved text has to be put back after it.
        m_cliente->setCurrentIndex(-1);
        m_cliente->setEditText(texto);
    }
    if (nomes.isEmpty())
        Prompt::message(QStringLiteral("Você precisa ter no mínimo um cliente cadastrado"));
}

// While the filter is on, the totals are asked for by the remembered client, state and period,
// which lets a listing of every client use the day totals. With the filter off they are summed
// from the dataset itself.
void TFReceber::Totalizar() {
    m_totais = m_receber.filtered() ? totaliza(m_servicos.modulo().db(), m_listaDe, m_listaAte, m_situacao,
                                               m_listado.isEmpty() ? std::nullopt : std::optional(m_listado))
                                    : totaliza(m_receber);
    const TextosTotais t = textos(m_totais);
    m_total->setText(t.total);
    m_naoPago->setText(t.naoPago);
    m_pago->setText(t.pago);
    m_periodo->setText(QStringLiteral("De: ") + fmt::date(m_de->date()) + QStringLiteral("   Até: ") +
                       fmt::date(m_ate->date()));
}

// ---------------------------------------------------------------------------------------------
// Payment and statement

void TFReceber::imprime(const Fatura& fatura) {
    // linhasFatura supplies just the body, so the header goes before it and the closing after. A
    // failure on the way passes to the caller, which knows whether anything had been recorded.
    m_servicos.ImprimeCabecalho(QStringLiteral("N"));
    for (const QString& l : linhasFatura(fatura))
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

// Checks the client, lists the unpaid charges, asks, pays, lists again and prints. The refusals
// before the payment all throw, so nothing is written without a Yes.
void TFReceber::BtnReceberClick() {
    const QString nome = exigeCliente();
    // Without a registered client the receipt would carry another client's header.
    const Cliente c = clienteCadastrado(nome);
    listaCliente(Situacao::NaoPagas);
    // The listing holds unpaid charges alone, so its total is the debt; charges that add up to
    // zero stop here as well.
    if (m_totais.total.isZero()) {
        Prompt::message(
            QStringLiteral("Este cliente não tem nenhum débito.\rNão é possivel gerar recebimento."),
            QStringLiteral("Sem Débito"), Prompt::Icon::Information);
        // With the filter off the grid is no longer one client's, so the remembered name is
        // emptied too. That also makes emDia list again before a statement.
        m_receber.setFiltered(false);
        m_listado.clear();
        Totalizar();
        throw Abort();
    }
    if (Prompt::message(QStringLiteral("Deseja mesmo gerar o recebimento de %1 do cliente %2?")
                            .arg(fmt::currency(m_totais.total), c.nome),
                        QStringLiteral("Atenção"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();

    // The payment covers the period whose total was confirmed. Copies are needed because the next
    // call of lista overwrites both members.
    const QDate de = m_listaDe, ate = m_listaAte;
    Pagamento p;
    // Written, marked and committed before the paper is in the customer's hand.
    m_servicos.comando([&] { p = recebe(m_servicos.modulo(), c.nome, de, ate, m_servicos.agora().date()); });
    // The charges just paid no longer fit the unpaid condition. Listing them before printing shows
    // their new state even if the printer fails.
    lista(Situacao::Todas, nome);
    // Reached when the charges were settled elsewhere while the question was open: the total was
    // not zero then, but recebe found nothing to pay.
    if (p.codigo == 0)
        ui::refuse(QStringLiteral("Este cliente não tem nenhum débito.\rNão é possivel gerar recebimento."),
                   QStringLiteral("Sem Débito"), Prompt::Icon::Information);
    // The payment is already committed, so a printer failure has to be told apart from a failed
    // payment, or the user might charge the client twice.
    try {
        // The amount is the one recebe wrote, not the earlier total on screen. The partial texts
        // stay empty because a receipt does not print them.
        imprime({de, ate, c, p.cobrancas, {fmt::reais(p.valor), {}, {}}, true});
    } catch (const PrinterError& e) {
        ui::refuse(QStringLiteral("O recebimento foi gravado, mas o recibo não foi impresso.\r") +
                       e.message(),
                   QStringLiteral("Impressora"), Prompt::Icon::Error);
    }
}

void TFReceber::BtnExtratoClick() {
    const QString nome = exigeCliente();
    const Cliente c = clienteCadastrado(nome);
    // The statement prints what the grid lists: the client in the box, over the period chosen.
    emDia(nome);
    if (Prompt::message(QStringLiteral("Deseja mesmo imprimir a fatura do Cliente selecionado?"),
                        QStringLiteral("Imprimir?"), Prompt::Icon::Question,
                        Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        throw Abort();
    // The charges are read under the grid's own condition, so a listing of paid charges prints
    // just those, with totals to match.
    imprime({m_listaDe, m_listaAte, c, cobrancas(m_servicos.modulo().db(), m_receber.condition()),
             textos(m_totais), false});
}

void abreReceber(Servicos& servicos, QWidget* parent) {
    // A payment's rollback would take the desk's unsaved ticket with it.
    servicos.ErroCampoExecute();
    // The window is local to the lambda, so its grid is gone before the dataset gets its condition
    // back.
    data::preservaCondicao(*servicos.modulo().TBReceber, [&] {
        TFReceber janela(servicos, parent ? parent : QApplication::activeWindow());
        janela.exec();
    });
}

} // namespace tarvona::receivables
