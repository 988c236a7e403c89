#pragma once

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
    enum class Buttons { Ok, YesNo, OkCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    static Answer message(const QString& text, const QString& title = QStringLiteral("Atenção"),
                          Icon icon = Icon::Warning, Buttons buttons = Buttons::Ok);
    static void info(const QString& text, const QString& title = QStringLiteral("Informação"));
    static void error(const QString& text, const QString& title = QStringLiteral("Erro"));
    static bool yes(const QString& text, const QString& title = QStringLiteral("Confirmação"));

    // One-line input; false when cancelled.
    static bool input(const QString& caption, const QString& prompt, QString& value);
    static QString openFile(const QString& caption, const QString& dir, const QString& filter);
    static QString saveFile(const QString& caption, const QString& dir, const QString& filter);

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
        QString text; // message text or input prompt
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString janela; // objectName of the window the box belongs to
    };
    static void setTestMode(bool on);
    static void queueAnswer(Answer a);
    static void queueInput(const QString& text); // an accepted input box
    static void queueInputCancel();
    static void queueFile(const QString& path); // empty path = dialog cancelled
    static QList<Asked> asked();                // every prompt shown since the last clear
    static void clear();
};

} // namespace tarvona::ui
