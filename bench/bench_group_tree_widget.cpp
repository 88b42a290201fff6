// The contact group tree as the user gets it: the tree's load() on a table of nested
// groups (one scratch read, the depth-first build of nodes, expand all, the root
// selected), then the tree shown and its events processed once, so it is laid out and
// painted. Against one raw read of the same table on the same connection handle, at
// three sizes to show the cost grows linearly. Drawn offscreen when there is no display.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "common/GroupTreeCommands.h"
#include "controls/GroupTree.h"
#include "data/ScratchQuery.h"
#include "platform/QtMessageBoxes.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The number of nodes below `node`.
int descendants(const QTreeWidgetItem *node)
{
    int count = node->childCount();
    for (int i = 0; i < node->childCount(); ++i)
        count += descendants(node->child(i));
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
        const bool complete = tree->topLevelItemCount() == 1 && descendants(tree->topLevelItem(0)) == groups
            && tree->selectedNode() == tree->topLevelItem(0);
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

void BM_GroupTreeWidget_RawRead(benchmark::State &state)
{
    bench::rawGroupRead(state);
}

BENCHMARK(BM_GroupTreeWidget_LoadAndShow)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_GroupTreeWidget_RawRead)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

const bool declared =
    bench::declareComparison({"group tree widget, 2,500 groups", {"BM_GroupTreeWidget_LoadAndShow/2500"},
                              {"BM_GroupTreeWidget_RawRead/2500"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareComparison({"group tree widget, 5,000 groups", {"BM_GroupTreeWidget_LoadAndShow/5000"},
                                 {"BM_GroupTreeWidget_RawRead/5000"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareComparison({"group tree widget, 10,000 groups", {"BM_GroupTreeWidget_LoadAndShow/10000"},
                                 {"BM_GroupTreeWidget_RawRead/10000"}, {bench::Goal::RatioAtMost, 3.0}})
    && bench::declareGrowthCheck({"group tree widget: time per group at 2,500 / 5,000 / 10,000 groups",
                                  {"BM_GroupTreeWidget_LoadAndShow/2500", "BM_GroupTreeWidget_LoadAndShow/5000",
                                   "BM_GroupTreeWidget_LoadAndShow/10000"},
                                  {2500, 5000, 10000},
                                  1.5});

} // namespace
