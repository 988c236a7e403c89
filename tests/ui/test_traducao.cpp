/*
 * Installs the Qt translations on the running application, then compares one file dialog string
 * and two standard button labels with their Portuguese wording.
 */
#include "ui/traducao.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

using namespace tarvona;

// Qt's own texts, as the file dialogs and standard buttons show them, come in Portuguese.
class TestTraducao : public QObject {
    Q_OBJECT
private slots:
    void qtTextsArePortuguese() {
        QString motivo;
        // The reason left in motivo becomes the failure text of the test.
        QVERIFY2(ui::instalaTraducoesQt(*QCoreApplication::instance(), &motivo), qPrintable(motivo));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Procurar em:"));
        QDialogButtonBox botoes(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(botoes.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(botoes.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    }
};

// QTEST_MAIN creates the application object that instance() returns above.
QTEST_MAIN(TestTraducao)
#include "test_traducao.moc"
