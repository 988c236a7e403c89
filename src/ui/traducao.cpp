#include "traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace tarvona::ui {

bool instalaTraducoesQt(QCoreApplication& app, QString* motivo) {
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* tradutor = new QTranslator(&app);
    // qtbase holds the widgets' texts; "qt_pt_BR" is only a list of the per-module files.
    if (!tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                        QStringLiteral("_"), pasta)) {
        delete tradutor;
        if (motivo)
            *motivo = QStringLiteral("traduções do Qt não encontradas em %1").arg(pasta);
        return false;
    }
    return QCoreApplication::installTranslator(tradutor);
}

} // namespace tarvona::ui
