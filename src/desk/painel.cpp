#include "desk/painel.h"

#include "core/formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvona::desk {

QString textoVagas(qint64 ocupadas, qint64 total) {
    if (total <= 0)
        return {};
    // More parked than spaces (entries let in on a full lot) shows none free, never a negative.
    return QStringLiteral("Vagas livres: %1 de %2").arg(std::max<qint64>(0, total - ocupadas)).arg(total);
}

PainelCliente::PainelCliente(std::function<QDateTime()> agora, QWidget* parent)
    : QWidget(parent), m_agora(std::move(agora)) {
    setObjectName(QStringLiteral("PainelCliente"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 0, 4, 0);
    lay->setSpacing(16);
    m_relogio = new QLabel(this);
    m_relogio->setObjectName(QStringLiteral("LbRelogio"));
    QFont grande = m_relogio->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    grande.setBold(true);
    m_relogio->setFont(grande);
    m_relogio->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_vagas = new QLabel(this);
    m_vagas->setObjectName(QStringLiteral("LbVagas"));
    QFont media = m_vagas->font();
    media.setBold(true);
    m_vagas->setFont(media);
    m_vagas->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_vagas->hide();
    lay->addWidget(m_vagas);
    lay->addWidget(m_relogio);
    m_timer = new QTimer(this);
    // Often enough that the minute shown is never a minute late by more than a few seconds.
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &PainelCliente::atualizaRelogio);
    m_timer->start();
    atualizaRelogio();
}

void PainelCliente::atualizaRelogio() {
    const QDateTime agora = m_agora();
    m_relogio->setText(agora.toString(QStringLiteral("dd/MM/yyyy  HH:mm")));
}

void PainelCliente::mostraVagas(qint64 ocupadas, qint64 total) {
    const QString t = textoVagas(ocupadas, total);
    m_vagas->setText(t);
    m_vagas->setVisible(!t.isEmpty());
}

QuadroCalculo::QuadroCalculo(QWidget* parent) : QGroupBox(QStringLiteral("Cálculo do total"), parent) {
    setObjectName(QStringLiteral("QuadroCalculo"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 2, 6, 2);
    m_linhas = new QLabel(this);
    m_linhas->setObjectName(QStringLiteral("LbCalculo"));
    m_linhas->setTextFormat(Qt::PlainText);
    m_linhas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_linhas->setWordWrap(true);
    lay->addWidget(m_linhas);
}

void QuadroCalculo::mostra(const Breakdown& linhas) {
    QStringList l;
    for (const ChargeLine& c : linhas)
        l << lineText(c);
    m_linhas->setText(l.join(QLatin1Char('\n')));
    // Shown for a ticket whose total was explained; an open ticket has nothing to show yet.
    setVisible(!l.isEmpty());
}

QString QuadroCalculo::texto() const {
    return m_linhas->text();
}

} // namespace tarvona::desk
