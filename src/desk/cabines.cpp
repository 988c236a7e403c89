// The desk beside another booth on the same database: what the list was read from, and numbers the
// list does not hold yet.
#include "desk/lancamento.h"

#include "data/colunas.h"
#include "desk/painel.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace tarvona::desk {

namespace {

QString leAssinatura(data::Database& db) {
    const QVector<QVariant> row =
        db.row(QStringLiteral("SELECT (SELECT MAX(ENTRADAN) FROM TBSERVICO), (SELECT COUNT(*) FROM TBSERVICO "
                              "WHERE DATASAIDA IS NULL) FROM RDB$DATABASE"));
    return row.isEmpty() ? QString() : row.value(0).toString() + QLatin1Char('/') + row.value(1).toString();
}

// The parked tickets the signature counted.
std::optional<qint64> estacionados(const QString& assinatura) {
    bool ok = false;
    const qint64 n = assinatura.section(QLatin1Char('/'), 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 vagasDoEstacionamento(data::Database& db) {
    const QVariant vagas = db.scalar(QStringLiteral("SELECT FIRST 1 VAGAS FROM TBVALOR"));
    return vagas.isNull() ? 0 : std::max<qint64>(0, vagas.toLongLong());
}

qint64 contaEstacionados(data::Database& db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NULL")).toLongLong();
}

} // namespace

void TFLancamento::atualizaVagas(std::optional<qint64> ocupadas) {
    // Nobody asked for it: a failure is logged, not shown, and the next look tries again.
    try {
        data::Database& db = modulo().db();
        const qint64 total = vagasDoEstacionamento(db);
        if (total > 0 && !ocupadas)
            ocupadas = contaEstacionados(db);
        m_t.Painel->mostraVagas(ocupadas.value_or(0), total);
    } catch (const std::exception& e) {
        qWarning("Vagas não contadas: %s", e.what());
    }
}

void TFLancamento::confirmaLotado() {
    data::Database& db = modulo().db();
    const qint64 total = vagasDoEstacionamento(db);
    if (total <= 0)
        return;
    const qint64 ocupadas = contaEstacionados(db);
    m_t.Painel->mostraVagas(ocupadas, total);
    if (ocupadas < total)
        return;
    if (ui::Prompt::message(
            QStringLiteral("Estacionamento lotado (%1 de %2 vagas). Registrar a entrada mesmo assim?")
                .arg(ocupadas)
                .arg(total),
            QStringLiteral("Vagas"), ui::Prompt::Icon::Question,
            ui::Prompt::Buttons::YesNo) != ui::Prompt::Answer::Yes)
        throw Abort();
}

QString TFLancamento::assinaturaLista() {
    return leAssinatura(modulo().db());
}

bool TFLancamento::ligaVigia() {
    const data::ConnectionSettings conexao = modulo().db().settings();
    if (!data::isServerPath(conexao.database))
        return false;
    m_vigia = new QThread(this);
    auto* relogio = new QTimer;
    relogio->setInterval(kIntervaloAcompanha);
    relogio->moveToThread(m_vigia);
    // Made, used and closed on the watch's thread only.
    auto banco = std::make_shared<std::unique_ptr<data::Database>>();
    const QPointer<TFLancamento> eu(this);
    connect(relogio, &QTimer::timeout, relogio, [banco, conexao, eu] {
        QString assinatura;
        try {
            if (!*banco)
                *banco = data::Database::open(conexao, false);
            assinatura = leAssinatura(**banco);
            (*banco)->commit();
        } catch (const Error& e) {
            qWarning("Verificação da outra estação: %s", qPrintable(e.message()));
            return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [eu, assinatura] {
                if (eu)
                    eu->aplicaAssinatura(assinatura);
            },
            Qt::QueuedConnection);
    });
    connect(m_vigia, &QThread::started, relogio, [relogio] { relogio->start(); });
    // Ends on its own thread, the connection with it.
    connect(
        m_vigia, &QThread::finished, relogio,
        [relogio, banco] {
            delete relogio;
            banco->reset();
        },
        Qt::DirectConnection);
    m_vigia->start();
    return true;
}

void TFLancamento::paraVigia() {
    if (!m_vigia)
        return;
    // A call in progress ends within the server's response time.
    m_vigia->quit();
    m_vigia->wait();
    m_vigia = nullptr;
}

bool TFLancamento::aplicaAssinatura(const QString& assinatura) {
    // The free spaces follow the other booth even while a ticket is typed here.
    if (const std::optional<qint64> n = estacionados(assinatura))
        atualizaVagas(n);
    if (m_emAcao > 0 || editando() || !isVisible() || !m_servico.active() || m_servico.controlsDisabled() ||
        QApplication::activeModalWidget())
        return false;
    if (assinatura == m_assinatura)
        return false;
    // Nobody asked for it: a failure is logged, not shown, and the next look tries again.
    bool releu = false;
    ++m_emAcao;
    try {
        m_servico.refresh();
        m_assinatura = assinatura;
        releu = true;
    } catch (const std::exception& e) {
        qWarning("Lista não relida: %s", e.what());
    }
    --m_emAcao;
    return releu;
}

void TFLancamento::anotaLeituraDaLista() {
    // Read before the list: a ticket saved meanwhile makes the next watch re-read. Unknown (the
    // server did not answer) differs from any signature, so the next watch re-reads too.
    try {
        m_assinatura = assinaturaLista();
        if (const std::optional<qint64> n = estacionados(m_assinatura))
            atualizaVagas(n);
    } catch (const Error& e) {
        m_assinatura = QStringLiteral("?");
        qWarning("Verificação da outra estação: %s", qPrintable(e.message()));
    }
}

bool TFLancamento::localizaNaLista(qint64 entradaN) {
    if (m_servico.active() && !m_servico.isEmpty() && m_servico.locate(data::col::ENTRADAN, entradaN))
        return true;
    // Saved at the other booth since the list was read: the list is read again to hold it.
    if (modulo()
            .db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = ?"), {entradaN})
            .toLongLong() == 0)
        return false;
    if (!m_servico.active() || editando())
        return false;
    anotaLeituraDaLista();
    m_servico.refresh();
    return m_servico.locate(data::col::ENTRADAN, entradaN);
}

} // namespace tarvona::desk
