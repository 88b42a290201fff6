// The platform layer's error.
#include "PlatformError.h"

namespace platform {

PlatformError::PlatformError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString PlatformError::message() const
{
    return QString::fromUtf8(what());
}

} // namespace platform
