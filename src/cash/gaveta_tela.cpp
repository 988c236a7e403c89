#include "cash/gaveta_tela.h"

#include "cash/contagem.h"
#include "core/errors.h"
#include "core/formats.h"
#include "ui/guard.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvona::cash {

namespace {

QLineEdit* campo(QWidget* parent, const char* nome, int max) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    e->setMaxLength(max);
    return e;
}

QPushButton* botao(QWidget* parent, const char* nome, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}

// A refusal names its field: the field gets the focus with its text selected.
void refusa(const Error& e, const QList<QPair<QString, QLineEdit*>>& campos) {
    for (const auto& [nome, editor] : campos)
        if (e.message().startsWith(nome + QLatin1Char(':'))) {
            editor->setFocus(Qt::OtherFocusReason);
            editor->selectAll();
            break;
        }
    ui::refuse(e.message());
}

} // namespace

TFMovimento::TFMovimento(TipoMovimento tipo, const QString& estacao, Grava grava, QWidget* parent)
    : QDialog(parent), m_tipo(tipo), m_grava(std::move(grava)) {
    setObjectName(QStringLiteral("FMovimento"));
    setWindowTitle(estacao.isEmpty() ? nomeTipo(tipo) : nomeTipo(tipo) + QStringLiteral(" — ") + estacao);
    m_valor = campo(this, "EdtValor", 20);
    m_motivo = campo(this, "EdtMotivo", kMotivoMax);
    m_atendente = campo(this, "EdtAtendente", kAtendenteMax);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Valor (R$)"), m_valor);
    form->addRow(tipo == TipoMovimento::Sangria ? QStringLiteral("&Motivo")
                                                : QStringLiteral("&Motivo (opcional)"),
                 m_motivo);
    form->addRow(QStringLiteral("&Atendente"), m_atendente);
    for (int i = 0; i < form->rowCount(); ++i)
        if (auto* l = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget()))
            l->setBuddy(form->itemAt(i, QFormLayout::FieldRole)->widget());
    auto* gravar = botao(this, "BtnGravar", QStringLiteral("&Gravar"));
    gravar->setDefault(true);
    auto* cancelar = botao(this, "BtnCancelar", QStringLiteral("Cancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(gravar);
    botoes->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botoes);
    connect(gravar, &QPushButton::clicked, this, [this] { ui::guarded([this] { this->gravar(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
    m_valor->setFocus(Qt::OtherFocusReason);
}

void TFMovimento::gravar() {
    const QList<QPair<QString, QLineEdit*>> campos{{QStringLiteral("Valor"), m_valor},
                                                   {QStringLiteral("Motivo"), m_motivo},
                                                   {QStringLiteral("Atendente"), m_atendente}};
    try {
        const Money v = valorDigitado(m_valor->text(), QStringLiteral("Valor"));
        const QString quem = nomeAtendente(m_atendente->text());
        if (m_tipo == TipoMovimento::Sangria && m_motivo->text().trimmed().isEmpty())
            throw Error(QStringLiteral(
                "Motivo: diga por que o dinheiro sai do caixa (por exemplo, depósito no banco)."));
        m_grava(v, m_motivo->text(), quem);
    } catch (const Error& e) {
        refusa(e, campos);
    }
    accept();
}

TFContagem::TFContagem(const QString& estacao, Fecha fecha, QWidget* parent)
    : QDialog(parent), m_fecha(std::move(fecha)) {
    setObjectName(QStringLiteral("FContagem"));
    setWindowTitle(estacao.isEmpty() ? QStringLiteral("Fechamento cego")
                                     : QStringLiteral("Fechamento cego — estação ") + estacao);
    auto* aviso =
        new QLabel(QStringLiteral("Conte o dinheiro da gaveta antes de fechar: o valor esperado só aparece "
                                  "depois do fechamento. O PIX não entra na contagem."),
                   this);
    aviso->setWordWrap(true);
    m_atendente = campo(this, "EdtAtendente", kAtendenteMax);
    m_total = campo(this, "EdtContado", 20);
    auto* form = new QFormLayout;
    auto* rotAtendente = new QLabel(QStringLiteral("&Atendente"), this);
    rotAtendente->setBuddy(m_atendente);
    auto* rotTotal = new QLabel(QStringLiteral("Dinheiro &contado (R$)"), this);
    rotTotal->setBuddy(m_total);
    form->addRow(rotAtendente, m_atendente);
    form->addRow(rotTotal, m_total);

    auto* grupo = new QGroupBox(QStringLiteral("Ou conte por cédula e moeda (quantidade)"), this);
    auto* grade = new QGridLayout(grupo);
    grade->setVerticalSpacing(2);
    const QVector<Denominacao>& ds = denominacoes();
    for (int i = 0; i < ds.size(); ++i) {
        const int coluna = ds[i].moeda ? 3 : 0, linha = ds[i].moeda ? i - 7 : i;
        auto* rotulo = new QLabel(nomeDenominacao(ds[i]), grupo);
        auto* q = campo(grupo, qPrintable(QStringLiteral("EdtQtd%1").arg(i)), 5);
        q->setMaximumWidth(70);
        rotulo->setBuddy(q);
        auto* sub = new QLabel(grupo);
        sub->setObjectName(QStringLiteral("LabelSub%1").arg(i));
        sub->setMinimumWidth(90);
        sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grade->addWidget(rotulo, linha, coluna);
        grade->addWidget(q, linha, coluna + 1);
        grade->addWidget(sub, linha, coluna + 2);
        m_quantidades << q;
        m_subtotais << sub;
        connect(q, &QLineEdit::textEdited, this, &TFContagem::soma);
    }
    grade->setColumnMinimumWidth(2, 100);

    auto* fechar = botao(this, "BtnFechar", QStringLiteral("&Fechar o caixa"));
    auto* cancelar = botao(this, "BtnCancelar", QStringLiteral("Cancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(fechar);
    botoes->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(aviso);
    layout->addLayout(form);
    layout->addWidget(grupo);
    layout->addLayout(botoes);
    // Enter goes on to the next field, never closes the drawer by a slip.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(fechar, &QPushButton::clicked, this, [this] { ui::guarded([this] { this->fechar(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, sizeHint().height());
    m_atendente->setFocus(Qt::OtherFocusReason);
}

void TFContagem::soma() {
    bool algum = false;
    Money total;
    const QVector<Denominacao>& ds = denominacoes();
    for (int i = 0; i < m_quantidades.size(); ++i) {
        const QString q = m_quantidades[i]->text().trimmed();
        bool ok = false;
        const qlonglong n = q.toLongLong(&ok);
        const bool valido = ok && n >= 0 && !q.startsWith(QLatin1Char('+'));
        m_subtotais[i]->setText(q.isEmpty() ? QString()
                                : valido    ? fmt::currency(ds[i].valor.times(n))
                                            : QStringLiteral("inválido"));
        algum = algum || !q.isEmpty();
        if (valido)
            total += ds[i].valor.times(n);
    }
    // The grid in use: the total is its sum, not typed.
    m_total->setReadOnly(algum);
    if (algum)
        m_total->setText(fmt::money(total));
}

Contagem TFContagem::contagem() const {
    Contagem c;
    c.atendente = nomeAtendente(m_atendente->text());
    QStringList qs;
    bool algum = false;
    for (QLineEdit* q : m_quantidades) {
        qs << q->text();
        algum = algum || !q->text().trimmed().isEmpty();
    }
    c.contado =
        algum ? somaContagem(qs) : valorDigitado(m_total->text(), QStringLiteral("Dinheiro contado"), true);
    return c;
}

void TFContagem::fechar() {
    QList<QPair<QString, QLineEdit*>> campos{{QStringLiteral("Atendente"), m_atendente},
                                             {QStringLiteral("Dinheiro contado"), m_total}};
    const QVector<Denominacao>& ds = denominacoes();
    for (int i = 0; i < ds.size(); ++i)
        campos.append({nomeDenominacao(ds[i]), m_quantidades[i]});
    try {
        m_fecha(contagem());
    } catch (const Error& e) {
        refusa(e, campos);
    }
    accept();
}

} // namespace tarvona::cash
