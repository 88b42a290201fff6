// The main window's scratch query: one dataset for one-off reads and statements that
// belong to no list. Each use closes it first, so a caller reads its rows before it or
// anything it calls uses the scratch query again.
#pragma once

#include "Dataset.h"

namespace data {

class ScratchQuery {
public:
    explicit ScratchQuery(Connection &connection);

    // Close, clear the text, add the statement, open; the rows stay until the next use.
    Dataset &read(const QString &sql);
    // Close, clear the text, add the statement, execute; nothing comes back.
    void execute(const QString &sql);
    // The id of the group just inserted into `table`: "SELECT MAX(<table>_ID) AS
    // <table>_ID FROM <table>", read as an integer. Ids only grow, so it is the new one.
    qint64 newGroupId(const QString &table);

    Dataset &dataset() { return query_; }

private:
    Dataset query_; // Temp_Quy: batch lock type, never edited
};

} // namespace data
