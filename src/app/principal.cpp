#include "app/principal.h"

#include "core/clock.h"
#include "core/formats.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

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
    const QString registrada = pastaDoAlias(settings);
    const bool nova = registrada.isEmpty();
    // The backup window backs up the folder under the alias: it follows the folder in use
    // (--data-dir, TARVONA_DATA_DIR), or it would copy another shop's data.
    if (!nova &&
        QDir::cleanPath(QDir(registrada).absolutePath()) == QDir::cleanPath(QDir(dataDir).absolutePath()))
        return false;
    settings.beginGroup(kAliasGroup);
    for (const QString& k : settings.childKeys())
        if (k.compare(kAlias, Qt::CaseInsensitive) == 0)
            settings.remove(k);
    settings.setValue(kAlias, dataDir);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error(
            QStringLiteral("Não foi possível registrar o alias %1 em %2.").arg(kAlias, settings.fileName()));
    return nova;
}

TFrmPrincipal::TFrmPrincipal(Servicos& servicos, QWidget* parent)
    : QMainWindow(parent), m_servicos(servicos) {
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Vornex Tarvona"));
    auto* fundo = new QWidget(this);
    fundo->setObjectName(QStringLiteral("Image1"));
    fundo->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1d3557, "
                                        "stop:1 #457b9d);"));
    setCentralWidget(fundo);
    // The printer's waiting and busy messages; an empty text clears the bar.
    connect(&m_servicos, &Servicos::mensagem, this, [this](const QString& text) {
        statusBar()->showMessage(text);
        statusBar()->repaint();
    });
    buildMenu();
    FormCreate();
}

QAction* TFrmPrincipal::action(const QString& name) const {
    return findChild<QAction*>(name);
}

void TFrmPrincipal::buildMenu() {
    auto add = [this](QWidget* where, const char* name, const QString& caption, std::function<void()> fn) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, fn] {
            ui::guarded(fn);
            devolveFrente(); // the windows of the menu are modal: closed by now
        });
        where->addAction(a);
        return a;
    };
    auto abre = [this](Servicos::Janela j) { return [this, j] { m_servicos.abre(j); }; };
    using J = Servicos::Janela;
    // The top letters also work from the desk (mantemNaFrente): none is one of the desk's own
    // letters (N, G, C, E, F, V, X, P, S, R).
    QMenu* sistema = menuBar()->addMenu(QStringLiteral("Siste&ma"));
    sistema->menuAction()->setObjectName(QStringLiteral("Sistema1"));
    connect(sistema, &QMenu::aboutToHide, this, [this] { devolveFrente(); });
    add(sistema, "Cadastro1", QStringLiteral("&Cadastro"), abre(J::Cadastro));
    add(sistema, "Vackup1", QStringLiteral("&Backup"), [this] { Vackup1Click(); });
    add(sistema, "Sair1", QStringLiteral("&Sair"), [this] { close(); });
    add(menuBar(), "Lanamentos1", QStringLiteral("&Lançamentos"), abre(J::Lancamentos));
    add(menuBar(), "Relatrios1", QStringLiteral("Rela&tórios"), abre(J::Relatorios));
    add(menuBar(), "Convnio1", QStringLiteral("C&onvênio"), abre(J::Convenio));
    add(menuBar(), "Caixa1", QStringLiteral("C&aixa"), abre(J::Caixa));
    add(menuBar(), "Sair2", QStringLiteral("Sa&ir"), [this] { close(); });
}

void TFrmPrincipal::mantemNaFrente(QWidget* janela) {
    m_frente = janela;
    for (QAction* a : menuBar()->actions()) {
        const QKeySequence tecla = QKeySequence::mnemonic(a->text());
        if (tecla.isEmpty())
            continue;
        // Only while the desk is the active window, so its own letters and its boxes' are not shared.
        auto* atalho = new QShortcut(tecla, janela);
        atalho->setObjectName(a->objectName() + QStringLiteral("Atalho"));
        connect(atalho, &QShortcut::activated, this, [this, a] {
            if (a->menu())
                menuBar()->setActiveAction(a);
            else
                a->trigger();
        });
    }
}

// Later, once the window that was closing is gone: a modal window or an open menu keeps the front.
void TFrmPrincipal::devolveFrente() {
    QTimer::singleShot(0, this, [this] {
        if (!m_frente || !m_frente->isVisible() || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return;
        m_frente->raise();
        m_frente->activateWindow();
    });
}

void TFrmPrincipal::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Clicked, or left active by a window that closed: the desk stays the window in use.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        devolveFrente();
}

void TFrmPrincipal::FormCreate() {
    // The makes table of older databases is added with the schema's other late additions, before any
    // window: a failure here is the database's own and ends the start with its message.
    data::Table* veiculos = modulo().TbVeiculo;
    veiculos->open();
    veiculos->close();
}

void TFrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        ui::guarded([this] { FormShow(); });
    }
}

void TFrmPrincipal::closeEvent(QCloseEvent* event) {
    // A window that keeps unsaved typing says so; both windows then stay as they were. Otherwise
    // the end is asked, however it was reached: Alt+I is a letter a hand reaches by mistake.
    bool pode = false;
    ui::guarded([&] {
        pode = m_servicos.podeFechar() &&
               ui::Prompt::yes(QStringLiteral("Fechar o programa?"), QStringLiteral("Sair"));
    });
    if (!pode) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFrmPrincipal::FormShow() {
    // The work area, frame and title included: maximised under a window manager, the whole area
    // where there is none.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(QStringLiteral("Vornex Tarvona       -       Versão: 1.6.00          -           Dia: ") +
                   fmt::date(Clock::today()));

    // The workstation's own settings first: a database that is busy or failing must not leave the desk
    // without its printer.
    m_servicos.carregaEstacao();

    // Written only when it stands for another date and committed at once: the other desk starts on
    // the same row, and keeps a type set by hand for today.
    m_servicos.tipoDoDia(m_servicos.agora().date());
}

void TFrmPrincipal::Vackup1Click() {
    // Unsaved typing on the desk blocks the backup, whether a new ticket or a correction.
    ErroCampoExecute();
    m_servicos.abre(Servicos::Janela::Backup);
}

} // namespace tarvona::app
