#include "fixture.h"

#include "reports/justificativa.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QPlainTextEdit>

#include <algorithm>

using namespace tarvona;
using namespace tarvona::teste;
using reports::TFJustificativa;
using ui::Prompt;

namespace {

const QDate kHoje(2026, 12, 14);

QStringList exclusoes() {
    return {exclusao(1, "2026-12-05", "entrada em duplicidade", "AAA0001"),
            exclusao(2, "2026-05-12", "teste", "AAA0002"),
            exclusao(3, "2026-12-15", "placa errada", "AAA0003"),
            exclusao(4, "2026-12-31", "cliente desistiu", "AAA0004"),
            exclusao(5, "2027-01-01", "ano novo", "AAA0005")};
}

} // namespace

class TestJustificativa : public QObject {
    Q_OBJECT

    Programa p;
    std::unique_ptr<TFJustificativa> w;

    // A member named exclusoes would hide the free function of that name inside the class, and the
    // tests call both.
    data::Table& exclusoes_() { return *p.m->TBExclusoes; }
    void abreJanela() {
        w = std::make_unique<TFJustificativa>(*p.servicos);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QDateEdit* campo(const char* nome) { return w->findChild<QDateEdit*>(QLatin1String(nome)); }
    QString memo() { return w->findChild<QPlainTextEdit*>("DBMemo1")->toPlainText(); }
    int linhasDaGrade() { return w->findChild<ui::DbGrid*>("DBGrid1")->model()->rowCount(); }
    void filtra(const QDate& de, const QDate& ate) {
        campo("Data1")->setDate(de);
        campo("Data2")->setDate(ate);
        clica(w.get(), "Button1");
    }

private slots:
    void initTestCase() { p.prepara(); }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(kHoje, QTime(9, 15, 30)));
    }
    void cleanup() {
        w.reset();
        p.fecha();
        TestClock::reset();
    }

    // Days are read day first, whatever day of the month they fall on.
    void filterByDeletionDay_data() {
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<QList<int>>("esperado");
        QTest::addRow("05/12/2026 is the 5th of December, not the 12th of May")
            << QDate(2026, 12, 5) << QDate(2026, 12, 5) << QList<int>{1};
        QTest::addRow("12/05/2026 is the 12th of May")
            << QDate(2026, 5, 12) << QDate(2026, 5, 12) << QList<int>{2};
        QTest::addRow("15/12/2026 is a day, not a conversion error")
            << QDate(2026, 12, 15) << QDate(2026, 12, 15) << QList<int>{3};
        QTest::addRow("December, its last day included")
            << QDate(2026, 12, 1) << QDate(2026, 12, 31) << QList<int>{1, 3, 4};
        QTest::addRow("a start after the end lists nothing")
            << QDate(2026, 12, 16) << QDate(2026, 12, 15) << QList<int>{};
    }
    void filterByDeletionDay() {
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QFETCH(QList<int>, esperado);
        QVERIFY(p.abre(exclusoes()));
        abreJanela();
        filtra(de, ate);
        QCOMPARE(avisos(), QStringList{});
        QCOMPARE(linhasDaGrade(), esperado.size());
        QCOMPARE(listados(exclusoes_(), "CODIGO"), esperado);
    }

    void firstOpeningListsAllLaterOnesKeepTheFilter() {
        QVERIFY(p.abre(exclusoes()));
        abreJanela();
        QCOMPARE(w->windowTitle(), QStringLiteral("Relação de Exclusões"));
        QCOMPARE(campo("Data1")->date(), kHoje);
        QCOMPARE(campo("Data2")->date(), kHoje);
        QCOMPARE(linhasDaGrade(), 5);
        filtra(QDate(2026, 12, 1), QDate(2026, 12, 31));
        // Only the window goes; the program and its table stay open. The new window shows today in
        // both date fields although the list is still the filtered one, until Button2 lifts the
        // filter.
        w.reset();
        abreJanela();
        QCOMPARE(campo("Data1")->date(), kHoje);
        QCOMPARE(listados(exclusoes_(), "CODIGO"), (QList<int>{1, 3, 4}));
        clica(w.get(), "Button2");
        QCOMPARE(linhasDaGrade(), 5);
    }

    void pickingADayInTheCalendarFilters() {
        QVERIFY(p.abre(exclusoes()));
        abreJanela();
        campo("Data1")->setDate(QDate(2026, 12, 1));
        QCOMPARE(linhasDaGrade(), 5); // setting a date alone filters nothing
        QDateEdit* d2 = campo("Data2");
        QCalendarWidget* cal = d2->calendarWidget();
        d2->setFocus();
        // Six pixels from the right edge is the drop-down arrow, which opens the calendar; a click
        // further left would only place the cursor in the text.
        QTest::mouseClick(d2, Qt::LeftButton, {}, QPoint(d2->width() - 6, d2->height() / 2));
        QTRY_VERIFY(cal->window()->isVisible());
        // The calendar shows its days in an inner item view, and that view has to receive the
        // keys.
        auto* dias = cal->findChild<QAbstractItemView*>();
        QVERIFY(dias);
        QTest::keyClick(dias, Qt::Key_Right); // the 15th
        QTest::keyClick(dias, Qt::Key_Return);
        QTRY_VERIFY(!cal->window()->isVisible());
        QCOMPARE(d2->date(), QDate(2026, 12, 15));
        // The period is now the 1st to the 15th, which takes in records 1 and 3 and leaves out
        // record 4 of the 31st.
        QCOMPARE(listados(exclusoes_(), "CODIGO"), (QList<int>{1, 3}));
    }

    void memoFollowsTheSelectedRow() {
        QVERIFY(p.abre(exclusoes()));
        abreJanela();
        filtra(QDate(2026, 12, 1), QDate(2026, 12, 31));
        data::Table& t = exclusoes_();
        QVERIFY(t.locate("CODIGO", qint64(3)));
        QCOMPARE(memo(), QStringLiteral("placa errada"));
        auto* grade = w->findChild<ui::DbGrid*>("DBGrid1");
        const int linha = t.windowIndex() == 0 ? 1 : 0;
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                          grade->visualRect(grade->model()->index(linha, 0)).center());
        QVERIFY(t.integer("CODIGO") != 3);
        QCOMPARE(memo(), t.text("JUSTIFICATIVA"));
        // The row names the deleted entry by its number, shown whole.
        QAbstractItemModel* modelo = grade->model();
        int coluna = -1;
        for (int c = 0; c < modelo->columnCount(); ++c)
            if (modelo->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Entrada Nº"))
                coluna = c;
        QVERIFY(coluna >= 0);
        QCOMPARE(modelo->index(linha, coluna).data().toString(), QString::number(t.integer("CODIGO") + 100));
        QVERIFY(grade->columnWidth(coluna) >=
                grade->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
        QVERIFY(!memo().isEmpty());
        filtra(QDate(2026, 12, 20), QDate(2026, 12, 25));
        QCOMPARE(linhasDaGrade(), 0);
        QCOMPARE(memo(), QString());
    }
};

QTEST_MAIN(TestJustificativa)
#include "test_justificativa.moc"
