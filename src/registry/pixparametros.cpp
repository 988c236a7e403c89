/*
 * Holds the editors for the PIX receiver and the switches for the receipt codes, and carries their
 * contents to and from an Estacao. Loading fills the widgets, saving writes them back trimmed, and
 * a refused field can be traced to its editor. Checking and storing the values is left to the
 * caller.
 */
#include "registry/pixparametros.h"

#include "core/pix.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace tarvona::registry {

GrupoPix::GrupoPix(QWidget* parent) : QGroupBox(QStringLiteral("PIX e códigos no cupom"), parent) {
    setObjectName(QStringLiteral("GrupoPix"));
    auto* f = new QFormLayout(this);
    const auto linha = [this](const char* nome, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        if (max > 0)
            e->setMaxLength(max);
        return e;
    };
    m_chave = linha("edt_PixChave", 77);
    m_nome = linha("edt_PixNome", pix::kNomeMax);
    m_cidade = linha("edt_PixCidade", pix::kCidadeMax);
    m_codigoBarras = new QCheckBox(QStringLiteral("Código de &barras no cupom de entrada"), this);
    m_codigoBarras->setObjectName(QStringLiteral("ck_CodigoBarras"));
    m_qrPix = new QCheckBox(QStringLiteral("&QR Code PIX no cupom de pagamento"), this);
    m_qrPix->setObjectName(QStringLiteral("ck_QrPix"));
    f->addRow(QStringLiteral("Chave PIX (CPF, CNPJ, e-mail, +55 telefone ou aleatória)"), m_chave);
    f->addRow(QStringLiteral("Nome do recebedor (até %1)").arg(pix::kNomeMax), m_nome);
    f->addRow(QStringLiteral("Cidade (até %1)").arg(pix::kCidadeMax), m_cidade);
    f->addRow(m_codigoBarras);
    f->addRow(m_qrPix);
}

// A switch for which ligado gives no value is shown unticked, and the next preenche then writes it
// as "N".
void GrupoPix::mostra(const Estacao& e) {
    m_chave->setText(e.PixChave);
    m_nome->setText(e.PixNome);
    m_cidade->setText(e.PixCidade);
    m_codigoBarras->setChecked(ligado(e.CodigoBarras).value_or(false));
    m_qrPix->setChecked(ligado(e.QrPix).value_or(false));
}

// Sets only this group's fields and leaves the rest of `e` as the caller filled it.
void GrupoPix::preenche(Estacao& e) const {
    e.PixChave = m_chave->text().trimmed();
    e.PixNome = m_nome->text().trimmed();
    e.PixCidade = m_cidade->text().trimmed();
    e.CodigoBarras = m_codigoBarras->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    e.QrPix = m_qrPix->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
}

bool GrupoPix::foca(QString Estacao::*campo) {
    // Member pointers are compared, not texts, so equal contents in two fields cannot confuse
    // them. A null `campo` matches none and gives false.
    QLineEdit* editor = campo == &Estacao::PixChave    ? m_chave
                        : campo == &Estacao::PixNome   ? m_nome
                        : campo == &Estacao::PixCidade ? m_cidade
                                                       : nullptr;
    if (!editor)
        return false;
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    return true;
}

} // namespace tarvona::registry
