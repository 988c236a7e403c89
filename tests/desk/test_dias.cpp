// Random days at two booths on one database: entries of each type, closings, deletions, cash
// closings (across midnight too, counted blind or not, and raced by both booths), floats and
// withdrawals, agreement payments, client registrations and renames, with a printer that fails and
// rows held by the other booth. The ledger's rules are checked after every
// command. Seeded: TARVONA_SEMENTE=N runs that seed alone; a failure prints its seed and steps.

#include "app/principal.h"
#include "cash/condicoes.h"
#include "cash/fechamento.h"
#include "cash/gaveta.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "data/colunas.h"
#include "data/paths.h"
#include "desk/dialogoimp.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "receivables/receber.h"
#include "registry/cadastro.h"
#include "registry/mensalistas.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/guard.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>
#include <random>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::TestClock;
namespace c = tarvona::data::col;

namespace {

// Values match columns by position, so a column added in the middle needs its value in the same
// place. The three hourly prices differ (VRHORA 5, VRHORAFIMDESEMANA 8, VRHORAFERIADO 10), so a
// stay charged by the wrong one comes to a different amount.
const QString kValores = QStringLiteral(
    "INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL, COMENTARIO2, VRINTERNA, VREXTERNA, VRCOMPLETA, "
    "VRCERA, "
    "VRMOTOR, VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, VRHORAFIMDESEMANA, VRHORAFIMDESEMANAFRACAO, "
    "QTDHORAINICIALFINALSEMANA, VRHORAFERIADO, VRHORAFERIADOFRACAO, QTDHORAINICIALFERIADO, TIPODIA) VALUES "
    "('ESTACIONAMENTO CENTRAL', 'RUA A, 1', '5555-0101', 'a@b.c', 'Volte sempre', 15, 20, 25, 10, 12, 5, 30, "
    "2, 1, "
    "8, 3, 2, 10, 4, 3, 'D')");

// One booth: its own connection, services, main window and desk.
struct Cabine {
    QString nome;
    // Kept beside the printer itself so that a step which pointed the printer at a bad path can
    // put this one back.
    QString porta; // its printer, a file
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> s;
    std::unique_ptr<app::TFrmPrincipal> p;
    // Not owned here: B's desk is created with the main window as its parent, so the pointer is
    // dropped as soon as that window goes.
    TFLancamento* d = nullptr;

    Table& servico() { return *m->TBServico; }
    void impressora(const QString& porta) { s->impressora().impressora().setPorta(porta); }
    // Takes the booth down in the reverse of the order it was built: the window uses the services
    // and the services use the module, so the module must go last.
    void fecha() {
        p.reset();
        d = nullptr;
        s.reset();
        m.reset();
    }
};

} // namespace

class TestDias : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    Cabine A, B;
    std::mt19937_64 m_rng;
    quint64 m_semente = 0;
    QStringList m_passos;
    int m_clientes = 0;
    int m_placas = 0;
    int m_mensalistas = 0;
    QByteArray m_fuso; // the zone the run started with

    // An empty zone is the system's own, not UTC.
    static void usaFuso(const QByteArray& fuso) {
        if (fuso.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", fuso);
        // The C library keeps the zone it has read; changing TZ has no dependable effect on local
        // times until it is told to read it again.
        tzset();
    }
    // Gives 0 to n - 1. n must be above zero, which is why callers test for an empty list first.
    // The plain remainder is deliberate in effect: the standard fixes the output of mt19937_64 but
    // not that of its distributions, so a seed gives the same draws with any library.
    int sorteia(int n) { return static_cast<int>(m_rng() % static_cast<quint64>(n)); }
    // chance(15) holds for draws 0 to 14 out of 0 to 99. It uses up one draw whatever the outcome.
    bool chance(int porCento) { return sorteia(100) < porCento; }

    void abreCabines(const QString& pasta) {
        A.nome = "A";
        A.porta = "file:" + QDir(pasta).filePath("cupons-a.txt");
        QStringList linhas{kValores};
        for (int i = 1; i <= 3; ++i)
            linhas << QStringLiteral(
                          "INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA) VALUES (%1, 'Empresa %1', "
                          "'CLI%1')")
                          .arg(i);
        m_clientes = 3;
        A.d = teste::abreBalcao(m_modelo, pasta, linhas, A.porta, A.m, A.s, A.p);
        QVERIFY(A.d);
        A.m->setEstacao(QStringLiteral("CABINE A"));
        B.nome = "B";
        B.porta = "file:" + QDir(pasta).filePath("cupons-b.txt");
        B.m = std::make_unique<TModulo>(connectionSettings(pasta));
        B.m->setEstacao(QStringLiteral("CABINE B"));
        B.s = std::make_unique<Servicos>(*B.m, pasta);
        B.p = std::make_unique<app::TFrmPrincipal>(*B.s);
        Printer& impressora = B.p->ACBrECFnf().impressora();
        impressora.setPorta(B.porta);
        impressora.setIntervaloAposComando(0);
        impressora.setArqLog({});
        B.d = new TFLancamento(*B.s, B.p.get());
        desk::instalaEventos(*B.s, B.d);
        B.d->show();
        // Two monthly customers from the first day: one started a month ago and paid it, one new.
        const QDate hoje = Clock::now().date();
        A.s->comando([&] {
            for (int i = 0; i < 2; ++i) {
                const qint64 codigo = mensal::gravaMensalista(
                    *A.m,
                    {QStringLiteral("Mensalista %1").arg(++m_mensalistas),
                     QStringLiteral("11.222.333/0001-81"),
                     {},
                     {QStringLiteral("MEN%1").arg(++m_placas, 4, 10, QLatin1Char('0'))},
                     QStringLiteral("150,00"),
                     hoje.day() > 28 ? 28 : hoje.day(),
                     i == 0 ? hoje.addMonths(-1) : hoje},
                    {}, 0);
                if (i == 0)
                    mensal::recebeMensalidade(*A.m, codigo, 1, mensal::Forma::Dinheiro, Clock::now());
            }
        });
    }

    QStringList mensagens() {
        return teste::mensagens().replaceInStrings(QStringLiteral("\r"), QStringLiteral(" "));
    }
    // Answers for whatever the command asks: yes to every question, OK to every message.
    void respondeSim(int n = 6) {
        Prompt::clear();
        for (int i = 0; i < n; ++i)
            Prompt::queueAnswer(Prompt::Answer::Yes);
    }
    QVariant valor(Cabine& k, const QString& sql) { return k.m->db().scalar(sql); }

    // The ticket at this booth's desk, the whole list read again; false when it is not there.
    bool localiza(Cabine& k, qint64 entrada) {
        k.d->setRadioGroup2Index(1);
        k.d->executa([&] { k.d->RadioGroup2Click(); });
        // When the click leaves the dataset closed, locate is not tried and the caller sees the
        // ticket as not found.
        return k.servico().active() && k.servico().locate(c::ENTRADAN, entrada);
    }
    // A parked (or any) ticket at random, from what is committed.
    qint64 umaEntrada(Cabine& k, bool estacionada) {
        // The ORDER BY is what makes a seed repeatable: without it the engine may return the rows
        // in any order, and the same draw would pick another ticket.
        const QStringList n =
            k.m->db().column(QStringLiteral("SELECT ENTRADAN FROM TBSERVICO %1 ORDER BY ENTRADAN")
                                 .arg(estacionada ? "WHERE DATASAIDA IS NULL" : ""));
        // Zero stands for "no ticket", and the callers skip the command on it.
        return n.isEmpty() ? 0 : n[sorteia(static_cast<int>(n.size()))].toLongLong();
    }
    QString umCliente(Cabine& k, qint64& codigo) {
        // Code and name travel in one column, as in "2|CLI2". The sort is by that text, so "10|"
        // comes before "2|"; only its being the same on each run matters.
        const QStringList n = k.m->db().column("SELECT CODCLIENTE || '|' || NOMEFANTASIA FROM TBCLIENTE "
                                               "WHERE NOMEFANTASIA IS NOT NULL ORDER BY 1");
        if (n.isEmpty())
            return {};
        const QString e = n[sorteia(static_cast<int>(n.size()))];
        // Read through a double so that a code the engine writes with decimals, such as "2.000",
        // still gives 2; a direct integer conversion would give 0.
        codigo = qRound64(e.section('|', 0, 0).toDouble());
        // Takes everything after the first bar, so a name that contains a bar stays whole.
        return e.section('|', 1);
    }

    // --- commands ---------------------------------------------------------------------------

    void entrada(Cabine& k) {
        Table& t = k.servico();
        respondeSim();
        k.d->executa([&] { k.d->btnnovoClick(); });
        if (t.state() != DsState::Insert) {
            m_passos.last() += " (não abriu)";
            return;
        }
        const int tipo = sorteia(10);
        t.setValue(c::PLACA, QStringLiteral("RND%1").arg(++m_placas, 4, 10, QLatin1Char('0')));
        t.setValue(c::VEICULO, QStringLiteral("GOL"));
        const QStringList mensal =
            k.m->db().column(QStringLiteral("SELECT p.CODMENSAL || '|' || p.PLACA || '|' || m.NOME FROM "
                                            "TBMENSALPLACA p JOIN TBMENSALISTA m ON "
                                            "m.CODIGO = p.CODMENSAL ORDER BY 1"));
        if (tipo == 5 && !mensal.isEmpty()) {
            // A monthly customer's car: his plate, his type.
            const QString e = mensal[sorteia(static_cast<int>(mensal.size()))];
            t.setValue(c::PLACA, e.section('|', 1, 1));
            t.setValue(c::TIPO, QStringLiteral("M"));
            t.setValue(c::CONVENIO, e.section('|', 2).left(25));
            t.setValue(c::CODCLIENTE, e.section('|', 0, 0).toLongLong());
            m_passos.last() += " mensalista " + e;
        } else if (tipo >= 6 && tipo < 8) {
            qint64 codigo = 0;
            const QString nome = umCliente(k, codigo);
            t.setValue(c::TIPO, QStringLiteral("C"));
            t.setValue(c::CONVENIO, nome);
            t.setValue(c::CODCLIENTE, codigo);
            m_passos.last() += " convênio " + nome;
        } else if (tipo >= 8) {
            t.setValue(c::TIPO, QStringLiteral("G"));
            t.setValue(c::CONVENIO, QStringLiteral("Pre-Pago"));
            t.setValue(c::QTDHORA, QVariant::fromValue(Money::fromCents(100 * (1 + sorteia(3)))));
            m_passos.last() += " pré-paga";
        }
        k.d->executa([&] { k.d->btngravarClick(); });
        m_passos.last() += " nº " + t.text(c::ENTRADAN);
        if (tipo >= 8 && chance(80)) {
            // The prepaid stay is paid at entry; the receipt dialog answered "no paper".
            QTimer::singleShot(0, this, [] {
                if (auto* dlg = qobject_cast<desk::TFDialogoImp*>(QApplication::activeModalWidget()))
                    dlg->Button2->click();
            });
            k.d->executa([&] { k.d->btnimprimirClick(); });
            m_passos.last() += " paga";
        }
    }

    void fechaConta(Cabine& k, Cabine& outra) {
        const qint64 n = umaEntrada(k, true);
        m_passos.last() += QStringLiteral(" entrada %1").arg(n);
        if (n == 0 || !localiza(k, n))
            return;
        const bool falhaImpressora = chance(15);
        const bool travada = chance(10);
        if (falhaImpressora) {
            k.impressora("file:" + m_dir.filePath("sem-pasta/cupom.txt"));
            m_passos.last() += " (impressora falha)";
        }
        if (travada) {
            outra.m->db().executeImmediate(
                QStringLiteral("UPDATE TBSERVICO SET PLACA = PLACA WHERE ENTRADAN = %1").arg(n));
            m_passos.last() += " (presa na outra cabine)";
        }
        respondeSim();
        respondeMensalista(k, n);
        k.d->executa([&] { k.d->BtnFecharClick(); });
        if (travada)
            outra.m->db().rollback();
        if (falhaImpressora)
            k.impressora(k.porta);
        if (travada)
            QCOMPARE(valor(k, QStringLiteral(
                                  "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = %1 AND DATASAIDA IS NULL")
                                  .arg(n))
                         .toLongLong(),
                     1);
    }

    // A monthly customer's overdue ticket: the fee received (in cash or PIX), the stay charged as
    // private, or let out owing; the answers the closing will ask for.
    void respondeMensalista(Cabine& k, qint64 n) {
        const QVector<QVariant> r = k.m->db().row(
            QStringLiteral(
                "SELECT m.CODIGO FROM TBSERVICO s JOIN TBMENSALISTA m ON m.CODIGO = s.CODCLIENTE WHERE "
                "s.ENTRADAN = %1 AND s.TIPO = 'M' AND m.SITUACAO = 'A'")
                .arg(n));
        if (r.isEmpty())
            return;
        const auto m = mensal::leMensalista(k.m->db(), r[0].toLongLong());
        const QDate hoje = Clock::now().date();
        if (mensal::cobre(m->pagoAte, mensal::carencia(k.m->db()), hoje)) {
            m_passos.last() += " (coberta)";
            return;
        }
        Prompt::clear();
        const int caminho = sorteia(3);
        if (caminho == 0) {
            int meses = 1;
            while (mensal::pagoAte(m->inicio, m->diaVencimento, m->meses() + meses) < hoje)
                ++meses;
            Prompt::queueAnswer(Prompt::Answer::Yes);
            Prompt::queueInput(QString::number(meses));
            Prompt::queueAnswer(chance(50) ? Prompt::Answer::Yes : Prompt::Answer::No);
            m_passos.last() += QStringLiteral(" (vencida: recebe %1 mês(es))").arg(meses);
        } else {
            Prompt::queueAnswer(Prompt::Answer::No);
            Prompt::queueAnswer(caminho == 1 ? Prompt::Answer::Yes : Prompt::Answer::No);
            m_passos.last() += caminho == 1 ? " (vencida: particular)" : " (vencida: devida)";
        }
    }

    // Monthly customers through the register's rules: a new one, a plate moved to another, a fee
    // received, a plan cancelled.
    QStringList ativos(Cabine& k) {
        return k.m->db().column(
            QStringLiteral("SELECT CODIGO FROM TBMENSALISTA WHERE SITUACAO = 'A' ORDER BY CODIGO"));
    }
    void mensalista(Cabine& k) {
        const QStringList a = ativos(k);
        const QDate hoje = Clock::now().date();
        if (a.size() >= 2 && chance(40)) {
            const qint64 de = a[sorteia(static_cast<int>(a.size()))].toLongLong();
            qint64 para = de;
            while (para == de)
                para = a[sorteia(static_cast<int>(a.size()))].toLongLong();
            const auto x = mensal::leMensalista(k.m->db(), de), y = mensal::leMensalista(k.m->db(), para);
            const QString placa = x->placas.first();
            const auto form = [](const mensal::Mensalista& m, const QStringList& placas) {
                return mensal::Cadastro{m.nome,          m.documento, m.fone, placas, fmt::money(m.valor),
                                        m.diaVencimento, m.inicio};
            };
            QStringList px = x->placas;
            px[0] = QStringLiteral("MEN%1").arg(++m_placas, 4, 10, QLatin1Char('0'));
            QStringList py = y->placas;
            if (py.size() == mensal::kMaxPlacas)
                py.removeLast();
            py << placa;
            k.d->executa([&] {
                k.s->comando([&] {
                    mensal::gravaMensalista(*k.m, form(*x, px), x->obs, de);
                    mensal::gravaMensalista(*k.m, form(*y, py), y->obs, para);
                });
            });
            m_passos.last() += QStringLiteral(" placa %1 de %2 para %3").arg(placa).arg(de).arg(para);
            return;
        }
        const mensal::Cadastro novo{QStringLiteral("Mensalista %1").arg(++m_mensalistas),
                                    QStringLiteral("529.982.247-25"),
                                    {},
                                    {QStringLiteral("MEN%1").arg(++m_placas, 4, 10, QLatin1Char('0'))},
                                    QStringLiteral("200,00"),
                                    1 + sorteia(28),
                                    hoje.addDays(-sorteia(40))};
        qint64 codigo = 0;
        k.d->executa([&] { k.s->comando([&] { codigo = mensal::gravaMensalista(*k.m, novo, {}, 0); }); });
        m_passos.last() += QStringLiteral(" novo %1").arg(codigo);
    }
    void mensalidade(Cabine& k, bool cancela) {
        const QStringList a = ativos(k);
        if (a.isEmpty())
            return;
        const qint64 codigo = a[sorteia(static_cast<int>(a.size()))].toLongLong();
        const int meses = 1 + sorteia(3);
        const bool pix = chance(30);
        k.d->executa([&] {
            k.s->comando([&] {
                if (cancela)
                    mensal::cancelaMensalista(*k.m, codigo, Clock::now().date());
                else
                    mensal::recebeMensalidade(*k.m, codigo, meses,
                                              pix ? mensal::Forma::Pix : mensal::Forma::Dinheiro,
                                              Clock::now());
            });
        });
        m_passos.last() +=
            cancela ? QStringLiteral(" %1").arg(codigo)
                    : QStringLiteral(" %1: %2 mês(es)%3").arg(codigo).arg(meses).arg(pix ? " PIX" : "");
    }

    void exclui(Cabine& k) {
        const qint64 n = umaEntrada(k, false);
        m_passos.last() += QStringLiteral(" entrada %1").arg(n);
        if (n == 0 || !localiza(k, n))
            return;
        // Kept when its money is already accounted for.
        const bool recusa =
            valor(k, QStringLiteral(
                         "SELECT (SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = %1 AND FECHADO IS NOT "
                         "NULL) + (SELECT COUNT(*) FROM TBRECEBER WHERE ENTRADAN = %1 AND SITUACAO IS NOT "
                         "NULL) FROM RDB$DATABASE")
                         .arg(n))
                .toLongLong() > 0;
        // The answers are taken in order: yes to the deletion, then either OK to the refusal or
        // the text asked for as the reason. Which one applies was read from the database before
        // the click, since the deletion may change the rows it depends on.
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        if (recusa)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        else
            Prompt::queueInput(QStringLiteral("teste"));
        k.d->executa([&] { k.d->BtnDeletaClick(); });
        const qint64 resta =
            valor(k, QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = %1").arg(n))
                .toLongLong();
        m_passos.last() += recusa ? " (recusada)" : "";
        // Checks both ways: a refused deletion keeps the ticket, an accepted one removes it.
        QCOMPARE(resta, recusa ? 1 : 0);
    }

    void caixa(Cabine& k, Cabine& outra) {
        const bool travada = chance(10);
        if (travada) {
            outra.m->db().executeImmediate(
                QStringLiteral("UPDATE TBRECEBIMENTOS SET VALOR = VALOR WHERE FECHADO IS NULL"));
            m_passos.last() += " (recebimentos presos na outra cabine)";
        }
        const bool anteriores = chance(60);
        m_passos.last() += anteriores ? " com dias anteriores" : " só do dia";
        const QString hoje = k.s->agora().date().toString(Qt::ISODate);
        const bool haAnteriores =
            valor(k,
                  QStringLiteral("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NULL AND DATA < '%1'")
                      .arg(hoje))
                .toLongLong() > 0;
        // The closing itself, as the window makes it once the attendant said yes.
        const QDateTime agora = k.s->agora();
        const QString condicao = haAnteriores && anteriores ? cash::condicao::aFecharAte(agora.date())
                                                            : cash::condicao::aFechar(agora.date());
        cash::Fechamento fechamento(*k.m);
        Prompt::clear();
        for (int i = 0; i < 3; ++i)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        // Counted blind half of the time, with a count that may be short or over.
        cash::Contagem contagem;
        if (chance(50)) {
            const Money saldo = cash::gavetaAberta(k.m->db(), k.m->estacao()).saldo();
            contagem = {QStringLiteral("Atendente %1").arg(k.nome),
                        std::max(Money(), saldo + Money::fromCents(100 * (sorteia(11) - 5)))};
            m_passos.last() += " contado " + QString::number(contagem.contado->cents());
        }
        ui::guarded([&] {
            const cash::Parcela visto = fechamento.aFechar(condicao);
            if (visto.qtd == 0 && fechamento.movimentosAFechar() == 0)
                ui::refuse(cash::kSemLancamentos);
            k.s->comando([&] {
                if (fechamento.fecha(condicao, visto, agora, contagem) == 0)
                    ui::refuse(cash::kSemLancamentos);
            });
        });
        if (travada)
            outra.m->db().rollback();
    }

    // Both booths close at once: the second closes inside the first's command, before it commits.
    // Each takes its own receipts; rows of no booth go to one of them, never to both.
    void caixaDisputado(Cabine& k, Cabine& outra) {
        const QDateTime agora = k.s->agora();
        const QString condicao = cash::condicao::aFecharAte(agora.date());
        // An agreement payment from before booths were named: both booths would take it.
        const bool semEstacao = chance(60);
        qint64 semNome = 0;
        if (semEstacao) {
            k.m->db().executeImmediate(
                QStringLiteral(
                    "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR) VALUES ((SELECT "
                    "COALESCE(MAX(CODIGO), 0) + 1 FROM TBRECEBIMENTOS), '%1', 'Convênio', 'CLI1', 7)")
                    .arg(agora.date().toString(Qt::ISODate)));
            k.m->ConfirmaTransacao();
            semNome = valor(k, QStringLiteral("SELECT MAX(CODIGO) FROM TBRECEBIMENTOS")).toLongLong();
            m_passos.last() += " (com recebimento sem estação)";
        }
        cash::Fechamento primeiro(*k.m), segundo(*outra.m);
        const cash::Parcela vk = primeiro.aFechar(condicao), vo = segundo.aFechar(condicao);
        Prompt::clear();
        for (int i = 0; i < 4; ++i)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        ui::guarded([&] {
            k.s->comando([&] {
                primeiro.fecha(condicao, vk, agora, {QStringLiteral("Atendente %1").arg(k.nome), vk.valor});
                ui::guarded([&] { outra.s->comando([&] { segundo.fecha(condicao, vo, agora); }); });
            });
        });
        if (semEstacao) {
            // One closing took it, the first; the second, shown it too, closed nothing and said so.
            QCOMPARE(
                valor(k, QStringLiteral("SELECT c.ESTACAO FROM TBRECEBIMENTOS r JOIN TBCAIXA c ON c.CODIGO = "
                                        "r.CODCAIXA WHERE r.CODIGO = %1")
                             .arg(semNome))
                    .toString(),
                k.m->estacao());
            QVERIFY2(!mensagens().isEmpty(), "a segunda cabine fechou sem aviso");
        }
        // The other booth's closing, refused or not, holds nothing of this booth's.
        QCOMPARE(valor(k, QStringLiteral("SELECT COUNT(*) FROM TBRECEBIMENTOS r JOIN TBCAIXA c ON c.CODIGO = "
                                         "r.CODCAIXA WHERE r.ESTACAO IS NOT NULL AND r.ESTACAO <> c.ESTACAO"))
                     .toLongLong(),
                 0);
    }

    // A float or a withdrawal; one larger than the drawer holds is refused and nothing is written.
    void movimento(Cabine& k) {
        const bool sangria = chance(50);
        const Money v = Money::fromCents(100 * (1 + sorteia(sangria ? 80 : 200)));
        const Money saldo = cash::gavetaAberta(k.m->db(), k.m->estacao()).saldo();
        m_passos.last() += QStringLiteral(" %1 %2 (caixa %3)")
                               .arg(sangria ? "sangria" : "suprimento")
                               .arg(v.cents())
                               .arg(saldo.cents());
        const qint64 antes = valor(k, QStringLiteral("SELECT COUNT(*) FROM TBMOVIMENTOS")).toLongLong();
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        ui::guarded([&] {
            k.s->comando([&] {
                cash::registraMovimento(
                    *k.m, sangria ? cash::TipoMovimento::Sangria : cash::TipoMovimento::Suprimento, v,
                    sangria ? QStringLiteral("depósito") : QString(),
                    QStringLiteral("Atendente %1").arg(k.nome), k.s->agora());
            });
        });
        Prompt::clear();
        const bool recusada = sangria && v > saldo;
        QCOMPARE(valor(k, QStringLiteral("SELECT COUNT(*) FROM TBMOVIMENTOS")).toLongLong(),
                 antes + (recusada ? 0 : 1));
    }

    void recebe(Cabine& k) {
        qint64 codigo = 0;
        const QString nome = umCliente(k, codigo);
        m_passos.last() += " " + nome;
        const bool falhaImpressora = chance(15);
        if (falhaImpressora) {
            k.impressora("file:" + m_dir.filePath("sem-pasta/cupom.txt"));
            m_passos.last() += " (impressora falha)";
        }
        respondeSim();
        {
            receivables::TFReceber janela(*k.s);
            janela.show();
            // Far earlier than any day the clock reaches here, so no charge is left out for its
            // date.
            janela.findChild<QDateEdit*>("DataDe")->setDate(QDate(2000, 1, 1));
            janela.findChild<QComboBox*>("ComboCliente")->setEditText(nome);
            ui::guarded([&] { janela.BtnReceberClick(); });
            janela.close();
        }
        if (falhaImpressora)
            k.impressora(k.porta);
    }

    void cliente(Cabine& k, bool novo) {
        registry::TFCadastro janela(*k.s);
        Table& t = *k.m->TBCliente;
        respondeSim();
        if (novo) {
            janela.executa([&] { janela.btnnovoClick(); });
        } else {
            qint64 codigo = 0;
            const QString antigo = umCliente(k, codigo);
            m_passos.last() += " " + antigo;
            // When the client is not found the command ends without a change, and the window is
            // destroyed on return.
            if (!t.locate(c::CODCLIENTE, static_cast<double>(codigo)))
                return;
            janela.executa([&] { t.edit(); });
        }
        // Used for a new client and a rename alike: the first of either in a run gives CLI4, the
        // next CLI5.
        const QString nome = QStringLiteral("CLI%1").arg(++m_clientes);
        // Typed, as the attendant types it.
        QLineEdit* e = janela.findChild<QLineEdit*>("EditCliNome");
        // Key events make the field report an edit by the user, which setting its text from code
        // does not do.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, nome);
        janela.executa([&] { janela.btngravarClick(); });
        janela.executa([&] { janela.fecha(); });
        m_passos.last() += " → " + nome;
    }

    void relogio() {
        if (chance(25)) {
            // To just after the next midnight: the evening's receipts are left open.
            const QDate amanha = Clock::now().date().addDays(1);
            const int m = sorteia(30), seg = sorteia(60);
            QDateTime alvo(amanha, QTime(0, m, seg));
            // A day whose clocks go forward at midnight starts at 01:00.
            if (!alvo.isValid() || alvo.date() != amanha || alvo.time().hour() != 0)
                alvo = QDateTime(amanha, QTime(1, m, seg));
            TestClock::setFixed(alvo);
        } else {
            TestClock::advanceSeconds(60 * (5 + sorteia(180)));
        }
        m_passos.last() += " " + Clock::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }

    // The rules after a command, and no booth left with a ticket half typed.
    void confere() {
        for (Cabine* k : {&A, &B}) {
            const DsState st = k->servico().state();
            if (editing(st))
                k->d->executa([k] { k->d->btncancelarClick(); });
        }
        const QStringList vistos = mensagens();
        if (!vistos.isEmpty())
            m_passos.last() += " [" + vistos.join(" | ") + "]";
        const QVector<tools::Violacao> v = tools::verificaBanco(A.m->db());
        const bool semResposta = vistos.join(' ').contains(QLatin1String("Teste sem resposta")) ||
                                 vistos.join(' ').contains(QLatin1String("Teste com resposta"));
        if (!v.isEmpty() || semResposta)
            QFAIL(qPrintable(QStringLiteral("semente %1\n%2\n%3")
                                 .arg(m_semente)
                                 .arg(m_passos.join('\n'), tools::descreve(v))));
    }

private slots:
    void initTestCase() {
        m_fuso = qgetenv("TZ");
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void cleanup() {
        usaFuso(m_fuso);
        B.fecha();
        A.fecha();
        TestClock::reset();
        Prompt::clear();
    }

    void randomDays_data() {
        QTest::addColumn<quint64>("semente");
        QTest::addColumn<QByteArray>("fuso");
        QTest::addColumn<QDate>("inicio");
        const QByteArray fixa = qgetenv("TARVONA_SEMENTE");
        const QByteArray fuso = qgetenv("TZ");
        if (!fixa.isEmpty()) {
            QTest::addRow("semente %s", fixa.constData())
                << fixa.toULongLong() << fuso << QDate(2026, 12, 14);
            return;
        }
        for (quint64 s : {1ULL, 2ULL, 3ULL, 4ULL})
            QTest::addRow("semente %llu", s) << s << fuso << QDate(2026, 12, 14);
        // Days around one that has no local midnight (the clocks go forward at 00:00 on 08/03).
        QTest::addRow("semente 11, Havana em março")
            << 11ULL << QByteArray("America/Havana") << QDate(2026, 3, 7);
    }
    void randomDays() {
        QFETCH(quint64, semente);
        QFETCH(QByteArray, fuso);
        QFETCH(QDate, inicio);
        usaFuso(fuso);
        m_semente = semente;
        m_rng.seed(semente);
        m_passos.clear();
        m_placas = 0;
        m_mensalistas = 0;
        TestClock::setFixed(QDateTime(inicio, QTime(7, 0)));
        abreCabines(m_dir.filePath(QStringLiteral("dias-%1").arg(semente)));
        for (int passo = 1; passo <= 120; ++passo) {
            Cabine& k = chance(50) ? A : B;
            Cabine& outra = &k == &A ? B : A;
            const int r = sorteia(112);
            Prompt::clear();
            m_passos << QStringLiteral("%1 %2 %3:")
                            .arg(passo)
                            .arg(Clock::now().toString("dd/MM hh:mm"))
                            .arg(k.nome);
            try {
                if (r < 30) {
                    m_passos.last() += " entrada";
                    entrada(k);
                } else if (r < 55) {
                    m_passos.last() += " fecha";
                    fechaConta(k, outra);
                } else if (r < 62) {
                    m_passos.last() += " exclui";
                    exclui(k);
                } else if (r < 72) {
                    m_passos.last() += " caixa";
                    caixa(k, outra);
                } else if (r < 78) {
                    m_passos.last() += " recebe convênio";
                    recebe(k);
                } else if (r < 82) {
                    m_passos.last() += " renomeia cliente";
                    cliente(k, false);
                } else if (r < 84) {
                    m_passos.last() += " novo cliente";
                    cliente(k, true);
                } else if (r < 90) {
                    m_passos.last() += " gaveta";
                    movimento(k);
                } else if (r < 93) {
                    m_passos.last() += " caixas disputados";
                    caixaDisputado(k, outra);
                } else if (r < 100) {
                    m_passos.last() += " relógio";
                    relogio();
                } else if (r < 105) {
                    m_passos.last() += " mensalista";
                    mensalista(k);
                } else if (r < 110) {
                    m_passos.last() += " recebe mensalidade";
                    mensalidade(k, false);
                } else {
                    m_passos.last() += " cancela mensalista";
                    mensalidade(k, true);
                }
            } catch (const std::exception& e) {
                // A command escaped its window's entry point: the program would have shown or lost it.
                QFAIL(qPrintable(QStringLiteral("semente %1\n%2\nexceção: %3")
                                     .arg(semente)
                                     .arg(m_passos.join('\n'), QString::fromUtf8(e.what()))));
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("semente %1\n%2").arg(semente).arg(m_passos.join('\n'))));
            confere();
        }
        if (qEnvironmentVariableIsSet("TARVONA_PASSOS"))
            qInfo().noquote() << m_passos.join('\n');
        // The days did happen: tickets of every kind closed, money in closings, agreements paid.
        Database& db = A.m->db();
        QVERIFY(db.scalar("SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL").toLongLong() > 0);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM TBCAIXA").toLongLong() > 0);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM TBEXCLUSOES").toLongLong() > 0);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM TBMOVIMENTOS WHERE CODCAIXA IS NOT NULL").toLongLong() > 0);
        QCOMPARE(
            db.scalar("SELECT COUNT(DISTINCT ESTACAO) FROM TBCAIXA WHERE CONTADO IS NOT NULL").toLongLong(),
            2);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM TBMENSALISTA").toLongLong() > 0);
    }
};

// The windows, key events and modal dialogs need a full QApplication, which this macro creates.
QTEST_MAIN(TestDias)
#include "test_dias.moc"
