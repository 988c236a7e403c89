#include "ui/prompt.h"

#include "core/errors.h"
#include "ui/pagamento.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <deque>
#include <variant>

namespace tarvona::ui {
namespace {

struct InputAnswer {
    bool accepted;
    QString text;
};
struct FileAnswer {
    QString path;
};
struct EnterAnswer {};
struct PaymentAnswer {
    pagamento::Metodo metodo;
    QString recebido;
};
using Queued = std::variant<Prompt::Answer, InputAnswer, FileAnswer, EnterAnswer, PaymentAnswer>;

bool g_testMode = false;
std::deque<Queued> g_queue;
QList<Prompt::Asked> g_asked;

template <typename T> bool takeQueued(T& out, const QString& what) {
    if (g_queue.empty()) {
        if (g_testMode)
            throw Error(QStringLiteral("Teste sem resposta preparada para: ") + what);
        return false;
    }
    if (!std::holds_alternative<T>(g_queue.front()))
        throw Error(QStringLiteral("Teste com resposta de outro tipo para: ") + what);
    out = std::get<T>(g_queue.front());
    g_queue.pop_front();
    return true;
}

// Turns null by itself when the widget is destroyed, and Prompt::janela then falls back to the
// modal or active window.
QPointer<QWidget> g_dono;

QWidget* parentWidget() {
    return Prompt::janela();
}

QString nomeDaJanela() {
    const QWidget* w = parentWidget();
    return w ? w->objectName() : QString();
}

Prompt::Answer respostaPadrao(Prompt::Buttons buttons, Prompt::Default padrao) {
    switch (buttons) {
    case Prompt::Buttons::Ok:
    case Prompt::Buttons::OkCancel:
        return Prompt::Answer::Ok;
    case Prompt::Buttons::YesNo:
    case Prompt::Buttons::YesNoCancel:
        return padrao == Prompt::Default::No ? Prompt::Answer::No : Prompt::Answer::Yes;
    }
    return Prompt::Answer::Cancel;
}

const QString kPastas = QStringLiteral("Pastas/");

// The type column in Portuguese: Qt's translations leave "Folder" and "File" in English.
class TiposEmPortugues : public QAbstractFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QStringLiteral("Pasta");
        if (info.suffix().isEmpty())
            return QStringLiteral("Arquivo");
        return QStringLiteral("Arquivo %1").arg(info.suffix().toUpper());
    }
};

void lembraPasta(const QString& tipo, const QString& arquivo) {
    if (arquivo.isEmpty())
        return;
    QSettings().setValue(kPastas + tipo, QFileInfo(arquivo).absolutePath());
}

QString dialogo(QFileDialog::AcceptMode modo, const QString& caption, const QString& inicio,
                const QString& filter) {
    QFileDialog dlg(parentWidget(), caption, inicio, filter);
    // Qt's own dialog everywhere, so its texts are the translated ones.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    TiposEmPortugues tipos;
    dlg.setIconProvider(&tipos);
    dlg.setAcceptMode(modo);
    dlg.setFileMode(modo == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

} // namespace

Prompt::Dono::Dono(QWidget* janela) : m_anterior(g_dono) {
    g_dono = janela;
}

Prompt::Dono::~Dono() {
    g_dono = m_anterior;
}

QWidget* Prompt::janela() {
    QWidget* modal = QApplication::activeModalWidget();
    if (g_dono && g_dono->isVisible()) {
        // A dialog the command opened goes on holding its own boxes.
        if (modal && modal != g_dono->window() && g_dono->window()->isAncestorOf(modal))
            return modal;
        // The owner may be a control inside a window; window() gives the top level that the box is
        // to sit on.
        return g_dono->window();
    }
    return modal ? modal : QApplication::activeWindow();
}

Prompt::Answer Prompt::message(const QString& text, const QString& title, Icon icon, Buttons buttons,
                               Default padrao) {
    g_asked << Asked{QStringLiteral("message"), text, title, icon, buttons, padrao, nomeDaJanela()};
    if (!g_queue.empty() && std::holds_alternative<EnterAnswer>(g_queue.front())) {
        g_queue.pop_front();
        return respostaPadrao(buttons, padrao);
    }
    Answer a;
    if (takeQueued(a, text))
        return a;
    QMessageBox box(parentWidget());
    box.setWindowTitle(title);
    // Texts keep the carriage return of the original messages; the box needs a newline.
    box.setText(QString(text)
                    .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* third = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        break;
    case Buttons::YesNo:
        first = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        second = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        box.setEscapeButton(second);
        break;
    case Buttons::OkCancel:
        first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        second = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setEscapeButton(second);
        break;
    case Buttons::YesNoCancel:
        first = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        second = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        third = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setEscapeButton(third);
        break;
    }
    box.setDefaultButton(padrao == Default::No && second ? second : first);
    box.exec();
    const bool firstChosen = box.clickedButton() == first;
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return firstChosen ? Answer::Yes : Answer::No;
    case Buttons::OkCancel:
        return firstChosen ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNoCancel:
        return firstChosen ? Answer::Yes : box.clickedButton() == second ? Answer::No : Answer::Cancel;
    }
    return Answer::Cancel;
}

void Prompt::info(const QString& text, const QString& title) {
    message(text, title, Icon::Information);
}

void Prompt::error(const QString& text, const QString& title) {
    message(text, title, Icon::Error);
}

bool Prompt::yes(const QString& text, const QString& title) {
    return message(text, title, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

bool Prompt::yesDestroys(const QString& text, const QString& title) {
    return message(text, title, Icon::Question, Buttons::YesNo, Default::No) == Answer::Yes;
}

Prompt::Answer Prompt::saveChanges(const QString& oQue) {
    return message(QStringLiteral("Gravar as alterações de %1?").arg(oQue),
                   QStringLiteral("Alterações não gravadas"), Icon::Question, Buttons::YesNoCancel);
}

std::optional<pagamento::Pagamento> Prompt::payment(const QString& text, const QString& title, Money devido) {
    g_asked << Asked{QStringLiteral("payment"),
                     text,
                     title,
                     Icon::Question,
                     Buttons::YesNo,
                     Default::First,
                     nomeDaJanela()};
    if (!g_queue.empty()) {
        const Queued q = g_queue.front();
        if (std::holds_alternative<EnterAnswer>(q) || std::holds_alternative<Answer>(q)) {
            g_queue.pop_front();
            if (std::holds_alternative<Answer>(q) && std::get<Answer>(q) != Answer::Yes)
                return std::nullopt;
            return pagamento::Pagamento{pagamento::Metodo::Dinheiro, devido, devido};
        }
    }
    PaymentAnswer a;
    if (takeQueued(a, text)) {
        if (a.metodo == pagamento::Metodo::Pix)
            return pagamento::Pagamento{a.metodo, devido, devido};
        QString erro;
        const std::optional<Money> recebido = pagamento::recebidoDigitado(a.recebido, devido, &erro);
        if (!recebido)
            throw Error(QStringLiteral("Teste com valor recusado pela caixa de pagamento: ") + erro);
        return pagamento::Pagamento{a.metodo, devido, *recebido};
    }
    TFPagamento dlg(parentWidget(), text, title, devido);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.pagamento();
}

bool Prompt::input(const QString& caption, const QString& prompt, QString& value) {
    g_asked << Asked{QStringLiteral("input"), prompt,         caption,       Icon::None,
                     Buttons::OkCancel,       Default::First, nomeDaJanela()};
    InputAnswer a;
    if (takeQueued(a, prompt)) {
        if (a.accepted)
            value = a.text;
        return a.accepted;
    }
    QInputDialog dlg(parentWidget());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

QString Prompt::pastaDoTipo(const QString& tipo) {
    const QString lembrada = QSettings().value(kPastas + tipo).toString();
    if (!lembrada.isEmpty() && QFileInfo(lembrada).isDir())
        return lembrada;
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QDir().mkpath(documentos))
        return documentos;
    return QDir::homePath();
}

QString Prompt::openFile(const QString& caption, const QString& tipo, const QString& filter) {
    const QString inicio = pastaDoTipo(tipo);
    g_asked << Asked{QStringLiteral("open"), inicio,         caption,       Icon::None,
                     Buttons::OkCancel,      Default::First, nomeDaJanela()};
    FileAnswer a;
    const QString escolhido =
        takeQueued(a, caption) ? a.path : dialogo(QFileDialog::AcceptOpen, caption, inicio, filter);
    lembraPasta(tipo, escolhido);
    return escolhido;
}

QString Prompt::saveFile(const QString& caption, const QString& tipo, const QString& nome,
                         const QString& filter) {
    const QString inicio = QDir(pastaDoTipo(tipo)).filePath(nome);
    g_asked << Asked{QStringLiteral("save"), inicio,         caption,       Icon::None,
                     Buttons::OkCancel,      Default::First, nomeDaJanela()};
    FileAnswer a;
    const QString escolhido =
        takeQueued(a, caption) ? a.path : dialogo(QFileDialog::AcceptSave, caption, inicio, filter);
    lembraPasta(tipo, escolhido);
    return escolhido;
}

void Prompt::setTestMode(bool on) {
    g_testMode = on;
}
void Prompt::queueAnswer(Answer a) {
    g_queue.emplace_back(a);
}
void Prompt::queuePayment(pagamento::Metodo metodo, const QString& recebido) {
    g_queue.emplace_back(PaymentAnswer{metodo, recebido});
}
void Prompt::queueEnter() {
    g_queue.emplace_back(EnterAnswer{});
}
void Prompt::queueInput(const QString& text) {
    g_queue.emplace_back(InputAnswer{true, text});
}
void Prompt::queueInputCancel() {
    g_queue.emplace_back(InputAnswer{false, {}});
}
void Prompt::queueFile(const QString& path) {
    g_queue.emplace_back(FileAnswer{path});
}
QList<Prompt::Asked> Prompt::asked() {
    return g_asked;
}

// Leaves g_testMode alone: after a clear in test mode, a prompt without an answer still throws.
void Prompt::clear() {
    g_queue.clear();
    g_asked.clear();
}

} // namespace tarvona::ui
