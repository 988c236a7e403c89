// Every window whole on a 1024x768 screen: each page of each tab shown, every visible control on the
// screen, inside its parent and at least as large as its contents need.
#include "app/principal.h"
#include "backup/tfbackup.h"
#include "cash/caixa.h"
#include "cash/gaveta_tela.h"
#include "cash/resumofechamentos.h"
#include "core/clock.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "desk/dialogoimp.h"
#include "desk/lancamento.h"
#include "receivables/receber.h"
#include "registry/cadastro.h"
#include "reports/justificativa.h"
#include "reports/relatorios.h"
#include "services/servicos.h"
#include "support/relogio.h"
#include "support/tela.h"
#include "ui/campodata.h"
#include "ui/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>
#include <memory>

using namespace tarvona;
using teste::TestClock;
using Fabrica = std::function<QWidget*(Servicos&, QWidget* balcao)>;
// Lets a factory travel through a QVariant, which is how addColumn and QFETCH carry the values of
// a data row.
Q_DECLARE_METATYPE(Fabrica)
using Comando = std::function<void(desk::TFLancamento&)>;
Q_DECLARE_METATYPE(Comando)

class TestTela : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One module and one set of services serve the whole run, unlike a test that builds its own
    // database. Rows inserted in initTestCase() are therefore there for each window.
    std::unique_ptr<data::TModulo> m_modulo;
    std::unique_ptr<Servicos> m_servicos;

    // Each page of each tab widget in turn, the others on their first page.
    static QStringList cortesEmCadaPagina(QWidget* janela) {
        // Measures the window as it opened, which covers the current page of each tab widget. The
        // loop then adds the remaining enabled pages.
        QStringList r = teste::cortes(janela);
        for (QTabWidget* abas : janela->findChildren<QTabWidget*>()) {
            const int atual = abas->currentIndex();
            for (int p = 0; p < abas->count(); ++p) {
                // The current page is already measured, and a disabled one cannot be reached by
                // the user.
                if (p == atual || !abas->isTabEnabled(p))
                    continue;
                abas->setCurrentIndex(p);
                // Lets the newly shown page finish its layout before it is measured.
                QApplication::processEvents();
                for (const QString& c : teste::cortes(janela))
                    r << QStringLiteral("%1 (aba %2)").arg(c, abas->tabText(p));
            }
            // Puts the first choice back before the next tab widget is walked, so pages are not
            // combined. Two widgets with three enabled pages each take 1 + 2 + 2 = 5 measurements,
            // not 9.
            abas->setCurrentIndex(atual);
        }
        return r;
    }

private slots:
    void initTestCase() {
        ui::Prompt::setTestMode(true);
        TestClock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        QVERIFY(m_dir.isValid());
        m_modulo = std::make_unique<data::TModulo>(data::connectionSettings(m_dir.path()));
        m_servicos = std::make_unique<Servicos>(*m_modulo, m_dir.path());
        // Values as wide as they come.
        m_modulo->db().executeImmediate(
            "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (99999, '2026-12-15 23:59:58', 999999.99)");
        m_modulo->db().executeImmediate(
            "INSERT INTO TBEXCLUSOES (CODIGO, DATAEXCLUSAO, HORAEXCLUSAO, VALOR, VEICULO, PLACA) VALUES "
            "(99999999, '2026-12-15', '23:59:58', 99999.99, 'VOLKSWAGEN', 'WWW0W000')");
        m_modulo->db().commit();
    }
    void cleanupTestCase() {
        TestClock::reset();
        m_servicos.reset();
        m_modulo.reset();
    }

    void everyWindowFitsTheScreen_data() {
        QTest::addColumn<Fabrica>("fabrica");
        QTest::addRow("Principal") << Fabrica(
            [](Servicos& s, QWidget*) { return new app::TFrmPrincipal(s); });
        QTest::addRow("Lançamentos") << Fabrica([](Servicos&, QWidget* balcao) { return balcao; });
        QTest::addRow("Recibo do pré-pago") << Fabrica([](Servicos&, QWidget* balcao) {
            return new desk::TFDialogoImp(*static_cast<desk::TFLancamento*>(balcao));
        });
        QTest::addRow("Relatórios") << Fabrica(
            [](Servicos& s, QWidget*) { return new reports::TFrmRelatorios(s); });
        QTest::addRow("Exclusões") << Fabrica(
            [](Servicos& s, QWidget*) { return new reports::TFJustificativa(s); });
        QTest::addRow("Convênios") << Fabrica(
            [](Servicos& s, QWidget*) { return new receivables::TFReceber(s); });
        QTest::addRow("Caixa") << Fabrica([](Servicos& s, QWidget*) { return new cash::TFCaixa(s); });
        QTest::addRow("Resumo de caixa")
            << Fabrica([](Servicos& s, QWidget*) { return new cash::TFResumo(s); });
        QTest::addRow("Sangria") << Fabrica([](Servicos&, QWidget*) {
            return new cash::TFMovimento(cash::TipoMovimento::Sangria, QStringLiteral("CABINE 1"), {});
        });
        QTest::addRow("Contagem do fechamento cego") << Fabrica(
            [](Servicos&, QWidget*) { return new cash::TFContagem(QStringLiteral("CABINE 1"), {}); });
        QTest::addRow("Backup") << Fabrica([](Servicos& s, QWidget*) { return new backup::TFBackup(s); });
        QTest::addRow("Cadastro") << Fabrica(
            [](Servicos& s, QWidget*) { return new registry::TFCadastro(s); });
    }
    void everyWindowFitsTheScreen() {
        QFETCH(Fabrica, fabrica);
        auto balcao = std::make_unique<desk::TFLancamento>(*m_servicos);
        QWidget* janela = fabrica(*m_servicos, balcao.get());
        std::unique_ptr<QWidget> dono(janela == balcao.get() || janela->parent() == balcao.get() ? nullptr
                                                                                                 : janela);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela));
        QApplication::processEvents();
        const QStringList cortes = cortesEmCadaPagina(janela);
        QVERIFY2(cortes.isEmpty(), qPrintable(cortes.join(QStringLiteral("; "))));
        janela->hide();
    }

    // The boxes a window raises through the prompt service, shown for real (no queued answer): the
    // box, its text and its buttons on the screen. Answered with "Não", "Cancelar" or "OK".
    void promptBoxesFitTheScreen_data() {
        // Each row gives a command that raises a box and the title that box must have, so that
        // another box appearing in its place is noticed.
        QTest::addColumn<Comando>("comando");
        QTest::addColumn<QString>("titulo");
        QTest::addRow("Esc on a typed ticket") << Comando([](desk::TFLancamento& d) {
            QVERIFY(d.focusWidget());
            // The focus widget is asked for again after each step, because F2 may move the focus
            // to another field.
            QTest::keyClick(d.focusWidget(), Qt::Key_F2);
            QTest::keyClicks(QApplication::focusWidget(), "ABC1234");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }) << "Cancela";
        QTest::addRow("Localizar Entrada")
            << Comando([](desk::TFLancamento& d) { d.executa([&d] { d.LocalizarEntrada(); }); })
            << "Digite o número da entrada.";
        // A message naming a file: a path breaks at no space.
        QTest::addRow("long path") << Comando([](desk::TFLancamento& d) {
            d.executa([] {
                ui::Prompt::error(QStringLiteral("Não foi possível gravar o arquivo ") +
                                  QStringLiteral("/dados/estacionamento/exportacao").repeated(8) +
                                  QStringLiteral("/movimento.txt."));
            });
        }) << "Erro";
    }
    void promptBoxesFitTheScreen() {
        QFETCH(Comando, comando);
        QFETCH(QString, titulo);
        auto balcao = std::make_unique<desk::TFLancamento>(*m_servicos);
        balcao->show();
        balcao->activateWindow();
        // The commands type into the focus widget, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(balcao.get()));
        QStringList achado;
        // Stays false both when no box appears and when the box has another title.
        bool visto = false;
        // Answers the first modal box as soon as it is on the screen.
        QTimer espera;
        // The command does not return while its modal box is open. The timer keeps firing inside
        // the box's own event loop, which is what lets the test inspect and answer it.
        espera.setInterval(10);
        connect(&espera, &QTimer::timeout, this, [&] {
            QWidget* caixa = QApplication::activeModalWidget();
            if (!caixa || !caixa->isVisible())
                return;
            // Stopped before the wait below, which runs the event loop and would otherwise let
            // this handler be entered again for the same box.
            espera.stop();
            QVERIFY(QTest::qWaitForWindowExposed(caixa));
            // Recorded here and verified after the command returns. A failed check at this point
            // would leave the handler without answering the box.
            visto = caixa->windowTitle() == titulo;
            QApplication::processEvents();
            achado = teste::cortes(caixa);
            QAbstractButton* resposta = nullptr;
            // "&Não" or "Cancelar" wins wherever it stands in the list, and "OK" is taken when
            // nothing was chosen before it. With OK first and Cancelar second, the later one
            // replaces it.
            for (QAbstractButton* b : caixa->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String("&Não") || b->text() == QLatin1String("Cancelar") ||
                    (!resposta && b->text() == QLatin1String("OK")))
                    resposta = b;
            // Closing is the way out for a box with none of these buttons, as the command would
            // otherwise not return.
            if (resposta)
                resposta->click();
            else
                caixa->close();
        });
        espera.start();
        // Real boxes are allowed for the length of the command alone. Test mode returns before the
        // checks, so that nothing raised afterwards waits for an answer.
        ui::Prompt::setTestMode(false);
        comando(*balcao);
        ui::Prompt::setTestMode(true);
        // On failure the message is the text of the last recorded prompt, if there is one.
        QVERIFY2(visto,
                 qPrintable(ui::Prompt::asked().isEmpty() ? QString() : ui::Prompt::asked().last().text));
        QVERIFY2(achado.isEmpty(), qPrintable(achado.join(QStringLiteral("; "))));
        ui::Prompt::clear();
        balcao->tela().btncancelar->click();
    }

    // The calendar of every date field opens on the screen (F4), also from a field in a screen corner.
    void calendarPopupsFitTheScreen_data() {
        QTest::addColumn<Fabrica>("fabrica");
        QTest::addColumn<QPoint>("canto"); // where the window is moved; (-1,-1): where it opens
        // A negative x tells the test to leave the window where it opened.
        const QPoint ondeAbre(-1, -1);
        QTest::addRow("Relatórios") << Fabrica([](Servicos& s, QWidget*) {
            return new reports::TFrmRelatorios(s);
        }) << ondeAbre;
        QTest::addRow("Exclusões") << Fabrica([](Servicos& s, QWidget*) {
            return new reports::TFJustificativa(s);
        }) << ondeAbre;
        QTest::addRow("Convênios") << Fabrica([](Servicos& s, QWidget*) {
            return new receivables::TFReceber(s);
        }) << ondeAbre;
        QTest::addRow("Caixa") << Fabrica([](Servicos& s, QWidget*) { return new cash::TFCaixa(s); })
                               << ondeAbre;
        QTest::addRow("Resumo de caixa")
            << Fabrica([](Servicos& s, QWidget*) { return new cash::TFResumo(s); }) << ondeAbre;
        // A window with nothing but one date field, small enough to put that field close to a
        // screen corner.
        const auto umCampo = Fabrica([](Servicos&, QWidget*) {
            auto* janela = new QWidget;
            auto* lay = new QVBoxLayout(janela);
            lay->addWidget(new ui::CampoData(janela, "EditDia", QDate(2026, 12, 15)));
            return janela;
        });
        QTest::addRow("field at the bottom right") << umCampo << QPoint(1024, 768);
        QTest::addRow("field at the top left") << umCampo << QPoint(0, 0);
    }
    void calendarPopupsFitTheScreen() {
        QFETCH(Fabrica, fabrica);
        QFETCH(QPoint, canto);
        // No desk is passed, so the factories of this test must ignore their second argument.
        std::unique_ptr<QWidget> janela(fabrica(*m_servicos, nullptr));
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        if (canto.x() >= 0) {
            // Its frame's corner as near that corner as the screen lets it.
            const QSize moldura = janela->size().grownBy(ui::kMoldura);
            // A window of 200x60 with its frame goes to 824,708 for the bottom right corner. For
            // the top left, 0 - 200 is negative and is clamped to 0.
            janela->move(std::clamp(canto.x() - moldura.width(), 0, 1024),
                         std::clamp(canto.y() - moldura.height(), 0, 768));
        }
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela.get()));
        const QList<ui::CampoData*> campos = janela->findChildren<ui::CampoData*>();
        // Without this, a window in which no date field is found would pass with nothing checked.
        QVERIFY(!campos.isEmpty());
        for (ui::CampoData* campo : campos) {
            // A hidden or disabled field cannot take the focus, so F4 would not reach it.
            if (!campo->isVisible() || !campo->isEnabled())
                continue;
            campo->setFocus(Qt::ShortcutFocusReason);
            QTest::keyClick(campo, Qt::Key_F4);
            // Polls, because the popup may need a turn of the event loop to appear. The field's
            // name is the failure message.
            QTRY_VERIFY2(QApplication::activePopupWidget(), qPrintable(campo->objectName()));
            QWidget* calendario = QApplication::activePopupWidget();
            QVERIFY(QTest::qWaitForWindowExposed(calendario));
            const QStringList c = teste::cortes(calendario);
            QVERIFY2(c.isEmpty(),
                     qPrintable(campo->objectName() + QStringLiteral(": ") + c.join(QStringLiteral("; "))));
            calendario->close();
            // Waits until the popup is gone, so that the next field cannot be credited with the
            // calendar of this one.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
    }

    // Each grid's useful columns show their values whole, on rows as wide as they come.
    void usefulColumnsShowWhole_data() {
        QTest::addColumn<Fabrica>("fabrica");
        QTest::addColumn<QList<int>>("colunas");
        QTest::addRow("Resumo de caixa: code, closing moment")
            << Fabrica([](Servicos& s, QWidget*) { return new cash::TFResumo(s); }) << QList<int>{0, 1, 2};
        // Column 4 is left out, so its values may be cut without failing the test.
        QTest::addRow("Exclusões: entry number, day, time, amount, plate")
            << Fabrica([](Servicos& s, QWidget*) { return new reports::TFJustificativa(s); })
            << QList<int>{0, 1, 2, 3, 5};
    }
    void usefulColumnsShowWhole() {
        QFETCH(Fabrica, fabrica);
        QFETCH(QList<int>, colunas);
        std::unique_ptr<QWidget> janela(fabrica(*m_servicos, nullptr));
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        // Found by object name, which both windows must therefore give to the grid under test.
        auto* grade = janela->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        QVERIFY(grade);
        // An empty grid would have no value to cut and would prove nothing, so the rows are waited
        // for.
        QTRY_VERIFY(grade->model()->rowCount() > 0);
        const QStringList cortadas = teste::colunasCortadas(grade, colunas);
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(QStringLiteral("; "))));
    }
};

int main(int argc, char** argv) {
    // Under a real X server (tests/support/xvfb-openbox.sh) the screen is that server's.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        teste::telaOffscreen(1024, 768);
    QApplication app(argc, argv);
    TestTela t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_tela.moc"
