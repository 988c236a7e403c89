#pragma once

#include <QByteArray>
#include <QtEndian>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvona::teste {

// A TCP relay on 127.0.0.1 between smbclient and a server that injects one fault into the SMB2 traffic:
// the reply to a chosen request is lost, replaced by an error, or the connection is cut while the
// request travels. The request is the Nth (counted over every connection since arma()) of one SMB2
// command. Runs in a thread of its own, since smbclient is waited for without an event loop.
class Proxy {
public:
    // SMB2 command codes.
    static constexpr quint16 kCreate = 5, kWrite = 9, kSetInfo = 17;

    enum class Acao {
        Nenhuma,
        SemResposta, // the request reaches the server; its reply never comes back
        Corta,       // half the request reaches the server, then both sides are closed
        Status,      // the reply comes back as an error with `status`
    };
    struct Falha {
        Acao acao = Acao::Nenhuma;
        quint16 comando = 0;
        int ordem = 1;
        quint32 status = 0;
        // After the fault, the computer is gone: every later connection is closed at once.
        bool caiDepois = false;
    };

    explicit Proxy(int destino) : m_destino(destino) {
        m_escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = endereco(0);
        socklen_t n = sizeof a;
        sockaddr_in local{};
        if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_escuta, 16) != 0 ||
            ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&local), &n) != 0 ||
            ::pipe2(m_acorda, O_CLOEXEC) != 0)
            return;
        m_porta = ntohs(local.sin_port);
        m_thread = std::thread([this] { laco(); });
    }
    ~Proxy() { para(); }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    int porta() const { return m_porta; }

    // Sets the fault to inject from now on, counting requests afresh; Acao::Nenhuma relays everything.
    void arma(const Falha& f) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_falha = f;
        m_vistos = 0;
        m_disparou = false;
        m_fora = false;
    }
    bool disparou() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_disparou;
    }

    void para() {
        if (m_thread.joinable()) {
            m_fim = true;
            const char c = 0;
            [[maybe_unused]] const ssize_t w = ::write(m_acorda[1], &c, 1);
            m_thread.join();
        }
        for (int* fd : {&m_escuta, &m_acorda[0], &m_acorda[1]})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    struct Par {
        int cliente = -1, servidor = -1;
        QByteArray ida, volta;         // bytes received and not yet relayed, each way
        std::set<quint64> semResposta; // message ids whose reply is lost
        std::set<quint64> comStatus;   // message ids whose reply becomes an error
        bool fechado = false;
    };

    static sockaddr_in endereco(int porta) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<quint16>(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    static bool envia(int fd, const char* p, qsizetype n) {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= w;
        }
        return true;
    }

    static void fecha(Par& p) {
        for (int* fd : {&p.cliente, &p.servidor})
            if (*fd >= 0) {
                ::shutdown(*fd, SHUT_RDWR);
                ::close(*fd);
                *fd = -1;
            }
        p.fechado = true;
    }

    // The SMB2 headers of one NetBIOS session message (compound requests chain them).
    template <typename F> static void cabecalhos(QByteArray& msg, F&& cada) {
        qsizetype o = 4;
        while (o + 64 <= msg.size() && msg.mid(o, 4) == QByteArray("\xfeSMB", 4)) {
            cada(o);
            const quint32 proximo = qFromLittleEndian<quint32>(msg.constData() + o + 20);
            if (proximo == 0)
                break;
            o += proximo;
        }
    }

    // Client to server: counts the requests and marks the chosen one. False when the connection is cut.
    bool pedido(Par& p, QByteArray& msg) {
        bool corta = false;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            cabecalhos(msg, [&](qsizetype o) {
                const quint16 comando = qFromLittleEndian<quint16>(msg.constData() + o + 12);
                const quint64 id = qFromLittleEndian<quint64>(msg.constData() + o + 24);
                if (m_falha.acao == Acao::Nenhuma || m_disparou || comando != m_falha.comando ||
                    ++m_vistos != m_falha.ordem)
                    return;
                m_disparou = true;
                m_fora = m_falha.caiDepois;
                if (m_falha.acao == Acao::SemResposta)
                    p.semResposta.insert(id);
                else if (m_falha.acao == Acao::Status)
                    p.comStatus.insert(id);
                else
                    corta = true;
            });
        }
        if (corta) {
            envia(p.servidor, msg.constData(), msg.size() / 2);
            fecha(p);
            return false;
        }
        return envia(p.servidor, msg.constData(), msg.size());
    }

    // Server to client: the chosen reply is lost or turned into an error (interim replies pass).
    bool resposta(Par& p, QByteArray& msg) {
        bool perde = false, troca = false;
        quint32 status = 0;
        cabecalhos(msg, [&](qsizetype o) {
            const quint64 id = qFromLittleEndian<quint64>(msg.constData() + o + 24);
            const quint32 st = qFromLittleEndian<quint32>(msg.constData() + o + 8);
            if (st == 0x00000103) // STATUS_PENDING
                return;
            perde = perde || p.semResposta.count(id);
            if (p.comStatus.count(id)) {
                troca = true;
                std::lock_guard<std::mutex> l(m_mutex);
                status = m_falha.status;
            }
        });
        if (perde)
            return true;
        if (troca) {
            // One SMB2 error reply: the header with the status, then the 9-byte error body.
            QByteArray nova = msg.left(4 + 64);
            qToLittleEndian<quint32>(status, nova.data() + 4 + 8);
            qToLittleEndian<quint32>(0, nova.data() + 4 + 20);
            nova.append(QByteArray("\x09\x00\x00\x00\x00\x00\x00\x00\x00", 9));
            qToBigEndian<quint32>(static_cast<quint32>(nova.size() - 4), nova.data());
            return envia(p.cliente, nova.constData(), nova.size());
        }
        return envia(p.cliente, msg.constData(), msg.size());
    }

    // Relays whole NetBIOS messages out of `buf`; false when the connection ends.
    bool repassa(Par& p, QByteArray& buf, bool ida) {
        while (buf.size() >= 4) {
            const quint32 tamanho = qFromBigEndian<quint32>(buf.constData()) & 0x00FFFFFF;
            if (buf.size() < 4 + qsizetype(tamanho))
                return true;
            QByteArray msg = buf.left(4 + tamanho);
            buf.remove(0, 4 + tamanho);
            if (!(ida ? pedido(p, msg) : resposta(p, msg)))
                return false;
        }
        return true;
    }

    void aceita(std::vector<Par>& pares) {
        const int c = ::accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        bool fora;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            fora = m_fora;
        }
        const int s = fora ? -1 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = endereco(m_destino);
        if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            if (s >= 0)
                ::close(s);
            ::close(c);
            return;
        }
        Par p;
        p.cliente = c;
        p.servidor = s;
        pares.push_back(std::move(p));
    }

    void laco() {
        std::vector<Par> pares;
        while (!m_fim) {
            std::vector<pollfd> fds{{m_escuta, POLLIN, 0}, {m_acorda[0], POLLIN, 0}};
            for (const Par& p : pares) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                aceita(pares);
            for (size_t i = 0; i + 2 < fds.size(); i += 2) {
                Par& p = pares[i / 2];
                for (int lado = 0; lado < 2 && !p.fechado; ++lado) {
                    if (!(fds[2 + i + lado].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    char bloco[65536];
                    const ssize_t n = ::recv(lado == 0 ? p.cliente : p.servidor, bloco, sizeof bloco, 0);
                    QByteArray& buf = lado == 0 ? p.ida : p.volta;
                    if (n <= 0) {
                        fecha(p);
                        break;
                    }
                    buf.append(bloco, n);
                    if (!repassa(p, buf, lado == 0))
                        fecha(p);
                }
            }
            std::erase_if(pares, [](const Par& p) { return p.fechado; });
        }
        for (Par& p : pares)
            fecha(p);
    }

    int m_destino = 0, m_porta = 0;
    int m_escuta = -1;
    int m_acorda[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_fim{false};
    std::mutex m_mutex;
    Falha m_falha;
    int m_vistos = 0;
    bool m_disparou = false, m_fora = false;
};

} // namespace tarvona::teste
