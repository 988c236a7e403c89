#pragma once

#include "ui/prompt.h"

#if __has_include("verificacao.h")
#include "data/database.h"
#include "verificacao.h"
#endif

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace tarvona::teste {

// The texts the prompt service was asked to show since it was last cleared, in order.
inline QStringList mensagens() {
    QStringList out;
    for (const ui::Prompt::Asked& a : ui::Prompt::asked())
        out << a.text;
    return out;
}

// Only those of the message boxes, not of the input and file dialogs.
inline QStringList avisos() {
    QStringList out;
    for (const ui::Prompt::Asked& a : ui::Prompt::asked())
        if (a.kind == QLatin1String("message"))
            out << a.text;
    return out;
}

// The titles of the same prompts.
inline QStringList titulos() {
    QStringList out;
    for (const ui::Prompt::Asked& a : ui::Prompt::asked())
        out << a.title;
    return out;
}

// What a counting query gives on the module's database.
template <typename Modulo> qint64 conta(Modulo& m, const QString& sql) {
    return m.db().scalar(sql).toLongLong();
}

// A mouse click on the control of `janela` named `nome`; a radio button or a check box is clicked on
// its mark, the only place it takes clicks.
inline void clica(QWidget* janela, const char* nome) {
    QWidget* w = janela->findChild<QWidget*>(QLatin1String(nome));
    QVERIFY2(w, nome);
    if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

#if __has_include("verificacao.h")
// The ledger adds up on what is committed: the test's open transaction is rolled back first.
// (Only in the tests that link the checker.)
inline void verificaLivro(data::Database& db) {
    db.rollback();
    const QVector<tools::Violacao> v = tools::verificaBanco(db);
    QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
}
#endif

} // namespace tarvona::teste
