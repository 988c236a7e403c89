#include "printing/printer.h"

#include "core/clock.h"
#include "core/formats.h"
#include "printing/lines.h"
#include "printing/port.h"
#include "printing/printer_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace tarvona {

namespace {

const QString kMsgTrabalhando = QStringLiteral("Impressora está trabalhando");
const QString kMsgAguarde = QStringLiteral("Aguardando a resposta da Impressora: %1 segundos");
const QByteArray kInicializa("\x1b@\x0f", 3); // ESC @ (reset), SI (condensed)

// Bytes for the log: printable ASCII as it is, everything else (and "#" itself) as "#nnn".
QByteArray legivel(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, so a byte above 127 could come out negative and break both the range
        // test and the digits below.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && u != '#') {
            out += c;
        } else {
            out += '#';
            // Always three digits, so the end of a code is never in doubt: byte 27 gives 0, 2 and
            // 7, logged as "#027", and "#" itself becomes "#035".
            out += static_cast<char>('0' + u / 100);
            out += static_cast<char>('0' + u / 10 % 10);
            out += static_cast<char>('0' + u % 10);
        }
    }
    return out;
}

} // namespace

Printer::Printer(QObject* parent) : QObject(parent) {}

Printer::~Printer() {
    desativar();
}

void Printer::ativar() {
    if (ativo())
        return;
    giraLog();
    registra(QStringLiteral("Ativar porta ") + m_porta);
    try {
        if (!m_erroConfiguracao.isEmpty())
            throw PrinterError(m_erroConfiguracao);
        const auto target = parsePort(m_porta);
        if (!target)
            throw PrinterError(QStringLiteral("Porta da impressora inválida: \"%1\".").arg(m_porta));
        try {
            m_port = openPort(*target, m_porta, m_esperaMs, [this](qint64 resta) { avisaEspera(resta); });
        } catch (const PrinterError&) {
            avisa(QString());
            throw;
        }
        avisa(QString());
        QByteArray inicio = kInicializa;
        if (m_tabela)
            inicio += QByteArray("\x1bt", 2) + static_cast<char>(*m_tabela & 0xFF); // ESC t n
        registra(QStringLiteral("TX ") + QString::fromLatin1(legivel(inicio)));
        envia(inicio);
    } catch (const PrinterError& e) {
        if (m_port) {
            m_port->close();
            m_port.reset();
        }
        registra(QStringLiteral("ERRO ") + e.message());
        throw;
    }
}

void Printer::enviaComando(const QByteArray& texto) {
    try {
        if (!ativo())
            throw PrinterError(QStringLiteral("A impressora não está ativa."));
        const QByteArray bytes = quebraLinhas(texto);
        registra(QStringLiteral("TX ") + QString::fromLatin1(legivel(bytes)));
        envia(bytes);
    } catch (const PrinterError& e) {
        registra(QStringLiteral("ERRO ") + e.message());
        throw;
    }
}

void Printer::enviaBruto(const QByteArray& bytes) {
    try {
        if (!ativo())
            throw PrinterError(QStringLiteral("A impressora não está ativa."));
        // Unlike enviaComando(), this does not go through quebraLinhas(), which could alter binary
        // data.
        registra(QStringLiteral("TX ") + QString::fromLatin1(legivel(bytes)));
        envia(bytes);
    } catch (const PrinterError& e) {
        registra(QStringLiteral("ERRO ") + e.message());
        throw;
    }
}

void Printer::encerra(const QByteArray& finais) {
    try {
        if (!ativo())
            throw PrinterError(QStringLiteral("A impressora não está ativa."));
        if (!finais.isEmpty())
            registra(QStringLiteral("TX ") + QString::fromLatin1(legivel(finais)));
        // A network printer that stopped reading took nothing of what the system handed over: the
        // receipt is printed only once the printer has it all.
        envia(finais, true);
    } catch (const PrinterError& e) {
        registra(QStringLiteral("ERRO ") + e.message());
        throw;
    }
    desativar();
}

void Printer::desativar() {
    if (!m_port)
        return;
    m_port->close();
    m_port.reset();
    registra(QStringLiteral("Desativar"));
}

// envia() polls about every 100 ms, but the countdown text changes once a second; comparing with
// the last text keeps repeated signals from going out.
void Printer::avisa(const QString& texto) {
    if (texto == m_aviso)
        return;
    m_aviso = texto;
    emit mensagem(texto);
}

void Printer::avisaEspera(qint64 restaMs) {
    // Rounds up to whole seconds: 4001 ms shows 5, 1 ms shows 1, and zero or a negative rest shows
    // 0.
    avisa(kMsgAguarde.arg(std::max<qint64>((restaMs + 999) / 1000, 0)));
}

void Printer::envia(const QByteArray& bytes, bool tudo) {
    const qint64 antes = m_port->pending();
    if (!bytes.isEmpty())
        m_port->send(bytes);
    const qint64 limite = tudo ? 0 : m_port->inFlightAllowance();
    qint64 faltam = m_port->pending();
    // Whether the printer took any of it at once: then it is working, not silent.
    bool tomou = faltam < antes + bytes.size();
    if (faltam > limite) {
        try {
            QElapsedTimer desdeInicio;
            QElapsedTimer semResposta;
            desdeInicio.start();
            semResposta.start();
            while (faltam > limite) {
                const qint64 resta = m_esperaMs - semResposta.elapsed();
                if (resta <= 0)
                    throw PrinterError(QStringLiteral("A impressora não responde na porta \"%1\". "
                                                      "Verifique se está ligada, conectada e com papel.")
                                           .arg(m_porta));
                m_port->wait(static_cast<int>(std::min<qint64>(resta, 100)));
                const qint64 agora = m_port->pending();
                if (agora < faltam) {
                    faltam = agora;
                    tomou = true;
                    semResposta.restart();
                    if (faltam > limite && desdeInicio.elapsed() >= 200)
                        avisa(kMsgTrabalhando);
                } else if (tomou && semResposta.elapsed() < 300) {
                    if (desdeInicio.elapsed() >= 200)
                        avisa(kMsgTrabalhando); // it was taking bytes a moment ago
                } else {
                    // A printer taking nothing: the countdown to the failure, from the start.
                    const qint64 falta = m_esperaMs - semResposta.elapsed();
                    if (falta > 0)
                        avisaEspera(falta);
                }
            }
        } catch (const PrinterError&) {
            avisa(QString());
            throw;
        }
        avisa(QString());
    }
    if (m_intervaloMs > 0 && !bytes.isEmpty())
        QThread::msleep(static_cast<unsigned long>(m_intervaloMs));
}

void Printer::registra(const QString& linha) {
    if (m_arqLog.isEmpty())
        return;
    QFile f(m_arqLog);
    if (f.open(QIODevice::WriteOnly |
               QIODevice::Append)) // a log that cannot be written never stops a receipt
        f.write((fmt::dateTime(Clock::now()) + QStringLiteral(" - ") + linha + u'\n').toUtf8());
}

void Printer::giraLog() {
    // A missing log has size 0 and so is left alone too.
    if (m_arqLog.isEmpty() || QFileInfo(m_arqLog).size() <= kLimiteLog)
        return;
    const QString antigo = m_arqLog + QStringLiteral(".1");
    // QFile::rename() does not overwrite an existing file, so the old ".1" has to go first; only
    // one earlier log is kept.
    QFile::remove(antigo);
    QFile::rename(m_arqLog, antigo);
}

} // namespace tarvona
