#pragma once

#include "services/servicos.h"

#include <QWidget>

class QLineEdit;

namespace tarvona::registry {

// The registrations' "Avançado" tab: the tarv.ini settings of the point-of-sale delivery, the backup
// the database connection and the PIX institution. Each key is written only when changed, every other line of
// the file kept. The database password is typed, never shown, and kept apart from tarv.ini (data/senha.h).
class AbaAvancado : public QWidget {
    Q_OBJECT
public:
    explicit AbaAvancado(Servicos& servicos, QWidget* parent = nullptr);

    // What tarv.ini holds now; the password field empty, its placeholder saying whether one is stored.
    void mostra();
    // Validates every field (refusing the first bad one, its editor focused, nothing written), writes
    // what changed and says what was saved and when it takes effect.
    void grava();

private:
    struct Campo {
        QLineEdit* edit;
        QString secao, chave, rotulo;
    };
    QLineEdit* campo(const char* nome, const char* secao, const char* chave, const QString& rotulo,
                     const QString& dica);
    QString valor(const char* chave) const;
    [[noreturn]] void recusa(const char* chave, const QString& texto);
    void valida();
    void criaPastas();
    void validaPix();
    QLineEdit* editorDe(const char* chave) const;

    Servicos& m_servicos;
    QList<Campo> m_campos;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_segredoPix = nullptr;
};

} // namespace tarvona::registry
