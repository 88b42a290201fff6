// Writing after an edit: one row of an open contact list changed and its pending rows
// written (one transaction, then the current row read back), with the list holding
// 100,000 and 10,000 rows to show the cost does not grow with the list. Against the
// raw UPDATE of one row in a transaction of its own. The file is kept with a DELETE
// journal, synchronous EXTRA for the program (its commit also syncs the folder once the
// journal is deleted) and the engine's default FULL for the raw twin.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"

#include "data/Dataset.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace {

// Spreads the edits over the rows; prime, so consecutive edits hit different pages.
constexpr int kStride = 7919;

// Numbers every edit of the run, so that no edit stores the text a row already holds
// (an unchanged row has nothing to write), also across repetitions.
int64_t editsMade = 0;

std::string memoText(int64_t edit)
{
    return "第" + std::to_string(edit) + "次回访：客户满意，下月再联系";
}

void BM_WritePending_Dataset(benchmark::State &state)
{
    const int listRows = int(state.range(0));
    bench::BenchDatabase &db = bench::largeDatabase();
    data::Dataset list(db.connection(), data::WriteMode::Batch, QStringLiteral("Cushf_Quy"));
    list.addSql(QStringLiteral("SELECT * FROM CUSHF"));
    if (listRows < db.contents().contacts)
        list.addSql(QStringLiteral("WHERE CUSHF_CDE<=%1").arg(listRows));
    list.open();
    if (list.rowCount() != listRows) {
        state.SkipWithError("the list does not hold the rows asked for");
        return;
    }
    for (auto _ : state) {
        const int64_t edit = editsMade++;
        list.moveTo(int(edit * kStride % listRows));
        list.setValue(QStringLiteral("CUSHF_MEMO"), QString::fromStdString(memoText(edit)));
        list.post(); // what writing would do first; now the change must be pending
        if (!list.hasPendingRows()) {
            state.SkipWithError("the edit did not change the row");
            break;
        }
        list.writePendingRows();
    }
    state.counters["list_rows"] = listRows;
}

void BM_WritePending_Raw(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    const int contacts = db.contents().contacts;
    bench::RawStatement begin(db.handle(), "BEGIN IMMEDIATE");
    bench::RawStatement update(db.handle(), "UPDATE CUSHF SET CUSHF_MEMO=? WHERE CUSHF_CDE=?");
    bench::RawStatement commit(db.handle(), "COMMIT");
    for (auto _ : state) {
        const int64_t edit = editsMade++;
        begin.step();
        begin.reset();
        update.bindText(1, memoText(edit));
        update.bindInteger(2, edit * kStride % contacts + 1);
        update.step();
        update.reset();
        commit.step();
        commit.reset();
    }
}

// The disk's flush time varies from moment to moment, so each runs five short times and
// the median stands; the CPU time shows the work done here without the waits.
BENCHMARK(BM_WritePending_Dataset)
    ->Arg(100000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WritePending_Raw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

const bool declared =
    bench::declareComparison({"write pending rows, 1 edit, list of 100,000", {"BM_WritePending_Dataset/100000"},
                              {"BM_WritePending_Raw"}, {bench::Goal::MillisecondsAtMost, 2.0}})
    && bench::declareComparison({"  the same, CPU time only",
                                 {"BM_WritePending_Dataset/100000", bench::Figure::CpuTime},
                                 {"BM_WritePending_Raw", bench::Figure::CpuTime},
                                 {bench::Goal::MillisecondsAtMost, 2.0}})
    && bench::declareComparison({"write pending rows, 1 edit, list of 10,000", {"BM_WritePending_Dataset/10000"},
                                 {"BM_WritePending_Raw"}, {bench::Goal::MillisecondsAtMost, 2.0}})
    && bench::declareComparison({"  the same, CPU time only",
                                 {"BM_WritePending_Dataset/10000", bench::Figure::CpuTime},
                                 {"BM_WritePending_Raw", bench::Figure::CpuTime},
                                 {bench::Goal::MillisecondsAtMost, 2.0}})
    && bench::declareGrowthCheck({"write pending rows: time per write with 10,000 / 100,000 rows in the list",
                                  {"BM_WritePending_Dataset/10000", "BM_WritePending_Dataset/100000"},
                                  {1, 1},
                                  1.5});

} // namespace
