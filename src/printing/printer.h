#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tarvona {

class PrinterPort;

// The receipt printer: a port that is opened, sent raw text lines and closed again. Every failure
// throws PrinterError; nothing here waits without a bound.
class Printer : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kPortaPadrao{"COM2"};
    static constexpr QLatin1StringView kArqLogPadrao{"acbrlog.txt"};
    static constexpr int kIntervaloPadraoMs = 50;
    static constexpr int kEsperaPadraoMs = 5000;
    static constexpr qint64 kLimiteLog = 8 * 1024 * 1024;

    explicit Printer(QObject* parent = nullptr);
    ~Printer() override;

    QString porta() const { return m_porta; }
    // Takes effect at the next ativar().
    void setPorta(const QString& porta) { m_porta = porta; }

    // Pause after each command.
    int intervaloAposComando() const { return m_intervaloMs; }
    void setIntervaloAposComando(int ms) { m_intervaloMs = ms; }

    // How long the printer may go without taking a byte before a command fails; also the bound of
    // opening the port (a network printer's name lookup and connection together).
    int tempoEspera() const { return m_esperaMs; }
    void setTempoEspera(int ms) { m_esperaMs = ms; }

    // Character table selected after the reset (ESC t n), for printers whose own table is not the one
    // the text is written in; none by default.
    std::optional<int> tabelaCaracteres() const { return m_tabela; }
    void setTabelaCaracteres(std::optional<int> n) { m_tabela = n; }

    // A settings fault the attendant must see: while set, ativar() refuses with this text.
    QString erroConfiguracao() const { return m_erroConfiguracao; }
    void setErroConfiguracao(const QString& texto) { m_erroConfiguracao = texto; }

    // Traffic log, relative to the working folder; empty switches it off. Past kLimiteLog the log is
    // moved to the same name with ".1" at the next ativar().
    QString arqLog() const { return m_arqLog; }
    void setArqLog(const QString& path) { m_arqLog = path; }

    // Opens the port and resets the printer into condensed print (ESC @ SI). Nothing when already active.
    void ativar();
    bool ativo() const { return m_port != nullptr; }
    // Prints `texto` (bytes as they go to the printer) as one line; returns when the printer took it all.
    void enviaComando(const QByteArray& texto);
    // Sends `bytes` exactly as they are (an image command whose data may hold any byte).
    void enviaBruto(const QByteArray& bytes);
    // Ends a receipt: sends `finais` as they are (a paper cut), waits until the printer has taken every
    // byte of the receipt, then closes the port. Throws, leaving the port open, when it does not.
    void encerra(const QByteArray& finais = {});
    // Closes the port at once, dropping what the printer has not taken; nothing when already closed.
    void desativar();

signals:
    // Busy and waiting messages while a command waits for the printer; an empty text when it is over.
    void mensagem(const QString& texto);

private:
    void envia(const QByteArray& bytes, bool tudo = false);
    void avisa(const QString& texto);
    void avisaEspera(qint64 restaMs);
    void registra(const QString& linha);
    void giraLog();

    QString m_porta{kPortaPadrao};
    int m_intervaloMs = kIntervaloPadraoMs;
    int m_esperaMs = kEsperaPadraoMs;
    QString m_arqLog{kArqLogPadrao};
    std::optional<int> m_tabela;
    QString m_erroConfiguracao;
    QString m_aviso; // the message shown now: each is sent once
    std::unique_ptr<PrinterPort> m_port;
};

} // namespace tarvona
