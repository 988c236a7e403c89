/*
 * Turns exceptions from UI commands into message boxes before they reach the event loop. refuse
 * shows its text and throws Abort, which guarded drops without a second box; other failures go
 * through showError.
 */
#include "ui/guard.h"

#include "core/errors.h"

namespace tarvona::ui {

void showError(const QString& text) {
    try {
        Prompt::error(text);
    } catch (const std::exception& e) {
        // Only in tests without a queued answer: never let it cross the event loop.
        qWarning("%s", e.what());
    }
}

bool guarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const Abort&) {
    } catch (const Error& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("Erro inesperado."));
    }
    return false;
}

void sempre(const std::function<void()>& fn, const std::function<void()>& cleanup) {
    try {
        fn();
    } catch (...) {
        // Run under guarded so that a throwing cleanup cannot replace the exception rethrown
        // below.
        guarded(cleanup);
        throw;
    }
    cleanup();
}

void refuse(const QString& text, const QString& title, Prompt::Icon icon) {
    Prompt::message(text, title, icon);
    throw Abort();
}

} // namespace tarvona::ui
