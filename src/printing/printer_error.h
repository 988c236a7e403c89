#pragma once

#include <QString>
#include <stdexcept>

namespace tarvona {

// The printer could not take a receipt; the message is for the attendant.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tarvona
