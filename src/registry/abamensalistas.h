#pragma once

#include "registry/mensalistas.h"
#include "services/servicos.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tarvona::registry {

// The registrations' "Mensalistas" tab: the list (all active, due in 7 days, overdue) and the form of
// the chosen customer, saved only by "Gravar"; the monthly fee received, the plan cancelled, the list
// printed or saved as CSV. Everything by keys (Alt and the underlined letter).
class AbaMensalistas : public QWidget {
    Q_OBJECT
public:
    explicit AbaMensalistas(Servicos& servicos, QWidget* parent = nullptr);

    void mostra(); // re-reads the list, keeping the chosen customer
    bool alterado() const { return m_alterado; }
    // Leaving with edits: asks; Sim saves, Não drops, Cancelar stops (Abort).
    void sai();

    // Commands; each throws when it stops after its message.
    void novo();
    void grava();
    void recebe();
    void cancela();
    void imprimeLista();
    void salvaCsv();

private:
    void escolhe(int linha);
    void preenche(const std::optional<mensal::Mensalista>& m);
    mensal::Lista qual() const;
    bool executa(const std::function<void()>& acao);

    Servicos& m_servicos;
    QComboBox* m_lista;
    QTableWidget* m_grade;
    QLineEdit *m_nome, *m_documento, *m_fone, *m_placas[mensal::kMaxPlacas], *m_valor, *m_dia, *m_inicio,
        *m_obs;
    QLabel *m_pagoAte, *m_situacao;
    QVector<mensal::Linha> m_linhas;
    qint64 m_codigo = 0; // the customer in the form; 0: a new one
    bool m_alterado = false;
    bool m_preenchendo = false;
};

} // namespace tarvona::registry
