// orchidvale-makedb PATH: creates a new, empty database file for the organiser.
// It never overwrites a file; it exits non-zero with the reason when it cannot.
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: orchidvale-makedb PATH\n"
               "Creates a new, empty, password-protected database file at PATH.\n";
        return 2;
    }
    try {
        data::createDatabaseFile(args.at(1), QString::fromLatin1(data::kDatabasePassword));
    } catch (const data::DbError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
