// The check every family makes of a file after an attack: it opens as the next start
// opens it (a transaction left unfinished is rolled back then), holds the program's own
// schema, passes the engine's integrity check, and no journal is left beside it.
#pragma once

#include <QString>

namespace reliability {

// Empty when the database in `folder` is sound, else what is wrong with it.
QString fileProblem(const QString &folder);

} // namespace reliability
