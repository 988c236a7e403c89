#include "core/errors.h"
#include "desk/rules/pricesheet.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

using namespace tarvona;
using namespace tarvona::desk;

namespace {

Money r(qint64 cents) {
    return Money::fromCents(cents);
}

QString textoDoPdf(const QString& caminho) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QStringLiteral("<pdftotext falhou>");
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

PriceTable tabela(bool pix) {
    Tariff t;
    t.rates.workingDay = {100, r(500), r(200)};
    t.rates.weekend = {100, r(600), r(200)};
    t.rates.holiday = {100, r(700), r(200)};
    t.rates.daily = r(3000);
    t.workingDay.fractionPrice = t.weekend.fractionPrice = t.holiday.fractionPrice = r(150);
    t.toleranceMin = 15;
    t.fractionMin = 15;
    t.dailyCap = true;
    const QVariantMap v{{"VRCOMPLETA", QVariant::fromValue(r(4500))}};
    return priceTable(
        t, [v](const QString& c) { return v.value(c); }, pix);
}

} // namespace

class TestTabelaPdf : public QObject {
    Q_OBJECT
private slots:
    void signShowsTheTableInLargeType() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("tabela.pdf"));
        writePriceSheet(pdf, tabela(true),
                        {QStringLiteral("Estacionamento Central"), QStringLiteral("Rua A, 10"),
                         QDateTime(QDate(2027, 1, 4), QTime(9, 30))});
        const QString txt = textoDoPdf(pdf);
        for (const char* s : {"Tabela de Preços", "Estacionamento Central", "Dia útil", "Fim de semana",
                              "Feriado", "Tolerância: 15 minutos", "Lavagem completa", "R$ 45,00",
                              "Dinheiro, PIX", "Máximo por 24 h", "Emitida em 04/01/2027 09:30:00"})
            QVERIFY2(txt.contains(QString::fromUtf8(s)), s);
        // The 1 h 30 row: the block and two fractions on a working day, the weekend's and holiday's blocks.
        QVERIFY2(txt.contains(QRegularExpression(
                     QStringLiteral("Até 1 h 30\\s+R\\$ 8,00\\s+R\\$ 9,00\\s+R\\$ 10,00"))),
                 qPrintable(txt));
        QVERIFY(txt.contains(QRegularExpression(QStringLiteral("Até 15 min\\s+R\\$ 0,00"))));
        QVERIFY(!writePriceSheetWithoutPix(dir).contains(QStringLiteral("PIX")));
    }

    void unwritableFolderIsNamed() {
        const QString pdf = QStringLiteral("/nao/existe/tabela.pdf");
        try {
            writePriceSheet(pdf, tabela(false), {});
            QFAIL("written");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(pdf), qPrintable(e.message()));
        }
    }

private:
    QString writePriceSheetWithoutPix(const QTemporaryDir& dir) {
        const QString pdf = dir.filePath(QStringLiteral("sem_pix.pdf"));
        writePriceSheet(pdf, tabela(false), {});
        return textoDoPdf(pdf);
    }
};

QTEST_MAIN(TestTabelaPdf)
#include "test_tabela_pdf.moc"
