// The executable's folder from QCoreApplication.
#include "ApplicationFolder.h"

#include <QCoreApplication>

namespace platform {

QString ApplicationFolder::executableFolder() const
{
    return QCoreApplication::applicationDirPath();
}

} // namespace platform
