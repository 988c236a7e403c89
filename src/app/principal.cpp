#include "app/principal.h"

#include "core/clock.h"
#include "core/formats.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "ui/guard.h"

#include <QAction>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QSettings>

namespace tarvona::app {

using data::DsState;

namespace {
const QString kAliasGroup = QStringLiteral("Alias");
const QString kAlias = QStringLiteral("dbTarvona");
} // namespace

QString pastaDoAlias(QSettings& settings) {
    settings.beginGroup(kAliasGroup);
    QString dir;
    for (const QString& k : settings.childKeys())
        if (k.compare(kAlias, Qt::CaseInsensitive) == 0)
            dir = settings.value(k).toString();
    settings.endGroup();
    return dir;
}

bool CriaAlias(QSettings& settings, const QString& dataDir) {
    if (!pastaDoAlias(settings).isEmpty())
        return false;
    settings.setValue(kAliasGroup + QLatin1Char('/') + kAlias, dataDir);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error(QStringLiteral("Não foi possível registrar o alias %1 em %2.").arg(kAlias, settings.fileName()));
    return true;
}

TFrmPrincipal::TFrmPrincipal(data::TModulo& modulo, const QString& dataDir, QWidget* parent)
    : QMainWindow(parent), m_modulo(modulo), m_dataDir(dataDir) {
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Vornex Tarvona"));
    auto* fundo = new QWidget(this);
    fundo->setObjectName(QStringLiteral("Image1"));
    fundo->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1d3557, "
                                        "stop:1 #457b9d);"));
    setCentralWidget(fundo);
    // The printer's waiting and busy messages; an empty text clears the bar.
    connect(&m_printer.impressora(), &Printer::mensagem, this, [this](const QString& text) {
        statusBar()->showMessage(text);
        statusBar()->repaint();
    });
    buildMenu();
    FormCreate();
}

QAction* TFrmPrincipal::action(const QString& name) const { return findChild<QAction*>(name); }

void TFrmPrincipal::buildMenu() {
    auto add = [this](QWidget* where, const char* name, const QString& caption, std::function<void()> fn) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [fn] { ui::guarded(fn); });
        where->addAction(a);
        return a;
    };
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    QMenu* sistema = menuBar()->addMenu(QStringLiteral("&Sistema"));
    sistema->menuAction()->setObjectName(QStringLiteral("Sistema1"));
    add(sistema, "Cadastro1", QStringLiteral("&Cadastro"), [this, call] { call(abrirCadastro); });
    add(sistema, "Vackup1", QStringLiteral("&Backup"), [this] { Vackup1Click(); });
    add(sistema, "Sair1", QStringLiteral("&Sair"), [this] { close(); });
    add(menuBar(), "Lanamentos1", QStringLiteral("&Lançamentos"), [this, call] { call(abrirLancamentos); });
    add(menuBar(), "Relatrios1", QStringLiteral("&Relatórios"), [this, call] { call(abrirRelatorios); });
    add(menuBar(), "Convnio1", QStringLiteral("&Convênio"), [this, call] { call(abrirConvenio); });
    add(menuBar(), "Caixa1", QStringLiteral("Caixa"), [this, call] { call(abrirCaixa); });
    add(menuBar(), "Sair2", QStringLiteral("&Sair"), [this] { close(); });
}

void TFrmPrincipal::FormCreate() {
    // The vehicle makes table came later than the others: create it on databases without it.
    data::Table* veiculos = m_modulo.TbVeiculo;
    try {
        veiculos->open();
    } catch (const Error&) {
        try {
            m_modulo.Query1->close();
            m_modulo.Query1->setSql(QStringLiteral("CREATE TABLE TBVEICULO (VEICULO VARCHAR(20) )"));
            m_modulo.Query1->execSql();
            ConfirmaTransacao();
            m_modulo.Query1->setSql(QStringLiteral("CREATE INDEX IX_veiculo ON TBveiculo (veiculo)"));
            m_modulo.Query1->execSql();
            ConfirmaTransacao();
        } catch (const Error& e) {
            qWarning("Tabela de veículos não criada: %s", qPrintable(e.message()));
        }
    }
    veiculos->close();
}

void TFrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        ui::guarded([this] { FormShow(); });
    }
}

void TFrmPrincipal::FormShow() {
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowTitle(QStringLiteral("Vornex Tarvona       -       Versão: 1.6.00          -           Dia: ") +
                   fmt::date(Clock::today()));

    data::Table* valores = m_modulo.TBValores;
    valores->open();
    valores->edit();
    const int dow = Clock::today().dayOfWeek(); // Monday 1 ... Sunday 7
    valores->setValue(QStringLiteral("TIPODIA"), dow >= 6 ? QStringLiteral("D") : QStringLiteral("U"));
    valores->post();

    const data::IniFile ini(data::iniPath(m_dataDir));
    Porta = ini.read(QStringLiteral("Impressora"), QStringLiteral("Porta"));
    CaixaVornexNome = ini.read(QStringLiteral("Vornex"), QStringLiteral("CaixaVornexNome"));
    CaixaVornexDrive = ini.read(QStringLiteral("Vornex"), QStringLiteral("CaixaVornexDrive"));
    CaixaVornexCaminho = ini.read(QStringLiteral("Vornex"), QStringLiteral("CaixaVornexCaminho"));
    CaixaVornexLoja = ini.read(QStringLiteral("Vornex"), QStringLiteral("CaixaVornexLoja"));
    CaixaVornexTerminal = ini.read(QStringLiteral("Vornex"), QStringLiteral("CaixaVornexTerminal"));
    if (!Porta.isEmpty())
        m_printer.impressora().setPorta(Porta);
}

void TFrmPrincipal::ConfirmaTransacao() { m_modulo.ConfirmaTransacao(); }

void TFrmPrincipal::ErroCampoExecute() {
    const DsState st = m_modulo.TBServico->state();
    if (st == DsState::Insert || st == DsState::Edit)
        ui::refuse(QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação."),
                   QStringLiteral("Atenção"), ui::Prompt::Icon::Error);
}

void TFrmPrincipal::Vackup1Click() {
    // Unsaved typing on the desk blocks the backup, whether a new ticket or a correction.
    ErroCampoExecute();
    if (abrirBackup)
        abrirBackup();
}

void TFrmPrincipal::ImprimeCabecalho(const QString& flag) {
    CabecalhoDados dados;
    data::Statement& s = m_modulo.db().statement(QStringLiteral("SELECT FIRST 1 NOME, ENDERECO, FONE, EMAIL FROM TBVALOR"));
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
    const qint64 entrada = m_modulo.TBServico->active() ? m_modulo.TBServico->integer(QStringLiteral("ENTRADAN")) : 0;
    m_printer.imprimeCabecalho(flag, dados, entrada);
}

} // namespace tarvona::app
