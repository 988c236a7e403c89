#pragma once

#include "desk/rules/breakdown.h"

#include <QDateTime>
#include <QGroupBox>

#include <functional>

class QLabel;
class QTimer;

namespace tarvona::desk {

// What the desk shows the customer as well as the attendant: the booth's clock to the minute and the
// lot's free spaces.
class PainelCliente : public QWidget {
    Q_OBJECT
public:
    PainelCliente(std::function<QDateTime()> agora, QWidget* parent);

    // The lot's spaces and the parked tickets; hidden when the lot has no spaces set.
    void mostraVagas(qint64 ocupadas, qint64 total);
    // Reads the clock now; the panel also does it on its own every few seconds.
    void atualizaRelogio();

    QLabel* relogio() const { return m_relogio; }
    QLabel* vagas() const { return m_vagas; }

private:
    std::function<QDateTime()> m_agora;
    QLabel* m_relogio;
    QLabel* m_vagas;
    QTimer* m_timer;
};

// The explanation of the current ticket's total, under it: one line a row, amounts after the text.
class QuadroCalculo : public QGroupBox {
    Q_OBJECT
public:
    explicit QuadroCalculo(QWidget* parent);
    void mostra(const Breakdown& linhas);
    QString texto() const;

private:
    QLabel* m_linhas;
};

// "Vagas livres: 12 de 50"; empty when the lot has no spaces set.
QString textoVagas(qint64 ocupadas, qint64 total);

} // namespace tarvona::desk
