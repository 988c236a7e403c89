#include "core/money.h"
#include "data/modulo.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using namespace tarvona::ui;

class TestDbControls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<QWidget> m_form;
    int m_n = 0;

    Table* tickets() {
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("c%1.fdb").arg(++m_n));
        m = std::make_unique<TModulo>(cs);
        m->db().executeImmediate("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, TOTAL) VALUES "
                                 "(1, 'AAA1111', 'GOL', 'P', 12.50)");
        m->db().executeImmediate("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO) VALUES (2, 'BBB2222', 'UNO', 'C')");
        m->TBServico->open();
        return m->TBServico;
    }

    void showForm() {
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

private slots:
    void init() {
        Prompt::setTestMode(true);
        Prompt::clear();
        m_form = std::make_unique<QWidget>();
    }
    void cleanup() {
        m_form.reset();
        m.reset();
    }

    void editShowsTypesAndWritesOnLeave() {
        Table* t = tickets();
        auto* placa = new DbEdit(t, "PLACA", m_form.get());
        auto* total = new DbEdit(t, "TOTAL", m_form.get());
        placa->setUpperCase(true);
        showForm();
        QCOMPARE(placa->text(), QStringLiteral("AAA1111"));
        QCOMPARE(total->text(), QStringLiteral("12,50"));
        placa->setFocus();
        placa->selectAll();
        QTest::keyClicks(placa, "xyz9");
        QCOMPARE(placa->text(), QStringLiteral("XYZ9"));
        QCOMPARE(t->state(), DsState::Edit);
        QCOMPARE(t->text("PLACA"), QStringLiteral("AAA1111")); // not yet written
        total->setFocus();
        QCOMPARE(t->text("PLACA"), QStringLiteral("XYZ9"));
        total->selectAll();
        QTest::keyClicks(total, "1.234,5");
        t->post(); // the typed total goes in before the post
        QCOMPARE(t->value("TOTAL").value<Money>().cents(), 123450);
        QCOMPARE(m->db().scalar("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 123450);
    }

    void controlsFollowScrolling() {
        Table* t = tickets();
        auto* placa = new DbEdit(t, "PLACA", m_form.get());
        auto* tipo = new DbRadioGroup(t, "TIPO", "Tipo", {"Particular", "Convênio", "Pré-Pago"}, {"P", "C", "G"},
                                      m_form.get());
        auto* veiculo = new DbText(t, "VEICULO", m_form.get());
        t->first();
        QCOMPARE(tipo->itemIndex(), 0);
        t->next();
        QCOMPARE(placa->text(), QStringLiteral("BBB2222"));
        QCOMPARE(tipo->itemIndex(), 1);
        QCOMPARE(veiculo->text(), QStringLiteral("UNO"));
        tipo->setItemIndex(2);
        QCOMPARE(t->state(), DsState::Edit);
        QCOMPARE(t->text("TIPO"), QStringLiteral("G"));
        t->cancel();
        QCOMPARE(tipo->itemIndex(), 1);
    }

    void badValueIsRefusedAndKept() {
        Table* t = tickets();
        auto* total = new DbEdit(t, "TOTAL", m_form.get());
        auto* placa = new DbEdit(t, "PLACA", m_form.get());
        showForm();
        total->setFocus();
        total->selectAll();
        QTest::keyClicks(total, "12,345");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        placa->setFocus();
        QCOMPARE(Prompt::asked().size(), 1);
        QVERIFY(Prompt::asked().first().text.contains("12,345"));
        QCOMPARE(total->text(), QStringLiteral("12,345")); // the typing stays to be corrected
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!guarded([&] { t->post(); })); // the post stops on the same refusal
        QCOMPARE(t->state(), DsState::Edit);
        QCOMPARE(m->db().scalar("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 1250);
    }

    void gridFollowsAndMovesTheCursor() {
        Table* t = tickets();
        auto* grid = new DbGrid(t, {{"PLACA", "Placa", {}}, {"TOTAL", "Total", {}}}, m_form.get());
        showForm();
        QCOMPARE(grid->model()->rowCount(), 2);
        t->last();
        QCOMPARE(grid->currentIndex().row(), 1);
        grid->selectRow(0);
        QCOMPARE(t->integer("ENTRADAN"), 1);
        QCOMPARE(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("12,50"));
    }

    // A search typed key by key jumps once per key; the rows the grid shows after the match are read
    // once, when the grid lays out, and rows above it when the cursor moves there.
    void gridReadsTheRowsItShowsOnceAfterJumps() {
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("c%1.fdb").arg(++m_n));
        m = std::make_unique<TModulo>(cs);
        m->db().executeImmediate("EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN WHILE (I < 600) DO BEGIN "
                                 "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO) "
                                 "VALUES (:I + 1, 'P' || LPAD(:I, 3, '0'), 'GOL', 'P'); I = I + 1; END END");
        Table* t = m->TBServico;
        t->open();
        auto* grid = new DbGrid(t, {{"PLACA", "Placa", {}}}, m_form.get());
        m_form->resize(300, 10 * grid->verticalHeader()->defaultSectionSize() + 60);
        showForm();
        QTRY_VERIFY(grid->model()->rowCount() >= 10);

        const qint64 before = t->rowsRead();
        for (const char* prefix : {"P1", "P15", "P150"})
            QVERIFY(t->locate("PLACA", QString::fromLatin1(prefix), LocateMode::PrefixNoCase));
        QVERIFY2(t->rowsRead() - before <= 3, qPrintable(QString::number(t->rowsRead() - before)));
        QTRY_VERIFY(grid->model()->rowCount() >= 10);
        QVERIFY(t->rowsRead() - before <= 3 + Table::kPage + 1);
        QCOMPARE(grid->currentIndex().row(), 0);
        for (int r = 0; r < 10; ++r)
            QCOMPARE(grid->model()->data(grid->model()->index(r, 0)).toString(),
                     QStringLiteral("P%1").arg(150 + r, 3, 10, QChar('0')));
        t->prior();
        QCOMPARE(t->text("PLACA"), QStringLiteral("P149"));
        QCOMPARE(grid->model()->data(grid->currentIndex()).toString(), QStringLiteral("P149"));
        QVERIFY(!t->bof());
        t->last();
        QCOMPARE(t->text("PLACA"), QStringLiteral("P599"));
        QVERIFY(t->locate("PLACA", QStringLiteral("P000"), LocateMode::PrefixNoCase));
        t->prior();
        QVERIFY(t->bof());
        QCOMPARE(t->text("PLACA"), QStringLiteral("P000"));
    }

    void guardShowsErrorsAndSwallowsAborts() {
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!guarded([] { throw Error("falhou aqui"); }));
        QCOMPARE(Prompt::asked().last().text, QStringLiteral("falhou aqui"));
        QCOMPARE(Prompt::asked().last().icon, Prompt::Icon::Error);
        Prompt::clear();
        QVERIFY(!guarded([] { throw Abort(); }));
        QVERIFY(Prompt::asked().isEmpty());
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QVERIFY(Prompt::yes("Continuar?"));
        Prompt::queueAnswer(Prompt::Answer::No);
        QVERIFY(!Prompt::yes("Continuar?"));
        QString typed;
        Prompt::queueInput("motivo");
        QVERIFY(Prompt::input("Motivo", "Digite", typed));
        QCOMPARE(typed, QStringLiteral("motivo"));
        Prompt::queueInputCancel();
        QVERIFY(!Prompt::input("Motivo", "Digite", typed));
    }
};

QTEST_MAIN(TestDbControls)
#include "test_dbcontrols.moc"
