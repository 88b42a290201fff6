// The error every engine failure is raised as: it carries the engine's own message,
// prefixed where useful with what the program was doing.
#pragma once

#include <QString>
#include <stdexcept>

namespace data {

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace data
