/*
 * Joins a fixed relative file name onto the generic configuration folder that QStandardPaths
 * gives.
 */
#include "UserSettingsFile.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString userSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Orchidvale/orchidvale.ini"));
}

} // namespace platform
