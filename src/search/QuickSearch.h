// The quick search over the open file: the short fields from an index in memory, read
// off the user-interface thread and kept current from the rows the connection writes;
// the long texts (notes of calls, visits, tasks and memos) by the engine's LIKE on a
// connection of the search's own, off the user-interface thread, their hits coming
// as they are found. Nothing is added to the database file.
#pragma once

#include "ShortFieldIndex.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace data {
class Connection;
}

namespace search {

class SearchThread;

// The latest `perKind` calls, visits, tasks and memos whose notes hold `typed` as it is
// (ASCII letters in either case), each with its text around the part found; on a
// connection of the caller's. Throws what the database throws.
std::vector<SearchHit> searchLongTexts(data::Connection &connection, const QString &typed, int perKind);

class QuickSearch : public QObject {
    Q_OBJECT

public:
    static constexpr size_t kShortHitLimit = 60;
    static constexpr int kLongHitsPerKind = 15;
    // Beyond this many rows written before the next search, the index is read anew
    // rather than row by row (an import, a big delete).
    static constexpr size_t kRowsReadOneByOne = 5000;

    // Listens to the rows `connection` writes from now on; `connection` outlives this.
    explicit QuickSearch(data::Connection &connection, QObject *parent = nullptr);
    ~QuickSearch() override;

    // Reads the index of the file the connection has open, off this thread on a
    // connection of the search's own; indexRead() when it is in. Nothing when the
    // connection is closed.
    void start();
    // Closes the search's own connection and drops the index, before the file may be
    // replaced; the next find() starts again on the file then open.
    void stop();
    bool indexRead() const { return indexRead_; }

    // The short fields' best hits for `typed`, best first, the rows written so far read
    // in first; and the long texts' search for it begun (the one before it stops). An
    // empty text finds nothing. Throws what the database throws.
    std::vector<SearchHit> find(const QString &typed);
    // The long-text search under way stops; its hits never come.
    void cancelLongTexts();

signals:
    // The index was read: a search typed before it may now find more.
    void indexReadDone();
    // The hits of the long texts for the search of `typed` (at most kLongHitsPerKind a
    // kind), once all are found.
    void longTextsFound(const QString &typed, const std::vector<SearchHit> &hits);
    // Reading the index or searching the long texts failed; the error as thrown.
    void failed(const std::exception_ptr &error);

private:
    void rowWritten(const char *table, qint64 rowId);
    void readRowsWritten();
    void adoptIndex(const std::shared_ptr<ShortFieldIndex> &index);
    // Runs `onThisThread` on this object's thread, unless the search started anew since
    // `generation`; from the search's own thread.
    void post(quint64 generation, std::function<void()> onThisThread);
    // Runs `read` on the search's own thread, then `adopt` on this object's thread; or
    // there `onFailure`, if any, and the report of what `read` threw. False when it threw.
    bool readThenPost(quint64 generation, const std::function<void()> &read, std::function<void()> adopt,
                      std::function<void()> onFailure = {});

    data::Connection &connection_;
    std::unique_ptr<SearchThread> thread_; // the search's own connection and its work; none while stopped
    quint64 generation_ = 0;               // of the index read last started; older results are dropped
    quint64 openCountRead_ = 0;            // the connection's opens when that read started
    ShortFieldIndex index_;
    bool indexRead_ = false;
    bool indexFailed_ = false; // its read failed: the next search reads it again
    std::set<std::pair<int, qint64>> rowsWritten_; // (table, row id) not yet read into the index
    bool rowsOverflowed_ = false;                  // more than kRowsReadOneByOne: read the index anew
};

} // namespace search
