// The quick search's index of short fields over a long-used file (100,000 contacts with
// 200,000 calls, 100,000 tasks, 100,000 memos): reading it from the file, its size
// beside the text bytes it was read from, and a keystroke's search. Each beside a raw
// twin: the same statements stepped through with every text read, and a plain scan of
// the same stored strings in memory for what was typed.
#include "BenchDatabase.h"
#include "Summary.h"

#include "data/Statement.h"
#include "search/QuickSearch.h"
#include "search/ShortFieldIndex.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// The columns the index reads, as it reads them.
constexpr const char *kIndexedColumns[] = {
    "SELECT CUSHF_CDE, CUSHF_NAM, CUSHF_ENG_NAM, CUSHF_INC, CUSHF_MOB, CUSHF_INC_TEL, CUSHF_INC_FAX, CUSHF_INC_HOME FROM CUSHF",
    "SELECT CUSVST_ID, CUSVST_ME, CUSVST_HE, CUSVST_DTE FROM CUSVST",
    "SELECT CUSFLE_ID, CUSFLE_FILE_NAM FROM CUSFLE",
    "SELECT WRKHF_ID, WRKHF_ITEM, WRKHF_NOTE_DTE FROM WRKHF",
    "SELECT NTE_ID, NTE_TITLE, NTE_NOT_DTE FROM NTE",
    "SELECT CUSGUP_ID, CUSGUP_NAM FROM CUSGUP",
    "SELECT NTEGUP_ID, NTEGUP_NAM FROM NTEGUP",
};

// Built on the first call and kept for the process, so every benchmark in this file reads the same
// file and only the first caller pays for making it.
bench::BenchDatabase &searchDatabase()
{
    static bench::BenchDatabase db{bench::Contents{100000, 0, 100000, 100000, 2, 0, 0, 0, 0, 0}};
    return db;
}

search::ShortFieldIndex &builtIndex()
{
    // One index shared by the contact-touch, keystroke and typing benchmarks: each of them calls
    // into this same object, so whatever state those calls leave in it carries from one benchmark
    // to the next.
    static search::ShortFieldIndex index = search::readShortFields(searchDatabase().connection());
    return index;
}

// Every text of the indexed columns, as stored: what the plain scan goes through.
const std::vector<QString> &storedTexts()
{
    // Filled once on the first call, before the calling benchmark's loop starts, so the scan's
    // timing never includes this read.
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        for (const char *sql : kIndexedColumns) {
            data::Statement rows(searchDatabase().handle(), QString::fromLatin1(sql));
            // Column 0 of each statement is skipped (the loop starts at 1), matching the raw
            // twin's byte count; a NULL cell gives a null pointer and adds nothing, and the length
            // comes from sqlite3_column_bytes, not from a search for the terminating zero.
            while (rows.step())
                for (int column = 1; column < rows.columnCount(); ++column)
                    if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(rows.handle(), column)))
                        all.push_back(QString::fromUtf8(text, sqlite3_column_bytes(rows.handle(), column)));
        }
        return all;
    }();
    return texts;
}

// The index is read and destroyed inside every iteration, so both its build and its release are
// timed; only the last iteration's size is kept for the counter.
void BM_Search_BuildIndex(benchmark::State &state)
{
    data::Connection &connection = searchDatabase().connection(); // made before the timing
    size_t bytes = 0;
    for (auto _ : state) {
        search::ShortFieldIndex index = search::readShortFields(connection);
        bytes = index.memoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["index_bytes"] = double(bytes);
}

// The raw twin runs the same statements and skips column 0 as the index does, so its byte total is
// the text the index was read from.
void BM_Search_BuildIndex_Raw(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        // Reset each iteration, so the counter holds one pass's total and not the sum over all
        // iterations.
        bytes = 0;
        for (const char *sql : kIndexedColumns) {
            data::Statement rows(searchDatabase().handle(), QString::fromLatin1(sql));
            while (rows.step())
                for (int column = 1; column < rows.columnCount(); ++column) {
                    // sqlite3_column_text is called before sqlite3_column_bytes so that the byte
                    // count is the length of the UTF-8 text just fetched.
                    benchmark::DoNotOptimize(sqlite3_column_text(rows.handle(), column));
                    bytes += size_t(sqlite3_column_bytes(rows.handle(), column));
                }
        }
    }
    state.counters["text_bytes"] = double(bytes);
}

// The contacts' latest calls and visits, read after the index is searched already.
constexpr const char *kTouchColumns[] = {"SELECT CUSCAL_CDE, CUSCAL_DTE FROM CUSCAL", "SELECT CUSVST_CDE, CUSVST_DTE FROM CUSVST"};

// Each iteration reads the touches from the file and raises them into the same shared index, so
// the read and the update are timed together.
void BM_Search_ContactTouches(benchmark::State &state)
{
    search::ShortFieldIndex &index = builtIndex();
    for (auto _ : state) {
        index.raiseContactTouches(search::readContactTouches(searchDatabase().connection()));
    }
}

// Column 0 is read as an integer and column 1 as text, matching the two columns each touch
// statement returns.
void BM_Search_ContactTouches_Raw(benchmark::State &state)
{
    for (auto _ : state)
        for (const char *sql : kTouchColumns) {
            data::Statement rows(searchDatabase().handle(), QString::fromLatin1(sql));
            while (rows.step()) {
                benchmark::DoNotOptimize(sqlite3_column_int64(rows.handle(), 0));
                benchmark::DoNotOptimize(sqlite3_column_text(rows.handle(), 1));
            }
        }
}

// The notes of calls, tasks and memos searched for a phrase that some hold.
const QString kNotePhrase = QStringLiteral("报价");
// Each statement binds its one parameter, ?1, to the phrase wrapped in % signs, so LIKE matches
// the phrase anywhere in the note.
constexpr const char *kNoteColumns[] = {
    "SELECT CUSCAL_ID, CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_NOTE LIKE ?1",
    "SELECT CUSVST_ID, CUSVST_NOTE FROM CUSVST WHERE CUSVST_NOTE LIKE ?1",
    "SELECT WRKHF_ID, WRKHF_MEMO FROM WRKHF WHERE WRKHF_MEMO LIKE ?1",
    "SELECT NTE_ID, NTE_MEMO FROM NTE WHERE NTE_MEMO LIKE ?1",
};

// The number of hits comes from the last iteration alone; the search stops each kind at
// QuickSearch::kLongHitsPerKind.
void BM_Search_LongTexts(benchmark::State &state)
{
    data::Connection &connection = searchDatabase().connection();
    size_t hits = 0;
    for (auto _ : state)
        hits = search::searchLongTexts(connection, kNotePhrase, search::QuickSearch::kLongHitsPerKind).size();
    state.counters["hits"] = double(hits);
}

void BM_Search_LongTexts_RawLike(benchmark::State &state)
{
    // The pattern lives until the benchmark returns, longer than every statement that binds it, so
    // SQLITE_STATIC lets the engine use these bytes without copying them.
    const QByteArray pattern = (QStringLiteral("%") + kNotePhrase + QStringLiteral("%")).toUtf8();
    for (auto _ : state)
        for (const char *sql : kNoteColumns) {
            data::Statement rows(searchDatabase().handle(), QString::fromLatin1(sql));
            sqlite3_bind_text(rows.handle(), 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
            while (rows.step())
                benchmark::DoNotOptimize(sqlite3_column_text(rows.handle(), 1));
        }
}

// The first keystroke searches every field; those typed on from it only the last hits.
const char16_t *const kTyping[] = {u"z", u"zh", u"zha", u"zhan", u"zhang", u"zhangw", u"zhangwe", u"zhangwei"};

// The empty find starts a fresh search before the first keystroke, so every iteration times a
// search over every field rather than one typed on from the last hits.
void BM_Search_FirstKeystroke(benchmark::State &state)
{
    search::ShortFieldIndex &index = builtIndex();
    for (auto _ : state) {
        index.find(u"", 0); // a new search, not one typed on
        benchmark::DoNotOptimize(index.find(kTyping[0], 200));
    }
}

// Each iteration's figure is its slowest keystroke of the seven typed on: every one must
// show within the goal.
void BM_Search_TypingOn(benchmark::State &state)
{
    search::ShortFieldIndex &index = builtIndex();
    for (auto _ : state) {
        // These two calls put the index in the state of one letter typed; their time is not
        // reported because only the value passed to SetIterationTime counts.
        index.find(u"", 0);
        index.find(kTyping[0], 200);
        double slowest = 0;
        // The loop starts at 1, so it times the seven keystrokes after z, from zh to zhangwei.
        for (size_t k = 1; k < std::size(kTyping); ++k) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(index.find(kTyping[k], 200));
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // With manual time, the figure reported for the benchmark is the average of these
        // per-iteration maxima.
        state.SetIterationTime(slowest);
    }
}

// A plain scan of the stored strings for the first keystroke, case aside.
void BM_Search_FirstKeystroke_PlainScan(benchmark::State &state)
{
    // The stored texts are read before the loop, so only the scan itself is timed.
    const std::vector<QString> &texts = storedTexts();
    const QString typed = QString::fromUtf16(kTyping[0]);
    for (auto _ : state) {
        int hits = 0;
        for (const QString &text : texts)
            hits += text.contains(typed, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK(BM_Search_BuildIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Search_BuildIndex_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Search_ContactTouches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Search_ContactTouches_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Search_LongTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Search_LongTexts_RawLike)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Search_FirstKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Search_FirstKeystroke_PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
// UseManualTime is what makes SetIterationTime in BM_Search_TypingOn the reported time.
BENCHMARK(BM_Search_TypingOn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// The declarations are joined with &&, so once one of them returns false the ones after it are
// never made.
const bool declared =
    bench::declareComparison({"search: the index read from the file / the same texts read raw",
                              {"BM_Search_BuildIndex"},
                              {"BM_Search_BuildIndex_Raw"},
                              {bench::Goal::MillisecondsAtMost, 1000}})
    && bench::declareComparison({"search: the contacts' touches read after it / the same rows read raw",
                                 {"BM_Search_ContactTouches"},
                                 {"BM_Search_ContactTouches_Raw"},
                                 bench::kNoGoal})
    && bench::declareComparison({"search: the index's size / the text bytes it was read from",
                                 {"BM_Search_BuildIndex", bench::Figure::Bytes, "index_bytes"},
                                 {"BM_Search_BuildIndex_Raw", bench::Figure::Bytes, "text_bytes"},
                                 {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"search: the notes' hits for a phrase / the raw engine's LIKE over the same columns",
                                 {"BM_Search_LongTexts"},
                                 {"BM_Search_LongTexts_RawLike"},
                                 {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"search: first keystroke (z) / a plain scan of the stored texts",
                                 {"BM_Search_FirstKeystroke"},
                                 {"BM_Search_FirstKeystroke_PlainScan"},
                                 {bench::Goal::MillisecondsAtMost, 30}})
    && bench::declareComparison({"search: zh..zhangwei typed on, the slowest keystroke / a plain scan",
                                 {"BM_Search_TypingOn"},
                                 {"BM_Search_FirstKeystroke_PlainScan"},
                                 {bench::Goal::MillisecondsAtMost, 30}});

} // namespace
