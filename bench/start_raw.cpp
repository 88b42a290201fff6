// bench_start_raw FOLDER: the raw twin of the organiser's start. It opens the database
// file in FOLDER with the key through the engine's own calls, reads every cell of the
// rows the organiser's first showing reads, with the same statements (both group
// trees, the root's contacts, the first contact's calls, visits and files, the memo
// root's memos), shows one empty window and prints the start report (StartReport.h)
// once its event loop is idle, with the rows and the text bytes read.
#include "RawEngine.h"
#include "StartReport.h"

#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace {

struct RowsRead {
    int64_t rows = 0;
    int64_t textBytes = 0; // the engine's bytes of every text cell
    int64_t firstKey = 0;  // the first row's `keyColumn`
};

// Every cell of every row `sql` gives, read as a program would take it.
RowsRead readRows(sqlite3 *db, const std::string &sql, const char *keyColumn = nullptr)
{
    bench::RawStatement statement(db, sql);
    bench::RawRow row;
    RowsRead read;
    const int columns = sqlite3_column_count(statement.handle());
    while (statement.step()) {
        row.read(statement.handle());
        for (int c = 0; c < columns; ++c)
            if (sqlite3_column_type(statement.handle(), c) == SQLITE_TEXT)
                read.textBytes += sqlite3_column_bytes(statement.handle(), c);
        if (read.rows++ == 0 && keyColumn)
            for (int c = 0; c < columns; ++c)
                if (std::strcmp(sqlite3_column_name(statement.handle(), c), keyColumn) == 0)
                    read.firstKey = sqlite3_column_int64(statement.handle(), c);
    }
    return read;
}

// Opens the file with the key and reads what the first showing reads.
bench::StartFigures readFirstShowing(const QString &folder)
{
    sqlite3 *db = nullptr;
    const QByteArray path = data::databasePathIn(folder).toUtf8();
    const int opened = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const auto closed = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>(db, sqlite3_close_v2);
    if (opened != SQLITE_OK || sqlite3_key(db, data::kDatabasePassword, int(std::strlen(data::kDatabasePassword))) != SQLITE_OK)
        throw data::DbError(data::engineFailure(db));
    readRows(db, "SELECT count(*) FROM sqlite_master"); // fails unless the key is right
    const RowsRead contactGroups = readRows(db, "SELECT * FROM CUSGUP");
    const RowsRead contacts = readRows(db, "SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1", "CUSHF_CDE");
    const std::string code = std::to_string(contacts.firstKey);
    const bool anyContact = contacts.rows > 0;
    const RowsRead calls = anyContact ? readRows(db, "SELECT * FROM CUSCAL WHERE CUSCAL_CDE=" + code) : RowsRead();
    const RowsRead visits = anyContact ? readRows(db, "SELECT * FROM CUSVST WHERE CUSVST_CDE=" + code) : RowsRead();
    const RowsRead files = anyContact ? readRows(db, "select * from CUSFLE WHERE CUSFLE_CDE=" + code) : RowsRead();
    const RowsRead memoGroups = readRows(db, "SELECT * FROM NTEGUP");
    const RowsRead memos = readRows(db, "SELECT * FROM NTE WHERE NTE_GUP_ID=1");
    int64_t textBytes = 0;
    for (const RowsRead &read : {contactGroups, contacts, calls, visits, files, memoGroups, memos})
        textBytes += read.textBytes;
    return {{"database_open", 1},      {"contact_groups", contactGroups.rows},
            {"contacts", contacts.rows}, {"calls", calls.rows},
            {"visits", visits.rows},     {"files", files.rows},
            {"memo_groups", memoGroups.rows}, {"memos", memos.rows},
            {"text_bytes", textBytes}};
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<QString> folder = bench::folderArgument(argc, argv);
    if (!folder)
        return 1;
    QApplication app(argc, argv);
    bench::StartFigures shown;
    try {
        shown = readFirstShowing(*folder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("raw"));
    window.showMaximized();
    const bench::StartReporter reporter([&window] { return bench::onScreen(&window); }, [&shown] { return shown; });
    return QApplication::exec();
}
