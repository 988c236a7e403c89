#pragma once

#include <QString>
#include <stdexcept>

namespace tarvona {

// A failure with a message for the user (already in Portuguese, or the server's own text).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Silent stop: the refusal was already shown; every entry point swallows it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operação abandonada"; }
};

} // namespace tarvona
