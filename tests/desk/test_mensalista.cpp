#include "app/principal.h"
#include "core/clock.h"
#include "core/money.h"
#include "desk/lancamento.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/pty.h"
#include "support/relogio.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::TestClock;

namespace {

const QString kValores = QStringLiteral(
    "INSERT INTO TBVALOR (NOME, VRINTERNA, VREXTERNA, VRCOMPLETA, VRCERA, VRMOTOR, VRHORA, VRDIARIA, "
    "QTDHORAINICIAL, TIPODIA) VALUES ('ESTACIONAMENTO CENTRAL', 15, 20, 25, 10, 12, 5, 30, 1, 'U')");

// João, from 11/01/2027, due on the 10th, R$ 250,00, plate ABC1234, with `meses` months received
// (one receipt each, so "pago até" agrees with them).
QStringList joao(int meses, bool cancelado = false) {
    const QDate inicio(2027, 1, 11);
    QDate ate = inicio.addDays(-1);
    QStringList l;
    for (int i = 1; i <= meses; ++i) {
        const QDate novo(2027, 1 + i, 10);
        l << QStringLiteral(
                 "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, CODMENSAL, MESES, "
                 "REFDE, REFATE) VALUES (%1, '2027-01-11', 'Mensalidade', 'João Silva', 250, 1, 1, "
                 "'%2', '%3')")
                 .arg(100 + i)
                 .arg(ate.toString(Qt::ISODate), novo.toString(Qt::ISODate));
        ate = novo;
    }
    l << QStringLiteral(
             "INSERT INTO TBMENSALISTA (CODIGO, NOME, DOCUMENTO, PLACA1, VALOR, DIAVENC, INICIO, PAGOATE, "
             "SITUACAO, CANCELADO) VALUES (1, 'João Silva', '52998224725', 'ABC1234', 250, 10, "
             "'2027-01-11', '%1', '%2', %3)")
             .arg(ate.toString(Qt::ISODate), cancelado ? QStringLiteral("C") : QStringLiteral("A"),
                  cancelado ? QStringLiteral("'2027-02-21'") : QStringLiteral("NULL"));
    if (!cancelado)
        l << QStringLiteral("INSERT INTO TBMENSALPLACA (PLACA, CODMENSAL) VALUES ('ABC1234', 1)");
    return l;
}

QString ticketM(const QString& itens = {}) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, CODCLIENTE, "
               "DATAENTRADA, HORAENTRADA, ITENS, VRITENS) VALUES (1, 'ABC1234', 'GOL', 'M', 'H', 'João "
               "Silva', 1, "
               "'2027-02-21', '08:00:00', %1, %2)")
        .arg(itens.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(itens),
             itens.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("15"));
}

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

// The desk with monthly customers: the plate typed, the closing covered, in grace, overdue (the fee
// received, charged as private, let out owing) and after a cancellation; the receipts printed.
class TestMensalista : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    TFLancamento* d = nullptr;
    std::unique_ptr<Pty> m_pty;

    void abre(const QStringList& linhas) {
        m_pty = std::make_unique<Pty>();
        d = teste::abreBalcao(m_modelo, m_dir.filePath(QString::number(++m_n)),
                              QStringList{kValores} + linhas, m_pty->path(), m, m_servicos, m_principal);
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    qint64 conta(const QString& sql) { return campo(sql).toLongLong(); }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2027, 2, 22), QTime(10, 0, 0)));
    }
    void cleanup() {
        m_principal.reset();
        d = nullptr;
        m.reset();
        m_pty.reset();
        TestClock::reset();
        QVERIFY2(!teste::mensagens().join(' ').contains("Teste sem resposta"),
                 qPrintable(teste::mensagens().join(" | ")));
    }

    void typedPlateMakesTheTicketMonthly() {
        abre(joao(1));
        QTest::keyClick(foco(), Qt::Key_F2);
        QCOMPARE(foco(), d->tela().EditPlaca);
        QTest::keyClicks(foco(), "abc1234");
        QTest::keyClick(foco(), Qt::Key_Return);
        QCOMPARE(m->TBServico->text("TIPO"), QStringLiteral("M"));
        QCOMPARE(m->TBServico->integer("CODCLIENTE"), 1);
        QCOMPARE(d->tela().LbMensalista->text(),
                 QStringLiteral("Mensalista: João Silva — pago até 10/02/2027\n"
                                "Mensalidade vencida em 10/02/2027 (12 dias)"));
        QVERIFY(d->tela().LbMensalista->isVisible());
        // The attendant may still make it a private ticket.
        QTest::keyClick(foco(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(m->TBServico->text("TIPO"), QStringLiteral("P"));
        QVERIFY(!d->tela().LbMensalista->isVisible());
        QTest::keyClick(foco(), Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(m->TBServico->text("TIPO"), QStringLiteral("M"));
        QCOMPARE(m->TBServico->integer("CODCLIENTE"), 1);
    }
    void monthlyRefusedForAPlateOfNoCustomer() {
        abre(joao(1));
        QTest::keyClick(foco(), Qt::Key_F2);
        QTest::keyClicks(foco(), "XYZ9876");
        QTest::keyClick(foco(), Qt::Key_Return);
        QCOMPARE(m->TBServico->text("TIPO"), QStringLiteral("P"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(foco(), Qt::Key_4, Qt::ControlModifier);
        QVERIFY2(teste::mensagens().value(0).contains("XYZ9876 não é de nenhum mensalista ativo"),
                 qPrintable(teste::mensagens().join(" | ")));
        QCOMPARE(m->TBServico->text("TIPO"), QStringLiteral("P"));
    }

    void closing_data() {
        QTest::addColumn<int>("meses");      // received before
        QTest::addColumn<bool>("cancelado"); // the plan cancelled the day after the entry
        QTest::addColumn<QString>("itens");
        QTest::addColumn<QDate>("saida");
        QTest::addColumn<QList<int>>("respostas"); // Prompt::Answer values, in order
        QTest::addColumn<QString>("meses2");       // typed months, empty: not asked
        QTest::addColumn<QString>("mensal");       // how the ticket ends
        QTest::addColumn<qint64>("total");         // cents; -1: the stay's private price, above zero
        QTest::addColumn<int>("particulares");     // private receipts of the ticket
        QTest::addColumn<QDate>("pagoAte");        // the customer's after the closing
        const QList<int> sim{int(Prompt::Answer::Yes)};
        QTest::addRow("paid up: free") << 2 << false << "" << QDate(2027, 2, 22) << sim << ""
                                       << "C" << qint64(0) << 0 << QDate(2027, 3, 10);
        QTest::addRow("inside the grace: free") << 1 << false << "" << QDate(2027, 2, 15) << sim << ""
                                                << "C" << qint64(0) << 0 << QDate(2027, 2, 10);
        QTest::addRow("paid up with a wash: the wash on a private receipt")
            << 2 << false << "I" << QDate(2027, 2, 22) << sim << ""
            << "C" << qint64(1500) << 1 << QDate(2027, 3, 10);
        QTest::addRow("overdue, the fee received now")
            << 1 << false << "" << QDate(2027, 2, 22)
            << QList<int>{int(Prompt::Answer::Yes), int(Prompt::Answer::No)} << "1"
            << "C" << qint64(0) << 0 << QDate(2027, 3, 10);
        QTest::addRow("overdue, charged as private")
            << 1 << false << "" << QDate(2027, 2, 22)
            << QList<int>{int(Prompt::Answer::No), int(Prompt::Answer::Yes)} << ""
            << "P" << qint64(-1) << 1 << QDate(2027, 2, 10);
        QTest::addRow("overdue, let out owing")
            << 1 << false << "" << QDate(2027, 2, 22)
            << QList<int>{int(Prompt::Answer::No), int(Prompt::Answer::No)} << ""
            << "D" << qint64(-1) << 0 << QDate(2027, 2, 10);
        QTest::addRow("cancelled after the entry: leaves free")
            << 1 << true << "" << QDate(2027, 2, 22) << sim << ""
            << "C" << qint64(0) << 0 << QDate(2027, 2, 10);
    }
    void closing() {
        QFETCH(int, meses);
        QFETCH(bool, cancelado);
        QFETCH(QString, itens);
        QFETCH(QDate, saida);
        QFETCH(QList<int>, respostas);
        QFETCH(QString, meses2);
        QFETCH(QString, mensal);
        QFETCH(qint64, total);
        QFETCH(int, particulares);
        QFETCH(QDate, pagoAte);
        // Entered the day before at 08:00; on an exit on the 22nd at 10:00 the private stay is 26 h.
        TestClock::setFixed(QDateTime(saida, QTime(10, 0, 0)));
        abre(joao(meses, cancelado) << ticketM(itens));
        QVERIFY(m->TBServico->locate("ENTRADAN", 1));
        // The months are asked after the first question.
        for (int i = 0; i < respostas.size(); ++i) {
            Prompt::queueAnswer(Prompt::Answer(respostas[i]));
            if (i == 0 && !meses2.isEmpty())
                Prompt::queueInput(meses2);
        }
        QTest::keyClick(foco(), Qt::Key_F5);
        m->db().rollback();
        QCOMPARE(campo("SELECT MENSAL FROM TBSERVICO WHERE ENTRADAN = 1").toString(), mensal);
        QCOMPARE(campo("SELECT TIPO FROM TBSERVICO WHERE ENTRADAN = 1").toString(), QStringLiteral("M"));
        QCOMPARE(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").toDate(), saida);
        const qint64 cobrado = campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents();
        if (total < 0)
            QVERIFY(cobrado > 0);
        else
            QCOMPARE(cobrado, total);
        if (particulares)
            QCOMPARE(campo("SELECT VALOR FROM TBRECEBIMENTOS WHERE ENTRADAN = 1").value<Money>().cents(),
                     cobrado);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 1 AND NATUREZA = 'Particular'"),
                 qint64(particulares));
        QCOMPARE(campo("SELECT PAGOATE FROM TBMENSALISTA WHERE CODIGO = 1").toDate(), pagoAte);
        const QByteArray papel = m_pty->available();
        QCOMPARE(papel.contains("RECIBO DE MENSALIDADE"), !meses2.isEmpty());
        if (!meses2.isEmpty()) {
            QVERIFY(teste::mensagens().first().startsWith("Mensalidade vencida em 10/02/2027 (12 dias)"));
            QVERIFY(papel.contains("  Valor Pago:   R$ 250,00"));
            // Committed before it printed: the receipt is there with its months.
            QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Mensalidade' AND REFDE = "
                           "'2027-02-10' AND REFATE = '2027-03-10' AND VALOR = 250 AND FORMA IS NULL"),
                     qint64(1));
        }
        QVERIFY2(papel.contains("  Mensalista:   Jo\xe3o Silva"),
                 papel.constData()); // in the printer's code page
        teste::verificaLivro(m->db());
    }

    void tooFewMonthsRefusedNothingWritten() {
        TestClock::setFixed(
            QDateTime(QDate(2027, 4, 20), QTime(10, 0, 0))); // pago até 10/02: two months short
        abre(joao(1) << ticketM());
        QVERIFY(m->TBServico->locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueInput(QStringLiteral("1"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(foco(), Qt::Key_F5);
        QVERIFY2(teste::mensagens().last().contains("receba ao menos 3"),
                 qPrintable(teste::mensagens().join(" | ")));
        m->db().rollback();
        QVERIFY(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Mensalidade'"), qint64(1));
        teste::verificaLivro(m->db());
    }
};

QTEST_MAIN(TestMensalista)
#include "test_mensalista.moc"
