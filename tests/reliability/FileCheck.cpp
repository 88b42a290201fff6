/*
 * Reports what is wrong with a folder's database: the message of the engine check's error, or a
 * journal still beside the file after that check opened it.
 */
#include "FileCheck.h"

#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"

#include <QFileInfo>

namespace reliability {

QString fileProblem(const QString &folder)
{
    try {
        data::checkDatabaseFile(folder);
    } catch (const data::DbError &e) {
        return e.message();
    }
    const QString journal = data::databasePathIn(folder) + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        return QStringLiteral("a journal is left after the file was opened: ") + journal;
    return {};
}

} // namespace reliability
