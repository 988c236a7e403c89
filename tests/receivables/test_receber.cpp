#include "core/clock.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "receivables/receber.h"
#include "services/servicos.h"
#include "support/ajudantes.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

#include <unistd.h>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::receivables::TFReceber;
using tarvona::ui::Prompt;
using teste::clica;
using teste::conta;
using teste::mensagens;
using teste::TestClock;

namespace {

// Today is also the last day of the period under test. The window opens with both dates on today,
// so most tests set just the start date.
const QDateTime kAgora(QDate(2026, 3, 8), QTime(10, 0)); // the day clocks move forward in New York
// The refusal given when no client is chosen. refusedWithoutClient also uses it to tell the cases
// in which the listing must stay untouched.
const QString kSelecioneMsg = QStringLiteral("Selecione o Cliente, antes de efetuar a operação");
const QString kSemDebito =
    QStringLiteral("Este cliente não tem nenhum débito.\rNão é possivel gerar recebimento.");

// This row supplies the heading of the printed paper; impressao expects the same name, address,
// phone and e-mail.
const QString kValores = QStringLiteral("INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL) VALUES "
                                        "('ESTACIONAMENTO CENTRAL', 'RUA A, 1', '5555-0101', "
                                        "'a@b.c')");

// Doubles apostrophes so that a name like D'Ávila stays one SQL string. NOME gets the extra word
// Ltda and so differs from NOMEFANTASIA, which makes it visible if the wrong one of the two
// reaches the client list or the paper.
QString cliente(int codigo, const QString& nome) {
    QString n = nome;
    n.replace('\'', "''");
    return QStringLiteral(
               "INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA) VALUES (%1, '%2 Ltda', '%2')")
        .arg(codigo)
        .arg(n);
}

// The total and situacao arguments go into the SQL without added quotes, so a caller can pass
// NULL, or 'OK' with its own quotes. CODCLIENTE is 1 for each charge whatever its client, so a
// listing that went by that code would mix the clients and fail; FANTASIA is what tells them
// apart.
QString cobranca(int codigo, const QString& fantasia, const QString& placa, const QString& veiculo,
                 const QString& total, const QString& situacao, const QString& data) {
    QString f = fantasia;
    f.replace('\'', "''");
    // The code fills both places marked %1, then the six texts are put in together in a single
    // pass, so a percent sign inside one of them would not be taken for another marker.
    return QStringLiteral(
               "INSERT INTO TBRECEBER (CODIGO, CODCLIENTE, FANTASIA, ENTRADAN, PLACA, VEICULO, SUBTOTAL, "
               "TOTAL, SITUACAO, DATA) VALUES (%1, 1, '%2', %1, '%3', '%4', %5, %5, %6, '%7')")
        .arg(codigo)
        .arg(f, placa, veiculo, total, situacao, data);
}

// Clients and charges; the period under test is 01/03/2026 to 08/03/2026.
const QStringList kFixture{
    kValores,
    cliente(1, "ACME"),
    cliente(2, "D'Ávila"),
    cliente(3, "D"),
    cliente(4, "Beta"),
    cliente(5, "Zeta"),
    cobranca(1, "ACME", "ABC1234", "GOL", "10.00", "'OK'", "2026-03-02"),
    cobranca(2, "ACME", "DEF5678", "UNO", "25.00", "NULL", "2026-03-05"),
    cobranca(3, "ACME", "GHI9012", "PALIO", "15.00", "NULL", "2026-03-08"), // last day of the period
    cobranca(4, "ACME", "JKL3456", "FOX", "99.00", "NULL", "2026-03-09"),   // one day after it
    cobranca(5, "ACME", "MNO7890", "KA", "7.00", "NULL", "2026-02-28"),     // one day before it
    cobranca(6, "D'Ávila", "PQR1111", "CELTA", "1234.50", "NULL", "2026-03-03"),
    cobranca(7, "D'Ávila", "STU2222", "CIVIC", "20.00", "'OK'", "2026-03-04"),
    cobranca(8, "D", "STU3333", "CORSA", "30.00", "NULL", "2026-03-04"),
    cobranca(9, "Beta", "VWX4444", "GOL", "NULL", "NULL", "2026-03-06"),
    cobranca(10, "Beta", "VWX5555", "GOL", "5.00", "NULL", "2026-03-06"),
    cobranca(11, "Antigo", "XYZ5555", "FIAT", "12.00", "NULL", "2026-03-03"), // its client was deleted
    cobranca(12, "ACME", "OLD0001", "GOL", "8.00", "'OK'", "2026-02-27"),
};

// The receipt printer's bytes: reset and condensed print, the header, `corpo`, the paper feed.
QByteArray impressao(const QStringList& corpo) {
    // The heading is centred by hand around the values of kValores; changing that row means
    // changing these lines too.
    const QString regua = QStringLiteral("        ----------------------------------      ");
    QStringList l{regua,
                  QStringLiteral("              ESTACIONAMENTO CENTRAL            "),
                  QStringLiteral("                     RUA A, 1                   "),
                  QStringLiteral("                 Fone: 5555-0101                "),
                  QStringLiteral("                  E-mail: a@b.c                 "),
                  QStringLiteral(" "),
                  regua};
    l += corpo;
    // Ten lines of one space each move the paper on after the last text.
    for (int i = 0; i < 10; ++i)
        l << QStringLiteral(" ");
    QByteArray out("\x1b@\x0f");
    // Each character becomes one Latin-1 byte, so Á is sent as C1 and not as the two bytes of
    // UTF-8. Each line, the last included, ends in a line feed.
    for (const QString& s : l)
        out += s.toLatin1() + '\n';
    return out;
}

// Just the start date varies, because the tests that compare a whole print leave the end date on
// 08/03/2026.
QStringList cabeca(const QString& de, const QString& codigo, const QString& nome) {
    const QString tracos = QStringLiteral("        ----------------------------------      ");
    return {QStringLiteral("               RECIBO DE PAGAMENTOS             "),
            QStringLiteral("                De: %1                ").arg(de),
            QStringLiteral("               Ate: 08/03/2026                "),
            tracos,
            QStringLiteral("  Codigo:   ") + codigo,
            QStringLiteral("  Cliente:  ") + nome,
            tracos,
            QStringLiteral("  Placa       Veiculo                 Total"),
            tracos};
}

const QString kTraco = QStringLiteral("                  -------------------------");

// SITUACAO of the fixture's charges 1 to 12 in order ("-" for NULL) when `pagas` are paid.
QString marcas(const QList<int>& pagas) {
    // The marks are joined without separators: for 1, 7 and 12 the result is OK-----OK----OK.
    // situacoes builds the same form from the database, so one comparison covers the twelve
    // charges.
    QString out;
    for (int c = 1; c <= 12; ++c)
        out += pagas.contains(c) ? QStringLiteral("OK") : QStringLiteral("-");
    return out;
}
// The state the fixture starts in, which a refused or declined payment must leave as it is.
const QString kAntes = marcas({1, 7, 12});

// Run as a child: pays ACME's charges of the period and ends the process at once, without closing
// the database.
int filhoPaga(const QString& pasta) {
    Prompt::setTestMode(true);
    TestClock::setFixed(kAgora);
    auto* m = new TModulo(connectionSettings(pasta));
    auto* s = new Servicos(*m, pasta);
    s->impressora().impressora().setPorta(QStringLiteral("file:") + QDir(pasta).filePath("cupom.txt"));
    s->impressora().impressora().setIntervaloAposComando(0);
    s->impressora().impressora().setArqLog({});
    auto* w = new TFReceber(*s);
    w->show();
    w->findChild<QDateEdit*>("DataDe")->setDate(QDate(2026, 3, 1));
    w->findChild<QComboBox*>("ComboCliente")->setEditText("ACME");
    Prompt::queueAnswer(Prompt::Answer::Yes);
    QTest::mouseClick(w->findChild<QPushButton*>("BtnReceber"), Qt::LeftButton);
    std::fflush(nullptr);
    ::_exit(Prompt::asked().size() == 1 ? 0 : 3);
}

} // namespace

class TestReceber : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of an empty database made once in initTestCase. Copying it gives each test a fresh file
    // without building the tables again.
    QString m_modelo;
    QString m_pasta;
    // Numbers the data folders, so each call of prepara gets a new one even when a test function
    // runs for several data rows.
    int m_n = 0;
    // Servicos is built on a reference to this object and the window on a reference to Servicos,
    // so they must be destroyed in the opposite order. cleanup does that by hand.
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    // Owned by the test class and deleted in cleanup. It stays null in tests that open no window
    // through abre.
    TFReceber* w = nullptr;

    QString cupom() const { return QDir(m_pasta).filePath("cupom.txt"); }

    // A data folder holding `linhas`, not attached.
    void prepara(const QStringList& linhas) {
        // The number must be new, since QFile::copy refuses to write over an existing file.
        m_pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(m_pasta));
        QVERIFY(QFile::copy(m_modelo, databasePath(m_pasta)));
        // A short-lived connection that ends with this function. The rows have to be committed
        // before that, because conecta reads them through a connection of its own.
        TModulo mod(connectionSettings(m_pasta));
        for (const QString& sql : linhas)
            mod.db().executeImmediate(sql);
        mod.ConfirmaTransacao();
    }
    // An empty porta means the receipt file in the current data folder;
    // printerFailureLeavesPaymentWhole passes a path that cannot be opened. Expects prepara to
    // have been called and both pointers to be empty, as cleanup leaves them.
    void conecta(const QString& porta = {}) {
        m = std::make_unique<TModulo>(connectionSettings(m_pasta));
        m_servicos = std::make_unique<Servicos>(*m, m_pasta);
        Printer& p = m_servicos->impressora().impressora();
        p.setPorta(porta.isEmpty() ? QStringLiteral("file:") + cupom() : porta);
        p.setIntervaloAposComando(0);
        p.setArqLog({});
    }
    // The window on `linhas`, shown and active, over the period 01/03 to 08/03.
    void abre(const QStringList& linhas = kFixture, const QString& porta = {}) {
        prepara(linhas);
        conecta(porta);
        w = new TFReceber(*m_servicos);
        w->show();
        w->activateWindow();
        // Focus changes need an active window, and leaving the client box is what starts a listing
        // by typed name. Without this wait the keys sent by digita might have no effect.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Setting the date does not list anything by itself: opensOnTodayForEveryClient still
        // finds the list and the label of 08/03 after this line.
        de()->setDate(QDate(2026, 3, 1));
    }

    template <typename T = QWidget> T* controle(const char* nome) {
        T* c = w->findChild<T*>(QLatin1String(nome));
        if (!c)
            qFatal("controle %s não encontrado", nome);
        return c;
    }
    QDateEdit* de() { return controle<QDateEdit>("DataDe"); }
    QComboBox* combo() { return controle<QComboBox>("ComboCliente"); }
    QString texto(const char* label) { return controle<QLabel>(label)->text(); }
    // Types a name into the client box and leaves it.
    void digita(const QString& nome) {
        QLineEdit* e = combo()->lineEdit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, nome);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // Opens the client list and clicks the name.
    void escolheNaLista(const QString& nome) {
        combo()->showPopup();
        QAbstractItemView* v = combo()->view();
        QTRY_VERIFY(v->isVisible());
        const int i = combo()->findText(nome);
        QVERIFY(i >= 0);
        const QModelIndex idx = combo()->model()->index(i, 0);
        v->scrollTo(idx);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
        QTRY_VERIFY(!v->isVisible());
    }

    // What the grid lists: CODIGO of each row.
    QList<int> listados() {
        auto* grid = controle<ui::DbGrid>("DBGrid1");
        QList<int> out;
        const QAbstractItemModel* model = grid->model();
        // The model loads rows in portions. Without fetching until none are left, rowCount would
        // give just the part loaded so far and a listing could look shorter than it is.
        while (model->canFetchMore({}))
            grid->datasetModel()->fetchMore({});
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toInt();
        // Sorted so that the tests compare which charges are listed, not in which order the grid
        // shows them.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Totals walked through the listed rows, as the attendant would add them up.
    QStringList somaAndando() {
        // Adds the amounts up independently of the window's own totals, on the table the window
        // filters. It moves the current row and leaves it past the last one.
        Table& t = *m->TBReceber;
        Money total, naoPago, pago;
        for (t.first(); !t.eof(); t.next()) {
            // A null total counts nowhere: for Beta, charge 9 is skipped and charge 10 alone gives
            // 5,00.
            if (t.isNull("TOTAL"))
                continue;
            // Whatever is not marked OK counts as unpaid, a null SITUACAO included.
            const Money v = t.value("TOTAL").value<Money>();
            (t.text("SITUACAO") == "OK" ? pago : naoPago) += v;
            total += v;
        }
        // Formats like the labels: 5000 cents become 50.00, then 50,00, then are padded to eight
        // characters after R$. With vazio set, zero gives an empty text; the overall total passes
        // false and so shows 0,00.
        auto txt = [](Money v, bool vazio) {
            return vazio && v.isZero()
                       ? QString()
                       : QStringLiteral("R$") +
                             QString::number(v.cents() / 100.0, 'f', 2).replace('.', ',').rightJustified(8);
        };
        return {txt(total, false), txt(naoPago, true), txt(pago, true)};
    }
    QStringList totaisNaTela() { return {texto("LbTotal"), texto("LbNaoPago"), texto("LbPago")}; }

    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    QString situacoes() {
        return m->db().column("SELECT COALESCE(SITUACAO, '-') FROM TBRECEBER ORDER BY CODIGO").join("");
    }
    QByteArray impresso() {
        QFile f(cupom());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        const QString pasta = m_dir.filePath("modelo");
        { TModulo criaBanco(connectionSettings(pasta)); }
        m_modelo = databasePath(pasta);
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(kAgora);
    }
    void cleanup() {
        qputenv("TZ", "America/New_York");
        tzset();
        delete w;
        w = nullptr;
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste "), qPrintable(mensagens().join(" | ")));
    }

    void opensOnTodayForEveryClient() {
        abre();
        // Shown with both days on today: every client's charges of 08/03.
        QCOMPARE(listados(), (QList<int>{3}));
        QCOMPARE(combo()->currentText(), QStringLiteral("selecione o cliente"));
        // The label still shows today although abre has moved the start date, so it describes the
        // period listed and not the date fields.
        QCOMPARE(texto("LbPeriodo"), QStringLiteral("De: 08/03/2026   Até: 08/03/2026"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Convênios"));
    }

    void listings_data() {
        QTest::addColumn<QString>("nome"); // typed into the client box first; empty: left as it is
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QList<int>>("codigos");
        QTest::addRow("client, all: the last day counts, the day after and before do not")
            << "ACME"
            << "BtnTodos" << QList<int>{1, 2, 3};
        QTest::addRow("client, unpaid") << "ACME"
                                        << "BtnNaoPagos" << QList<int>{2, 3};
        QTest::addRow("client, paid") << "ACME"
                                      << "BtnPagos" << QList<int>{1};
        QTest::addRow("a name with an apostrophe is that client only") << "D'Ávila"
                                                                       << "BtnTodos" << QList<int>{6, 7};
        QTest::addRow("a name that begins another is not a prefix") << "D"
                                                                    << "BtnTodos" << QList<int>{8};
        QTest::addRow("a NULL total is listed and counts nowhere") << "Beta"
                                                                   << "BtnTodos" << QList<int>{9, 10};
        QTest::addRow("a deleted client's charges can be listed") << "Antigo"
                                                                  << "BtnNaoPagos" << QList<int>{11};
        QTest::addRow("every client, unpaid") << "ACME"
                                              << "BtnTodosNaoPagos" << QList<int>{2, 3, 6, 8, 9, 10, 11};
        QTest::addRow("every client, paid") << ""
                                            << "BtnTodosPagos" << QList<int>{1, 7};
        QTest::addRow("every client") << ""
                                      << "BtnTodosGeral" << QList<int>{1, 2, 3, 6, 7, 8, 9, 10, 11};
        QTest::addRow("filter cancelled") << "D"
                                          << "BtnCancelaFiltro" << QList<int>{1, 2, 3, 6, 7, 8, 9, 10, 11};
    }
    void listings() {
        QFETCH(QString, nome);
        QFETCH(QString, botao);
        QFETCH(QList<int>, codigos);
        abre();
        if (!nome.isEmpty())
            digita(nome);
        clica(w, qPrintable(botao));
        QCOMPARE(listados(), codigos);
        QCOMPARE(totaisNaTela(), somaAndando());
        // The listings of every client give the box back its prompt.
        if (QStringList{"BtnTodosNaoPagos", "BtnTodosPagos", "BtnTodosGeral", "BtnCancelaFiltro"}.contains(
                botao))
            QCOMPARE(combo()->currentText(), QStringLiteral("selecione o cliente"));
        QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens().join(" | ")));
    }

    void totalsAndRowColours() {
        abre();
        digita("ACME");
        clica(w, "BtnTodos");
        QCOMPARE(totaisNaTela(), (QStringList{"R$   50,00", "R$   40,00", "R$   10,00"}));
        QCOMPARE(texto("LbPeriodo"), QStringLiteral("De: 01/03/2026   Até: 08/03/2026"));
        const QAbstractItemModel* model = controle<ui::DbGrid>("DBGrid1")->model();
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Situação"));
        QCOMPARE(model->headerData(12, Qt::Horizontal).toString(), QStringLiteral("Hora Saída"));
        for (int r = 0; r < model->rowCount(); ++r) {
            const bool pago = model->index(r, 7).data().toString() == "OK";
            QCOMPARE(model->index(r, 6).data(Qt::ForegroundRole).value<QColor>(),
                     pago ? QColor(0, 0, 128) : QColor(Qt::red));
        }
        QCOMPARE(controle<QLabel>("LbNaoPago")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(controle<QLabel>("LbPago")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        clica(w, "BtnNaoPagos");
        QCOMPARE(totaisNaTela(), (QStringList{"R$   40,00", "R$   40,00", ""}));
    }

    void typedNameListsWhenLeft() {
        abre();
        const QList<int> antes = listados();
        QLineEdit* e = combo()->lineEdit();
        e->setFocus();
        e->selectAll();
        // D is itself a registered client, so a listing made on each key would already change the
        // rows here.
        QTest::keyClicks(e, "D");
        QCOMPARE(listados(), antes); // not on every key
        QTest::keyClicks(e, "'Ávila");
        QCOMPARE(listados(), antes);
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(listados(), (QList<int>{6, 7}));
    }

    void clientList() {
        abre();
        escolheNaLista("D'Ávila");
        QCOMPARE(listados(), (QList<int>{6, 7}));
        // The names come in alphabetical order, though the fixture inserts D'Ávila and D before
        // Beta.
        QStringList nomes;
        for (int i = 0; i < combo()->count(); ++i)
            nomes << combo()->itemText(i);
        QCOMPARE(nomes, (QStringList{"ACME", "Beta", "D", "D'Ávila", "Zeta"}));
        // Dropping the list down again keeps what the box says.
        combo()->setEditText("Zet");
        // Zet is the beginning of Zeta, so the check also shows that opening the list does not
        // complete the text or pick the nearest client.
        combo()->showPopup();
        QCOMPARE(combo()->currentText(), QStringLiteral("Zet"));
        combo()->hidePopup();
    }

    void clientListWithoutClients() {
        // There is a charge for ACME but no client row, so the list must come from the registered
        // clients and not from the names on charges.
        abre({kValores, cobranca(1, "ACME", "ABC1234", "GOL", "10.00", "NULL", "2026-03-08")});
        Prompt::queueAnswer(Prompt::Answer::Ok);
        combo()->showPopup();
        QCOMPARE(mensagens(), QStringList{"Você precisa ter no mínimo um cliente cadastrado"});
        QCOMPARE(combo()->count(), 0);
        QVERIFY(!combo()->view()->isVisible());
    }

    void paymentCommitsThenPrints() {
        abre();
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnReceber");
        QCOMPARE(mensagens(), QStringList{"Deseja mesmo gerar o recebimento de R$ 40,00 do cliente ACME?"});
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Atenção"));

        // Rolled back now, the payment must still be there: it was committed.
        m->db().rollback();
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        QCOMPARE(campo("SELECT CODIGO FROM TBRECEBIMENTOS").toLongLong(), 1);
        QCOMPARE(campo("SELECT NATUREZA FROM TBRECEBIMENTOS").toString(), QStringLiteral("Convênio"));
        QCOMPARE(campo("SELECT CLIENTE FROM TBRECEBIMENTOS").toString(), QStringLiteral("ACME"));
        QCOMPARE(campo("SELECT VALOR FROM TBRECEBIMENTOS").value<Money>(), Money::fromCents(4000));
        QCOMPARE(campo("SELECT DATA FROM TBRECEBIMENTOS").toDateTime(),
                 QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
        QVERIFY(campo("SELECT ENTRADAN FROM TBRECEBIMENTOS").isNull());
        QVERIFY(campo("SELECT FECHADO FROM TBRECEBIMENTOS").isNull());
        // Only ACME's unpaid charges of the period are marked.
        QCOMPARE(situacoes(), marcas({1, 2, 3, 7, 12}));

        QCOMPARE(listados(), (QList<int>{1, 2, 3}));
        QCOMPARE(totaisNaTela(), (QStringList{"R$   50,00", "", "R$   50,00"}));
        QCOMPARE(impresso(), impressao(cabeca("01/03/2026", "1", "ACME") +
                                       QStringList{"  DEF5678     UNO                     25,00 ",
                                                   "  GHI9012     PALIO                   15,00 ", kTraco,
                                                   kTraco, "              Total:             R$   40,00"}));
    }

    // In Havana the clocks go from 23:59:59 to 01:00 on this day: a payment is dated by its day all the
    // same, never by a midnight that does not exist.
    void paymentOnADayWithoutLocalMidnight() {
        qputenv("TZ", "America/Havana");
        tzset();
        QVERIFY(!QDateTime(QDate(2026, 3, 8), QTime(0, 0)).isValid() ||
                QDateTime(QDate(2026, 3, 8), QTime(0, 0)).time() != QTime(0, 0));
        abre();
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnReceber");
        QCOMPARE(mensagens(), QStringList{"Deseja mesmo gerar o recebimento de R$ 40,00 do cliente ACME?"});
        m->db().rollback();
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE DATA = '2026-03-08 00:00:00' AND VALOR = 40"),
            1);
        QCOMPARE(situacoes(), marcas({1, 2, 3, 7, 12}));
    }

    void paymentOfApostropheName() {
        abre();
        escolheNaLista("D'Ávila");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnReceber");
        m->db().rollback();
        QCOMPARE(campo("SELECT CLIENTE FROM TBRECEBIMENTOS").toString(), QStringLiteral("D'Ávila"));
        QCOMPARE(campo("SELECT VALOR FROM TBRECEBIMENTOS").value<Money>(), Money::fromCents(123450));
        QCOMPARE(situacoes(), marcas({1, 6, 7, 12}));
        QVERIFY(impresso().contains("  Cliente:  D'\xC1vila\n"));
        QVERIFY(impresso().contains("  PQR1111     CELTA                1.234,50 \n"));
        QVERIFY(impresso().contains("              Total:             R$ 1234,50\n"));
    }

    void printerFailureLeavesPaymentWhole() {
        abre(kFixture, QStringLiteral("file:") + m_dir.filePath("sem-pasta/cupom.txt"));
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnReceber");
        QCOMPARE(mensagens().size(), 2);
        QVERIFY2(mensagens()[1].startsWith("O recebimento foi gravado, mas o recibo não foi impresso."),
                 qPrintable(mensagens()[1]));
        m->db().rollback();
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        QCOMPARE(situacoes(), marcas({1, 2, 3, 7, 12}));
        QCOMPARE(listados(), (QList<int>{1, 2, 3}));

        // Nothing is left to take again.
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnReceber");
        QCOMPARE(mensagens(), QStringList{kSemDebito});
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
    }

    void paymentSurvivesTheProcess() {
        prepara(kFixture);
        QProcess filho;
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {"--paga", m_pasta});
        QVERIFY(filho.waitForFinished(120000));
        QCOMPARE(filho.exitStatus(), QProcess::NormalExit);
        QCOMPARE(filho.exitCode(), 0);

        conecta();
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Convênio' AND VALOR = 40"),
                 1);
        QCOMPARE(situacoes(), marcas({1, 2, 3, 7, 12}));
        QVERIFY(impresso().contains("Total:             R$   40,00"));
    }

    void paymentNotConfirmed() {
        abre();
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::No);
        clica(w, "BtnReceber");
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        QCOMPARE(situacoes(), kAntes);
        QCOMPARE(listados(), (QList<int>{2, 3}));
        QVERIFY(impresso().isEmpty());
    }

    void paymentWithNothingUnpaid() {
        abre();
        controle<QDateEdit>("DataAte")->setDate(QDate(2026, 3, 2)); // only the paid charge 1
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        clica(w, "BtnReceber");
        QCOMPARE(mensagens(), QStringList{kSemDebito});
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Sem Débito"));
        QCOMPARE(Prompt::asked().first().icon, Prompt::Icon::Information);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        // Every charge is listed, with its totals.
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(totaisNaTela(), somaAndando());
    }

    void refusedWithoutClient_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("mensagem");
        const QString outro =
            QStringLiteral("Não há cliente cadastrado com o nome \"%1\".\rEscolha o cliente na lista.");
        for (const char* b : {"BtnPagos", "BtnNaoPagos", "BtnTodos", "BtnReceber", "BtnExtrato"})
            QTest::addRow("%s, none chosen", b) << "selecione o cliente" << b << kSelecioneMsg;
        QTest::addRow("payment, blank box") << "   "
                                            << "BtnReceber" << kSelecioneMsg;
        // Another client's code and name must never head the paper.
        QTest::addRow("payment, deleted client") << "Antigo"
                                                 << "BtnReceber" << outro.arg("Antigo");
        QTest::addRow("statement, deleted client") << "Antigo"
                                                   << "BtnExtrato" << outro.arg("Antigo");
        QTest::addRow("payment, typed name") << "Fulano"
                                             << "BtnReceber" << outro.arg("Fulano");
        QTest::addRow("statement, typed name") << "Fulano"
                                               << "BtnExtrato" << outro.arg("Fulano");
    }
    void refusedWithoutClient() {
        QFETCH(QString, texto);
        QFETCH(QString, botao);
        QFETCH(QString, mensagem);
        abre();
        combo()->setEditText(texto);
        const QString condicao = m->TBReceber->filter();
        const QList<int> antes = listados();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::mouseClick(controle<QPushButton>(qPrintable(botao)), Qt::LeftButton);
        QCOMPARE(mensagens().last(), mensagem);
        QCOMPARE(mensagens().count(mensagem), 1);
        if (mensagem == kSelecioneMsg) {
            QCOMPARE(m->TBReceber->filter(), condicao);
            QCOMPARE(listados(), antes);
        }
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        QCOMPARE(situacoes(), kAntes);
        QVERIFY(impresso().isEmpty());
    }

    void statement_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QStringList>("corpo");
        QTest::addRow("paid and unpaid") << "BtnTodos"
                                         << QStringList{"  ABC1234     GOL                     10,00 ",
                                                        "  DEF5678     UNO                     25,00 *",
                                                        "  GHI9012     PALIO                   15,00 *",
                                                        kTraco,
                                                        "              Total Nao Pago:    R$   40,00",
                                                        "              Total Pago:        R$   10,00",
                                                        kTraco,
                                                        "              Total:             R$   50,00",
                                                        "",
                                                        "",
                                                        "(*) Nao pago"};
        QTest::addRow("only unpaid") << "BtnNaoPagos"
                                     << QStringList{"  DEF5678     UNO                     25,00 *",
                                                    "  GHI9012     PALIO                   15,00 *",
                                                    kTraco,
                                                    "              Total Nao Pago:    R$   40,00",
                                                    "",
                                                    "",
                                                    "(*) Nao pago"};
    }
    void statement() {
        QFETCH(QString, botao);
        QFETCH(QStringList, corpo);
        abre();
        digita("ACME");
        clica(w, qPrintable(botao));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnExtrato");
        QCOMPARE(mensagens(), QStringList{"Deseja mesmo imprimir a fatura do Cliente selecionado?"});
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Imprimir?"));
        QCOMPARE(impresso(), impressao(cabeca("01/03/2026", "1", "ACME") + corpo));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
    }

    void statementNotConfirmed() {
        abre();
        digita("ACME");
        Prompt::queueAnswer(Prompt::Answer::No);
        clica(w, "BtnExtrato");
        QVERIFY(impresso().isEmpty());
    }

    void statementFollowsThePeriodChosen() {
        abre();
        digita("ACME");
        clica(w, "BtnNaoPagos");
        de()->setDate(QDate(2026, 3, 6)); // changed after the listing
        Prompt::queueAnswer(Prompt::Answer::Yes);
        clica(w, "BtnExtrato");
        QCOMPARE(listados(), (QList<int>{3}));
        QCOMPARE(impresso(), impressao(cabeca("06/03/2026", "1", "ACME") +
                                       QStringList{"  GHI9012     PALIO                   15,00 *", kTraco,
                                                   "              Total Nao Pago:    R$   15,00", "", "",
                                                   "(*) Nao pago"}));
    }

    void conditionGivenBackOnClose_data() {
        QTest::addColumn<bool>("aberto");
        QTest::addRow("open with a condition and a current row") << true;
        QTest::addRow("closed") << false;
    }
    void conditionGivenBackOnClose() {
        QFETCH(bool, aberto);
        prepara(kFixture);
        conecta();
        // The table is shared with the rest of the program, so the window must return it as found:
        // condition, filtering, open or closed, and current row.
        Table& r = *m->TBReceber;
        r.setFilter("CODIGO > 3");
        r.setFiltered(true);
        if (aberto) {
            r.open();
            QVERIFY(r.locate("CODIGO", 6));
        }
        bool fechou = false;
        // abreReceber does not return until the window is closed, so the checks and the closing
        // click are queued beforehand and run in the event loop of the modal window.
        QTimer::singleShot(0, this, [&] {
            auto* janela = qobject_cast<TFReceber*>(QApplication::activeModalWidget());
            QVERIFY(janela);
            QCOMPARE(r.filter().contains("CODIGO > 3"), false);
            QTest::mouseClick(janela->findChild<QPushButton*>("BtnSair"), Qt::LeftButton);
            fechou = true;
        });
        receivables::abreReceber(*m_servicos);
        // Shows that the queued code ran to its end. A failed check inside it returns from the
        // lambda alone and would leave this false.
        QVERIFY(fechou);
        QCOMPARE(r.filter(), QStringLiteral("CODIGO > 3"));
        QVERIFY(r.filtered());
        QCOMPARE(r.active(), aberto);
        // A closed table has no current row to compare. When it was open, the row must again be
        // charge 6.
        if (aberto)
            QCOMPARE(r.integer("CODIGO"), 6);
    }
};

int main(int argc, char** argv) {
    // Days and periods must not move with a time zone that changes its clocks.
    qputenv("TZ", "America/New_York");
    // Works without a display unless the caller has chosen a platform. It must be set before
    // QApplication is made, since that is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The child run needs the QApplication for its window too, so this test comes after it is made
    // and before QTest would read the arguments.
    if (argc == 3 && QByteArray(argv[1]) == "--paga")
        return filhoPaga(QString::fromLocal8Bit(argv[2]));
    // Made after the application object and therefore destroyed before it, as anything holding
    // widgets must be.
    TestReceber t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_receber.moc"
