#include "printing/port.h"

#include "printing/printer_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace tarvona {

std::optional<PortTarget> parsePort(const QString& porta) {
    const QString p = porta.trimmed();
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(p); m.hasMatch())
        return PortTarget{PortTarget::Kind::Device, QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1), {}, 0};
    if (p.startsWith(QLatin1String("file:"))) {
        if (p.size() == 5)
            return std::nullopt;
        return PortTarget{PortTarget::Kind::File, p.mid(5), {}, 0};
    }
    if (p.startsWith(QLatin1String("/dev/")))
        return PortTarget{PortTarget::Kind::Device, p, {}, 0};

    const qsizetype colon = p.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const uint tcpPort = p.mid(colon + 1).toUInt(&ok);
    if (!ok || tcpPort == 0 || tcpPort > 65535)
        return std::nullopt;
    QString host = p.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);  // [IPv6]:port
    else if (host.contains(u':'))
        return std::nullopt;
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9.:_-]+$"));
    if (!hostChars.match(host).hasMatch())
        return std::nullopt;
    return PortTarget{PortTarget::Kind::Tcp, {}, host, static_cast<quint16>(tcpPort)};
}

namespace {

QString motivo(int err) {
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return QStringLiteral("porta inexistente");
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado");
    case EBUSY:
        return QStringLiteral("porta em uso");
    case EIO:
        return QStringLiteral("falha de entrada e saída");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

PrinterError erroComunicacao(const QString& porta, const QString& motivo) {
    return PrinterError(QStringLiteral("Erro de comunicação com a impressora na porta \"%1\": %2.").arg(porta, motivo));
}

// A device (serial line or raw printer device) or a file, written without blocking.
class FdPort final : public PrinterPort {
public:
    FdPort(int fd, bool serial, QString porta) : m_fd(fd), m_serial(serial), m_porta(std::move(porta)) {}
    ~FdPort() override { close(); }

    void send(const QByteArray& bytes) override {
        m_out += bytes;
        push();
    }

    qint64 pending() override {
        qint64 n = m_out.size() - m_done;
        int queued = 0;
        if (m_serial && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0)
            n += queued;
        return n;
    }

    void wait(int ms) override {
        if (m_done < m_out.size()) {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, ms);
            push();
        } else {
            // Only the serial line's own queue is left: it drains at the line's speed.
            QThread::msleep(static_cast<unsigned long>(std::clamp(ms, 0, 10)));
        }
    }

    void close() override {
        if (m_fd < 0)
            return;
        // Without the flush a serial line held off by the printer would keep the close waiting.
        if (m_serial && pending() > 0)
            ::tcflush(m_fd, TCOFLUSH);
        ::close(m_fd);
        m_fd = -1;
        m_out.clear();
        m_done = 0;
    }

private:
    void push() {
        while (m_done < m_out.size()) {
            const ssize_t n = ::write(m_fd, m_out.constData() + m_done, static_cast<size_t>(m_out.size() - m_done));
            if (n > 0) {
                m_done += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            } else {
                throw erroComunicacao(m_porta, motivo(errno));
            }
        }
        m_out.clear();
        m_done = 0;
    }

    int m_fd;
    bool m_serial;
    QString m_porta;
    QByteArray m_out;
    qsizetype m_done = 0;
};

// 9600 baud, 8 data bits, no parity, 1 stop bit, RTS/CTS, raw bytes both ways.
bool configuraSerial(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CRTSCTS | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::unique_ptr<PrinterPort> openFd(const PortTarget& target, const QString& porta) {
    const QByteArray path = QFile::encodeName(target.path);
    const int flags = target.kind == PortTarget::Kind::File ? O_WRONLY | O_CREAT | O_APPEND
                                                             : O_WRONLY | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        throw PrinterError(QStringLiteral("Não foi possível abrir a porta da impressora \"%1\": %2.")
                               .arg(porta, motivo(errno)));
    const bool serial = ::isatty(fd) == 1;
    if (serial && !configuraSerial(fd)) {
        const int err = errno;
        ::close(fd);
        throw PrinterError(QStringLiteral("Não foi possível configurar a porta serial da impressora \"%1\": %2.")
                               .arg(porta, motivo(err)));
    }
    return std::make_unique<FdPort>(fd, serial, porta);
}

QString motivoRede(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("endereço não encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("sem resposta");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("a impressora encerrou a conexão");
    default:
        return socket.errorString();
    }
}

// A network printer taking raw bytes over TCP.
class TcpPort final : public PrinterPort {
public:
    explicit TcpPort(QString porta) : m_porta(std::move(porta)) {}
    ~TcpPort() override { close(); }

    void connect(const QString& host, quint16 port, int timeoutMs) {
        m_socket.connectToHost(host, port);
        if (!m_socket.waitForConnected(timeoutMs))
            throw PrinterError(QStringLiteral("Não foi possível conectar à impressora em \"%1\": %2.")
                                   .arg(m_porta, motivoRede(m_socket)));
    }

    void send(const QByteArray& bytes) override {
        if (m_socket.write(bytes) != bytes.size())
            throw erroComunicacao(m_porta, motivoRede(m_socket));
        m_socket.flush();
    }

    qint64 pending() override { return m_socket.bytesToWrite(); }

    void wait(int ms) override {
        m_socket.waitForBytesWritten(ms);
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw erroComunicacao(m_porta, motivoRede(m_socket));
        m_socket.skip(m_socket.bytesAvailable());  // the printer's answers are not used
    }

    void close() override {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return;
        if (m_socket.bytesToWrite() > 0) {
            // Reset instead of a graceful close: the unsent rest of a failed receipt is dropped.
            const linger reset{1, 0};
            ::setsockopt(static_cast<int>(m_socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        m_socket.abort();
    }

private:
    QString m_porta;
    QTcpSocket m_socket;
};

} // namespace

std::unique_ptr<PrinterPort> openPort(const PortTarget& target, const QString& porta, int connectTimeoutMs) {
    if (target.kind != PortTarget::Kind::Tcp)
        return openFd(target, porta);
    auto port = std::make_unique<TcpPort>(porta);
    port->connect(target.host, target.tcpPort, connectTimeoutMs);
    return port;
}

} // namespace tarvona
