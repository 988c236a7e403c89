#include "ui/pagamento.h"

#include "core/formats.h"
#include "ui/prompt.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvona::ui {

using pagamento::Metodo;

namespace {

QLabel* grande(const QString& nome, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFPagamento::TFPagamento(QWidget* parent, const QString& texto, const QString& titulo, Money devido)
    : QDialog(parent), m_devido(devido) {
    setObjectName(QStringLiteral("TFPagamento"));
    setWindowTitle(titulo);
    auto* lay = new QVBoxLayout(this);
    auto* pergunta = new QLabel(QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    pergunta->setObjectName(QStringLiteral("LbPergunta"));
    lay->addWidget(pergunta);
    QLabel* total = grande(QStringLiteral("LbDevido"), this);
    total->setText(QStringLiteral("Total a pagar: %1").arg(fmt::currency(devido)));
    lay->addWidget(total);

    auto* metodos = new QHBoxLayout;
    m_dinheiro = new QPushButton(QStringLiteral("&Dinheiro (D)"), this);
    m_dinheiro->setObjectName(QStringLiteral("BtDinheiro"));
    m_pix = new QPushButton(QStringLiteral("&PIX (P)"), this);
    m_pix->setObjectName(QStringLiteral("BtPix"));
    auto* grupo = new QButtonGroup(this);
    for (QPushButton* b : {m_dinheiro, m_pix}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        grupo->addButton(b);
        metodos->addWidget(b);
    }
    connect(m_dinheiro, &QPushButton::clicked, this, [this] { escolhe(Metodo::Dinheiro); });
    connect(m_pix, &QPushButton::clicked, this, [this] { escolhe(Metodo::Pix); });
    lay->addLayout(metodos);

    auto* caixa = new QGridLayout;
    m_rotuloRecebido = new QLabel(QStringLiteral("Dinheiro recebido (vazio: o valor exato):"), this);
    m_recebido = new QLineEdit(this);
    m_recebido->setObjectName(QStringLiteral("EditRecebido"));
    m_rotuloRecebido->setBuddy(m_recebido);
    m_recebido->installEventFilter(this);
    connect(m_recebido, &QLineEdit::textChanged, this, [this] { mostraTroco(); });
    caixa->addWidget(m_rotuloRecebido, 0, 0);
    caixa->addWidget(m_recebido, 0, 1);
    lay->addLayout(caixa);
    m_troco = grande(QStringLiteral("LbTroco"), this);
    lay->addWidget(m_troco);

    auto* botoes = new QDialogButtonBox(this);
    QPushButton* confirma =
        botoes->addButton(QStringLiteral("Confirmar (Enter)"), QDialogButtonBox::AcceptRole);
    confirma->setObjectName(QStringLiteral("BtConfirma"));
    confirma->setDefault(true);
    QPushButton* cancela = botoes->addButton(QStringLiteral("Cancelar (Esc)"), QDialogButtonBox::RejectRole);
    cancela->setObjectName(QStringLiteral("BtCancela"));
    for (QPushButton* b : {confirma, cancela})
        b->setFocusPolicy(Qt::NoFocus);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(botoes);
    escolhe(Metodo::Dinheiro);
}

void TFPagamento::escolhe(Metodo metodo) {
    m_metodo = metodo;
    m_dinheiro->setChecked(metodo == Metodo::Dinheiro);
    m_pix->setChecked(metodo == Metodo::Pix);
    const bool dinheiro = metodo == Metodo::Dinheiro;
    m_recebido->setEnabled(dinheiro);
    m_rotuloRecebido->setEnabled(dinheiro);
    if (dinheiro)
        m_recebido->setFocus();
    else
        setFocus();
    mostraTroco();
}

void TFPagamento::mostraTroco() {
    if (m_metodo == Metodo::Pix) {
        m_troco->setText(QStringLiteral("PIX: %1").arg(fmt::currency(m_devido)));
        return;
    }
    const QString t = m_recebido->text().trimmed();
    const std::optional<Money> valor = t.isEmpty() ? std::optional<Money>(m_devido) : Money::parse(t);
    if (!valor)
        m_troco->setText(QStringLiteral("Troco: —"));
    else if (*valor < m_devido)
        m_troco->setText(QStringLiteral("Faltam: %1").arg(fmt::currency(m_devido - *valor)));
    else
        m_troco->setText(QStringLiteral("Troco: %1").arg(fmt::currency(*valor - m_devido)));
}

void TFPagamento::accept() {
    pagamento::Pagamento p{m_metodo, m_devido, m_devido};
    if (m_metodo == Metodo::Dinheiro) {
        QString erro;
        const std::optional<Money> recebido =
            pagamento::recebidoDigitado(m_recebido->text(), m_devido, &erro);
        if (!recebido) {
            Prompt::message(erro, QStringLiteral("Dinheiro"));
            m_recebido->setFocus();
            m_recebido->selectAll();
            return;
        }
        p.recebido = *recebido;
    }
    m_pagamento = p;
    QDialog::accept();
}

void TFPagamento::keyPressEvent(QKeyEvent* event) {
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        if (event->key() == Qt::Key_P) {
            escolhe(Metodo::Pix);
            return;
        }
        if (event->key() == Qt::Key_D) {
            escolhe(Metodo::Dinheiro);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TFPagamento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_recebido && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        const QString t = k->text();
        if (t.size() == 1 && t.at(0).isLetter()) {
            // The method's letters act from the cash box too; no other letter goes in.
            if (t.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0)
                escolhe(Metodo::Pix);
            else if (t.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0)
                escolhe(Metodo::Dinheiro);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvona::ui
