#include "ui/progresso.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace tarvona::ui {

Progresso::Progresso(QWidget* janela, const QString& titulo, const QString& texto, qint64 total)
    : m_dialogo(std::make_unique<QProgressDialog>(texto, QStringLiteral("Cancelar"), 0,
                                                  static_cast<int>(std::clamp<qint64>(total, 0, INT_MAX)),
                                                  janela)) {
    m_dialogo->setObjectName(QStringLiteral("Progresso"));
    m_dialogo->setWindowTitle(titulo);
    m_dialogo->setWindowModality(Qt::WindowModal);
    m_dialogo->setMinimumDuration(500);
    m_dialogo->setAutoClose(false);
    m_dialogo->setAutoReset(false);
}

Progresso::~Progresso() = default;

bool Progresso::passo(qint64 feito) {
    // Once shown, the modal dialog lets the events through in setValue itself.
    m_dialogo->setValue(static_cast<int>(std::clamp<qint64>(feito, 0, m_dialogo->maximum())));
    if (!m_dialogo->isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_dialogo->wasCanceled();
}

bool Progresso::passo() {
    // A shown modal dialog lets the events through in setValue; until it shows, this does (repaints,
    // timers), keeping the keyboard and mouse for the dialog to come.
    QCoreApplication::processEvents(m_dialogo->isVisible() ? QEventLoop::AllEvents
                                                           : QEventLoop::ExcludeUserInputEvents);
    return !m_dialogo->wasCanceled();
}

} // namespace tarvona::ui
