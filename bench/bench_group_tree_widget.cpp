// The contact group tree as the user gets it: the tree's load() on a table of nested
// groups (one scratch read, the depth-first build of nodes, expand all, the root
// selected), then the tree shown and its events processed once, so it is laid out and
// painted. Besides it the loader alone: the scratch read and addGroupSubtrees into a tree
// that is never shown. Both against one raw read of the same table on the same
// connection handle, at three sizes to show the cost grows linearly. Drawn offscreen
// when there is no display.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "common/GroupLoader.h"
#include "common/GroupTreeCommands.h"
#include "controls/GroupTree.h"
#include "data/ScratchQuery.h"
#include "desktop/QtMessageBoxes.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kGroupsSql[] = "SELECT * FROM CUSGUP";

// The number of nodes below `node` (below the top level for no node).
int descendants(const controls::GroupTreeModel &nodes, const QModelIndex &node = {})
{
    int count = nodes.rowCount(node);
    for (int i = 0; i < nodes.rowCount(node); ++i)
        count += descendants(nodes, nodes.index(i, 0, node));
    return count;
}

void BM_GroupTreeWidget_LoadAndShow(benchmark::State &state)
{
    const int groups = int(state.range(0));
    bench::ensureApplication();
    bench::BenchDatabase &db = bench::groupDatabase(groups);
    data::ScratchQuery scratch(db.connection());
    platform::QtMessageBoxes boxes; // shown only for an error, which stops the run anyway
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<controls::GroupTree>();
        tree->resize(320, 600); // the memo panel's tree
        auto commands = std::make_unique<common::GroupTreeCommands>(*tree, scratch, boxes, nullptr,
                                                                    common::GroupTreeCommands::contactSettings());
        state.ResumeTiming();

        commands->load();
        tree->show();
        QCoreApplication::processEvents();

        state.PauseTiming();
        const QModelIndex root = tree->nodes().index(0, 0);
        const bool complete = tree->nodes().rowCount() == 1 && descendants(tree->nodes(), root) == groups
            && tree->selectedNode() == root;
        commands.reset();
        tree.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the tree did not show every group below the selected root");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

void BM_GroupTreeWidget_Loader(benchmark::State &state)
{
    const int groups = int(state.range(0));
    bench::ensureApplication();
    bench::BenchDatabase &db = bench::groupDatabase(groups);
    data::ScratchQuery scratch(db.connection());
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<controls::GroupTree>();
        state.ResumeTiming();

        tree->rebuild([&] {
            common::addGroupSubtrees(1, {}, *tree, QStringLiteral("CUSGUP"), scratch.read(QString::fromLatin1(kGroupsSql)));
        });

        state.PauseTiming();
        const bool complete = descendants(tree->nodes()) == groups;
        tree.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the loader did not reach every group");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

void BM_GroupTreeWidget_RawRead(benchmark::State &state)
{
    bench::rawGroupRead(state);
}

BENCHMARK(BM_GroupTreeWidget_LoadAndShow)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GroupTreeWidget_Loader)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GroupTreeWidget_RawRead)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// At each size the ratio to one raw read (at most `limit`), then the time per group flat across sizes.
bool declareAgainstRawRead(const std::string &what, const std::string &benchmark, double limit)
{
    const std::vector<std::pair<std::string, std::string>> sizes{{"2500", "2,500"}, {"5000", "5,000"}, {"10000", "10,000"}};
    std::vector<std::string> runs;
    bool declared = true;
    for (const auto &[arg, shown] : sizes) {
        runs.push_back(benchmark + '/' + arg);
        declared = declared
            && bench::declareComparison({what + ", " + shown + " groups", {runs.back()},
                                         {"BM_GroupTreeWidget_RawRead/" + arg}, {bench::Goal::RatioAtMost, limit}});
    }
    return declared
        && bench::declareGrowthCheck({what + ": time per group at 2,500 / 5,000 / 10,000 groups", runs, {2500, 5000, 10000}, 1.5});
}

const bool declared = declareAgainstRawRead("group tree widget", "BM_GroupTreeWidget_LoadAndShow", 3.0)
    && declareAgainstRawRead("group loader", "BM_GroupTreeWidget_Loader", 2.0);

} // namespace
