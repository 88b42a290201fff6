#include "QuickSearch.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace search {

namespace {

// The tables whose rows the index keeps, by the number a written row is noted with.
constexpr const char *kIndexedTables[] = {"CUSHF", "CUSCAL", "CUSVST", "CUSFLE", "WRKHF", "NTE", "CUSGUP", "NTEGUP"};

// A table's long text, found by LIKE.
struct LongText {
    ItemKind kind;
    const char *sql; // the id, the text and whose it is, for the latest ?2 rows like ?1
};

// The latest matches are chosen by their dates alone; their texts and whose they are
// read for those few only.
constexpr LongText kLongTexts[] = {
    {ItemKind::Call, "SELECT c.CUSCAL_ID, c.CUSCAL_NOTE, (SELECT CUSHF_NAM FROM CUSHF WHERE CUSHF_CDE = c.CUSCAL_CDE) "
                     "FROM (SELECT CUSCAL_ID AS ID, CUSCAL_DTE AS DTE FROM CUSCAL WHERE CUSCAL_NOTE LIKE ?1 ESCAPE '\\' "
                     "ORDER BY CUSCAL_DTE DESC LIMIT ?2) AS f JOIN CUSCAL AS c ON c.CUSCAL_ID = f.ID ORDER BY f.DTE DESC"},
    {ItemKind::Visit, "SELECT c.CUSVST_ID, c.CUSVST_NOTE, (SELECT CUSHF_NAM FROM CUSHF WHERE CUSHF_CDE = c.CUSVST_CDE) "
                      "FROM (SELECT CUSVST_ID AS ID, CUSVST_DTE AS DTE FROM CUSVST WHERE CUSVST_NOTE LIKE ?1 ESCAPE '\\' "
                      "ORDER BY CUSVST_DTE DESC LIMIT ?2) AS f JOIN CUSVST AS c ON c.CUSVST_ID = f.ID ORDER BY f.DTE DESC"},
    {ItemKind::Task, "SELECT c.WRKHF_ID, c.WRKHF_MEMO, c.WRKHF_ITEM "
                     "FROM (SELECT WRKHF_ID AS ID, WRKHF_NOTE_DTE AS DTE FROM WRKHF WHERE WRKHF_MEMO LIKE ?1 ESCAPE '\\' "
                     "ORDER BY WRKHF_NOTE_DTE DESC LIMIT ?2) AS f JOIN WRKHF AS c ON c.WRKHF_ID = f.ID ORDER BY f.DTE DESC"},
    {ItemKind::Memo, "SELECT c.NTE_ID, c.NTE_MEMO, c.NTE_TITLE "
                     "FROM (SELECT NTE_ID AS ID, NTE_NOT_DTE AS DTE FROM NTE WHERE NTE_MEMO LIKE ?1 ESCAPE '\\' "
                     "ORDER BY NTE_NOT_DTE DESC LIMIT ?2) AS f JOIN NTE AS c ON c.NTE_ID = f.ID ORDER BY f.DTE DESC"},
};


// `typed` as a LIKE pattern that finds it anywhere, its own % and _ taken as they are.
QString containsPattern(const QString &typed)
{
    QString escaped = typed;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The part of a long text around where `typed` stands, on one line, with the typed part
// marked in it.
SearchHit longTextHit(ItemKind kind, qint64 id, const QString &text, const QString &typed, const QString &title)
{
    constexpr qsizetype kBefore = 12;
    constexpr qsizetype kAfter = 30;
    const qsizetype at = std::max<qsizetype>(0, text.indexOf(typed, 0, Qt::CaseInsensitive));
    const qsizetype from = std::max<qsizetype>(0, at - kBefore);
    const qsizetype to = std::min(text.size(), at + typed.size() + kAfter);
    QString shown = text.mid(from, to - from);
    for (QChar &c : shown)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    int begin = int(at - from);
    if (from > 0) {
        shown.prepend(QChar(0x2026));
        ++begin;
    }
    if (to < text.size())
        shown.append(QChar(0x2026));
    return SearchHit{kind, id, shown, NameMatch{MatchKind::Substring, begin, begin + int(typed.size())}, 0, title};
}

} // namespace

std::vector<SearchHit> searchLongTexts(data::Connection &connection, const QString &typed, int perKind)
{
    std::vector<SearchHit> found;
    const QString pattern = containsPattern(typed);
    for (const LongText &longText : kLongTexts) {
        data::Statement rows(connection.handle(), QString::fromLatin1(longText.sql));
        rows.bind(1, pattern);
        rows.bind(2, perKind);
        while (rows.step())
            found.push_back(longTextHit(longText.kind, sqlite3_column_int64(rows.handle(), 0), rows.text(1), typed,
                                        rows.text(2)));
    }
    return found;
}

// The search's own connection and the thread that works on it, one job after the
// other. A job posted after a long-text search makes that search stop.
class SearchThread {
public:
    using Job = std::function<void(SearchThread &)>;

    explicit SearchThread(QString connectionString)
        : connectionString_(std::move(connectionString)), thread_([this] { run(); })
    {
    }

    ~SearchThread()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            interruptLocked();
        }
        wake_.notify_one();
        thread_.join();
    }

    SearchThread(const SearchThread &) = delete;
    SearchThread &operator=(const SearchThread &) = delete;

    void post(Job job, bool interruptible)
    {
        {
            const std::lock_guard lock(mutex_);
            // A long-text search not yet begun is dropped for the newer one.
            std::erase_if(jobs_, [](const Queued &queued) { return queued.interruptible; });
            interruptLocked();
            jobs_.push_back({std::move(job), interruptible});
        }
        wake_.notify_one();
    }

    // The search's own connection, opened at its first use; on the thread only. Throws
    // what the database throws.
    data::Connection &connection()
    {
        if (!connection_.isOpen()) {
            connection_.open(connectionString_);
            const std::lock_guard lock(mutex_);
            handle_ = connection_.handle();
        }
        return connection_;
    }

    void interrupt()
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(jobs_, [](const Queued &queued) { return queued.interruptible; });
        interruptLocked();
    }

private:
    struct Queued {
        Job job;
        bool interruptible;
    };

    void interruptLocked()
    {
        if (runningInterruptible_ && handle_)
            sqlite3_interrupt(handle_);
    }

    void run()
    {
        for (;;) {
            Queued next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_)
                    break;
                next = std::move(jobs_.front());
                jobs_.pop_front();
                runningInterruptible_ = next.interruptible;
            }
            next.job(*this); // catches what it throws
            const std::lock_guard lock(mutex_);
            runningInterruptible_ = false;
        }
        {
            const std::lock_guard lock(mutex_);
            handle_ = nullptr;
        }
        try {
            connection_.disconnect();
        } catch (...) {
            // Only read on it: nothing is lost when it cannot close cleanly.
        }
    }

    const QString connectionString_;
    data::Connection connection_; // used on the thread only
    std::mutex mutex_;
    sqlite3 *handle_ = nullptr;   // the open connection's, for interrupting it from outside
    std::condition_variable wake_;
    std::deque<Queued> jobs_;
    bool runningInterruptible_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything above is made
};

QuickSearch::QuickSearch(data::Connection &connection, QObject *parent) : QObject(parent), connection_(connection)
{
    connection_.setRowWrittenHandler([this](const char *table, qint64 rowId) { rowWritten(table, rowId); });
}

QuickSearch::~QuickSearch()
{
    stop();
    connection_.setRowWrittenHandler({});
}

void QuickSearch::start()
{
    stop();
    if (!connection_.isOpen())
        return;
    openCountRead_ = connection_.openCount();
    thread_ = std::make_unique<SearchThread>(connection_.connectionString());
    const quint64 generation = generation_;
    thread_->post(
        [this, generation](SearchThread &thread) {
            auto index = std::make_shared<ShortFieldIndex>();
            if (!readThenPost(generation, [&] { *index = readShortFields(thread.connection()); },
                              [this, index] { adoptIndex(index); },
                              [this] { indexFailed_ = true; })) // read again at the next search
                return;
            // The index is searched already while the contacts' touches are read.
            auto touches = std::make_shared<std::vector<Touch>>();
            readThenPost(generation, [&] { *touches = readContactTouches(thread.connection()); },
                         [this, touches] { index_.raiseContactTouches(*touches); });
        },
        false);
}

bool QuickSearch::readThenPost(quint64 generation, const std::function<void()> &read, std::function<void()> adopt,
                               std::function<void()> onFailure)
{
    std::exception_ptr error;
    try {
        read();
    } catch (...) {
        error = std::current_exception();
    }
    post(generation, [this, error, adopt = std::move(adopt), onFailure = std::move(onFailure)] {
        if (!error) {
            adopt();
            return;
        }
        if (onFailure)
            onFailure();
        emit failed(error);
    });
    return !error;
}

void QuickSearch::post(quint64 generation, std::function<void()> onThisThread)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, onThisThread = std::move(onThisThread)] {
            if (generation == generation_)
                onThisThread();
        },
        Qt::QueuedConnection);
}

void QuickSearch::stop()
{
    ++generation_;
    thread_.reset();
    index_ = {};
    indexRead_ = false;
    indexFailed_ = false;
    rowsWritten_.clear();
    rowsOverflowed_ = false;
}

void QuickSearch::adoptIndex(const std::shared_ptr<ShortFieldIndex> &index)
{
    index_ = std::move(*index);
    indexRead_ = true;
    emit indexReadDone();
}

void QuickSearch::rowWritten(const char *table, qint64 rowId)
{
    // Inside the engine's write: only noted here, read at the next search.
    if (rowsOverflowed_)
        return;
    for (int at = 0; at < int(std::size(kIndexedTables)); ++at) {
        if (std::strcmp(kIndexedTables[at], table) != 0)
            continue;
        try {
            rowsWritten_.emplace(at, rowId);
        } catch (...) {
            rowsOverflowed_ = true;
        }
        if (rowsWritten_.size() > kRowsReadOneByOne)
            rowsOverflowed_ = true;
        return;
    }
}

void QuickSearch::readRowsWritten()
{
    if (rowsOverflowed_) {
        start();
        return;
    }
    while (!rowsWritten_.empty()) {
        const auto [table, rowId] = *rowsWritten_.begin();
        readRowWritten(connection_, index_, kIndexedTables[table], rowId);
        rowsWritten_.erase(rowsWritten_.begin());
    }
}

std::vector<SearchHit> QuickSearch::find(const QString &typed)
{
    if (!connection_.isOpen()) {
        stop();
        return {};
    }
    // Another file since the index was read (a restore): it is read again.
    if (!thread_ || connection_.openCount() != openCountRead_ || indexFailed_)
        start();
    if (typed.trimmed().isEmpty()) {
        cancelLongTexts();
        return {};
    }
    std::vector<SearchHit> hits;
    if (indexRead_) {
        readRowsWritten();
        if (indexRead_)
            hits = index_.find(typed, kShortHitLimit);
    }
    const quint64 generation = generation_;
    thread_->post(
        [this, generation, typed](SearchThread &thread) {
            std::vector<SearchHit> found;
            std::exception_ptr error;
            try {
                found = searchLongTexts(thread.connection(), typed, kLongHitsPerKind);
            } catch (const data::DbError &e) {
                if (e.primaryEngineCode() == SQLITE_INTERRUPT)
                    return; // a newer search took its place
                error = std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
            post(generation, [this, typed, found = std::move(found), error] {
                if (error)
                    emit failed(error);
                else
                    emit longTextsFound(typed, found);
            });
        },
        true);
    return hits;
}

void QuickSearch::cancelLongTexts()
{
    if (thread_)
        thread_->interrupt();
}

} // namespace search
