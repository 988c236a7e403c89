/*
 * Watches key presses across the application and separates a scanner's burst from ordinary typing.
 * eventFilter chooses the keys that concern the desk window and tecla queues digits in m_retidas
 * instead of delivering them. From there a queue goes one of two ways: lido replays it into the
 * exit-number box, or solta sends it back to the controls it came from. Both go through envia,
 * whose m_reenviando flag stops the filter from catching its own keys again.
 */
#include "desk/leitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace tarvona::desk {

LeitorCodigo::LeitorCodigo(QWidget* janela, QLineEdit* numSaida)
    : QObject(janela), m_janela(janela), m_numSaida(numSaida) {
    m_prazo.setSingleShot(true);
    // Generous: a busy event loop may hand over a burst's keys late, and only a pause ends the hold.
    m_prazo.setInterval(150);
    connect(&m_prazo, &QTimer::timeout, this, &LeitorCodigo::solta);
    qApp->installEventFilter(this);
}

LeitorCodigo::~LeitorCodigo() {
    qApp->removeEventFilter(this);
}

bool LeitorCodigo::eventFilter(QObject* watched, QEvent* event) {
    // Replayed digits pass through this filter too and solta keeps their original times, so
    // without m_reenviando they would be queued again instead of reaching their control.
    if (event->type() != QEvent::KeyPress || m_reenviando || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_janela || QApplication::activeModalWidget())
        return false;
    return tecla(watched, static_cast<QKeyEvent*>(event));
}

bool LeitorCodigo::tecla(QObject* destino, QKeyEvent* k) {
    const quint64 instante = k->timestamp();
    // The times are unsigned: the >= test comes first so that an earlier time cannot wrap into a
    // huge difference. With the last digit at 1000, a key at 1035 is quick and one at 1036 is not.
    const bool rapida = !m_retidas.isEmpty() && instante >= m_retidas.last().instante &&
                        instante - m_retidas.last().instante <= quint64(kIntervaloMs);
    const Qt::KeyboardModifiers mod = k->modifiers() & ~Qt::KeypadModifier;
    const bool digito = k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9 && mod == Qt::NoModifier &&
                        k->text().size() == 1 && k->text().at(0).isDigit();
    if (digito && instante != 0 && !k->isAutoRepeat()) {
        // A slow digit ends the old queue but may itself be the first of a new burst, so it is
        // still held.
        if (!rapida)
            solta();
        m_retidas.append({destino, k->key(), k->modifiers(), k->text(), instante});
        m_prazo.start();
        return true;
    }
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter && rapida && m_retidas.size() >= kMinDigitos) {
        QString digitos;
        for (const Tecla& t : m_retidas)
            digitos += t.texto;
        m_retidas.clear();
        m_prazo.stop();
        lido(digitos);
        return true;
    }
    // Not a burst: what was held reaches its control before this key.
    solta();
    return false;
}

void LeitorCodigo::solta() {
    m_prazo.stop();
    // The queue is emptied before anything is sent, because a control's key handler may lead back
    // into this object.
    const QVector<Tecla> retidas = std::exchange(m_retidas, {});
    for (const Tecla& t : retidas)
        if (t.destino)
            envia(t.destino, t.key, t.modificadores, t.texto, t.instante);
}

void LeitorCodigo::lido(const QString& digitos) {
    if (!m_numSaida)
        return;
    // As F1 does, then the number typed and Enter.
    m_numSaida->setFocus(Qt::ShortcutFocusReason);
    if (QApplication::focusWidget() != m_numSaida)
        return; // the desk refused to leave the control (an unsaved ticket): it said why
    m_numSaida->clear();
    for (const QChar c : digitos)
        envia(m_numSaida, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c), 0);
    envia(m_numSaida, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 0);
}

void LeitorCodigo::envia(QObject* destino, int key, Qt::KeyboardModifiers mod, const QString& texto,
                         quint64 instante) {
    QKeyEvent press(QEvent::KeyPress, key, mod, texto);
    press.setTimestamp(instante);
    QKeyEvent release(QEvent::KeyRelease, key, mod, texto);
    release.setTimestamp(instante);
    const QPointer<QObject> alvo(destino);
    m_reenviando = true;
    QApplication::sendEvent(destino, &press);
    m_reenviando = false;
    // The control may have gone with the key.
    if (alvo)
        QApplication::sendEvent(alvo, &release);
}

} // namespace tarvona::desk
