#include "printing/printer.h"

#include "core/clock.h"
#include "core/formats.h"
#include "printing/lines.h"
#include "printing/port.h"
#include "printing/printer_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>

namespace tarvona {

namespace {

const QString kMsgTrabalhando = QStringLiteral("Impressora está trabalhando");
const QString kMsgAguarde = QStringLiteral("Aguardando a resposta da Impressora: %1 segundos");
const QByteArray kInicializa("\x1b@\x0f", 3);  // ESC @ (reset), SI (condensed)

// Bytes for the log: printable ASCII as it is, everything else (and "#" itself) as "#nnn".
QByteArray legivel(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && u != '#') {
            out += c;
        } else {
            out += '#';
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
        const auto target = parsePort(m_porta);
        if (!target)
            throw PrinterError(QStringLiteral("Porta da impressora inválida: \"%1\".").arg(m_porta));
        m_port = openPort(*target, m_porta, m_esperaMs);
        registra(QStringLiteral("TX ") + QString::fromLatin1(legivel(kInicializa)));
        envia(kInicializa);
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

void Printer::desativar() {
    if (!m_port)
        return;
    m_port->close();
    m_port.reset();
    registra(QStringLiteral("Desativar"));
}

void Printer::envia(const QByteArray& bytes) {
    m_port->send(bytes);
    qint64 faltam = m_port->pending();
    QElapsedTimer desdeInicio;
    QElapsedTimer semResposta;
    desdeInicio.start();
    semResposta.start();
    qint64 proximoAviso = 1000;
    bool avisou = false;
    const auto limpa = qScopeGuard([&] {
        if (avisou)
            emit mensagem(QString());
    });
    while (faltam > 0) {
        const qint64 resta = m_esperaMs - semResposta.elapsed();
        if (resta <= 0)
            throw PrinterError(QStringLiteral("A impressora não responde na porta \"%1\". "
                                              "Verifique se está ligada, conectada e com papel.")
                                   .arg(m_porta));
        m_port->wait(static_cast<int>(std::min<qint64>(resta, 100)));
        const qint64 agora = m_port->pending();
        if (agora < faltam) {
            faltam = agora;
            semResposta.restart();
            proximoAviso = 1000;
        }
        if (!avisou && faltam > 0 && desdeInicio.elapsed() >= 200) {
            avisou = true;
            emit mensagem(kMsgTrabalhando);
        }
        if (faltam > 0 && semResposta.elapsed() >= proximoAviso) {
            const qint64 segundos = (m_esperaMs - semResposta.elapsed() + 999) / 1000;
            emit mensagem(kMsgAguarde.arg(std::max<qint64>(segundos, 0)));
            proximoAviso += 1000;
        }
    }
    if (m_intervaloMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_intervaloMs));
}

void Printer::registra(const QString& linha) {
    if (m_arqLog.isEmpty())
        return;
    QFile f(m_arqLog);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))  // a log that cannot be written never stops a receipt
        f.write((fmt::dateTime(Clock::now()) + QStringLiteral(" - ") + linha + u'\n').toUtf8());
}

void Printer::giraLog() {
    if (m_arqLog.isEmpty() || QFileInfo(m_arqLog).size() <= kLimiteLog)
        return;
    const QString antigo = m_arqLog + QStringLiteral(".1");
    QFile::remove(antigo);
    QFile::rename(m_arqLog, antigo);
}

} // namespace tarvona
