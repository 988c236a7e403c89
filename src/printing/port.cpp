#include "printing/port.h"

#include "printing/printer_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarvona {

std::optional<PortTarget> parsePort(const QString& porta) {
    const QString p = porta.trimmed();
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(p); m.hasMatch())
        return PortTarget{
            PortTarget::Kind::Device, QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1), {}, 0};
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
        host = host.mid(1, host.size() - 2); // [IPv6]:port
    else if (host.contains(u':'))
        return std::nullopt;
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9.:_-]+$"));
    if (!hostChars.match(host).hasMatch())
        return std::nullopt;
    return PortTarget{PortTarget::Kind::Tcp, {}, host, static_cast<quint16>(tcpPort)};
}

namespace {

// Slice of a bounded wait: how often the waiting message is refreshed.
constexpr int kFatiaMs = 100;
// Bytes a network printer may leave unacknowledged while a receipt goes on (a few lines' worth):
// waiting for every acknowledgement would make each line wait for the printer's delayed one.
constexpr qint64 kFolgaRede = 4096;

// The system's reason in the attendant's words; never the system's own (English) text.
QString motivo(int err) {
    // EAGAIN stands among the exhausted resources because resolve passes it when a lookup thread
    // cannot be started. On a write or a read it means "try later" and is handled before it gets
    // here.
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return QStringLiteral("porta inexistente");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("acesso negado");
    case EBUSY:
        return QStringLiteral("porta em uso");
    case EIO:
        return QStringLiteral("falha de entrada e saída");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("sem espaço em disco");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return QStringLiteral("caminho inválido");
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
        return QStringLiteral("a impressora encerrou a conexão");
    case ECONNREFUSED:
        return QStringLiteral("conexão recusada");
    case ETIMEDOUT:
        return QStringLiteral("sem resposta");
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
        return QStringLiteral("impressora inacessível pela rede");
    case EAFNOSUPPORT:
        return QStringLiteral("tipo de endereço não suportado");
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EAGAIN:
        return QStringLiteral("recursos do sistema esgotados");
    case ENOTTY:
    case EINVAL:
    case EOPNOTSUPP:
        return QStringLiteral("operação não suportada pela porta");
    default:
        return QStringLiteral("falha do sistema (código %1)").arg(err);
    }
}

PrinterError erroComunicacao(const QString& porta, const QString& motivo) {
    return PrinterError(
        QStringLiteral("Erro de comunicação com a impressora na porta \"%1\": %2.").arg(porta, motivo));
}

PrinterError erroConexao(const QString& porta, const QString& motivo) {
    return PrinterError(
        QStringLiteral("Não foi possível conectar à impressora em \"%1\": %2.").arg(porta, motivo));
}

// A device (serial line or raw printer device), a file or a network printer's socket, written without
// blocking.
class FdPort final : public PrinterPort {
public:
    enum class Kind { File, Device, Serial, Socket };

    FdPort(int fd, Kind kind, QString porta) : m_fd(fd), m_kind(kind), m_porta(std::move(porta)) {}
    ~FdPort() override { close(); }

    void send(const QByteArray& bytes) override {
        m_out += bytes;
        push();
    }

    qint64 pending() override {
        // Bytes still in m_out plus those the system holds. If 600 of 1000 bytes were taken by a
        // socket and 200 of them are unacknowledged, the result is 400 + 200 = 600. When the ioctl
        // fails, only the first part counts.
        qint64 n = m_out.size() - m_done;
        int queued = 0;
        // The output queue of a serial line; on a socket, what the printer has not acknowledged.
        if (m_kind == Kind::Serial && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0)
            n += queued;
        else if (m_kind == Kind::Socket && ::ioctl(m_fd, SIOCOUTQ, &queued) == 0)
            n += queued;
        return n;
    }

    qint64 inFlightAllowance() const override { return m_kind == Kind::Socket ? kFolgaRede : 0; }

    void wait(int ms) override {
        if (m_done < m_out.size()) {
            // Input is watched along with output so that a printer hanging up is noticed even
            // while the socket accepts no more bytes. push also runs after a timeout; on a full
            // non-blocking descriptor it returns with nothing written.
            pollfd p{m_fd, static_cast<short>(POLLOUT | (m_kind == Kind::Socket ? POLLIN : 0)), 0};
            if (::poll(&p, 1, ms) > 0 && m_kind == Kind::Socket)
                leResposta(p.revents);
            push();
        } else if (m_kind == Kind::Socket) {
            // Acknowledgements raise no event: look again soon, and notice a printer that hangs up.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, std::clamp(ms, 0, 10)) > 0)
                leResposta(p.revents);
        } else {
            // Only the serial line's own queue is left: it drains at the line's speed.
            QThread::msleep(static_cast<unsigned long>(std::clamp(ms, 0, 10)));
        }
    }

    void close() override {
        // The destructor calls close again after an explicit one, and that second call must do
        // nothing.
        if (m_fd < 0)
            return;
        // A serial line or socket gives up here whatever pending still counts, including bytes
        // sent but not acknowledged. A receipt that must come out whole therefore needs pending at
        // 0 before the close.
        if (pending() > 0) {
            if (m_kind == Kind::Serial) {
                // Without the flush a serial line held off by the printer would keep the close waiting.
                ::tcflush(m_fd, TCOFLUSH);
            } else if (m_kind == Kind::Socket) {
                // Reset instead of a graceful close: the unsent rest of a failed receipt is dropped.
                const linger reset{1, 0};
                ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
        }
        ::close(m_fd);
        m_fd = -1;
        m_out.clear();
        m_done = 0;
    }

private:
    void push() {
        while (m_done < m_out.size()) {
            const char* data = m_out.constData() + m_done;
            const auto size = static_cast<size_t>(m_out.size() - m_done);
            // MSG_NOSIGNAL: a printer that hung up is an error message, not the end of the program.
            const ssize_t n =
                m_kind == Kind::Socket ? ::send(m_fd, data, size, MSG_NOSIGNAL) : ::write(m_fd, data, size);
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

    // The printer's answers are not used; a reset or a hang-up with bytes still pending is an error.
    void leResposta(short revents) {
        // SO_ERROR hands over the socket's stored error and clears it, so it is read once; if it
        // is 0, the connection is reported as ended by the printer.
        if (revents & POLLERR) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
            throw erroComunicacao(m_porta, motivo(err != 0 ? err : ECONNRESET));
        }
        char buf[512];
        // Reads until nothing is left, since unread answers would make the next poll return at
        // once and turn waiting into a busy loop.
        for (;;) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n < 0)
                throw erroComunicacao(m_porta, motivo(errno));
            // Here recv returned 0: the printer closed its side. That is accepted when all bytes
            // were acknowledged.
            if (pending() > 0)
                throw erroComunicacao(m_porta, motivo(ECONNRESET));
            return;
        }
    }

    int m_fd;
    Kind m_kind;
    QString m_porta;
    QByteArray m_out;
    // Index in m_out of the first byte not yet written. It goes back to 0 together with the
    // emptying of m_out, never alone.
    qsizetype m_done = 0;
};

// 9600 baud, 8 data bits, no parity, 1 stop bit, RTS/CTS, raw bytes both ways.
bool configuraSerial(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    // CSIZE is a mask of several bits, so it has to be cleared before CS8 is set.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    // CRTSCTS lets the printer hold the line while its buffer is full. CLOCAL ignores the modem's
    // carrier signal.
    t.c_cflag |= CS8 | CRTSCTS | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::unique_ptr<PrinterPort> openFd(const PortTarget& target, const QString& porta) {
    const QByteArray path = QFile::encodeName(target.path);
    bool arquivo = target.kind == PortTarget::Kind::File;
    // Never a blocking open: a FIFO that nobody reads would hold the desk in open(2) for ever.
    const int flags = (arquivo ? O_WRONLY | O_CREAT | O_APPEND : O_WRONLY | O_NOCTTY) | O_NONBLOCK;
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0 && arquivo && errno == ENXIO)
        throw PrinterError(
            QStringLiteral("Não foi possível abrir a porta da impressora \"%1\": é um FIFO que "
                           "nenhum programa está lendo.")
                .arg(porta));
    if (fd < 0)
        throw PrinterError(QStringLiteral("Não foi possível abrir a porta da impressora \"%1\": %2.")
                               .arg(porta, motivo(errno)));
    struct stat st;
    if (arquivo && ::fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode))
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        else
            arquivo = false; // a FIFO or device named as a file: written with the device's bound
    }
    const bool serial = ::isatty(fd) == 1;
    if (serial && !configuraSerial(fd)) {
        const int err = errno;
        ::close(fd);
        throw PrinterError(
            QStringLiteral("Não foi possível configurar a porta serial da impressora \"%1\": %2.")
                .arg(porta, motivo(err)));
    }
    const auto kind = serial ? FdPort::Kind::Serial : arquivo ? FdPort::Kind::File : FdPort::Kind::Device;
    return std::make_unique<FdPort>(fd, kind, porta);
}

// ---- Name lookup with a bound ------------------------------------------------------------------
// The system's lookup cannot be given a time limit, so it runs on a thread of its own and the
// printer waits for it only as long as its bound allows. A lookup still running when the next receipt
// asks for the same name is waited for again, not started twice.

struct Endereco {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

// One lookup, owned jointly by its thread and by those waiting for it. m guards the other fields,
// and the result may be read once terminou is true; err matters when rc is EAI_SYSTEM.
struct Busca {
    std::mutex m;
    std::condition_variable pronta;
    bool terminou = false;
    int rc = 0;
    int err = 0;
    std::vector<Endereco> enderecos;
};

// The lookups still running, by host name. This mutex and a Busca's own are never held together,
// so they cannot deadlock.
struct BuscasEmCurso {
    std::mutex m;
    std::map<std::string, std::shared_ptr<Busca>> porNome;
};

BuscasEmCurso& buscasEmCurso() {
    static auto* b = new BuscasEmCurso; // never destroyed: a lookup thread may outlive main()
    return *b;
}

// Copies the addresses so that the caller can free the system's list. Families other than IPv4 and
// IPv6 are left out, since conecta sets the port for these two.
std::vector<Endereco> enderecosDe(const addrinfo* lista) {
    std::vector<Endereco> out;
    for (const addrinfo* p = lista; p; p = p->ai_next) {
        if ((p->ai_family != AF_INET && p->ai_family != AF_INET6) || p->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endereco e;
        std::memcpy(&e.addr, p->ai_addr, p->ai_addrlen);
        e.len = p->ai_addrlen;
        out.push_back(e);
    }
    return out;
}

std::shared_ptr<Busca> iniciaBusca(const std::string& nome) {
    BuscasEmCurso& emCurso = buscasEmCurso();
    const std::lock_guard lock(emCurso.m);
    if (const auto it = emCurso.porNome.find(nome); it != emCurso.porNome.end())
        return it->second;
    auto busca = std::make_shared<Busca>();
    std::thread([busca, nome] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* lista = nullptr;
        const int rc = ::getaddrinfo(nome.c_str(), nullptr, &hints, &lista);
        const int err = errno;
        std::vector<Endereco> enderecos;
        if (rc == 0) {
            enderecos = enderecosDe(lista);
            ::freeaddrinfo(lista);
        }
        {
            BuscasEmCurso& registro = buscasEmCurso();
            const std::lock_guard l(registro.m);
            if (const auto it = registro.porNome.find(nome);
                it != registro.porNome.end() && it->second == busca)
                registro.porNome.erase(it);
        }
        const std::lock_guard l(busca->m);
        busca->rc = rc;
        busca->err = err;
        busca->enderecos = std::move(enderecos);
        busca->terminou = true;
        busca->pronta.notify_all();
    }).detach();
    emCurso.porNome.emplace(nome, busca);
    return busca;
}

QString motivoBusca(int rc, int err) {
    switch (rc) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_FAIL:
    case EAI_ADDRFAMILY:
        return QStringLiteral("endereço não encontrado");
    case EAI_AGAIN:
        return QStringLiteral("o servidor de nomes não respondeu");
    case EAI_MEMORY:
        return motivo(ENOMEM);
    case EAI_SYSTEM:
        return motivo(err);
    default:
        return QStringLiteral("falha na procura do endereço (código %1)").arg(rc);
    }
}

// Turns negative once the bound has passed, so callers compare with <= 0.
qint64 resta(const QElapsedTimer& desde, int timeoutMs) {
    return timeoutMs - desde.elapsed();
}

std::vector<Endereco> resolve(const QString& host, const QString& porta, const QElapsedTimer& desde,
                              int timeoutMs, const Waiting& waiting) {
    const std::string nome = host.toStdString();
    // An address written as numbers needs no name server.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(nome.c_str(), nullptr, &hints, &lista) == 0) {
        auto enderecos = enderecosDe(lista);
        ::freeaddrinfo(lista);
        return enderecos;
    }

    std::shared_ptr<Busca> busca;
    try {
        busca = iniciaBusca(nome);
    } catch (const std::system_error&) {
        throw erroConexao(porta, motivo(EAGAIN));
    }
    std::unique_lock lock(busca->m);
    while (!busca->terminou) {
        const qint64 falta = resta(desde, timeoutMs);
        if (falta <= 0)
            throw erroConexao(porta, QStringLiteral("o servidor de nomes não respondeu"));
        if (waiting) {
            lock.unlock();
            waiting(falta);
            lock.lock();
            if (busca->terminou)
                break;
        }
        busca->pronta.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(falta, kFatiaMs)));
    }
    if (busca->rc != 0)
        throw erroConexao(porta, motivoBusca(busca->rc, busca->err));
    if (busca->enderecos.empty())
        throw erroConexao(porta, QStringLiteral("endereço não encontrado"));
    return busca->enderecos;
}

// Connects to one address within what is left of the bound; the socket, or -1 with `err` set.
int conecta(Endereco e, quint16 tcpPort, const QElapsedTimer& desde, int timeoutMs, const Waiting& waiting,
            int& err) {
    const int family = e.addr.ss_family;
    if (family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&e.addr)->sin_port = htons(tcpPort);
    else
        reinterpret_cast<sockaddr_in6*>(&e.addr)->sin6_port = htons(tcpPort);
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&e.addr), e.len);
    if (rc != 0 && errno != EINPROGRESS) {
        err = errno;
        ::close(fd);
        return -1;
    }
    while (rc != 0) {
        const qint64 falta = resta(desde, timeoutMs);
        if (falta <= 0) {
            err = ETIMEDOUT;
            ::close(fd);
            return -1;
        }
        if (waiting)
            waiting(falta);
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<qint64>(falta, kFatiaMs)));
        if (n < 0 && errno != EINTR) {
            err = errno;
            ::close(fd);
            return -1;
        }
        if (n > 0) {
            int soErr = 0;
            socklen_t len = sizeof soErr;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
            if (soErr != 0) {
                err = soErr;
                ::close(fd);
                return -1;
            }
            rc = 0;
        }
    }
    const int um = 1; // each line leaves at once
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    return fd;
}

std::unique_ptr<PrinterPort> openTcp(const PortTarget& target, const QString& porta, int timeoutMs,
                                     const Waiting& waiting) {
    QElapsedTimer desde;
    // This one clock covers the lookup and all the addresses, so a name with several addresses
    // does not multiply the wait.
    desde.start();
    // Called before the lookup, so the waiting message can appear even when the first step is
    // slow.
    if (waiting)
        waiting(timeoutMs);
    int err = ETIMEDOUT;
    // Every address of the name in turn (a name often has an IPv6 and an IPv4 one).
    for (const Endereco& e : resolve(target.host, porta, desde, timeoutMs, waiting)) {
        const int fd = conecta(e, target.tcpPort, desde, timeoutMs, waiting, err);
        if (fd >= 0)
            return std::make_unique<FdPort>(fd, FdPort::Kind::Socket, porta);
        // With the bound used up, the remaining addresses are not tried, and the error reported is
        // that of the last attempt.
        if (resta(desde, timeoutMs) <= 0)
            break;
    }
    throw erroConexao(porta, motivo(err));
}

} // namespace

std::unique_ptr<PrinterPort> openPort(const PortTarget& target, const QString& porta, int timeoutMs,
                                      const Waiting& waiting) {
    // The bound and the callback apply to network targets; a device or file is opened directly.
    if (target.kind != PortTarget::Kind::Tcp)
        return openFd(target, porta);
    return openTcp(target, porta, timeoutMs, waiting);
}

} // namespace tarvona
