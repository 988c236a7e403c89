#include "ui/prompt.h"

#include "core/errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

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
using Queued = std::variant<Prompt::Answer, InputAnswer, FileAnswer>;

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

QPointer<QWidget> g_dono;

QWidget* parentWidget() {
    return Prompt::janela();
}

QString nomeDaJanela() {
    const QWidget* w = parentWidget();
    return w ? w->objectName() : QString();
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
        return g_dono->window();
    }
    return modal ? modal : QApplication::activeWindow();
}

Prompt::Answer Prompt::message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    g_asked << Asked{QStringLiteral("message"), text, title, icon, buttons, nomeDaJanela()};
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
    }
    box.setDefaultButton(first);
    box.exec();
    const bool firstChosen = box.clickedButton() == first;
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return firstChosen ? Answer::Yes : Answer::No;
    case Buttons::OkCancel:
        return firstChosen ? Answer::Ok : Answer::Cancel;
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

bool Prompt::input(const QString& caption, const QString& prompt, QString& value) {
    g_asked << Asked{QStringLiteral("input"), prompt, caption, Icon::None, Buttons::OkCancel, nomeDaJanela()};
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

QString Prompt::openFile(const QString& caption, const QString& dir, const QString& filter) {
    g_asked << Asked{QStringLiteral("open"), dir, caption, Icon::None, Buttons::OkCancel, nomeDaJanela()};
    FileAnswer a;
    if (takeQueued(a, caption))
        return a.path;
    return QFileDialog::getOpenFileName(parentWidget(), caption, dir, filter);
}

QString Prompt::saveFile(const QString& caption, const QString& dir, const QString& filter) {
    g_asked << Asked{QStringLiteral("save"), dir, caption, Icon::None, Buttons::OkCancel, nomeDaJanela()};
    FileAnswer a;
    if (takeQueued(a, caption))
        return a.path;
    return QFileDialog::getSaveFileName(parentWidget(), caption, dir, filter);
}

void Prompt::setTestMode(bool on) {
    g_testMode = on;
}
void Prompt::queueAnswer(Answer a) {
    g_queue.emplace_back(a);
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

void Prompt::clear() {
    g_queue.clear();
    g_asked.clear();
}

} // namespace tarvona::ui
