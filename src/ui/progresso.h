#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace tarvona::ui {

// The progress of a long task run on the window's own thread: a window-modal dialog (object name
// "Progresso") with a cancel button, shown after half a second. Each step lets the events through,
// so the window repaints and a cancel is seen at once; call it every few milliseconds of work.
class Progresso {
public:
    Progresso(QWidget* janela, const QString& titulo, const QString& texto, qint64 total);
    ~Progresso();
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;

    // `feito` of the total done; false once cancelled.
    bool passo(qint64 feito);
    // Between steps that count nothing (a query opening, a file being finished).
    bool passo();

private:
    std::unique_ptr<QProgressDialog> m_dialogo;
};

} // namespace tarvona::ui
