// The memory a 100,000-row contact list costs: the heap's growth while the dataset
// holds the rows, against the bytes of the same cells as the engine returns them.
// Heap figures come from glibc's allocator statistics.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"

#include "data/Dataset.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlcipher/sqlite3.h>

namespace {

constexpr char kContactsSql[] = "SELECT * FROM CUSHF";

// Bytes handed out by the allocator and not yet freed, mapped blocks included.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

void BM_ContactListMemory(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    // This pass also fills the engine's page cache to its limit, so that the growth
    // measured below belongs to the list and not to the cache.
    const double rawBytes = double(bench::textBytesOfAllRows(db.handle(), kContactsSql));
    double heapGrowth = 0;
    double engineGrowth = 0;
    for (auto _ : state) {
        data::Dataset list(db.connection(), data::WriteMode::Batch, QStringLiteral("Cushf_Quy"));
        list.addSql(QString::fromLatin1(kContactsSql));
        const double heapBefore = heapInUse();
        const double engineBefore = double(sqlite3_memory_used());
        list.open();
        heapGrowth = heapInUse() - heapBefore;
        engineGrowth = double(sqlite3_memory_used()) - engineBefore;
        if (list.rowCount() != db.contents().contacts) {
            state.SkipWithError("the dataset did not fetch every contact");
            break;
        }
    }
    const double listBytes = heapGrowth - engineGrowth;
    state.counters["heap_growth"] = heapGrowth;
    state.counters["engine_growth"] = engineGrowth;
    state.counters["list_bytes"] = listBytes;
    state.counters["raw_text_bytes"] = rawBytes;
    state.counters["list_bytes_per_row"] = listBytes / db.contents().contacts;
    state.counters["raw_bytes_per_row"] = rawBytes / db.contents().contacts;
}

BENCHMARK(BM_ContactListMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const bool declared = bench::declareComparison({"memory of 100,000 contacts (heap vs text bytes)",
                                                {"BM_ContactListMemory", bench::Figure::Bytes, "list_bytes"},
                                                {"BM_ContactListMemory", bench::Figure::Bytes, "raw_text_bytes"},
                                                {bench::Goal::RatioAtMost, 1.4}});

} // namespace
