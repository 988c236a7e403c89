// Layout of the registrations window: the tabs and their controls.
#include "registry/cadastro.h"

#include "cash/gaveta.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "data/table.h"
#include "registry/abamensalistas.h"
#include "registry/avancado.h"
#include "registry/pixparametros.h"
#include "registry/veiculos.h"
#include "ui/dbcontrols.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvona::registry {

namespace {

QLabel* rotulo(const QString& texto, QWidget* pai) {
    return new QLabel(texto, pai);
}

// "&Gravar" and "&Sair" at the foot of a settings tab.
QHBoxLayout* rodape(QPushButton* gravar, QPushButton* sair) {
    // Made without a parent: the page's addLayout takes it over. The stretch comes first, so the
    // buttons sit at the right, and montaParametros relies on that when it inserts its test button
    // at index 0.
    auto* lay = new QHBoxLayout;
    lay->addStretch();
    if (gravar)
        lay->addWidget(gravar);
    lay->addWidget(sair);
    return lay;
}

} // namespace

QPushButton* TFCadastro::botao(QWidget* pai, const char* nome, const QString& texto, const QString& dica,
                               void (TFCadastro::*comando)()) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    b->setAutoDefault(false);
    if (comando)
        connect(b, &QPushButton::clicked, this,
                [this, comando] { executa([this, comando] { (this->*comando)(); }); });
    else // "&Sair": closing does the rest
        connect(b, &QPushButton::clicked, this, &QWidget::close);
    return b;
}

// Text editor bound to one column by the link that DbEdit carries. Links of the settings row are
// collected here, while those of the client row are gathered by the constructor, which picks them
// by their table.
QLineEdit* TFCadastro::editor(QWidget* pai, const char* nome, data::Table* t, const QString& campo) {
    auto* e = new ui::DbEdit(t, campo, pai);
    e->setObjectName(QLatin1String(nome));
    // No length cap on typing: a longer text is refused on leaving, the limit named, instead of being
    // cut where it is pasted.
    if (t == &m_valores)
        m_linksValores << e->link();
    return e;
}

// A money or hour-quantity editor of the settings row: shows the schema's format, and text that is
// not a number (or a negative one) is refused with the editor's own label.
QLineEdit* TFCadastro::numero(QWidget* pai, const char* nome, const QString& campo, const QString& rotulo,
                              bool horas) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.000,000")));
    data::Table* t = &m_valores;
    auto* link = new ui::FieldLink(
        e, t, campo,
        [e, t, campo, rotulo, horas]() -> QVariant {
            QVariant v;
            try {
                v = ui::FieldLink::parseText(*t, campo, e->text());
            } catch (const Error&) {
                throw Error(QStringLiteral("\"%1\" não é um número válido para %2.\nDigite %3.")
                                .arg(e->text().trimmed(), rotulo,
                                     horas ? QStringLiteral("as horas como 2 ou 1,5")
                                           : QStringLiteral("o valor como 1.234,56 ou 5,50")));
            }
            if (!v.isNull() && v.value<Money>() < Money())
                throw Error(QStringLiteral("%1 não pode ser negativo.").arg(rotulo));
            return v;
        },
        // Hours have no display format: the plain number, "2", "2,5", "1,25".
        [e, horas](const QVariant& v) {
            e->setText(horas ? data::Table::formatValue(v, QString()) : ui::FieldLink::formatValue(v));
        });
    connect(e, &QLineEdit::textEdited, link, [link] { link->edited(); });
    m_numeros << Numero{e, link, rotulo};
    m_linksValores << link;
    m_editorDaColuna.insert(campo, e);
    return e;
}

QLineEdit* TFCadastro::inteiro(QWidget* pai, const char* nome, const QString& campo, const QString& rotulo,
                               const QString& exemplo) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    auto* link = new ui::FieldLink(
        e, &m_valores, campo,
        [e, rotulo, exemplo]() -> QVariant {
            const QString t = e->text().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok)
                throw Error(QStringLiteral("\"%1\" não é um número inteiro para %2.\nDigite %3.")
                                .arg(t, rotulo, exemplo));
            return n;
        },
        [e](const QVariant& v) { e->setText(v.isNull() ? QString() : QString::number(v.toLongLong())); });
    connect(e, &QLineEdit::textEdited, link, [link] { link->edited(); });
    m_numeros << Numero{e, link, rotulo};
    m_linksValores << link;
    m_editorDaColuna.insert(campo, e);
    return e;
}

QCheckBox* TFCadastro::opcao(QWidget* pai, const char* nome, const QString& campo, const QString& texto) {
    auto* c = new QCheckBox(texto, pai);
    c->setObjectName(QLatin1String(nome));
    auto* link = new ui::FieldLink(
        c, &m_valores, campo,
        [c]() -> QVariant { return c->isChecked() ? QVariant(QStringLiteral("S")) : QVariant(); },
        [c](const QVariant& v) {
            const QSignalBlocker quieto(c);
            c->setChecked(v.toString().trimmed() == QLatin1String("S"));
        });
    connect(c, &QCheckBox::toggled, link, [link] { link->edited(); });
    m_linksValores << link;
    m_editorDaColuna.insert(campo, c);
    return c;
}

void TFCadastro::montaTela() {
    setObjectName(QStringLiteral("FCadastro"));
    setWindowTitle(QStringLiteral("CADASTROS"));
    auto* lay = new QVBoxLayout(this);
    m_abas = new QTabWidget(this);
    m_abas->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(m_abas);
    m_abaConvenios = montaConvenios();
    m_abas->addTab(m_abaConvenios, QStringLiteral("Convênios"));
    m_abaValores = montaValores();
    m_abas->addTab(m_abaValores, QStringLiteral("Valores"));
    m_abaImpressao = montaImpressao();
    m_abas->addTab(m_abaImpressao, QStringLiteral("Impressão"));
    m_abaMensagens = montaMensagens();
    m_abas->addTab(m_abaMensagens, QStringLiteral("Mensagens"));
    m_abaParametros = montaParametros();
    m_abas->addTab(m_abaParametros, QStringLiteral("Parâmetros"));
    m_abaAvancado = new AbaAvancado(m_servicos);
    m_abas->addTab(m_abaAvancado, QStringLiteral("Avançado"));
    m_abaVeiculos = montaVeiculos();
    m_abas->addTab(m_abaVeiculos, QStringLiteral("Tabela de Veículos"));
    m_abaMensalistas = new AbaMensalistas(m_servicos);
    m_abas->addTab(m_abaMensalistas, QStringLiteral("Mensalistas"));
    const char* const nomes[] = {"TabConvenios",  "TabValores",  "TabImpressao", "TabMensagens",
                                 "TabParametros", "TabAvancado", "TabVeiculos",  "TabMensalistas"};
    for (int i = 0; i < m_abas->count(); ++i)
        m_abas->widget(i)->setObjectName(QLatin1String(nomes[i]));
    resize(720, 520);
}

QWidget* TFCadastro::montaConvenios() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);

    auto* barra = new QHBoxLayout;
    m_primeiro = botao(aba, "btnPrimeiro", QStringLiteral("|<"), QStringLiteral("Primeiro Registro(Home)"),
                       &TFCadastro::btnPrimeiroClick);
    m_voltar = botao(aba, "btnVoltar", QStringLiteral("<"), QStringLiteral("Registro Anterior (PgUp)"),
                     &TFCadastro::btnVoltarClick);
    m_avancar = botao(aba, "btnAvancar", QStringLiteral(">"), QStringLiteral("Próximo Registro (PgDn)"),
                      &TFCadastro::btnAvancarClick);
    m_ultimo = botao(aba, "btnUltimo", QStringLiteral(">|"), QStringLiteral("Último Registro(End)"),
                     &TFCadastro::btnUltimoClick);
    auto* novo =
        botao(aba, "btnnovo", QStringLiteral("&Novo"), QStringLiteral("Insert"), &TFCadastro::btnnovoClick);
    m_gravar =
        botao(aba, "btngravar", QStringLiteral("&Grava"), QStringLiteral("F2"), &TFCadastro::btngravarClick);
    m_cancelar = botao(aba, "btncancelar", QStringLiteral("&Cancela"), QStringLiteral("Alt+C"),
                       &TFCadastro::btncancelarClick);
    auto* exclui = botao(aba, "btnexcluir", QStringLiteral("&Exclui"), QStringLiteral("Alt+A"),
                         &TFCadastro::btnexcluirClick);
    for (QPushButton* b : {m_primeiro, m_voltar, m_avancar, m_ultimo, novo, m_gravar, m_cancelar, exclui})
        barra->addWidget(b);
    barra->addStretch();
    lay->addLayout(barra);
    for (QPushButton* b : {m_primeiro, m_voltar, m_avancar, m_ultimo, m_gravar, m_cancelar})
        b->setEnabled(false);

    auto* grade = new QGridLayout;
    struct Campo {
        const char* nome;
        const char* campo;
        const char* rotulo;
    };
    const Campo campos[] = {
        {"EditCliCodigo", "CODCLIENTE", "Código do Cliente"},
        {"EditCliData", "DATA", "Data"},
        {"EditCliNomeOficial", "NOME", "Nome Oficial"},
        {"EditCliNome", "NOMEFANTASIA", "Nome"},
        {"EditCliEndereco", "ENDERECO", "Endereço"},
        {"EditCliBairro", "BAIRRO", "Bairro"},
        {"EditCliCep", "CEP", "CEP"},
        {"EditCliCidade", "CIDADE", "Cidade"},
        {"EditCliUf", "UF", "Uf"},
        {"EditCliCgc", "CGC", "CGC / CPF"},
        {"EditCliIe", "IE", "Inscrição Estadual / RG"},
        {"EditCliFone", "FONE", "Telefone"},
        {"EditCliFax", "FONEFAX", "Fax"},
    };
    int linha = 0;
    for (const Campo& c : campos) {
        QLineEdit* e = nullptr;
        if (QLatin1String(c.campo) == QLatin1String("DATA")) {
            // The registration day: a timestamp kept as a day, shown and typed dd/mm/yyyy.
            e = new QLineEdit(aba);
            e->setObjectName(QLatin1String(c.nome));
            data::Table* t = &m_cliente;
            auto* link = new ui::FieldLink(
                e, t, data::col::DATA,
                [e]() -> QVariant {
                    if (e->text().trimmed().isEmpty())
                        return {};
                    const QDate d = fmt::parseDate(e->text());
                    if (!d.isValid())
                        throw Error(
                            QStringLiteral("\"%1\" não é uma data válida. Digite a data como dd/mm/aaaa.")
                                .arg(e->text().trimmed()));
                    return d; // a day: some days have no local midnight
                },
                [e](const QVariant& v) { e->setText(v.isNull() ? QString() : fmt::date(v.toDate())); });
            connect(e, &QLineEdit::textEdited, link, [link] { link->edited(); });
        } else {
            e = editor(aba, c.nome, &m_cliente, QLatin1String(c.campo));
        }
        if (QLatin1String(c.campo) == QLatin1String("CODCLIENTE"))
            e->setReadOnly(true);
        grade->addWidget(rotulo(QString::fromUtf8(c.rotulo), aba), linha, 0);
        grade->addWidget(e, linha, 1);
        ++linha;
    }
    m_nomeOficial = aba->findChild<QLineEdit*>(QStringLiteral("EditCliNomeOficial"));
    m_nome = aba->findChild<QLineEdit*>(QStringLiteral("EditCliNome"));
    lay->addLayout(grade);
    lay->addStretch();
    return aba;
}

QWidget* TFCadastro::montaValores() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);
    auto* estacionamento = new QGroupBox(QStringLiteral("Estacionamento"), aba);
    auto* est = new QGridLayout(estacionamento);

    auto* dia = new QGroupBox(QStringLiteral("Dia"), estacionamento);
    auto* diaLay = new QFormLayout(dia);
    diaLay->addRow(QStringLiteral("Valor da Diária"), numero(dia, "EditVrDiaria", data::col::VRDIARIA,
                                                             QStringLiteral("Valor da Diária"), false));
    est->addWidget(dia, 0, 0);

    struct Grupo {
        const char* titulo;
        const char* sufixo;
        const char* qtd;
        const char* hora;
        const char* fracao;
        const char* minutos; // the price of each fraction of minutes
        const char* diaria;  // the day type's own daily price (the working day's is VRDIARIA)
    };
    const Grupo grupos[] = {
        {"Dia Útil", "", "QTDHORAINICIAL", "VRHORA", "VRHORAFRACAO", "VRFRACAO", nullptr},
        {"Final de Semana", "FimDeSemana", "QTDHORAINICIALFINALSEMANA", "VRHORAFIMDESEMANA",
         "VRHORAFIMDESEMANAFRACAO", "VRFRACAOFIMDESEMANA", "VRDIARIAFIMDESEMANA"},
        {"Feriado", "Feriado", "QTDHORAINICIALFERIADO", "VRHORAFERIADO", "VRHORAFERIADOFRACAO",
         "VRFRACAOFERIADO", "VRDIARIAFERIADO"},
    };
    int col = 1;
    for (const Grupo& g : grupos) {
        const QString titulo = QString::fromUtf8(g.titulo);
        auto* box = new QGroupBox(titulo, estacionamento);
        auto* f = new QFormLayout(box);
        const QString suf = QLatin1String(g.sufixo);
        auto nome = [&](const char* base) { return (QLatin1String(base) + suf).toLatin1(); };
        f->addRow(QStringLiteral("Qtd Hora Inicial"),
                  numero(box, nome("EditQtdHoraInicial").constData(), QLatin1String(g.qtd),
                         QStringLiteral("Qtd Hora Inicial (%1)").arg(titulo), true));
        f->addRow(QStringLiteral("Valor da Hora"),
                  numero(box, nome("EditVrHora").constData(), QLatin1String(g.hora),
                         QStringLiteral("Valor da Hora (%1)").arg(titulo), false));
        f->addRow(QStringLiteral("Valor da Hora Fracao"),
                  numero(box, nome("EditVrHoraFracao").constData(), QLatin1String(g.fracao),
                         QStringLiteral("Valor da Hora Fracao (%1)").arg(titulo), false));
        f->addRow(QStringLiteral("Valor da Fração"),
                  numero(box, nome("EditVrFracao").constData(), QLatin1String(g.minutos),
                         QStringLiteral("Valor da Fração (%1)").arg(titulo), false));
        if (g.diaria)
            f->addRow(QStringLiteral("Valor da Diária"),
                      numero(box, nome("EditVrDiaria").constData(), QLatin1String(g.diaria),
                             QStringLiteral("Valor da Diária (%1)").arg(titulo), false));
        est->addWidget(box, 0, col++);
    }
    lay->addWidget(estacionamento);

    auto* baixo = new QHBoxLayout;
    auto* limpeza = new QGroupBox(QStringLiteral("Limpeza"), aba);
    auto* lim = new QFormLayout(limpeza);
    lim->addRow(QStringLiteral("Completa"), numero(limpeza, "EditVrCompleta", data::col::VRCOMPLETA,
                                                   QStringLiteral("Limpeza Completa"), false));
    lim->addRow(QStringLiteral("Externa"), numero(limpeza, "EditVrExterna", data::col::VREXTERNA,
                                                  QStringLiteral("Limpeza Externa"), false));
    lim->addRow(QStringLiteral("Interna"), numero(limpeza, "EditVrInterna", data::col::VRINTERNA,
                                                  QStringLiteral("Limpeza Interna"), false));
    baixo->addWidget(limpeza);
    auto* itens = new QGroupBox(QStringLiteral("Itens"), aba);
    auto* it = new QFormLayout(itens);
    it->addRow(QStringLiteral("Cêra"),
               numero(itens, "EditVrCera", data::col::VRCERA, QStringLiteral("Cêra"), false));
    it->addRow(QStringLiteral("Motor"),
               numero(itens, "EditVrMotor", data::col::VRMOTOR, QStringLiteral("Motor"), false));
    baixo->addWidget(itens);

    m_tipoDia = new QGroupBox(QStringLiteral("Tipo Dia"), aba);
    m_tipoDia->setObjectName(QStringLiteral("RgTipoDia"));
    m_tipoDiaBotoes = new QButtonGroup(m_tipoDia);
    auto* tipoLay = new QVBoxLayout(m_tipoDia);
    const QStringList tipos{QStringLiteral("U=Útil"), QStringLiteral("D=Final de Semana"),
                            QStringLiteral("F=Feriado")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto* r = new QRadioButton(tipos[i], m_tipoDia);
        r->setObjectName(QStringLiteral("RgTipoDia_%1").arg(tipos[i].left(1)));
        m_tipoDiaBotoes->addButton(r, i);
        tipoLay->addWidget(r);
    }
    baixo->addWidget(m_tipoDia);
    lay->addLayout(baixo);

    // How a stay is charged beyond the block, and what the customer is shown.
    auto* meio = new QHBoxLayout;
    auto* regras = new QGroupBox(QStringLiteral("Regras de Cobrança"), aba);
    regras->setObjectName(QStringLiteral("GroupRegras"));
    auto* reg = new QGridLayout(regras);
    const QString minutos = QStringLiteral("os minutos como 15");
    reg->addWidget(rotulo(QStringLiteral("Tolerância (min)"), regras), 0, 0);
    reg->addWidget(inteiro(regras, "EditTolerancia", QStringLiteral("TOLERANCIAMIN"),
                           QStringLiteral("Tolerância (min)"), minutos),
                   0, 1);
    reg->addWidget(rotulo(QStringLiteral("Fração (min)"), regras), 0, 2);
    reg->addWidget(
        inteiro(regras, "EditFracao", QStringLiteral("FRACAOMIN"), QStringLiteral("Fração (min)"), minutos),
        0, 3);
    reg->addWidget(rotulo(QStringLiteral("Carência da fração (min)"), regras), 0, 4);
    reg->addWidget(inteiro(regras, "EditCarencia", QStringLiteral("FRACAOCARENCIAMIN"),
                           QStringLiteral("Carência da fração (min)"), minutos),
                   0, 5);
    reg->addWidget(opcao(regras, "CkTetoDiario", QStringLiteral("TETODIARIO"),
                         QStringLiteral("Teto diário: hora cobrada no máximo a diária")),
                   1, 0, 1, 3);
    reg->addWidget(opcao(regras, "CkDiariaMinima", QStringLiteral("DIARIAMINIMA"),
                         QStringLiteral("Diária mínima: menos de 24 h paga um dia")),
                   1, 3, 1, 3);
    reg->addWidget(rotulo(QStringLiteral("Vagas"), regras), 2, 0);
    reg->addWidget(inteiro(regras, "EditVagas", QStringLiteral("VAGAS"), QStringLiteral("Vagas"),
                           QStringLiteral("o número de vagas como 50, ou 0 para não mostrar")),
                   2, 1);
    meio->addWidget(regras, 1);
    auto* tabela = new QGroupBox(QStringLiteral("Tabela de Preços"), aba);
    auto* tab = new QVBoxLayout(tabela);
    tab->addWidget(botao(tabela, "btnTabelaPdf", QStringLiteral("Tabela em P&DF..."),
                         QStringLiteral("A tabela dos valores gravados em folha A4, para afixar"),
                         &TFCadastro::TabelaPdfClick));
    tab->addWidget(botao(tabela, "btnTabelaImprime", QStringLiteral("Imprimir &Tabela"),
                         QStringLiteral("A tabela dos valores gravados na impressora de recibos"),
                         &TFCadastro::TabelaImprimeClick));
    meio->addWidget(tabela);
    lay->addLayout(meio);
    lay->addStretch();
    lay->addLayout(
        rodape(botao(aba, "btnGravarValores", QStringLiteral("&Gravar"), {}, &TFCadastro::GravarValoresClick),
               botao(aba, "btnSairValores", QStringLiteral("&Sair"), {}, nullptr)));
    return aba;
}

QWidget* TFCadastro::montaImpressao() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Nome do estacionamento"),
              editor(aba, "EditNomeEstacionamento", &m_valores, QStringLiteral("NOME")));
    f->addRow(QStringLiteral("Endereço do estacionamento"),
              editor(aba, "EditEnderecoEstacionamento", &m_valores, QStringLiteral("ENDERECO")));
    f->addRow(QStringLiteral("Telefones/fax"),
              editor(aba, "EditFoneEstacionamento", &m_valores, QStringLiteral("FONE")));
    f->addRow(QStringLiteral("Email"),
              editor(aba, "EditEmailEstacionamento", &m_valores, QStringLiteral("EMAIL")));
    lay->addLayout(f);
    lay->addWidget(rotulo(QStringLiteral("Cláusula do Seguro"), aba));
    auto* clausula = new ui::DbMemo(&m_valores, QStringLiteral("CLAUSULA"), aba);
    clausula->setObjectName(QStringLiteral("MemoClausula"));
    clausula->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    clausula->setTabChangesFocus(true);
    m_linksValores << clausula->link();
    lay->addWidget(clausula);
    lay->addLayout(rodape(
        botao(aba, "btnGravarImpressao", QStringLiteral("&Gravar"), {}, &TFCadastro::GravarValoresClick),
        botao(aba, "btnSairImpressao", QStringLiteral("&Sair"), {}, nullptr)));
    return aba;
}

QWidget* TFCadastro::montaMensagens() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);
    auto* grupo = new QGroupBox(QStringLiteral("Comentários para o rodapé da impressão"), aba);
    auto* g = new QVBoxLayout(grupo);
    // The number runs from 1 because it is part of the column name: COMENTARIO1 to COMENTARIO3,
    // with matching labels and object names.
    for (int i = 1; i <= 3; ++i) {
        g->addWidget(rotulo(QStringLiteral("Comentário %1").arg(i), grupo));
        auto* memo = new ui::DbMemo(&m_valores, QStringLiteral("COMENTARIO%1").arg(i), grupo);
        memo->setObjectName(QStringLiteral("MemoComentario%1").arg(i));
        memo->setTabChangesFocus(true);
        m_linksValores << memo->link();
        g->addWidget(memo);
    }
    lay->addWidget(grupo);
    lay->addLayout(rodape(
        botao(aba, "btnGravarMensagens", QStringLiteral("&Gravar"), {}, &TFCadastro::GravarValoresClick),
        botao(aba, "btnSairMensagens", QStringLiteral("&Sair"), {}, nullptr)));
    return aba;
}

QWidget* TFCadastro::montaParametros() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);
    auto linha = [aba](const char* nome) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    auto* f = new QFormLayout;
    m_porta = linha("edt_Porta");
    m_porta->setPlaceholderText(QStringLiteral("COM1, /dev/ttyUSB0, 192.168.0.50:9100 ou file:/caminho"));
    m_porta->setToolTip(QStringLiteral("Serial (COM1, /dev/ttyS0, /dev/ttyUSB0), rede (endereço:porta) ou "
                                       "arquivo (file:/caminho/do/arquivo)"));
    f->addRow(QStringLiteral("Porta da Impressora:"), m_porta);
    lay->addLayout(f);
    auto* caixa = new QGroupBox(QStringLiteral("Caixa Vornex"), aba);
    auto* c = new QFormLayout(caixa);
    m_computador = linha("edt_CumputadorVornex");
    m_drive = linha("edt_DriveVornex");
    m_caminho = linha("Edt_CaminhoVornex");
    m_loja = linha("edt_lojaVornex");
    m_terminal = linha("edt_TerminalVornex");
    c->addRow(QStringLiteral("Nome computador (Caixa1,Pdv2)"), m_computador);
    c->addRow(QStringLiteral("Drive (C, K...)"), m_drive);
    c->addRow(QStringLiteral("Caminho (Vornex\\TodasEmpresas\\Recep)"), m_caminho);
    c->addRow(QStringLiteral("Loja"), m_loja);
    c->addRow(QStringLiteral("Terminal"), m_terminal);
    lay->addWidget(caixa);
    m_pix = new GrupoPix(aba);
    lay->addWidget(m_pix);
    auto* gaveta = new QGroupBox(QStringLiteral("Caixa desta estação"), aba);
    auto* g = new QHBoxLayout(gaveta);
    m_nomeEstacao = linha("edt_NomeEstacao");
    m_nomeEstacao->setMaxLength(cash::kEstacaoMax);
    auto* rotulo = new QLabel(QStringLiteral("Nome desta &estação"), gaveta);
    rotulo->setBuddy(m_nomeEstacao);
    m_fechamentoCego = new QCheckBox(QStringLiteral("Fechamento &cego"), gaveta);
    m_fechamentoCego->setObjectName(QStringLiteral("ck_FechamentoCego"));
    m_fechamentoCego->setToolTip(QStringLiteral(
        "No fechamento, o atendente conta o dinheiro antes de o programa mostrar quanto deveria haver"));
    g->addWidget(rotulo);
    g->addWidget(m_nomeEstacao, 1);
    g->addWidget(m_fechamentoCego);
    lay->addWidget(gaveta);
    lay->addStretch();
    auto* pe = rodape(
        botao(aba, "btnGravarParametros", QStringLiteral("&Gravar"), {}, &TFCadastro::GravarParametrosClick),
        botao(aba, "btnSairParametros", QStringLiteral("&Sair"), {}, nullptr));
    pe->insertWidget(0, botao(aba, "btnTestarImpressora", QStringLiteral("&Testar impressora"),
                              QStringLiteral("Imprime um recibo de teste na porta gravada"),
                              &TFCadastro::TestarImpressoraClick));
    lay->addLayout(pe);
    return aba;
}

QWidget* TFCadastro::montaVeiculos() {
    auto* aba = new QWidget;
    auto* lay = new QVBoxLayout(aba);
    m_grade = new GradeVeiculos(&m_veiculo, aba);
    m_grade->setObjectName(QStringLiteral("DBGridVeiculos"));
    connect(m_grade, &GradeVeiculos::saindoDaLinha, this, [this] { executa([this] { postaVeiculo(); }); });
    lay->addWidget(m_grade);
    auto* navegador = new ui::DbNavigator(&m_veiculo, aba);
    navegador->setObjectName(QStringLiteral("DBNavigatorVeiculos"));
    navegador->setFocusTarget(m_grade);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(navegador);
    baixo->addStretch();
    baixo->addWidget(botao(aba, "btnSairVeiculos", QStringLiteral("&Sair"), {}, nullptr));
    lay->addLayout(baixo);
    return aba;
}

} // namespace tarvona::registry
