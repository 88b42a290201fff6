// A path as the system writes it (backslashes on Windows), for every message that names
// a file or folder.
#pragma once

#include <QDir>
#include <QString>

namespace platform {

inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace platform
