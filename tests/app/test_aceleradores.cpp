// Every window answers each Alt letter with one control: Qt hands a shared letter to each control in
// turn and presses none, so the attendant's key would only move the focus.
#include "app/principal.h"
#include "backup/tfbackup.h"
#include "cash/caixa.h"
#include "cash/resumofechamentos.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "receivables/receber.h"
#include "registry/cadastro.h"
#include "reports/justificativa.h"
#include "reports/relatorios.h"
#include "services/servicos.h"
#include "support/aceleradores.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarvona;
using Fabrica = std::function<QWidget*(Servicos&)>;
// Lets a Fabrica travel inside a QVariant, which addColumn and QFETCH need for a column of this
// type.
Q_DECLARE_METATYPE(Fabrica)

class TestAceleradores : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<data::TModulo> m_modulo;
    std::unique_ptr<Servicos> m_servicos;

private slots:
    void initTestCase() {
        // A prompt raised while a window is being built then throws instead of waiting for a
        // click.
        ui::Prompt::setTestMode(true);
        QVERIFY(m_dir.isValid());
        m_modulo = std::make_unique<data::TModulo>(data::connectionSettings(m_dir.path()));
        m_servicos = std::make_unique<Servicos>(*m_modulo, m_dir.path());
        // Built only for what its construction does, and destroyed when this function returns; no
        // row below covers this window.
        app::TFrmPrincipal criaVeiculos(*m_servicos);
    }
    void cleanupTestCase() {
        // m_servicos was built on *m_modulo, so it goes first.
        m_servicos.reset();
        m_modulo.reset();
    }

    // The rows carry factories, not windows: each window is built when its own row runs, and the
    // unique_ptr deletes it before the next.
    void eachAltLetterHasOneControl_data() {
        QTest::addColumn<Fabrica>("fabrica");
        QTest::addRow("Relatórios") << Fabrica([](Servicos& s) { return new reports::TFrmRelatorios(s); });
        QTest::addRow("Exclusões") << Fabrica([](Servicos& s) { return new reports::TFJustificativa(s); });
        QTest::addRow("Convênios") << Fabrica([](Servicos& s) { return new receivables::TFReceber(s); });
        QTest::addRow("Caixa") << Fabrica([](Servicos& s) { return new cash::TFCaixa(s); });
        QTest::addRow("Resumo de caixa") << Fabrica([](Servicos& s) { return new cash::TFResumo(s); });
        QTest::addRow("Backup") << Fabrica([](Servicos& s) { return new backup::TFBackup(s); });
        QTest::addRow("Cadastro") << Fabrica([](Servicos& s) { return new registry::TFCadastro(s); });
    }
    void eachAltLetterHasOneControl() {
        QFETCH(Fabrica, fabrica);
        std::unique_ptr<QWidget> janela(fabrica(*m_servicos));
        // Each page of a tabbed window is on screen alone.
        QList<QTabWidget*> abas = janela->findChildren<QTabWidget*>();
        // A window without tabs is checked once. With tabs, the first QTabWidget sets the count:
        // three pages give p = 0, 1, 2, each made current before its check.
        const int paginas = abas.isEmpty() ? 1 : abas.first()->count();
        for (int p = 0; p < paginas; ++p) {
            if (!abas.isEmpty())
                abas.first()->setCurrentIndex(p);
            QCOMPARE(teste::aceleradoresRepetidos(janela.get()), QStringList{});
        }
    }
};

// Creates the QApplication that the windows need.
QTEST_MAIN(TestAceleradores)
#include "test_aceleradores.moc"
