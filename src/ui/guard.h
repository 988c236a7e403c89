#pragma once

#include "ui/prompt.h"

#include <functional>

namespace tarvona::ui {

// Runs one UI entry point: a silent stop (Abort) ends it quietly, any other failure reaches the
// general error display. Returns false when the command did not run to its end.
bool guarded(const std::function<void()>& fn);

// Shows a refusal and stops the command (and the commands that called it).
[[noreturn]] void refuse(const QString& text, const QString& title = QStringLiteral("Atenção"),
                         Prompt::Icon icon = Prompt::Icon::Warning);

// Runs fn, then cleanup, also when fn fails. After a failure, a failure of the cleanup reaches the
// error display and fn's own goes on to the caller. For cleanup that can throw, which never goes in
// a destructor or a scope guard.
void sempre(const std::function<void()>& fn, const std::function<void()>& cleanup);

// The general error display.
void showError(const QString& text);

} // namespace tarvona::ui
