// A database file of its own for the benchmarks: a temporary folder with a new
// quorix.mdb, filled through the raw engine handle in one transaction with realistic
// contacts, groups, tasks and memos, and one open Connection on it. The folder and the
// file go when the object does. The shared instances below are made on first use and
// live until the program ends.
#pragma once

#include "data/Connection.h"

#include <QString>
#include <QTemporaryDir>

struct sqlite3;

namespace benchmark {
class State;
}

namespace bench {

struct Contents {
    int contacts = 0; // CUSHF rows, keys 1..contacts, every column filled
    int groups = 0;   // CUSGUP rows, ids 2..groups+1, a tree under the root group 1
    int tasks = 0;    // WRKHF rows, most with a reminder on
    int memos = 0;    // NTE rows, most with a reminder on
    // Log rows of every contact: calls (CUSCAL), visits (CUSVST), files (CUSFLE).
    int callsPerContact = 0;
    int visitsPerContact = 0;
    int filesPerContact = 0;
    int memoGroups = 0;   // NTEGUP rows, ids 2..memoGroups+1, a tree under the memo root 1
    // Contacts 1..rootContacts and memos 1..rootMemos are filed under the root of their
    // tree, which a start lists; the others are spread over the groups.
    int rootContacts = 0;
    int rootMemos = 0;
};

// The moment the reminder check looks for, in the program's pattern and as stored.
inline constexpr char kReminderMoment[] = "2026/12/12 09:30:00";
inline constexpr char kStoredReminderMoment[] = "2026-12-12 09:30:00";
// The second after it, and those following: nothing is due in them.
inline constexpr char kQuietMoment[] = "2026/12/12 09:30:01";
inline constexpr char kStoredQuietMoment[] = "2026-12-12 09:30:01";

class BenchDatabase {
public:
    // Creates and fills the file; throws data::DbError (or std::runtime_error when no
    // temporary folder can be made) on any failure.
    explicit BenchDatabase(const Contents &contents);
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    const Contents &contents() const { return contents_; }
    data::Connection &connection() { return connection_; }
    sqlite3 *handle() const { return connection_.handle(); }
    // The folder holding quorix.mdb, as the program's folder would.
    QString folder() const { return dir_.path(); }

    // Tasks and memos whose reminder is due at kStoredReminderMoment, as filled.
    int dueReminders() const { return dueReminders_; }

private:
    void fillContacts(sqlite3 *db);
    // `count` rows of a group table (CUSGUP or NTEGUP), ids 2..count+1 under the root 1.
    void fillGroups(sqlite3 *db, const std::string &table, int count);
    void fillTasks(sqlite3 *db);
    void fillMemos(sqlite3 *db);
    void fillLogs(sqlite3 *db);

    Contents contents_;
    QTemporaryDir dir_;           // holds quorix.mdb; removed with it
    data::Connection connection_; // open on the file once it is filled
    int dueReminders_ = 0;
};

// 100,000 contacts, 10,000 groups, 100,000 tasks and 100,000 memos.
BenchDatabase &largeDatabase();
// 100,000 contacts with 2 calls, 1 visit and 1 file each, 1,000 groups, 20,000 tasks
// and 20,000 memos: a whole file of tens of MB, as a long-used database would be.
BenchDatabase &loggedDatabase();
// What a long-used file holds when the program starts on it: 100,000 contacts with 2
// calls each, 10,000 contact groups, 100,000 tasks, 100,000 memos and 1,000 memo
// groups; 20,000 contacts and 20,000 memos are filed under their tree's root.
Contents startContents();
// Only a group tree of `groups` rows; one file per size asked for.
BenchDatabase &groupDatabase(int groups);

// The raw twin of the group tree benchmarks: one plain read of the whole group table
// of groupDatabase(state.range(0)) per iteration.
void rawGroupRead(benchmark::State &state);

} // namespace bench
