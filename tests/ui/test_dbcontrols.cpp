#include "core/money.h"
#include "data/modulo.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using namespace tarvona::ui;

class TestDbControls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir and before m_form: members are destroyed in reverse order, so the
    // controls go first, then the module whose tables they point to, then the folder with the
    // database files.
    std::unique_ptr<TModulo> m;
    std::unique_ptr<QWidget> m_form;
    // Raised before each use, so the files are c1.fdb, c2.fdb and so on. m_dir outlives a single
    // case, and a repeated name would meet the file an earlier case left there.
    int m_n = 0;

    Table* tickets() {
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("c%1.fdb").arg(++m_n));
        m = std::make_unique<TModulo>(cs);
        m->db().executeImmediate("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, TOTAL) VALUES "
                                 "(1, 'AAA1111', 'GOL', 'P', 12.50)");
        m->db().executeImmediate(
            "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO) VALUES (2, 'BBB2222', 'UNO', 'C')");
        m->TBServico->open();
        return m->TBServico;
    }

    // Call it after the controls are created: Qt keeps a child hidden when it is added to a parent
    // that is already visible. Waiting for activation matters because the write on leaving a
    // control depends on real focus changes, which need an active window.
    void showForm() {
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

private slots:
    // Qt Test runs this before each case and again for each data row. Clearing the prompt drops
    // answers and questions left by the previous run, which the checks on the number of questions
    // asked depend on.
    void init() {
        Prompt::setTestMode(true);
        Prompt::clear();
        m_form = std::make_unique<QWidget>();
    }
    void cleanup() {
        // The controls hold plain pointers to the module's tables, so they must be gone before the
        // module is.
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
        QCOMPARE(m->db().scalar("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(),
                 123450);
    }

    void controlsFollowScrolling() {
        Table* t = tickets();
        auto* placa = new DbEdit(t, "PLACA", m_form.get());
        auto* tipo = new DbRadioGroup(t, "TIPO", "Tipo", {"Particular", "Convênio", "Pré-Pago"},
                                      {"P", "C", "G"}, m_form.get());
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
        QCOMPARE(m->db().scalar("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(),
                 1250);
    }

    // Checks both directions: moving the dataset moves the grid's current row, and selecting a row
    // in the grid moves the dataset.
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
        // Makes 600 rows, from ENTRADAN 1 with P000 to ENTRADAN 600 with P599. The zero padding
        // makes text order the same as number order, which the comparisons below count on.
        m->db().executeImmediate("EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN WHILE (I < 600) DO BEGIN "
                                 "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO) "
                                 "VALUES (:I + 1, 'P' || LPAD(:I, 3, '0'), 'GOL', 'P'); I = I + 1; END END");
        Table* t = m->TBServico;
        t->open();
        auto* grid = new DbGrid(t, {{"PLACA", "Placa", {}}}, m_form.get());
        m_form->resize(300, 10 * grid->verticalHeader()->defaultSectionSize() + 60);
        showForm();
        QTRY_VERIFY(grid->model()->rowCount() >= 10);

        // Taken after the first fill, so that the rows read to show the grid initially do not
        // count.
        const qint64 before = t->rowsRead();
        for (const char* prefix : {"P1", "P15", "P150"})
            QVERIFY(t->locate("PLACA", QString::fromLatin1(prefix), LocateMode::PrefixNoCase));
        // One read per jump at most. This has to be checked before the QTRY_VERIFY below, which
        // runs the event loop and gives the grid its chance to read the rows it shows.
        QVERIFY2(t->rowsRead() - before <= 3, qPrintable(QString::number(t->rowsRead() - before)));
        QTRY_VERIFY(grid->model()->rowCount() >= 10);
        // The three jumps, one page for the grid and one row of margin. A page read for each of
        // the three prefixes would go past this limit.
        QVERIFY(t->rowsRead() - before <= 3 + Table::kPage + 1);
        // The model now begins at the found row; nothing above P150 is loaded yet.
        QCOMPARE(grid->currentIndex().row(), 0);
        for (int r = 0; r < 10; ++r)
            QCOMPARE(grid->model()->data(grid->model()->index(r, 0)).toString(),
                     QStringLiteral("P%1").arg(150 + r, 3, 10, QChar('0')));
        // P149 is not among the rows checked above, so the model has to add it above its first row
        // and move the current index there. bof() stays false because P000 to P148 still come
        // before it.
        t->prior();
        QCOMPARE(t->text("PLACA"), QStringLiteral("P149"));
        QCOMPARE(grid->model()->data(grid->currentIndex()).toString(), QStringLiteral("P149"));
        QVERIFY(!t->bof());
        t->last();
        QCOMPARE(t->text("PLACA"), QStringLiteral("P599"));
        QVERIFY(t->locate("PLACA", QStringLiteral("P000"), LocateMode::PrefixNoCase));
        // There is no row before P000, so the cursor stays on it and bof() becomes true.
        t->prior();
        QVERIFY(t->bof());
        QCOMPARE(t->text("PLACA"), QStringLiteral("P000"));
    }

    // After a search the grid starts at the found row; Up, PgUp, the wheel, the scroll bar and
    // Ctrl+Home reach the rows above it, in dataset order.
    void gridPagesUpwardFromAFoundRow_data() {
        QTest::addColumn<int>("acao");
        QTest::addColumn<int>("acima"); // rows above P300 the cursor or the first row must reach
        QTest::addRow("Up") << 0 << 1;
        QTest::addRow("PgUp") << 1 << 5;
        QTest::addRow("scroll bar to the top") << 2 << Table::kPage;
        QTest::addRow("wheel up") << 3 << Table::kPage;
        QTest::addRow("Ctrl+Home") << 4 << 300;
    }
    void gridPagesUpwardFromAFoundRow() {
        QFETCH(int, acao);
        QFETCH(int, acima);
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("c%1.fdb").arg(++m_n));
        m = std::make_unique<TModulo>(cs);
        m->db().executeImmediate("EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN WHILE (I < 600) DO BEGIN "
                                 "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO) "
                                 "VALUES (:I + 1, 'P' || LPAD(:I, 3, '0'), 'GOL', 'P'); I = I + 1; END END");
        Table* t = m->TBServico;
        t->open();
        auto* grid = new DbGrid(t, {{"PLACA", "Placa", {}}}, m_form.get());
        QAbstractItemModelTester tester(grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_form->resize(300, 10 * grid->verticalHeader()->defaultSectionSize() + 60);
        showForm();
        QVERIFY(t->locate("PLACA", QStringLiteral("P300")));
        QTRY_VERIFY(grid->model()->rowCount() >= 10);
        QCOMPARE(grid->currentIndex().row(), 0);
        grid->setFocus();
        auto placa = [&](int row) { return grid->model()->data(grid->model()->index(row, 0)).toString(); };
        const QString alvo = QStringLiteral("P%1").arg(300 - acima, 3, 10, QChar('0'));
        switch (acao) {
        case 0:
        case 1:
            QTest::keyClick(grid, acao == 0 ? Qt::Key_Up : Qt::Key_PageUp);
            QVERIFY2(t->text("PLACA") <= alvo, qPrintable(t->text("PLACA")));
            QVERIFY(t->text("PLACA") < QStringLiteral("P300"));
            QCOMPARE(placa(grid->currentIndex().row()), t->text("PLACA"));
            if (acao == 0)
                QCOMPARE(t->text("PLACA"), alvo);
            {
                const int antes = t->text("PLACA").mid(1).toInt();
                QTest::keyClick(grid, Qt::Key_Down);
                QCOMPARE(t->text("PLACA").mid(1).toInt(), antes + 1);
            }
            break;
        case 2:
        case 3:
            if (acao == 2) {
                grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            } else {
                QWheelEvent roda(QPointF(10, 10), grid->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(grid->viewport(), &roda);
            }
            QTRY_COMPARE(placa(0), alvo);
            QCOMPARE(t->text("PLACA"), QStringLiteral("P300")); // the cursor stays where it was
            QCOMPARE(placa(grid->currentIndex().row()), QStringLiteral("P300"));
            break;
        default:
            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(t->text("PLACA"), alvo);
            QVERIFY(t->bof());
            QCOMPARE(placa(grid->currentIndex().row()), alvo);
        }
        for (int r = 1; r < grid->model()->rowCount(); ++r)
            QCOMPARE(placa(r).mid(1).toInt(), placa(r - 1).mid(1).toInt() + 1);
    }

    // An editable grid takes typed text through the field's format and rules; leaving the row posts it,
    // a bad value is refused with a message and nothing is written.
    void editableGridWritesThroughTheField() {
        Table* t = tickets();
        auto* grid = new DbGrid(
            t, {{"PLACA", "Placa", {}}, {"QTDHORA", "Horas", {}}, {"ENTRADAN", "Nº", {}, {}, true}},
            m_form.get());
        QAbstractItemModelTester tester(grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid->setEditable(true);
        showForm();
        QAbstractItemModel* model = grid->model();
        QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QTest::keyClicks(editor, "2:05");
        QTest::keyClick(editor, Qt::Key_Return); // the delegate commits from the event loop
        QTRY_COMPARE(t->state(), DsState::Edit);
        QCOMPARE(t->value("QTDHORA").value<Money>().cents(), 205);
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("2:05"));
        QTest::keyClick(grid, Qt::Key_Down); // leaving the row posts it
        QCOMPARE(t->state(), DsState::Browse);
        QCOMPARE(m->db().scalar("SELECT QTDHORA FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(),
                 205);

        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!model->setData(model->index(1, 1), QStringLiteral("2:75")));
        QCOMPARE(Prompt::asked().size(), 1);
        QVERIFY(Prompt::asked().first().text.contains(QStringLiteral("2:75")));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!model->setData(model->index(1, 0), QStringLiteral("PLACA-LONGA-DEMAIS")));
        QVERIFY(m->db().scalar("SELECT QTDHORA FROM TBSERVICO WHERE ENTRADAN = 2").isNull());
        QCOMPARE(m->db().scalar("SELECT PLACA FROM TBSERVICO WHERE ENTRADAN = 2").toString(),
                 QStringLiteral("BBB2222"));
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("CCC3333")));
        t->post();
        QCOMPARE(m->db().scalar("SELECT PLACA FROM TBSERVICO WHERE ENTRADAN = 2").toString(),
                 QStringLiteral("CCC3333"));
    }

    // Bound controls show a field in its own display format and read it back through it.
    void boundControlsUseTheFieldsFormat() {
        Table* t = tickets();
        auto* horas = new DbEdit(t, "QTDHORA", m_form.get());
        auto* texto = new DbText(t, "QTDHORA", m_form.get());
        auto* placa = new DbEdit(t, "PLACA", m_form.get());
        showForm();
        // The record has to be in edit state before setValue(). Nothing is posted in this case, so
        // the controls are seen to follow the record's unsaved value.
        t->edit();
        t->setValue("QTDHORA", QVariant::fromValue(Money::fromCents(1230)));
        QCOMPARE(horas->text(), QStringLiteral("12:30"));
        QCOMPARE(texto->text(), QStringLiteral("12:30"));
        horas->setFocus();
        horas->selectAll();
        QTest::keyClicks(horas, "3:45");
        placa->setFocus();
        // The focus change reads "3:45" back through the same format, giving 3.45, or 345 cents.
        QCOMPARE(t->value("QTDHORA").value<Money>().cents(), 345);
    }

    // A day typed the way the attendant writes it, after entering the field from either side.
    void dateFieldTakesTheDayAsTyped_data() {
        QTest::addColumn<bool>("deTras");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QDate>("dia");
        for (bool deTras : {false, true}) {
            const char* lado = deTras ? "Shift+Tab" : "Tab";
            QTest::addRow("%s, slashes", lado) << deTras << "01/11/2026" << QDate(2026, 11, 1);
            QTest::addRow("%s, digits only", lado) << deTras << "01112026" << QDate(2026, 11, 1);
            QTest::addRow("%s, one-digit day and month", lado) << deTras << "5/3/2027" << QDate(2027, 3, 5);
            QTest::addRow("%s, two-digit day, one-digit month", lado)
                << deTras << "25/3/2027" << QDate(2027, 3, 25);
        }
    }
    void dateFieldTakesTheDayAsTyped() {
        QFETCH(bool, deTras);
        QFETCH(QString, digitado);
        QFETCH(QDate, dia);
        auto* antes = new QLineEdit(m_form.get());
        auto* campo = new CampoData(m_form.get(), "Data", QDate(2026, 12, 15));
        auto* depois = new QLineEdit(m_form.get());
        auto* layout = new QVBoxLayout(m_form.get());
        for (QWidget* w :
             {static_cast<QWidget*>(antes), static_cast<QWidget*>(campo), static_cast<QWidget*>(depois)})
            layout->addWidget(w);
        showForm();
        (deTras ? depois : antes)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        deTras ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), campo);
        QTest::keyClicks(campo, digitado);
        QCOMPARE(campo->date(), dia);
    }

    // Tab leaves a date field from any part, either way; the parts stay reachable by "/" and the
    // Left and Right arrows.
    void dateFieldIsLeftByTab_data() {
        QTest::addColumn<bool>("deTras");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QDate>("dia");
        QTest::addRow("Tab at the day") << false << "" << QDate(2026, 12, 15);
        QTest::addRow("Tab at the month") << false << "01/" << QDate(2026, 12, 1);
        QTest::addRow("Tab at the year") << false << "01/11/" << QDate(2026, 11, 1);
        QTest::addRow("Shift+Tab at the day") << true << "" << QDate(2026, 12, 15);
        QTest::addRow("Shift+Tab at the year") << true << "01/11/" << QDate(2026, 11, 1);
    }
    void dateFieldIsLeftByTab() {
        QFETCH(bool, deTras);
        QFETCH(QString, digitado);
        QFETCH(QDate, dia);
        auto* antes = new QLineEdit(m_form.get());
        auto* campo = new CampoData(m_form.get(), "Data", QDate(2026, 12, 15));
        auto* depois = new QLineEdit(m_form.get());
        auto* layout = new QVBoxLayout(m_form.get());
        for (QWidget* w :
             {static_cast<QWidget*>(antes), static_cast<QWidget*>(campo), static_cast<QWidget*>(depois)})
            layout->addWidget(w);
        showForm();
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), campo);
        QTest::keyClicks(campo, digitado);
        QTest::keyClick(campo, Qt::Key_Tab, deTras ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), deTras ? antes : depois);
        QCOMPARE(campo->date(), dia);
    }

    // A Down pressed to go on must not move the day; in the open calendar the arrows pick the day.
    void dateFieldArrowsOnlyInTheCalendar_data() {
        QTest::addColumn<int>("tecla");
        QTest::addRow("Up") << int(Qt::Key_Up);
        QTest::addRow("Down") << int(Qt::Key_Down);
        QTest::addRow("PageUp") << int(Qt::Key_PageUp);
        QTest::addRow("PageDown") << int(Qt::Key_PageDown);
    }
    void dateFieldArrowsOnlyInTheCalendar() {
        QFETCH(int, tecla);
        auto* campo = new CampoData(m_form.get(), "Data", QDate(2026, 12, 15));
        (new QVBoxLayout(m_form.get()))->addWidget(campo);
        showForm();
        campo->setFocus();
        for (auto secao : {QDateEdit::DaySection, QDateEdit::MonthSection, QDateEdit::YearSection}) {
            campo->setSelectedSection(secao);
            QTest::keyClick(campo, Qt::Key(tecla));
            QCOMPARE(campo->date(), QDate(2026, 12, 15));
        }
        // F4 or Alt+Down opens the calendar.
        const bool f4 = tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown;
        QTest::keyClick(campo, f4 ? Qt::Key_F4 : Qt::Key_Down, f4 ? Qt::NoModifier : Qt::AltModifier);
        QCalendarWidget* calendario = campo->calendarWidget();
        QTRY_VERIFY(calendario->isVisible());
        auto* mes = calendario->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(mes);
        QCOMPARE(mes->text(), QStringLiteral("dezembro"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!calendario->isVisible());
        const QDate esperado = tecla == Qt::Key_Up       ? QDate(2026, 12, 8)
                               : tecla == Qt::Key_Down   ? QDate(2026, 12, 22)
                               : tecla == Qt::Key_PageUp ? QDate(2026, 11, 15)
                                                         : QDate(2027, 1, 15);
        QCOMPARE(campo->date(), esperado);
    }

    // guarded() returns false for both kinds of exception, but only an Error is shown to the user;
    // an Abort ends the action without a message.
    void guardShowsErrorsAndSwallowsAborts() {
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!guarded([] { throw Error("falhou aqui"); }));
        QCOMPARE(Prompt::asked().last().text, QStringLiteral("falhou aqui"));
        QCOMPARE(Prompt::asked().last().icon, Prompt::Icon::Error);
        // Removes the question recorded for the Error, so that the empty list below speaks for the
        // Abort alone.
        Prompt::clear();
        QVERIFY(!guarded([] { throw Abort(); }));
        QVERIFY(Prompt::asked().isEmpty());
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QVERIFY(Prompt::yes("Continuar?"));
        Prompt::queueAnswer(Prompt::Answer::No);
        QVERIFY(!Prompt::yes("Continuar?"));
        QString typed;
        Prompt::queueInput("motivo");
        // A queued input returns true and fills `typed`; a queued cancel makes the same call
        // return false.
        QVERIFY(Prompt::input("Motivo", "Digite", typed));
        QCOMPARE(typed, QStringLiteral("motivo"));
        Prompt::queueInputCancel();
        QVERIFY(!Prompt::input("Motivo", "Digite", typed));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below, after the definition.
QTEST_MAIN(TestDbControls)
#include "test_dbcontrols.moc"
