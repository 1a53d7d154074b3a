#pragma once

#include <QString>
#include <stdexcept>

namespace tarvo {

// The one exception type of the project. It carries the message to show and, for database
// errors, the statement that failed. Lower layers never show UI; screens turn this into a box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, const QString& statement = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_statement(statement) {}

    const QString& message() const noexcept { return m_message; }
    const QString& statement() const noexcept { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

} // namespace tarvo
