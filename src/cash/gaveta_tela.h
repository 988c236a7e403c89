#pragma once

#include "cash/fechamento.h"
#include "cash/gaveta.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvona::cash {

// A float or a withdrawal typed: amount, reason and attendant. "Gravar" reads them and hands them to
// `grava`, which writes and prints; when it refuses, its message is shown and the typing stays.
class TFMovimento : public QDialog {
    Q_OBJECT
public:
    using Grava = std::function<void(Money valor, const QString& motivo, const QString& atendente)>;
    TFMovimento(TipoMovimento tipo, const QString& estacao, Grava grava, QWidget* parent = nullptr);

    QLineEdit* valor() const { return m_valor; }
    QLineEdit* motivo() const { return m_motivo; }
    QLineEdit* atendente() const { return m_atendente; }

private:
    void gravar();
    TipoMovimento m_tipo;
    Grava m_grava;
    QLineEdit *m_valor, *m_motivo, *m_atendente;
};

// The blind count: the attendant and the cash in the drawer, typed as a total or by denomination in
// a grid that sums as it is typed. "Fechar" reads them and hands them to `fecha`; when it refuses,
// its message is shown and the typing stays. Enter goes to the next field.
class TFContagem : public QDialog {
    Q_OBJECT
public:
    using Fecha = std::function<void(const Contagem&)>;
    TFContagem(const QString& estacao, Fecha fecha, QWidget* parent = nullptr);

    // The count as typed; throws Error naming the field.
    Contagem contagem() const;

private:
    void soma();
    void fechar();
    Fecha m_fecha;
    QLineEdit *m_atendente, *m_total;
    QVector<QLineEdit*> m_quantidades;
    QVector<QLabel*> m_subtotais;
};

} // namespace tarvona::cash
