#pragma once

#include "services/estacao.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

namespace tarvona::registry {

// The parameters page's group for the codes on the receipts and the PIX receiver.
class GrupoPix : public QGroupBox {
    Q_OBJECT
public:
    explicit GrupoPix(QWidget* parent);

    void mostra(const Estacao& e);
    void preenche(Estacao& e) const;
    // Puts the focus on the editor of `campo`; false when it is not one of this group's.
    bool foca(QString Estacao::*campo);

private:
    QLineEdit *m_chave, *m_nome, *m_cidade;
    QCheckBox *m_codigoBarras, *m_qrPix;
};

} // namespace tarvona::registry
