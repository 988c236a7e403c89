#pragma once

#include "core/pagamento.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarvona::ui {

// The one place that opens message boxes, input boxes and file dialogs. Tests queue the answers;
// with test mode on, a question without a queued answer fails instead of waiting for a person.
class Prompt {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };
    // The button Enter presses: the first one, or Não for a question whose Sim destroys data.
    enum class Default { First, No };
    enum class Answer { Ok, Yes, No, Cancel };

    static Answer message(const QString& text, const QString& title = QStringLiteral("Atenção"),
                          Icon icon = Icon::Warning, Buttons buttons = Buttons::Ok,
                          Default padrao = Default::First);
    static void info(const QString& text, const QString& title = QStringLiteral("Informação"));
    static void error(const QString& text, const QString& title = QStringLiteral("Erro"));
    static bool yes(const QString& text, const QString& title = QStringLiteral("Confirmação"));
    // A question whose Sim destroys data (a restore, a deletion, a cash closing, dropping typed work):
    // Não is the default, so a stray Enter keeps the data.
    static bool yesDestroys(const QString& text, const QString& title = QStringLiteral("Confirmação"));
    // "Gravar as alterações de ...?" when a window with unsaved edits is left: Sim saves, Não drops
    // them, Cancelar stays.
    static Answer saveChanges(const QString& oQue);

    // The closing question of a payment at the desk (ui/pagamento.h): `text` names what is paid;
    // the method and, for cash, the amount tendered are chosen there. Nothing when given up. In
    // tests a queued Sim is cash of the exact amount, Não gives up, queuePayment gives the choice.
    static std::optional<pagamento::Pagamento> payment(const QString& text, const QString& title,
                                                       Money devido);

    // One-line input; false when cancelled.
    static bool input(const QString& caption, const QString& prompt, QString& value);
    // File dialogs. `tipo` names the kind of file ("csv", "pdf", "backup"): the dialog opens in the
    // folder last used for that kind (kept in the user's settings), else the user's documents folder;
    // `nome` is the file name offered. The chosen file's folder becomes the kind's folder.
    static QString openFile(const QString& caption, const QString& tipo, const QString& filter);
    static QString saveFile(const QString& caption, const QString& tipo, const QString& nome,
                            const QString& filter);
    // The folder the next dialog for `tipo` opens in.
    static QString pastaDoTipo(const QString& tipo);

    // The window a command runs for, while it runs: its boxes belong to it, whichever window the
    // system calls active (none, or another one, while a printer or a dialog has just gone).
    class Dono {
    public:
        explicit Dono(QWidget* janela);
        ~Dono();
        Dono(const Dono&) = delete;
        Dono& operator=(const Dono&) = delete;

    private:
        QWidget* m_anterior;
    };
    // The window a box opened now belongs to (null: none).
    static QWidget* janela();

    // --- for tests ---------------------------------------------------------------------------
    struct Asked {
        QString kind; // "message", "input", "open", "save"
        QString text; // message text, input prompt, or the file dialog's starting file or folder
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Default padrao = Default::First;
        QString janela; // objectName of the window the box belongs to
    };
    static void setTestMode(bool on);
    static void queueAnswer(Answer a);
    static void queueEnter(); // the answer of the box's default button, as Enter would give
    // A payment question answered with `metodo` and, for cash, `recebido` typed (empty: exact).
    static void queuePayment(pagamento::Metodo metodo, const QString& recebido = {});
    static void queueInput(const QString& text); // an accepted input box
    static void queueInputCancel();
    static void queueFile(const QString& path); // empty path = dialog cancelled
    static QList<Asked> asked();                // every prompt shown since the last clear
    static void clear();
};

} // namespace tarvona::ui
