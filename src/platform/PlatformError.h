// The error this layer's own failures are raised as (a file or folder that cannot be
// read or written, an archive that cannot be used). Its message is kept as UTF-8.
#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString &message);

    QString message() const;
};

} // namespace platform
