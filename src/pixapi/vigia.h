#pragma once

#include "core/money.h"
#include "pixapi/cliente.h"

#include <QDate>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace tarvona {
class Servicos;
}

namespace tarvona::pixapi {

// Who receives: the key the charges name, and what the static code shows when the institution cannot
// be reached; the workstation's name goes into every txid.
struct Recebedor {
    QString chave, nome, cidade, estacao;
};

// The PIX charge of each receipt paid by PIX, made through the institution and watched until it says
// paid, on the screen's thread without ever waiting on it. The receipt's txid is stored with the
// receipt before the charge is asked for (the same PUT is repeated after a lost answer or a restart,
// so no receipt is charged twice); when the institution says paid with the receipt's amount, the
// payment's end-to-end id and the moment are stored on it, in a command of its own.
class Vigia : public QObject {
    Q_OBJECT
public:
    Vigia(Servicos& servicos, Cliente& cliente, const Recebedor& recebedor, QObject* parent = nullptr);
    ~Vigia() override;

    // The txid of receipt `codigo` made at `momento`: stored with the receipt in its own commit.
    QString txidPara(qint64 codigo, const QDateTime& momento) const;
    // The static code of a receipt, carrying its txid's reference; empty without a key, name and city.
    QByteArray codigoEstatico(qint64 codigo) const;

    // Makes (or finds again) the charge of receipt `codigo`, whose TXID is stored, and watches it.
    void acompanha(qint64 codigo);
    // The charge given up (the customer pays otherwise): removed at the institution.
    void desiste(qint64 codigo);
    bool acompanhando(qint64 codigo) const { return m_cobrancas.count(codigo) > 0; }
    // Each open receipt with a txid and no confirmation, as a program started again finds them: the
    // charges still in their lifetime are watched again, the others are left to "Conferir PIX".
    void retomaPendentes();
    // The PIX received on `dia`: each open receipt whose txid (or its static reference) arrived with its
    // amount is confirmed.
    void confere(const QDate& dia);

signals:
    void codigoPronto(qint64 codigo, const QString& copiaECola);
    // The institution could not be reached: the static code, to be marked "PIX não confirmado".
    void semInstituicao(qint64 codigo, const QByteArray& estatico, const QString& motivo);
    void confirmado(qint64 codigo, const QString& endToEndId, tarvona::Money valor);
    void outroValor(qint64 codigo, tarvona::Money pago, tarvona::Money devido);
    // Expired or removed by the institution, never paid.
    void encerrada(qint64 codigo, const QString& motivo);
    // Given up; `aviso` says when the institution did not acknowledge the removal.
    void removida(qint64 codigo, const QString& aviso);
    // A question that failed while watching; the watch goes on.
    void aviso(qint64 codigo, const QString& texto);
    void conferido(int confirmados, const QStringList& avisos);

private:
    struct Acompanhamento;
    struct Dados {
        QString txid;
        Money valor;
        qint64 entradaN = 0;
        QString placa, nomeLote;
        bool pendente = false; // open, marked PIX, not confirmed
    };
    struct Conferencia {
        QVector<Pagamento> pendentes;
        QStringList avisos;
        int confirmados = 0;
    };
    void confereProximo(std::shared_ptr<Conferencia> c);
    std::optional<Dados> dados(qint64 codigo) const;
    void inicia(qint64 codigo, bool retomada);
    void cria(qint64 codigo);
    void pergunta(qint64 codigo);
    void respondeu(qint64 codigo, const Resultado& r);
    void proxima(qint64 codigo);
    void termina(qint64 codigo);
    // Stores the confirmation, deferred while another command is writing; false when already there.
    void confirma(qint64 codigo, const QString& e2e, Money valor, std::function<void(bool, QString)> depois);

    Servicos& m_servicos;
    Cliente& m_cliente;
    Recebedor m_recebedor;
    std::map<qint64, std::unique_ptr<Acompanhamento>> m_cobrancas;
};

} // namespace tarvona::pixapi
