// Opening the contact list: all 100,000 CUSHF rows fetched into a dataset, against the
// raw engine stepping through the same rows and reading every cell.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"

#include "data/Dataset.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks below run this one statement, so the dataset and the raw read go over the same
// 100,000 rows.
constexpr char kContactsSql[] = "SELECT * FROM CUSHF";

// The dataset and its SQL are set up once, outside the timing, so each iteration pays only for one
// open (the fetch of every row) and one close before the next open.
void BM_OpenContactList_Dataset(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    data::Dataset list(db.connection(), data::WriteMode::Batch, QStringLiteral("Cushf_Quy"));
    list.addSql(QString::fromLatin1(kContactsSql));
    for (auto _ : state) {
        list.open();
        // A short fetch stops the run with an error rather than timing an incomplete list.
        if (list.rowCount() != db.contents().contacts) {
            state.SkipWithError("the dataset did not fetch every contact");
            break;
        }
        list.close();
    }
    state.SetItemsProcessed(state.iterations() * db.contents().contacts);
}

void BM_OpenContactList_Raw(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    for (auto _ : state) {
        // The helper's result is the number of rows it stepped through, checked against the
        // contacts the file was filled with.
        if (bench::readAllRows(db.handle(), kContactsSql) != db.contents().contacts) {
            state.SkipWithError("the raw read did not return every contact");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * db.contents().contacts);
}

BENCHMARK(BM_OpenContactList_Dataset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_OpenContactList_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The goal is a ratio: the dataset's time divided by the raw read's time must stay at or below
// 1.1.
const bool declared = bench::declareComparison({"open 100,000 contacts (SELECT * FROM CUSHF)",
                                                {"BM_OpenContactList_Dataset"},
                                                {"BM_OpenContactList_Raw"},
                                                {bench::Goal::RatioAtMost, 1.1}});

} // namespace
