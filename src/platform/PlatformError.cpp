// The platform layer's error.
#include "PlatformError.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

PlatformError::PlatformError(ErrorContext context) : errors::Error(std::move(context)) {}

PlatformError::PlatformError(const QString &reason, ErrorKind kind)
    : errors::Error(ErrorContext{.kind = kind, .reason = reason})
{
}

// Maps errno values onto the few kinds callers act on. EDQUOT and ETXTBSY count only where the
// system defines them, and any unlisted number, 0 included, is Other.
ErrorKind systemErrorKind(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorKind::ReadOnly;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ErrorKind::DiskFull;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return ErrorKind::Busy;
    default:
        return ErrorKind::Other;
    }
}

// The text of strerror, decoded from the local 8-bit encoding, fills both systemError and reason,
// so a caller that retells the reason still keeps the system's own words.
ErrorContext systemFailure(Operation operation, const QString &path, int error)
{
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    return {.kind = systemErrorKind(error), .operation = operation, .path = path, .systemError = words, .reason = words};
}

ErrorContext fileFailure(Operation operation, const QString &path, const QFileDevice &file)
{
    const QString words = file.errorString();
    // Only PermissionsError is told apart, as ReadOnly; every other file error, a ResourceError
    // included, becomes Other.
    return {.kind = file.error() == QFileDevice::PermissionsError ? ErrorKind::ReadOnly : ErrorKind::Other,
            .operation = operation,
            .path = path,
            .systemError = words,
            .reason = words};
}

} // namespace platform
