// Building a group tree the way the tree loader does: one read of the whole group
// table into a dataset, then depth first from the root group 1, a read-only copy per
// parent filtered on "CUSGUP_PAR_ID=<id>", reading each child's name and id. Against
// one raw read of the same table, at three sizes to show the cost grows linearly.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"

#include "data/Dataset.h"
#include "data/ScratchQuery.h"

#include <benchmark/benchmark.h>

namespace {

constexpr char kGroupsSql[] = "SELECT * FROM CUSGUP";

// The groups below `parentId`, each followed by its own subtree; returns how many it met.
// Like the tree loader: one filtered copy of the source per depth, reused for every
// group at that depth, so a whole tree costs one read and one filter per group.
int loadGroupLevel(qint64 parentId, const data::Dataset &source, std::vector<std::unique_ptr<data::Dataset>> &levels,
                   size_t depth = 0)
{
    if (levels.size() <= depth)
        levels.push_back(source.clone());
    data::Dataset &copy = *levels[depth];
    copy.setFilter(QStringLiteral("CUSGUP_PAR_ID=") + QString::number(parentId));
    int groups = 0;
    while (!copy.eof()) {
        const QString name = copy.asString(QStringLiteral("CUSGUP_NAM"));
        benchmark::DoNotOptimize(name.constData());
        groups += 1 + loadGroupLevel(copy.asInteger(QStringLiteral("CUSGUP_ID")), source, levels, depth + 1);
        copy.next();
    }
    return groups;
}

void BM_GroupTree_Dataset(benchmark::State &state)
{
    const int groups = int(state.range(0));
    bench::BenchDatabase &db = bench::groupDatabase(groups);
    data::ScratchQuery scratch(db.connection());
    for (auto _ : state) {
        std::vector<std::unique_ptr<data::Dataset>> levels;
        if (loadGroupLevel(1, scratch.read(QString::fromLatin1(kGroupsSql)), levels) != groups) {
            state.SkipWithError("the tree walk did not reach every group");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

void BM_GroupTree_RawRead(benchmark::State &state)
{
    bench::rawGroupRead(state);
}

BENCHMARK(BM_GroupTree_Dataset)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GroupTree_RawRead)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

const bool declared = bench::declareComparison({"group tree, 2,500 groups", {"BM_GroupTree_Dataset/2500"},
                                                {"BM_GroupTree_RawRead/2500"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareComparison({"group tree, 5,000 groups", {"BM_GroupTree_Dataset/5000"},
                                 {"BM_GroupTree_RawRead/5000"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareComparison({"group tree, 10,000 groups", {"BM_GroupTree_Dataset/10000"},
                                 {"BM_GroupTree_RawRead/10000"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareGrowthCheck({"group tree: time per group at 2,500 / 5,000 / 10,000 groups",
                                  {"BM_GroupTree_Dataset/2500", "BM_GroupTree_Dataset/5000", "BM_GroupTree_Dataset/10000"},
                                  {2500, 5000, 10000},
                                  1.5});

} // namespace
