// The error this layer's own failures are raised as (a file or folder that cannot be
// read or written, an archive that cannot be used): its kind, what was being done, the
// path and the system's reason.
#pragma once

#include "errors/Error.h"

#include <QFileDevice>

namespace platform {

using errors::ErrorContext;
using errors::ErrorKind;
using errors::Operation;

class PlatformError : public errors::Error {
public:
    explicit PlatformError(ErrorContext context);
    // A failure worded here; `reason` is the user's whole sentence.
    explicit PlatformError(const QString &reason, ErrorKind kind = ErrorKind::Other);
};

// The kind of failure the system's error number `error` (errno) is.
ErrorKind systemErrorKind(int error);

// The failure of `operation` on `path` with the system's error number `error`: the
// system's words for it are the reason.
ErrorContext systemFailure(Operation operation, const QString &path, int error);

// The failure of `operation` on `path` that `file` reports: its words are the reason.
ErrorContext fileFailure(Operation operation, const QString &path, const QFileDevice &file);

} // namespace platform
