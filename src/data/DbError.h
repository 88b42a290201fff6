// The error every engine failure is raised as: its kind, the engine's result code and
// own message, and, where known, the file and what the program was doing.
#pragma once

#include "errors/Error.h"

#include <utility>

namespace data {

using errors::ErrorContext;
using errors::ErrorKind;

class DbError : public errors::Error {
public:
    explicit DbError(ErrorContext context) : errors::Error(std::move(context)) {}
    // A failure the program words itself; `reason` is the user's whole sentence.
    explicit DbError(const QString &reason, ErrorKind kind = ErrorKind::Other)
        : errors::Error(ErrorContext{.kind = kind, .reason = reason})
    {
    }
};

} // namespace data
