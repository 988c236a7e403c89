#include "core/pix.h"

#include <QTest>

#include <map>

using namespace tarvona;

namespace {

// An independent reader of the EMV text: two-digit tag, two-digit length, value; nothing when a
// length runs past the end or is not two digits.
std::optional<std::map<QByteArray, QByteArray>> campos(const QByteArray& p) {
    // Example: in "5802BR" the tag is 58, the length 02 and the value BR, so i moves on by 6.
    // Empty input gives an empty map, not a failure.
    std::map<QByteArray, QByteArray> r;
    int i = 0;
    while (i < p.size()) {
        if (i + 4 > p.size())
            return std::nullopt;
        const QByteArray tag = p.mid(i, 2);
        bool ok = false;
        const int n = p.mid(i + 2, 2).toInt(&ok);
        // A repeated tag is refused as well, since the map could keep only one of the two values
        // and would hide the duplicate.
        if (!ok || i + 4 + n > p.size() || r.count(tag))
            return std::nullopt;
        r[tag] = p.mid(i + 4, n);
        i += 4 + n;
    }
    return r;
}

// Bitwise CRC written from the definition, table-free and apart from the one under test.
quint16 crcReferencia(const QByteArray& d) {
    // Starts at 0xFFFF and takes the bits of each byte from the highest down, with no final
    // inversion. The register is wider than 16 bits, so the mask after the shift drops the bit
    // that leaves.
    quint32 reg = 0xFFFF;
    for (unsigned char b : d) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool topo = (reg >> 15) & 1;
            const bool entra = (b >> bit) & 1;
            reg = (reg << 1) & 0xFFFF;
            // The polynomial is applied when the outgoing bit and the incoming bit differ. For the
            // first bit of "1" (0x31) they are 1 and 0: 0xFFFE ^ 0x1021 = 0xEFDF.
            if (topo != entra)
                reg ^= 0x1021;
        }
    }
    return quint16(reg);
}

} // namespace

class TestPix : public QObject {
    Q_OBJECT
private slots:
    void knownCrc() {
        QCOMPARE(pix::crc16("123456789"), quint16(0x29B1));
        // A published static code; its last four characters are the CRC of everything before them.
        const QByteArray exemplo =
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-42665544000052040000530398"
            "65802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D";
        QCOMPARE(pix::crc16(exemplo.chopped(4)), quint16(0x1D3D));
    }

    void payload_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("cidade");
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<qint64>("entrada");
        QTest::addColumn<QByteArray>("chaveEsperada");
        QTest::addColumn<QByteArray>("nomeEsperado");
        QTest::addColumn<QByteArray>("cidadeEsperada");
        QTest::addColumn<QByteArray>("valorEsperado"); // empty: no amount field
        // The amount is written with a point and two decimals and without grouping: 1500 cents
        // become 15.00.
        QTest::addRow("whole reais, CPF with punctuation")
            << "529.982.247-25"
            << "Estacionamento Sol"
            << "Recife" << qint64(1500) << qint64(42) << QByteArray("52998224725")
            << QByteArray("Estacionamento Sol") << QByteArray("Recife") << QByteArray("15.00");
        QTest::addRow("cents, accents reduced")
            << "Caixa@Lava.com.br"
            << "Lava-Rápido São João"
            << "São Paulo" << qint64(1234507) << qint64(987654) << QByteArray("caixa@lava.com.br")
            << QByteArray("Lava-Rapido Sao Joao") << QByteArray("Sao Paulo") << QByteArray("12345.07");
        // The name is cut to 25 characters and the city to 15.
        QTest::addRow("long name and city cut at the limit")
            << "+55 (11) 98765-4321"
            << "Estacionamento e Lava-Jato Central do Brás"
            << "Itaquaquecetuba do Norte" << qint64(5) << qint64(1) << QByteArray("+5511987654321")
            << QByteArray("Estacionamento e Lava-Jat") << QByteArray("Itaquaquecetuba") << QByteArray("0.05");
        // The 25th character of the reduced name is the blank after Park, so the cut leaves 24
        // with no trailing blank. The double blank in the city shrinks to one, and a zero amount
        // leaves field 54 out.
        QTest::addRow("cut falls on a blank, CNPJ, no amount")
            << "11.222.333/0001-81"
            << "Garagem Ç ü ñ Ômega Park Norte"
            << "Ji Paraná  RO" << qint64(0) << qint64(7) << QByteArray("11222333000181")
            << QByteArray("Garagem C u n Omega Park") << QByteArray("Ji Parana RO") << QByteArray();
        // Dropping the star leaves two blanks side by side, which must also become one.
        QTest::addRow("random key, characters outside ASCII dropped")
            << "123E4567-E12B-12D1-A456-426655440000"
            << "Pátio ★ Leste"
            << "Natal" << qint64(99) << qint64(12) << QByteArray("123e4567-e12b-12d1-a456-426655440000")
            << QByteArray("Patio Leste") << QByteArray("Natal") << QByteArray("0.99");
    }
    void payload() {
        QFETCH(QString, chave);
        QFETCH(QString, nome);
        QFETCH(QString, cidade);
        QFETCH(qint64, centavos);
        QFETCH(qint64, entrada);
        QFETCH(QByteArray, chaveEsperada);
        QFETCH(QByteArray, nomeEsperado);
        QFETCH(QByteArray, cidadeEsperada);
        QFETCH(QByteArray, valorEsperado);
        const QByteArray p = pix::payload({chave, nome, cidade, Money::fromCents(centavos), entrada});
        QVERIFY(!p.isEmpty());
        for (const char ch : p)
            QVERIFY2(ch >= 0x20 && ch <= 0x7e, p.constData());

        // Lengths count bytes. The check above allows only printable ASCII, so bytes and
        // characters agree here.
        const auto c = campos(p);
        QVERIFY2(c, p.constData());
        QVERIFY(p.startsWith("000201"));
        QVERIFY(p.chopped(4).endsWith("6304"));
        // QByteArray::number writes lowercase and no leading zeros, while the field is four
        // uppercase digits: 0xA1 has to read 00A1.
        QCOMPARE(c->at("63"),
                 QByteArray::number(crcReferencia(p.chopped(4)), 16).toUpper().rightJustified(4, '0'));

        const auto conta = campos(c->at("26"));
        QVERIFY(conta);
        QCOMPARE(conta->at("00"), QByteArray("br.gov.bcb.pix"));
        QCOMPARE(conta->at("01"), chaveEsperada);
        QCOMPARE(c->at("52"), QByteArray("0000"));
        QCOMPARE(c->at("53"), QByteArray("986"));
        // A missing field 54 is turned into an empty array, which is how the rows mark "no
        // amount".
        QCOMPARE(c->count("54") ? c->at("54") : QByteArray(), valorEsperado);
        QCOMPARE(c->at("58"), QByteArray("BR"));
        QCOMPARE(c->at("59"), nomeEsperado);
        QCOMPARE(c->at("60"), cidadeEsperada);
        const auto adicional = campos(c->at("62"));
        QVERIFY(adicional);
        QCOMPARE(adicional->at("05"), QByteArray::number(entrada));

        // Tags in ascending order, as the reader of a merchant-presented code expects them.
        QByteArray anterior;
        for (const auto& [tag, valor] : *c) {
            QVERIFY(tag > anterior);
            anterior = tag;
        }
        // The CRC field closes the payload: 4 characters of tag and length plus 4 digits make 8.
        // indexOf finds the first "6304", so a new row whose key, name, amount or entry contains
        // those digits would fail here.
        QCOMPARE(p.indexOf("6304"), p.size() - 8);
    }

    // A charge's txid in place of the ticket number: letters and digits only, cut to the field's 25.
    void referencePayload_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QByteArray>("esperada");
        QTest::addRow("a charge's txid of 32")
            << "TV0A1B2C00000000422027010415300" << QByteArray("TV0A1B2C00000000422027010");
        QTest::addRow("short, as it is") << "ABC123" << QByteArray("ABC123");
        QTest::addRow("only letters and digits kept") << "TV-12 3*é" << QByteArray("TV123");
    }
    void referencePayload() {
        QFETCH(QString, referencia);
        QFETCH(QByteArray, esperada);
        const QByteArray p = pix::payload({QStringLiteral("lote@example.com"), QStringLiteral("LOTE"),
                                           QStringLiteral("SAO PAULO"), Money::fromCents(1250), 77},
                                          referencia);
        const auto c = campos(p);
        QVERIFY2(c, p.constData());
        QCOMPARE(campos(c->at("62"))->at("05"), esperada);
        QCOMPARE(c->at("63"),
                 QByteArray::number(crcReferencia(p.chopped(4)), 16).toUpper().rightJustified(4, '0'));
    }

    void refusedPayload_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("cidade");
        QTest::addRow("invalid key") << "529.982.247-24"
                                     << "Sol"
                                     << "Recife";
        QTest::addRow("name only symbols") << "52998224725"
                                           << "★★"
                                           << "Recife";
        QTest::addRow("empty city") << "52998224725"
                                    << "Sol"
                                    << "  ";
    }
    void refusedPayload() {
        QFETCH(QString, chave);
        QFETCH(QString, nome);
        QFETCH(QString, cidade);
        QVERIFY(pix::payload({chave, nome, cidade, Money::fromCents(100), 1}).isEmpty());
    }

    void keys_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tipo"); // -1: refused
        QTest::addColumn<QString>("valor");
        QTest::addRow("cpf") << "52998224725" << int(pix::TipoChave::Cpf) << "52998224725";
        QTest::addRow("cpf formatted") << " 529.982.247-25 " << int(pix::TipoChave::Cpf) << "52998224725";
        QTest::addRow("cpf first digit wrong") << "52998224735" << -1 << "";
        QTest::addRow("cpf second digit wrong") << "52998224726" << -1 << "";
        QTest::addRow("cpf all equal") << "11111111111" << -1 << "";
        QTest::addRow("cpf check digit zero") << "00000000191" << int(pix::TipoChave::Cpf) << "00000000191";
        QTest::addRow("cnpj") << "11.222.333/0001-81" << int(pix::TipoChave::Cnpj) << "11222333000181";
        QTest::addRow("cnpj another")
            << "45.997.418/0001-53" << int(pix::TipoChave::Cnpj) << "45997418000153";
        QTest::addRow("cnpj wrong") << "11222333000182" << -1 << "";
        QTest::addRow("cnpj all equal") << "00000000000000" << -1 << "";
        QTest::addRow("twelve digits") << "123456789012" << -1 << "";
        QTest::addRow("email") << "Pix@Exemplo.com.br" << int(pix::TipoChave::Email) << "pix@exemplo.com.br";
        QTest::addRow("email no domain dot") << "pix@exemplo" << -1 << "";
        QTest::addRow("email two at") << "a@b@c.com" << -1 << "";
        QTest::addRow("email too long") << QString(70, QLatin1Char('a')) + "@exemplo.com" << -1 << "";
        QTest::addRow("mobile") << "+5521998765432" << int(pix::TipoChave::Telefone) << "+5521998765432";
        QTest::addRow("landline formatted")
            << "+55 (31) 3222-1100" << int(pix::TipoChave::Telefone) << "+553132221100";
        QTest::addRow("phone without country") << "21998765432" << -1 << "";
        QTest::addRow("phone other country") << "+14155550123" << -1 << "";
        QTest::addRow("phone area code zero") << "+5501998765432" << -1 << "";
        QTest::addRow("phone short") << "+55219876543" << -1 << "";
        QTest::addRow("uuid") << "123e4567-e12b-12d1-a456-426655440000" << int(pix::TipoChave::Aleatoria)
                              << "123e4567-e12b-12d1-a456-426655440000";
        QTest::addRow("uuid short") << "123e4567-e12b-12d1-a456-42665544000" << -1 << "";
        QTest::addRow("uuid not hex") << "123e4567-e12b-12d1-a456-42665544000g" << -1 << "";
        QTest::addRow("empty") << "   " << -1 << "";
        QTest::addRow("words") << "minha chave" << -1 << "";
    }
    void keys() {
        QFETCH(QString, texto);
        QFETCH(int, tipo);
        QFETCH(QString, valor);
        QString erro;
        const auto chave = pix::validaChave(texto, &erro);
        if (tipo < 0) {
            QVERIFY2(!chave, qPrintable(texto));
            QVERIFY(!erro.isEmpty());
            return;
        }
        QVERIFY2(chave, qPrintable(erro));
        QCOMPARE(int(chave->tipo), tipo);
        QCOMPARE(chave->valor, valor);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPix)
#include "test_pix.moc"
