#pragma once

#include "core/money.h"
#include "pixapi/configuracao.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace tarvona::teste {

// The longest the screen's thread may go without its 10 ms timer firing while the stand-in is asked.
// Above what a loaded machine's scheduler costs, below every stall the stand-in injects: only a call
// that waits on the institution on the screen's thread reaches it. The figure itself is logged.
constexpr qint64 kTelaPresaMs = 1000;

// The screen's thread's longest gap between two ticks of a 10 ms timer.
class SondaTela : public QObject {
public:
    SondaTela() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_maior = std::max(m_maior, m_relogio.elapsed() - m_ultimo);
            m_ultimo = m_relogio.elapsed();
        });
    }
    // Forgets the gaps seen so far and counts from now.
    void zera() {
        m_maior = 0;
        m_relogio.start();
        m_ultimo = 0;
    }
    void liga() {
        m_relogio.start();
        m_ultimo = 0;
        m_timer.start(10);
    }
    void para() { m_timer.stop(); }
    qint64 maior() const { return m_maior; }

private:
    QTimer m_timer;
    QElapsedTimer m_relogio;
    qint64 m_ultimo = 0, m_maior = 0;
};

// A payment institution on 127.0.0.1 for the tests, never shipped: the API Pix subset the desk uses
// (the OAuth 2 token, PUT/GET/PATCH /cob/{txid}, GET /pix) over TLS, with a CA, a server and a client
// certificate made by openssl in a temporary folder; a client without its certificate is refused at
// the handshake. It runs on a thread of its own, so what the tests measure on theirs is the desk's.
// Told how to behave, it completes a charge after some questions (with the amount asked or another),
// lets charges expire, answers late, drops connections, refuses tokens, answers 5xx.
class Instituicao {
public:
    Instituicao();
    ~Instituicao();
    Instituicao(const Instituicao&) = delete;
    Instituicao& operator=(const Instituicao&) = delete;

    bool pronta() const { return m_erro.isEmpty(); }
    const QString& erro() const { return m_erro; }
    quint16 porta() const { return m_porta; }
    // Addresses, the client's credentials and files, the CA; lifetime and interval as given.
    pixapi::Configuracao configuracao() const;
    QString arquivo(const QString& nome) const { return m_dir.filePath(nome); }
    // A CA that signed nothing this institution shows.
    QString outraCa() const { return arquivo(QStringLiteral("outra-ca.pem")); }

    // Behaviour, from now on.
    void concluiApos(int consultas);          // the n-th GET of a charge finds it paid; 0: never
    void pagaCom(std::optional<Money> valor); // paid with this amount instead of the charge's
    void expiraJa(bool sim);                  // new charges are created already past their lifetime
    void atraso(int ms);                      // every answer that late
    void derruba(bool sim);                   // every connection closed once its request arrives
    void recusaToken(bool sim);               // the token address answers 401
    void erroServidor(int status);            // the API answers this (e.g. 503); 0: off
    void validadeToken(int segundos);
    void itensPorPagina(int n);
    // Every token given so far stops being accepted, as when the institution revokes them early.
    void revogaTokens();
    // A PIX that arrived carrying `txid` without a charge (a static code paid), now.
    void recebe(const QString& txid, Money valor);

    // What it saw.
    int cobrancas() const; // charges created
    int pedidos(const QString& metodo, const QString& txid) const;
    QString situacao(const QString& txid) const;
    int tokens() const;                  // tokens given
    int recusadosSemCertificado() const; // handshakes refused for want of a client certificate
    int semToken() const;                // API calls refused for a missing or expired token

private:
    friend class Servidor;
    struct Cob {
        QString txid;
        QString status = QStringLiteral("ATIVA");
        Money valor;
        QString chave, solicitacao, copiaECola;
        QDateTime criacao;
        qint64 expiracao = 0;
        int consultas = 0;
        QStringList pix; // end-to-end ids
    };
    struct Recebido {
        QString e2e, txid;
        Money valor;
        QDateTime horario;
    };
    // Everything below is read and written under m_mutex, from the server's thread and the test's.
    mutable QMutex m_mutex;
    int m_concluiApos = 0;
    std::optional<Money> m_pagaCom;
    bool m_expiraJa = false, m_derruba = false, m_recusaToken = false;
    int m_atraso = 0, m_erroServidor = 0, m_validadeToken = 3600, m_itensPorPagina = 100;
    std::map<QString, Cob> m_cobs;
    std::vector<Recebido> m_recebidos;
    std::map<QString, QDateTime> m_tokens;
    std::map<QString, int> m_pedidos; // "METODO txid"
    int m_tokensDados = 0, m_recusados = 0, m_semToken = 0, m_e2e = 0;

    QString novoE2e(const QDateTime& agora);

    QTemporaryDir m_dir;
    QString m_erro;
    quint16 m_porta = 0;
    QThread m_thread;
    class Servidor* m_servidor = nullptr;
};

} // namespace tarvona::teste
