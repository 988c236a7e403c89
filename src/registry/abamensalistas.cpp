#include "registry/abamensalistas.h"

#include "core/errors.h"
#include "core/formats.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvona::registry {

using ui::Prompt;

AbaMensalistas::AbaMensalistas(Servicos& servicos, QWidget* parent) : QWidget(parent), m_servicos(servicos) {
    auto* raiz = new QHBoxLayout(this);
    auto* esquerda = new QVBoxLayout;
    raiz->addLayout(esquerda, 3);
    m_lista = new QComboBox(this);
    m_lista->setObjectName(QStringLiteral("ListaMensalistas"));
    for (mensal::Lista l : {mensal::Lista::Ativos, mensal::Lista::Vencendo, mensal::Lista::Vencidos})
        m_lista->addItem(mensal::tituloLista(l), int(l));
    auto* rotuloLista = new QLabel(QStringLiteral("&Lista"), this);
    rotuloLista->setBuddy(m_lista);
    auto* topo = new QHBoxLayout;
    topo->addWidget(rotuloLista);
    topo->addWidget(m_lista, 1);
    esquerda->addLayout(topo);
    m_grade = new QTableWidget(0, 4, this);
    m_grade->setObjectName(QStringLiteral("GradeMensalistas"));
    m_grade->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome"),
                                        QStringLiteral("Placas"), QStringLiteral("Pago até")});
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    m_grade->horizontalHeader()->setStretchLastSection(true);
    esquerda->addWidget(m_grade, 1);

    auto* form = new QFormLayout;
    raiz->addLayout(form, 2);
    const auto campo = [this, form](const char* nome, const QString& rotulo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        form->addRow(rotulo, e);
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!m_preenchendo)
                m_alterado = true;
        });
        return e;
    };
    m_nome = campo("EditNomeMensalista", QStringLiteral("&Nome"));
    m_nome->setMaxLength(60);
    m_documento = campo("EditDocumentoMensalista", QStringLiteral("CP&F/CNPJ"));
    m_fone = campo("EditFoneMensalista", QStringLiteral("&Telefone"));
    m_fone->setMaxLength(20);
    for (int i = 0; i < mensal::kMaxPlacas; ++i) {
        m_placas[i] = campo(QStringLiteral("EditPlaca%1Mensalista").arg(i + 1).toLatin1().constData(),
                            QStringLiteral("Placa &%1").arg(i + 1));
        m_placas[i]->setMaxLength(8);
    }
    m_valor = campo("EditValorMensalista", QStringLiteral("&Valor mensal"));
    m_dia = campo("EditDiaMensalista", QStringLiteral("&Dia de vencimento"));
    m_inicio = campo("EditInicioMensalista", QStringLiteral("&Início"));
    m_inicio->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    m_obs = campo("EditObsMensalista", QStringLiteral("&Observação"));
    m_obs->setMaxLength(200);
    m_pagoAte = new QLabel(this);
    m_pagoAte->setObjectName(QStringLiteral("LbPagoAteMensalista"));
    form->addRow(QStringLiteral("Pago até"), m_pagoAte);
    m_situacao = new QLabel(this);
    m_situacao->setObjectName(QStringLiteral("LbSituacaoMensalista"));
    form->addRow(QStringLiteral("Situação"), m_situacao);

    const auto botao = [this](const char* nome, const QString& texto, void (AbaMensalistas::*cmd)()) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        connect(b, &QPushButton::clicked, this, [this, cmd] { executa([this, cmd] { (this->*cmd)(); }); });
        return b;
    };
    auto* botoes = new QGridLayout;
    botoes->addWidget(botao("btnNovoMensalista", QStringLiteral("Novo (&A)"), &AbaMensalistas::novo), 0, 0);
    botoes->addWidget(botao("btnGravarMensalista", QStringLiteral("&Gravar"), &AbaMensalistas::grava), 0, 1);
    botoes->addWidget(
        botao("btnReceberMensalidade", QStringLiteral("&Receber mensalidade"), &AbaMensalistas::recebe), 1,
        0);
    botoes->addWidget(botao("btnCancelarPlano", QStringLiteral("Cancelar &plano"), &AbaMensalistas::cancela),
                      1, 1);
    botoes->addWidget(
        botao("btnImprimirLista", QStringLiteral("Imprimir lista (&M)"), &AbaMensalistas::imprimeLista), 2,
        0);
    botoes->addWidget(botao("btnCsvLista", QStringLiteral("&CSV"), &AbaMensalistas::salvaCsv), 2, 1);
    form->addRow(botoes);

    connect(m_lista, &QComboBox::currentIndexChanged, this, [this] { executa([this] { mostra(); }); });
    connect(m_grade, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (linha == anterior || m_preenchendo)
            return;
        executa([this, linha] { escolhe(linha); });
    });
    preenche(std::nullopt);
}

bool AbaMensalistas::executa(const std::function<void()>& acao) {
    return ui::guarded(acao);
}

mensal::Lista AbaMensalistas::qual() const {
    return mensal::Lista(m_lista->currentData().toInt());
}

void AbaMensalistas::mostra() {
    const QDate hoje = m_servicos.agora().date();
    m_linhas = mensal::lista(m_servicos.modulo().db(), qual(), hoje);
    m_preenchendo = true;
    m_grade->setRowCount(int(m_linhas.size()));
    int escolhida = -1;
    for (int i = 0; i < m_linhas.size(); ++i) {
        const mensal::Mensalista& m = m_linhas[i].m;
        const QStringList celulas{QString::number(m.codigo), m.nome, m.placas.join(u' '),
                                  fmt::date(m.pagoAte)};
        for (int c = 0; c < celulas.size(); ++c)
            m_grade->setItem(i, c, new QTableWidgetItem(celulas[c]));
        if (m.codigo == m_codigo)
            escolhida = i;
    }
    m_grade->resizeColumnsToContents();
    if (escolhida >= 0)
        m_grade->setCurrentCell(escolhida, 0);
    m_preenchendo = false;
}

void AbaMensalistas::sai() {
    if (!m_alterado)
        return;
    const QString nome = m_nome->text().trimmed();
    const QString quem =
        nome.isEmpty() ? QStringLiteral("novo mensalista") : QStringLiteral("%1 (mensalista)").arg(nome);
    switch (Prompt::saveChanges(quem)) {
    case Prompt::Answer::Yes:
        grava();
        break;
    case Prompt::Answer::No:
        m_alterado = false;
        break;
    default:
        throw Abort();
    }
}

void AbaMensalistas::escolhe(int linha) {
    sai();
    if (linha < 0 || linha >= m_linhas.size())
        return;
    m_codigo = m_linhas[linha].m.codigo;
    preenche(mensal::leMensalista(m_servicos.modulo().db(), m_codigo));
}

void AbaMensalistas::preenche(const std::optional<mensal::Mensalista>& m) {
    m_preenchendo = true;
    m_nome->setText(m ? m->nome : QString());
    m_documento->setText(m ? m->documento : QString());
    m_fone->setText(m ? m->fone : QString());
    for (int i = 0; i < mensal::kMaxPlacas; ++i)
        m_placas[i]->setText(m ? m->placas.value(i) : QString());
    m_valor->setText(m ? fmt::money(m->valor) : QString());
    m_dia->setText(m ? QString::number(m->diaVencimento) : QString());
    m_inicio->setText(m ? fmt::date(m->inicio) : fmt::date(m_servicos.agora().date()));
    m_obs->setText(m ? m->obs : QString());
    m_pagoAte->setText(m ? fmt::date(m->pagoAte) : QString());
    m_situacao->setText(!m         ? QStringLiteral("Novo")
                        : m->ativo ? QStringLiteral("Ativo")
                                   : QStringLiteral("Cancelado em %1").arg(fmt::date(m->cancelado)));
    m_codigo = m ? m->codigo : 0;
    m_alterado = false;
    m_preenchendo = false;
}

void AbaMensalistas::novo() {
    sai();
    preenche(std::nullopt);
    m_nome->setFocus();
}

void AbaMensalistas::grava() {
    mensal::Cadastro c;
    c.nome = m_nome->text();
    c.documento = m_documento->text();
    c.fone = m_fone->text();
    for (QLineEdit* p : m_placas)
        c.placas << p->text();
    c.valor = m_valor->text();
    bool ok = false;
    c.diaVencimento = m_dia->text().trimmed().toInt(&ok);
    if (!ok)
        c.diaVencimento = 0;
    c.inicio = fmt::parseDate(m_inicio->text().trimmed());
    qint64 codigo = 0;
    m_servicos.comando(
        [&] { codigo = mensal::gravaMensalista(m_servicos.modulo(), c, m_obs->text(), m_codigo); });
    preenche(mensal::leMensalista(m_servicos.modulo().db(), codigo));
    mostra();
}

void AbaMensalistas::recebe() {
    sai();
    if (m_codigo == 0)
        ui::refuse(QStringLiteral("Escolha na lista o mensalista que paga."));
    const auto m = mensal::leMensalista(m_servicos.modulo().db(), m_codigo);
    if (!m)
        ui::refuse(QStringLiteral("O mensalista %1 não existe mais.").arg(m_codigo));
    QString texto = QStringLiteral("1");
    if (!Prompt::input(QStringLiteral("Receber mensalidade"),
                       QStringLiteral("Meses a receber de %1 (%2 por mês, pago até %3):")
                           .arg(m->nome, fmt::currency(m->valor), fmt::date(m->pagoAte)),
                       texto))
        throw Abort();
    bool ok = false;
    const int meses = texto.trimmed().toInt(&ok);
    if (auto e = mensal::erroMeses(ok ? meses : 0))
        ui::refuse(*e);
    const Prompt::Answer pix = Prompt::message(
        QStringLiteral("%1 de %2: pago em PIX?\rSim: PIX. Não: dinheiro.")
            .arg(fmt::currency(m->valor.times(meses)), m->nome),
        QStringLiteral("Forma de pagamento"), Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
    if (pix == Prompt::Answer::Cancel)
        throw Abort();
    mensal::Recibo r;
    m_servicos.comando([&] {
        r = mensal::recebeMensalidade(
            m_servicos.modulo(), m->codigo, meses,
            pix == Prompt::Answer::Yes ? mensal::Forma::Pix : mensal::Forma::Dinheiro, m_servicos.agora());
    });
    preenche(mensal::leMensalista(m_servicos.modulo().db(), m->codigo));
    mostra();
    // Committed: the receipt now.
    m_servicos.ImprimeCabecalho(QStringLiteral("N"));
    for (const QString& l : mensal::corpoReciboMensalidade(r))
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

void AbaMensalistas::cancela() {
    sai();
    if (m_codigo == 0)
        ui::refuse(QStringLiteral("Escolha na lista o mensalista cujo plano acaba."));
    if (!Prompt::yesDestroys(
            QStringLiteral("Cancelar o plano do mensalista %1 (código %2)?\rSuas placas deixam "
                           "de ser de mensalista.")
                .arg(m_nome->text())
                .arg(m_codigo)))
        throw Abort();
    const qint64 codigo = m_codigo;
    m_servicos.comando(
        [&] { mensal::cancelaMensalista(m_servicos.modulo(), codigo, m_servicos.agora().date()); });
    preenche(mensal::leMensalista(m_servicos.modulo().db(), codigo));
    mostra();
}

void AbaMensalistas::imprimeLista() {
    const QDate hoje = m_servicos.agora().date();
    const QStringList linhas =
        mensal::linhasLista(qual(), mensal::lista(m_servicos.modulo().db(), qual(), hoje), hoje);
    m_servicos.ImprimeCabecalho(QStringLiteral("N"));
    for (const QString& l : linhas)
        m_servicos.ImprimeLinha(l);
    m_servicos.FinalizaCupom();
}

void AbaMensalistas::salvaCsv() {
    const QString caminho =
        Prompt::saveFile(QStringLiteral("Salvar lista de mensalistas"), QStringLiteral("csv"),
                         QStringLiteral("mensalistas.csv"), QStringLiteral("Arquivos CSV (*.csv)"));
    if (caminho.isEmpty())
        throw Abort();
    const QDate hoje = m_servicos.agora().date();
    const QByteArray dados = mensal::csvLista(mensal::lista(m_servicos.modulo().db(), qual(), hoje)).toUtf8();
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size() || !f.flush())
        ui::refuse(QStringLiteral("Não foi possível gravar o arquivo %1: verifique a pasta e o espaço livre.")
                       .arg(caminho));
    Prompt::info(QStringLiteral("Lista gravada em %1 (%2 mensalista(s)).")
                     .arg(caminho)
                     .arg(mensal::lista(m_servicos.modulo().db(), qual(), hoje).size()));
}

} // namespace tarvona::registry
