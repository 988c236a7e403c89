#include "app/principal.h"
#include "core/clock.h"
#include "desk/lancamento.h"
#include "registry/cadastro.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::registry::TFCadastro;
using tarvona::ui::Prompt;
using teste::TestClock;

namespace {

const QString kValores =
    QStringLiteral("INSERT INTO TBVALOR (NOME, VRHORA) VALUES ('ESTACIONAMENTO CENTRAL', 5)");

QWidget* foco() {
    return QApplication::focusWidget();
}

// Typed text, accented letters included (QTest::keyClicks takes only ASCII).
void escreve(const QString& texto) {
    for (const QChar ch : texto) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(foco(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(foco(), &release);
    }
}

} // namespace

// The "Mensalistas" tab of the registrations, by keys: a customer typed and saved, refused input kept,
// the fee received and printed, the lists printed and saved, unsaved edits asked about.
class TestAbaMensalistas : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo, m_pasta;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    desk::TFLancamento* d = nullptr;
    QPointer<TFCadastro> c;

    void abre(const QStringList& linhas = {}) {
        m_pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(m_pasta));
        d = teste::abreBalcao(m_modelo, m_pasta, QStringList{kValores} + linhas,
                              QStringLiteral("file:") + QDir(m_pasta).filePath("cupons.txt"), m, m_servicos,
                              m_principal);
        QVERIFY(d);
        c = new TFCadastro(*m_servicos, m_principal.get());
        c->setAttribute(Qt::WA_DeleteOnClose);
        c->show();
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c));
        c->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(c->findChild<QWidget*>("TabMensalistas"));
        QApplication::processEvents();
    }
    template <class T = QWidget> T* w(const char* nome) {
        T* x = c->findChild<T*>(QLatin1String(nome));
        if (!x)
            qFatal("sem controle %s", nome);
        return x;
    }
    QString papel() {
        QFile f(QDir(m_pasta).filePath("cupons.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    qint64 gravados(const QString& sql) {
        m->db().rollback();
        return m->db().scalar(sql).toLongLong();
    }
    QStringList mensagens() {
        QStringList out;
        for (const Prompt::Asked& a : Prompt::asked())
            out << a.text;
        return out;
    }
    // Alt and a letter; a button's is clicked a moment later, waited for.
    void alt(Qt::Key k) {
        QPushButton* botao = nullptr;
        const QString letra = QStringLiteral("&") + QChar(k);
        for (QPushButton* b : w("TabMensalistas")->findChildren<QPushButton*>())
            if (b->text().contains(letra))
                botao = b;
        QTest::keyClick(foco(), k, Qt::AltModifier);
        if (botao)
            QTRY_VERIFY(!botao->isDown());
        QApplication::processEvents();
    }
    // The form typed from the name on, Tab between the fields.
    void digita(const QStringList& campos) {
        alt(Qt::Key_N);
        QCOMPARE(foco(), w("EditNomeMensalista"));
        for (const QString& t : campos) {
            escreve(t);
            QTest::keyClick(foco(), Qt::Key_Tab);
        }
    }
    const QStringList kJoao{"João Silva", "529.982.247-25", "11 5555-0000", "abc-1234",  "BRA2E19",
                            "",           "250,00",         "10",           "11/01/2027"};

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2027, 2, 22), QTime(9, 30, 0)));
    }
    void cleanup() {
        if (c)
            delete c;
        teste::verificaLivro(m->db());
        m_principal.reset();
        d = nullptr;
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void typedSavedAndPaidByKeys() {
        abre();
        digita(kJoao);
        alt(Qt::Key_G);
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(
            gravados(
                "SELECT COUNT(*) FROM TBMENSALISTA WHERE CODIGO = 1 AND NOME = 'João Silva' AND PLACA1 = "
                "'ABC1234' AND PLACA2 = 'BRA2E19' AND VALOR = 250 AND DIAVENC = 10 AND INICIO = "
                "'2027-01-11' AND PAGOATE = '2027-01-10' AND SITUACAO = 'A'"),
            qint64(1));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBMENSALPLACA WHERE CODMENSAL = 1"), qint64(2));
        auto* grade = w<QTableWidget>("GradeMensalistas");
        QCOMPARE(grade->rowCount(), 1);
        QCOMPARE(grade->item(0, 1)->text(), QStringLiteral("João Silva"));
        QCOMPARE(w<QLabel>("LbPagoAteMensalista")->text(), QStringLiteral("10/01/2027"));

        // Two months in cash: committed, then printed.
        Prompt::queueInput(QStringLiteral("2"));
        Prompt::queueAnswer(Prompt::Answer::No);
        alt(Qt::Key_R);
        m->db().rollback();
        QCOMPARE(m->db().scalar("SELECT PAGOATE FROM TBMENSALISTA WHERE CODIGO = 1").toDate(),
                 QDate(2027, 3, 10));
        QCOMPARE(
            gravados("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Mensalidade' AND VALOR = 500 AND "
                     "MESES = 2 AND FORMA IS NULL"),
            qint64(1));
        QCOMPARE(w<QLabel>("LbPagoAteMensalista")->text(), QStringLiteral("10/03/2027"));
        const QString cupom = papel();
        QVERIFY2(cupom.contains("RECIBO DE MENSALIDADE") &&
                     cupom.contains("  Periodo:      11/01/2027 a 10/03/2027") &&
                     cupom.contains("  Valor Pago:   R$ 500,00"),
                 qPrintable(cupom));
        // A plate moved to another customer: refused while João holds it, naming him.
        Prompt::clear();
        alt(Qt::Key_A);
        QStringList maria{"Maria Souza", "11.222.333/0001-81", "", "ABC1234", "", "", "180,00",
                          "5",           "06/01/2027"};
        digita(maria);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        alt(Qt::Key_G);
        QVERIFY2(mensagens().value(0).contains("A placa ABC1234 já é do mensalista João Silva (código 1)"),
                 qPrintable(mensagens().join(" | ")));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBMENSALISTA"), qint64(1));
        QCOMPARE(w<QLineEdit>("EditNomeMensalista")->text(), QStringLiteral("Maria Souza")); // typing kept
    }

    void refusedFieldsKeepTheTyping_data() {
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("CPF check digits") << 1 << "529.982.247-24"
                                          << "O campo CPF/CNPJ não tem um CPF válido";
        QTest::addRow("plate in no format") << 3 << "AB-123"
                                            << "O campo Placa 1 não tem uma placa válida";
        QTest::addRow("due day 29") << 7 << "29"
                                    << "O campo Dia de vencimento deve ser de 1 a 28";
        QTest::addRow("price zero") << 6 << "0"
                                    << "O campo Valor mensal";
        QTest::addRow("price above the ceiling") << 6 << "100.000,01"
                                                 << "O campo Valor mensal";
    }
    void refusedFieldsKeepTheTyping() {
        QFETCH(int, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        abre();
        QStringList f = kJoao;
        f[campo] = texto;
        digita(f);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        alt(Qt::Key_G);
        QVERIFY2(mensagens().value(0).startsWith(mensagem), qPrintable(mensagens().join(" | ")));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBMENSALISTA"), qint64(0));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBMENSALPLACA"), qint64(0));
        QCOMPARE(w<QLineEdit>("EditNomeMensalista")->text(), QStringLiteral("João Silva"));
    }

    void unsavedEditsAskBeforeClosing() {
        abre({"INSERT INTO TBMENSALISTA (CODIGO, NOME, DOCUMENTO, PLACA1, VALOR, DIAVENC, INICIO, PAGOATE, "
              "SITUACAO) "
              "VALUES (1, 'João Silva', '52998224725', 'ABC1234', 250, 10, '2027-01-11', '2027-01-10', 'A')",
              "INSERT INTO TBMENSALPLACA (PLACA, CODMENSAL) VALUES ('ABC1234', 1)"});
        auto* grade = w<QTableWidget>("GradeMensalistas");
        grade->setFocus();
        grade->setCurrentCell(0, 0);
        QCOMPARE(w<QLineEdit>("EditNomeMensalista")->text(), QStringLiteral("João Silva"));
        alt(Qt::Key_N);
        QTest::keyClick(foco(), Qt::Key_End);
        QTest::keyClicks(foco(), " Jr");
        // Cancelar: the window stays, the typing too.
        Prompt::queueAnswer(Prompt::Answer::Cancel);
        c->close();
        QVERIFY(c && c->isVisible());
        QVERIFY2(mensagens().value(0).contains("João Silva Jr (mensalista)"),
                 qPrintable(mensagens().join(" | ")));
        QCOMPARE(w<QLineEdit>("EditNomeMensalista")->text(), QStringLiteral("João Silva Jr"));
        // Não: closes, nothing written.
        Prompt::queueAnswer(Prompt::Answer::No);
        c->close();
        QTRY_VERIFY(!c || !c->isVisible());
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBMENSALISTA WHERE NOME = 'João Silva'"), qint64(1));
    }

    void listsPrintedAndSaved() {
        abre({"INSERT INTO TBMENSALISTA (CODIGO, NOME, DOCUMENTO, PLACA1, VALOR, DIAVENC, INICIO, PAGOATE, "
              "SITUACAO) "
              "VALUES (1, 'João Silva', '52998224725', 'ABC1234', 250, 10, '2027-01-11', '2027-01-10', 'A')",
              "INSERT INTO TBMENSALPLACA (PLACA, CODMENSAL) VALUES ('ABC1234', 1)"});
        auto* lista = w<QComboBox>("ListaMensalistas");
        lista->setCurrentIndex(2); // overdue
        QCOMPARE(lista->currentText(), QStringLiteral("Vencidos"));
        QCOMPARE(w<QTableWidget>("GradeMensalistas")->rowCount(), 1);
        alt(Qt::Key_M);
        QVERIFY2(papel().contains("Vencidos - 22/02/2027") && papel().contains("10/01/2027 43d"),
                 qPrintable(papel()));
        const QString csv = QDir(m_pasta).filePath("vencidos.csv");
        Prompt::queueFile(csv);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        alt(Qt::Key_C);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY2(texto.startsWith("Codigo;Nome;CPF/CNPJ") &&
                     texto.contains("1;João Silva;52998224725;;ABC1234;250,00;10;"
                                    "10/01/2027;43\r\n"),
                 qPrintable(texto));
        lista->setCurrentIndex(1); // due in the next 7 days: nobody
        QCOMPARE(w<QTableWidget>("GradeMensalistas")->rowCount(), 0);
    }
};

QTEST_MAIN(TestAbaMensalistas)
#include "test_aba_mensalistas.moc"
