#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvona {

// Where the text of the `Porta` setting sends the receipt bytes.
struct PortTarget {
    enum class Kind { Device, Tcp, File };
    Kind kind = Kind::Device;
    QString path; // device or file
    QString host; // Tcp
    quint16 tcpPort = 0;
};

// "COMn" is /dev/ttyS(n-1); "/dev/..." is used as it is; "host:port" is a network printer taking raw
// bytes; "file:PATH" appends to a file. nullopt for anything else.
std::optional<PortTarget> parsePort(const QString& porta);

// An open connection to the printer. Nothing here blocks: the caller bounds the wait.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Queues the bytes and hands over what the printer takes at once.
    virtual void send(const QByteArray& bytes) = 0;
    // Bytes given to send() that the printer has not taken yet: a serial line's queue and the bytes a
    // network printer has not acknowledged included.
    virtual qint64 pending() = 0;
    // How many pending bytes may stay in flight when a line is done; all of them must be taken before
    // a receipt is over. Lets a network printer that acknowledges late keep up with the lines.
    virtual qint64 inFlightAllowance() const { return 0; }
    // Waits up to `ms` for the printer to take more of the pending bytes.
    virtual void wait(int ms) = 0;
    // Closes the port; pending bytes are dropped so they never print in front of the next receipt.
    virtual void close() = 0;
};

// Called while opening waits (name lookup and connection), first at once, then every few tenths of a
// second, with the milliseconds left.
using Waiting = std::function<void(qint64 leftMs)>;

// Opens the port named `porta` (already parsed into `target`) within `timeoutMs`, name lookup
// included; throws PrinterError.
std::unique_ptr<PrinterPort> openPort(const PortTarget& target, const QString& porta, int timeoutMs,
                                      const Waiting& waiting = {});

} // namespace tarvona
