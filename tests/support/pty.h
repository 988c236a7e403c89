#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal standing in for the serial printer: the printer writes to the slave side, the
// test reads the master side.
class Pty {
public:
    Pty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            qFatal("pseudo-terminal unavailable");
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        // Held open so the line stays up while the printer closes and reopens it.
        m_slave = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        ::close(m_slave);
        ::close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString path() const { return m_path; }

    // What has arrived so far, without waiting.
    QByteArray available() {
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }

    // Reads until `got` ends with `tail` or nothing more comes for a few seconds.
    QByteArray readUntil(const QByteArray& tail, QByteArray got = {}) {
        while (!got.endsWith(tail)) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const QByteArray more = available();
            if (more.isEmpty())
                break;
            got += more;
        }
        return got;
    }

    // Everything that arrives until the line has been quiet for a moment.
    QByteArray readQuiet() {
        QByteArray got;
        pollfd p{m_master, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            const QByteArray more = available();
            if (more.isEmpty())
                break;
            got += more;
        }
        return got;
    }

    termios settings() const {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
