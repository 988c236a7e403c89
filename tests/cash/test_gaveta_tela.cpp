#include "cash/caixa.h"
#include "cash/gaveta.h"
#include "core/clock.h"
#include "data/inifile.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "services/servicos.h"
#include "support/ajudantes.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::cash::TFCaixa;
using tarvona::teste::mensagens;
using tarvona::ui::Prompt;
using teste::TestClock;

namespace {

// A receipt of today; estacao and forma quoted or NULL.
QString recebimento(int codigo, const QString& valor, const QString& estacao, const QString& forma = "NULL") {
    return QStringLiteral(
               "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, ESTACAO, FORMA) "
               "VALUES (%1, '2026-12-14', 'Particular', 'Particular', %2, %3, %4)")
        .arg(codigo)
        .arg(valor, estacao, forma);
}

// Runs `passo` on the next modal window named `nome` once it is on screen, from the event loop the
// window's own exec() runs.
void quandoAbrir(QObject* dono, const char* nome, std::function<void(QWidget*)> passo) {
    auto* t = new QTimer(dono);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, dono, [t, nome, passo = std::move(passo)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String(nome) || !w->isVisible())
            return;
        t->stop();
        t->deleteLater();
        w->activateWindow();
        if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
            qWarning("janela %s não ativa", nome);
        passo(w);
        // A step that did not close its window fails the test instead of leaving it waiting.
        if (w->isVisible())
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
    });
    t->start();
}

// Alt + the button's letter; a letter clicks a moment later, so this waits until its handler is done.
void alt(QWidget* janela, const char* botao, Qt::Key letra) {
    auto* b = janela->findChild<QPushButton*>(QLatin1String(botao));
    QVERIFY2(b, botao);
    bool feito = false;
    const auto ligacao = QObject::connect(b, &QPushButton::clicked, b, [&feito] { feito = true; });
    // The window in use again after a window over it closed.
    janela->activateWindow();
    QVERIFY(QTest::qWaitFor([janela] { return QApplication::activeWindow() == janela->window(); }));
    QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela, letra, Qt::AltModifier);
    QVERIFY2(QTest::qWaitFor([&] { return feito; }), botao);
    QObject::disconnect(ligacao);
}

// The field of the window in use that has its focus.
QWidget* campoAtual() {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->focusWidget() ? w->focusWidget() : QApplication::focusWidget();
}

// Types `texto` into the field `nome` of the window in use.
void preenche(QWidget* janela, const char* nome, const QString& texto) {
    auto* e = janela->findChild<QLineEdit*>(QLatin1String(nome));
    QVERIFY2(e, nome);
    e->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(e, texto);
}

void digita(const QString& texto) {
    QTest::keyClicks(campoAtual(), texto);
}

const char* botaoDe(Qt::Key letra) {
    return letra == Qt::Key_U ? "BtnSuprimento" : "BtnSangria";
}

void tecla(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QWidget* w =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeModalWidget();
    QTest::keyClick(w, k, m);
}

} // namespace

// The drawer in the cash window, used by keys: floats and withdrawals with their envelope receipts, the
// blind count, the printed closing, and what is refused.
class TestGavetaTela : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo, m_pasta, m_cupom;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<TFCaixa> m_caixa;

    void abre(const QStringList& linhas, bool cego, const QString& porta = {}) {
        m_pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(m_pasta));
        QVERIFY(QFile::copy(m_modelo, databasePath(m_pasta)));
        IniFile ini(iniPath(m_pasta));
        ini.write(QStringLiteral("Caixa"), QStringLiteral("Estacao"), QStringLiteral("CABINE 1"));
        if (cego)
            ini.write(QStringLiteral("Caixa"), QStringLiteral("FechamentoCego"), QStringLiteral("S"));
        m = std::make_unique<TModulo>(connectionSettings(m_pasta));
        m->setEstacao(cash::leConfigCaixa(iniPath(m_pasta)).estacao);
        for (const QString& sql : linhas)
            m->db().executeImmediate(sql);
        m->ConfirmaTransacao();
        m_servicos = std::make_unique<Servicos>(*m, m_pasta);
        m_cupom = QDir(m_pasta).filePath(QStringLiteral("cupom.prn"));
        Printer& impressora = m_servicos->impressora().impressora();
        impressora.setPorta(porta.isEmpty() ? QStringLiteral("file:") + m_cupom : porta);
        impressora.setIntervaloAposComando(0);
        impressora.setArqLog({});
        m_caixa = std::make_unique<TFCaixa>(*m_servicos);
        m_caixa->show();
        m_caixa->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_caixa.get()));
    }
    QString impresso() {
        QFile f(m_cupom);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    qint64 conta(const QString& sql) {
        m->db().rollback();
        return m->db().scalar(sql).toLongLong();
    }
    // A movement typed in its window: amount, reason, attendant, then Enter (Gravar).
    void movimento(Qt::Key letra, const QString& valor, const QString& motivo, const QString& atendente,
                   bool cancelaDepois = false) {
        quandoAbrir(m_caixa.get(), "FMovimento", [=](QWidget* w) {
            preenche(w, "EdtValor", valor);
            preenche(w, "EdtMotivo", motivo);
            preenche(w, "EdtAtendente", atendente);
            tecla(Qt::Key_Return);
            if (cancelaDepois && w->isVisible())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        alt(m_caixa.get(), botaoDe(letra), letra);
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        const QString pasta = m_dir.filePath(QStringLiteral("modelo"));
        { TModulo criaTabelas(connectionSettings(pasta)); }
        m_modelo = databasePath(pasta);
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(18, 30, 15)));
    }
    void cleanup() {
        m_caixa.reset();
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void blindClosingByKeys() {
        abre({recebimento(1, "10", "'CABINE 1'"), recebimento(2, "20", "'CABINE 1'", "'P'"),
              recebimento(3, "5", "NULL"), recebimento(4, "40", "'CABINE 2'")},
             true);
        // Nothing of the expected cash before the count.
        const QString total = m_caixa->findChild<QLabel*>(QStringLiteral("TextTotal"))->text();
        QVERIFY2(!total.contains(QStringLiteral("R$")), qPrintable(total));
        auto* grade = m_caixa->findChild<ui::DbGrid*>(QStringLiteral("DBGrid1"));
        QVERIFY(grade->isColumnHidden(6));
        // This booth's drawer only: its receipts and the one of no booth.
        QStringList listados;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            listados << grade->model()->index(r, 0).data().toString();
        QCOMPARE(listados, (QStringList{"1", "2", "3"}));

        movimento(Qt::Key_U, "100", "", "Ana");
        movimento(Qt::Key_N, "30", "deposito no banco", "Ana");
        QCOMPARE(mensagens(), QStringList{});
        QVERIFY2(impresso().contains(QStringLiteral("SUPRIMENTO N\xBA 1")), qPrintable(impresso()));
        QVERIFY(impresso().contains(QStringLiteral("SANGRIA N\xBA 2")));
        QVERIFY(impresso().contains(QStringLiteral("Motivo: deposito no banco")));
        QVERIFY(impresso().contains(QStringLiteral("Assinatura: ____")));
        QFile::remove(m_cupom);

        // Counted by denomination, Enter from field to field: 50 + 20 + 10 + 5 + 2 = 87,00.
        QString somado;
        quandoAbrir(m_caixa.get(), "FContagem", [&](QWidget* w) {
            digita("Ana"); // the attendant's field has the focus
            for (int i = 2; i < 7; ++i)
                preenche(w, qPrintable(QStringLiteral("EdtQtd%1").arg(i)), "1");
            somado = w->findChild<QLineEdit*>(QStringLiteral("EdtContado"))->text();
            alt(w, "BtnFechar", Qt::Key_F);
        });
        Prompt::queueAnswer(Prompt::Answer::Yes);
        alt(m_caixa.get(), "BtnFecharCaixa", Qt::Key_F);
        QCOMPARE(somado, QStringLiteral("87,00"));
        QCOMPARE(
            mensagens(),
            QStringList{"Fechar o caixa da estação CABINE 1, dia 14/12/2026?\n3 recebimentos e 2 "
                        "suprimento(s)/sangria(s), dinheiro contado R$ 87,00.\nO fechamento não pode ser "
                        "desfeito."});
        QCOMPARE(
            conta("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 1 AND ESTACAO = 'CABINE 1' AND ATENDENTE = "
                  "'Ana' "
                  "AND TOTAL = 35 AND PIX = 20 AND SUPRIMENTO = 100 AND SANGRIAS = 30 AND ESPERADO = 85 AND "
                  "CONTADO = 87 AND DIFERENCA = 2"),
            1);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NULL AND ESTACAO = 'CABINE 2'"),
                 1);
        const QString papel = impresso();
        for (const char* s : {"Esta\xE7\xE3o: CABINE 1", "Atendente: Ana", "Dinheiro contado", "R$ 87,00",
                              "Dinheiro esperado", "R$ 85,00", "Sobra R$ 2,00", "em PIX (fora do caixa)"})
            QVERIFY2(papel.contains(QString::fromLatin1(s)), s);
        teste::verificaLivro(m->db());

        // Reimprimir gives the closing again.
        QFile::remove(m_cupom);
        alt(m_caixa.get(), "BtnReimprimir", Qt::Key_M);
        QCOMPARE(impresso(), papel);
    }

    // Refusals by keys: the message names the field, the window stays with the typing, nothing is written.
    void refusals_data() {
        QTest::addColumn<int>("letra");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("atendente");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("sangria sem motivo") << int(Qt::Key_N) << "10"
                                            << ""
                                            << "Ana"
                                            << "Motivo:";
        QTest::addRow("sangria acima do caixa")
            << int(Qt::Key_N) << "16"
            << "troco"
            << "Ana"
            << "Sangria de R$ 16,00 recusada: o caixa deveria ter só R$ 15,00 em dinheiro.";
        QTest::addRow("valor negativo") << int(Qt::Key_U) << "-5"
                                        << ""
                                        << "Ana"
                                        << "Valor: o valor não pode ser negativo";
        QTest::addRow("valor absurdo") << int(Qt::Key_U) << "150.000,00"
                                       << ""
                                       << "Ana"
                                       << "Valor: R$ 150.000,00 passa";
        QTest::addRow("atendente em branco") << int(Qt::Key_U) << "10"
                                             << ""
                                             << "   "
                                             << "Atendente:";
    }
    void refusals() {
        QFETCH(int, letra);
        QFETCH(QString, valor);
        QFETCH(QString, motivo);
        QFETCH(QString, atendente);
        QFETCH(QString, mensagem);
        abre({recebimento(1, "10", "'CABINE 1'"), recebimento(2, "5", "NULL"),
              recebimento(3, "20", "'CABINE 1'", "'P'")},
             false);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QString ficou;
        quandoAbrir(m_caixa.get(), "FMovimento", [&](QWidget* w) {
            preenche(w, "EdtValor", valor);
            preenche(w, "EdtMotivo", motivo);
            preenche(w, "EdtAtendente", atendente);
            tecla(Qt::Key_Return);
            ficou = w->isVisible() ? w->findChild<QLineEdit*>(QStringLiteral("EdtValor"))->text() : QString();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        alt(m_caixa.get(), botaoDe(Qt::Key(letra)), Qt::Key(letra));
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(mensagem), qPrintable(mensagens().first()));
        QCOMPARE(ficou, valor);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMOVIMENTOS"), 0);
        QVERIFY(impresso().isEmpty());
    }

    void countWithLetters() {
        abre({recebimento(1, "10", "'CABINE 1'")}, true);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        quandoAbrir(m_caixa.get(), "FContagem", [&](QWidget* w) {
            digita("Ana");
            preenche(w, "EdtContado", "1O,00"); // a letter O for a zero
            alt(w, "BtnFechar", Qt::Key_F);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        alt(m_caixa.get(), "BtnFecharCaixa", Qt::Key_F);
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith("Dinheiro contado: \"1O,00\" não é um valor"),
                 qPrintable(mensagens().first()));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBCAIXA"), 0);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NULL"), 1);
    }

    // The printer fails after the commit: the withdrawal stays, the message says so, Reimprimir prints it.
    void printerFailsAfterSaving() {
        abre({recebimento(1, "50", "'CABINE 1'")}, false,
             QStringLiteral("file:") + m_dir.filePath("sem-pasta/c.prn"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        movimento(Qt::Key_N, "20", "troco", "Ana");
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(
            mensagens().first().startsWith("Sangria nº 1 foi gravado, mas não foi impresso; use Reimprimir."),
            qPrintable(mensagens().first()));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMOVIMENTOS WHERE TIPO = 'R' AND VALOR = 20"), 1);
        m_servicos->impressora().impressora().setPorta(QStringLiteral("file:") + m_cupom);
        alt(m_caixa.get(), "BtnReimprimir", Qt::Key_M);
        QVERIFY2(impresso().contains(QStringLiteral("SANGRIA N\xBA 1")), qPrintable(impresso()));
    }

    // The summary of closings names each one's booth, attendant and difference, and adds up the
    // period's differences.
    void summaryWithDifferences() {
        abre({"INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, DIFERENCA, "
              "ESTACAO, ATENDENTE) VALUES (1, '2026-12-14 18:00:00', 35, 100, 30, 85, 87, 2, 'CABINE 1', "
              "'Ana')",
              "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, DIFERENCA, "
              "ESTACAO, ATENDENTE) VALUES (2, '2026-12-14 19:00:00', 40, 50, 0, 90, 85, -5, 'CABINE 2', "
              "'Bia')",
              "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (3, '2026-12-14 20:00:00', 12)"},
             true);
        QString diferencas;
        QStringList cabecalho, linha1;
        quandoAbrir(m_caixa.get(), "FResumo", [&](QWidget* w) {
            alt(w, "BtnTotalizar", Qt::Key_T);
            diferencas = w->findChild<QLabel*>(QStringLiteral("TextDiferencas"))->text();
            auto* grade = w->findChild<ui::DbGrid*>(QStringLiteral("DBGrid1"));
            for (int c = 0; c < grade->model()->columnCount(); ++c) {
                cabecalho << grade->model()->headerData(c, Qt::Horizontal).toString();
                linha1 << grade->model()->index(0, c).data().toString();
            }
            QTest::keyClick(w, Qt::Key_Escape);
        });
        alt(m_caixa.get(), "BtnResumo", Qt::Key_R);
        QCOMPARE(diferencas, QStringLiteral("Falta R$ 3,00 (2 fechamento(s) contado(s))"));
        QCOMPARE(cabecalho.mid(4), (QStringList{"Estação", "Atendente", "Esperado", "Contado", "Diferença"}));
        QCOMPARE(linha1.mid(4), (QStringList{"CABINE 1", "Ana", "85,00", "87,00", "2,00"}));
    }

    // Without the blind setting the question shows the total as before, now naming the booth, and a
    // closing with movements prints its float, withdrawals and expected cash.
    void closingWithoutCount() {
        abre({recebimento(1, "10", "'CABINE 1'")}, false);
        movimento(Qt::Key_U, "50", "", "Ana");
        QFile::remove(m_cupom);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        alt(m_caixa.get(), "BtnFecharCaixa", Qt::Key_F);
        QCOMPARE(
            mensagens(),
            QStringList{"Fechar o caixa da estação CABINE 1, dia 14/12/2026?\n1 recebimento e 1 "
                        "suprimento(s)/sangria(s), total R$ 10,00.\nO fechamento não pode ser desfeito."});
        QCOMPARE(
            conta(
                "SELECT COUNT(*) FROM TBCAIXA WHERE ESPERADO = 60 AND CONTADO IS NULL AND DIFERENCA IS NULL"),
            1);
        QVERIFY(impresso().contains(QStringLiteral("Dinheiro esperado")));
        QVERIFY(!impresso().contains(QStringLiteral("contado")));
        teste::verificaLivro(m->db());
    }
};

int main(int argc, char** argv) {
    qputenv("TZ", "America/Sao_Paulo");
    QApplication app(argc, argv);
    TestGavetaTela t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_gaveta_tela.moc"
