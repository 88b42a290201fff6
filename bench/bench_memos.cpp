// The memo panel shown offscreen at a usual window size: a calendar day picked over
// 100,000 memos (the statement applies format() to every reminder date), and a group
// of 50,000 memos selected until the grid is shown best fitted. Each beside its raw
// twin on the same connection handle: the same statement stepped through, every cell
// read (for the group, then the grid's own best fit of the loaded list).
#include "BenchDatabase.h"
#include "PanelMeasures.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "controls/DataGrid.h"
#include "data/Dataset.h"
#include "memos/MemoPanel.h"
#include "desktop/MessageBoxes.h"
#include "platform/SystemClock.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A day of the filled reminders: one memo every five minutes, 288 on the day.
const QDate kDay(2025, 3, 1);
constexpr int kMemosOnDay = 288;
constexpr char kDaySql[] = "SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='2025/03/01'";
constexpr qint64 kGroup = 2;
constexpr int kGroupMemos = 50000;
constexpr char kGroupSql[] = "SELECT * FROM NTE WHERE NTE_GUP_ID=2";

// Answers every box as if it were closed, and counts them: a box means the panel met
// an error, which spoils the run.
class CountingMessageBoxes final : public platform::MessageBoxes {
public:
    int shown = 0;
    QString lastText;

protected:
    Button present(Kind, QWidget *, const QString &, const QString &text, Buttons buttons, Icon) override
    {
        ++shown;
        lastText = text;
        return escapeAnswer(buttons);
    }
};

// The panel in a window of its own on a file of `memos` memos, shown once before any
// measuring.
struct MemoWindow {
    explicit MemoWindow(int memos) : db(bench::Contents{0, 0, 0, memos})
    {
        panel = new memos::MemoPanel(db.connection(), boxes, clock, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window.resize(1200, 700);
        window.show();
        QCoreApplication::processEvents();
    }

    bool listed(int rows) const { return boxes.shown == 0 && panel->memoList().recordCount() == rows; }
    std::string error() const { return boxes.lastText.toStdString(); }

    bench::BenchDatabase db;
    CountingMessageBoxes boxes;
    platform::SystemClock clock;
    QWidget window;
    memos::MemoPanel *panel;
};

// 100,000 memos filed over 50 groups.
MemoWindow &calendarWindow()
{
    bench::ensureApplication();
    static MemoWindow *window = new MemoWindow(100000); // lives until the process ends
    return *window;
}

// 50,000 memos, all in one group.
MemoWindow &groupWindow()
{
    bench::ensureApplication();
    static MemoWindow *window = [] {
        auto *w = new MemoWindow(kGroupMemos);
        w->db.connection().execute(QStringLiteral("UPDATE NTE SET NTE_GUP_ID=2"));
        return w;
    }();
    return *window;
}

// --- a calendar day ---

void BM_Memos_CalendarDay(benchmark::State &state)
{
    MemoWindow &w = calendarWindow();
    for (auto _ : state) {
        w.panel->showMemosOfDay(kDay);
        QCoreApplication::processEvents();
    }
    if (!w.listed(kMemosOnDay))
        state.SkipWithError(("the day's memos are not listed: " + w.error()).c_str());
    state.SetItemsProcessed(state.iterations() * w.db.contents().memos);
}

void BM_Memos_CalendarDay_Raw(benchmark::State &state)
{
    MemoWindow &w = calendarWindow();
    int found = 0;
    for (auto _ : state)
        found = bench::readAllRows(w.db.handle(), kDaySql);
    if (found != kMemosOnDay)
        state.SkipWithError("the raw statement did not find the day's memos");
    state.SetItemsProcessed(state.iterations() * w.db.contents().memos);
}

BENCHMARK(BM_Memos_CalendarDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Memos_CalendarDay_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// --- a group of 50,000 ---

void BM_Memos_SelectGroup(benchmark::State &state)
{
    MemoWindow &w = groupWindow();
    for (auto _ : state) {
        w.panel->showMemosOfGroup(kGroup);
        QCoreApplication::processEvents();
    }
    if (!w.listed(kGroupMemos))
        state.SkipWithError(("the group's memos are not listed: " + w.error()).c_str());
    state.SetItemsProcessed(state.iterations() * kGroupMemos);
}

// The floor: the engine reading the group's rows, then the grid's own best fit of the
// loaded list. The counters give the two parts.
void BM_Memos_SelectGroup_RawReadAndBestFit(benchmark::State &state)
{
    MemoWindow &w = groupWindow();
    w.panel->showMemosOfGroup(kGroup);
    QCoreApplication::processEvents();
    if (!w.listed(kGroupMemos)) {
        state.SkipWithError("the group's list is not loaded");
        return;
    }
    bench::measureRawReadThenBestFit(
        state, [&] { return bench::readAllRows(w.db.handle(), kGroupSql) == kGroupMemos; },
        [&] { w.panel->memoGrid()->bestFit(); }, "the raw read did not return the group's memos");
}

BENCHMARK(BM_Memos_SelectGroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Memos_SelectGroup_RawReadAndBestFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

const bool declared =
    bench::declareComparison({"memos: a calendar day over 100,000",
                              {"BM_Memos_CalendarDay"},
                              {"BM_Memos_CalendarDay_Raw"},
                              {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"memos: show a group of 50,000 (read+best fit)",
                                 {"BM_Memos_SelectGroup"},
                                 {"BM_Memos_SelectGroup_RawReadAndBestFit"},
                                 {bench::Goal::RatioAtMost, 2.0}});

} // namespace
