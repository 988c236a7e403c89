#pragma once

class QCoreApplication;
class QString;

namespace tarvona::ui {

// Qt's own texts (file dialogs, standard buttons, context menus) in Brazilian Portuguese, from the
// translations installed with Qt. False, with the reason, when they are not there: the program
// still runs, with those texts in English.
bool instalaTraducoesQt(QCoreApplication& app, QString* motivo = nullptr);

} // namespace tarvona::ui
