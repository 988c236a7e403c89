#include "core/documento.h"

#include <QTest>

using namespace tarvona;

class TestDocumento : public QObject {
    Q_OBJECT
private slots:
    void cpfCnpj_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("trecho"); // part of the message when refused

        QTest::addRow("empty field stays allowed") << "" << true << "";
        QTest::addRow("blanks only count as empty") << "   " << true << "";
        QTest::addRow("CPF with dots and dash") << "529.982.247-25" << true << "";
        QTest::addRow("CPF digits only") << "11144477735" << true << "";
        QTest::addRow("CPF whose first check digit is zero") << "111.222.333-96" << true << "";
        QTest::addRow("CPF with blanks around") << " 529.982.247-25 " << true << "";
        QTest::addRow("CPF with wrong check digits") << "111.222.333-44" << false << "CPF válido";
        QTest::addRow("CPF with one check digit off") << "529.982.247-24" << false << "CPF válido";
        QTest::addRow("CPF of one repeated digit") << "000.000.000-00" << false << "CPF válido";
        QTest::addRow("CPF of nines") << "999.999.999-99" << false << "CPF válido";
        QTest::addRow("CNPJ with punctuation") << "11.222.333/0001-81" << true << "";
        QTest::addRow("CNPJ digits only") << "11222333000181" << true << "";
        QTest::addRow("CNPJ with wrong check digit") << "11.222.333/0001-82" << false << "CNPJ válido";
        QTest::addRow("CNPJ of one repeated digit") << "00.000.000/0000-00" << false << "CNPJ válido";
        QTest::addRow("alphanumeric CNPJ") << "12.ABC.345/01DE-35" << true << "";
        QTest::addRow("alphanumeric CNPJ typed in lower case") << "12.abc.345/01de-35" << true << "";
        QTest::addRow("alphanumeric CNPJ with wrong check digit")
            << "12.ABC.345/01DE-36" << false << "CNPJ válido";
        QTest::addRow("letter among a CNPJ's check digits") << "12.ABC.345/01DE-3A" << false << "CNPJ válido";
        QTest::addRow("letter in a CPF") << "529.982.247-2X" << false << "11 dígitos do CPF";
        QTest::addRow("too few digits") << "529.982.247" << false << "11 dígitos do CPF";
        QTest::addRow("between CPF and CNPJ lengths") << "5299822472512" << false << "14 caracteres do CNPJ";
        QTest::addRow("too many digits") << "112223330001810" << false << "14 caracteres do CNPJ";
        QTest::addRow("other punctuation") << "529,982,247-25" << false << "11 dígitos do CPF";
    }
    void cpfCnpj() {
        QFETCH(QString, texto);
        QFETCH(bool, aceito);
        QFETCH(QString, trecho);
        const std::optional<QString> erro = documento::erroCpfCnpj(texto, QStringLiteral("CGC / CPF"));
        QCOMPARE(!erro.has_value(), aceito);
        if (erro) {
            QVERIFY2(erro->contains(QStringLiteral("campo CGC / CPF")), qPrintable(*erro));
            QVERIFY2(erro->contains(trecho), qPrintable(*erro));
            QVERIFY2(erro->contains(texto.trimmed()), qPrintable(*erro));
        }
    }

    // Every single-digit change of a valid number is caught by the check digits.
    void singleDigitChangeIsCaught() {
        for (const QString& valido : {QStringLiteral("52998224725"), QStringLiteral("11222333000181")}) {
            for (int i = 0; i < valido.size(); ++i) {
                for (char d = '0'; d <= '9'; ++d) {
                    QString t = valido;
                    if (t.at(i) == QLatin1Char(d))
                        continue;
                    t[i] = QLatin1Char(d);
                    const bool ok = t.size() == 11 ? documento::cpfValido(t) : documento::cnpjValido(t);
                    QVERIFY2(!ok, qPrintable(t));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumento)
#include "test_documento.moc"
