#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

namespace tarvona::teste {

// The Alt letter of a caption ("&Sair" gives 's'), 0 when it has none ("&&" is a plain ampersand).
inline QChar letraAceleradora(const QString& texto) {
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&'))
            continue;
        if (texto[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return texto[i + 1].toLower();
    }
    return {};
}

// Alt letters that more than one control of the window answers to, with the controls' names. Qt
// hands each press of a shared letter to the next control in turn. The menu bar's top items share
// the window's letters; a menu's own items only each other's. `tambem`: items of another window's
// menu bar whose letters also work in this one.
inline QStringList aceleradoresRepetidos(QWidget* janela, const QList<QAction*>& tambem = {}) {
    QMap<QChar, QStringList> donos;
    QList<QMap<QChar, QStringList>> menus;
    auto anota = [](QMap<QChar, QStringList>& mapa, const QString& texto, const QString& nome) {
        const QChar l = letraAceleradora(texto);
        if (!l.isNull())
            mapa[l] << nome;
    };
    for (QAction* a : tambem)
        anota(donos, a->text(), a->objectName());
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        // A hidden control (another tab's page) answers no key.
        if (w->window() != janela || !w->isVisibleTo(janela))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            anota(donos, b->text(), b->objectName());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            anota(donos, l->text(), l->objectName());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            anota(donos, g->title(), g->objectName());
        else if (auto* barra = qobject_cast<QMenuBar*>(w))
            for (QAction* a : barra->actions()) {
                anota(donos, a->text(), a->objectName());
                if (a->menu()) {
                    QMap<QChar, QStringList> menu;
                    for (QAction* item : a->menu()->actions())
                        anota(menu, item->text(), item->objectName());
                    menus << menu;
                }
            }
    }
    QStringList repetidos;
    menus << donos;
    for (const auto& mapa : menus)
        for (auto it = mapa.begin(); it != mapa.end(); ++it)
            if (it.value().size() > 1)
                repetidos << QStringLiteral("%1: %2").arg(it.key(), it.value().join(QLatin1Char(',')));
    return repetidos;
}

} // namespace tarvona::teste
