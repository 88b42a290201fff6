// The work panel over 100,000 tasks, 50,000 of them uncompleted, shown offscreen at a
// usual window size: the first showing until the task list (best fitted) and the first
// task's attachments are shown, and the search by subject over every task. Each beside
// its raw twin on the same connection handle: the same statements stepped through,
// every cell read. Drawn offscreen when there is no display.
#include "BenchDatabase.h"
#include "CountingMessageBoxes.h"
#include "PanelMeasures.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "controls/DataGrid.h"
#include "data/Dataset.h"
#include "data/ScratchQuery.h"
#include "desktop/DesktopShell.h"
#include "desktop/QtFileDialog.h"
#include "platform/SystemClock.h"
#include "work/WorkPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>


namespace {

constexpr int kTasks = 100000;
constexpr int kUncompleted = 50000;
constexpr char kUncompletedSql[] = "SELECT * FROM WRKHF where WRKHF_CMP=0";
constexpr char kFirstFilesSql[] = "SELECT * FROM WRKFLE WHERE WRKFLE_CDE=2";
constexpr int kSubjectItem = 1; // "主题" in the search box
const QString kSubjectText = QStringLiteral("杭州");
constexpr char kSearchSql[] = "SELECT * FROM WRKHF WHERE WRKHF_ITEM LIKE '%杭州%'\r\nAND WRKHF_CMP=0";

using bench::CountingMessageBoxes;

// The panel in a window of its own on a file of 100,000 tasks, every second one
// completed; the first uncompleted task (id 2) has two attachments. Shown once before
// any measuring.
struct WorkWindow {
    bench::BenchDatabase db{bench::Contents{0, 0, kTasks, 0}};
    data::ScratchQuery scratch{db.connection()};
    CountingMessageBoxes boxes;
    platform::QtFileDialog fileDialog;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    QWidget window;
    work::WorkPanel *panel;

    WorkWindow()
    {
        for (const char *sql : {
                 "UPDATE WRKHF SET WRKHF_CMP = WRKHF_ID % 2",
                 "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM, WRKFLE_INP_DTE) VALUES (2, '/tmp/报价.xls', '2026-05-01 10:00:00')",
                 "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM, WRKFLE_INP_DTE) VALUES (2, '/tmp/合同.doc', '2026-05-01 11:00:00')",
             })
            scratch.execute(QString::fromUtf8(sql));
        panel = new work::WorkPanel(db.connection(),
                                    work::WorkServices{boxes, fileDialog, shell, clock, [] {}, [] {}}, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window.resize(1200, 700);
        window.show();
        QCoreApplication::processEvents();
    }

    // The uncompleted tasks listed, with the first one's attachments.
    bool listShown()
    {
        return boxes.shown == 0 && panel->taskList().recordCount() == kUncompleted && panel->taskList().currentRow() == 0
            && panel->attachmentList().recordCount() == 2;
    }
};

WorkWindow &workWindow()
{
    bench::ensureApplication();
    static WorkWindow *window = new WorkWindow; // lives until the process ends
    return *window;
}

// --- the first showing ---

void BM_Work_FirstShowing(benchmark::State &state)
{
    WorkWindow &w = workWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w.panel->taskList().close(); // as before the first showing
        state.ResumeTiming();
        w.panel->activate();
        QCoreApplication::processEvents();
    }
    if (!w.listShown())
        state.SkipWithError(("the tasks and attachments are not shown: " + w.boxes.lastText.toStdString()).c_str());
    state.SetItemsProcessed(state.iterations() * kUncompleted);
}

// The floor: the engine reading the same rows (the uncompleted tasks, then the first
// task's attachments), then the grid's own best fit of the loaded list.
void BM_Work_FirstShowing_RawReadAndBestFit(benchmark::State &state)
{
    WorkWindow &w = workWindow();
    w.panel->taskList().close();
    w.panel->activate();
    QCoreApplication::processEvents();
    if (!w.listShown()) {
        state.SkipWithError("the task list is not loaded");
        return;
    }
    bench::measureRawReadThenBestFit(
        state,
        [&] {
            const int tasks = bench::readAllRows(w.db.handle(), kUncompletedSql);
            const int files = bench::readAllRows(w.db.handle(), kFirstFilesSql);
            return tasks == kUncompleted && files == 2;
        },
        [&] { w.panel->taskGrid()->bestFit(); }, "the raw read did not return the tasks and attachments");
}

BENCHMARK(BM_Work_FirstShowing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Work_FirstShowing_RawReadAndBestFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// --- the search by subject ---

void BM_Work_SearchBySubject(benchmark::State &state)
{
    WorkWindow &w = workWindow();
    w.panel->searchField()->setCurrentIndex(kSubjectItem);
    w.panel->searchText()->setText(kSubjectText);
    bench::measurePanelSearch(
        state, [&] { w.panel->searchTasks(); }, [&] { return w.panel->taskList().recordCount(); }, w.boxes, kTasks);
}

void BM_Work_SearchBySubject_Raw(benchmark::State &state)
{
    bench::measureRawSearch(state, workWindow().db.handle(), kSearchSql, kTasks);
}

BENCHMARK(BM_Work_SearchBySubject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(3);
BENCHMARK(BM_Work_SearchBySubject_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(3);

const bool declared =
    bench::declareComparison({"work: first showing of 50,000 of 100,000 tasks (read+best fit)",
                              {"BM_Work_FirstShowing"},
                              {"BM_Work_FirstShowing_RawReadAndBestFit"},
                              {bench::Goal::RatioAtMost, 2.0}})
    && bench::declareComparison({"work: search 100,000 tasks by subject",
                                 {"BM_Work_SearchBySubject"},
                                 {"BM_Work_SearchBySubject_Raw"},
                                 {bench::Goal::RatioAtMost, 1.5}});

} // namespace
