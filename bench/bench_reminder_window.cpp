// The reminder window's own tick (listDueReminders) over 100,000 tasks and 100,000 memos,
// its widgets offscreen: a second in which nothing is due (the usual tick), and the
// second in which a few reminders fall due, listed and the window shown. Each beside
// the raw engine running the check's statement for the same second.
#include "BenchDatabase.h"
#include "CountingMessageBoxes.h"
#include "ReminderCheck.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "controls/UnboundGrid.h"
#include "data/DateText.h"
#include "platform/Clock.h"
#include "reminders/ReminderTargets.h"
#include "reminders/ReminderWindow.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

class BenchClock final : public platform::Clock {
public:
    QDateTime now() const override { return now_; }
    QDateTime now_;
};

// No row is clicked while measuring.
class NoJumps final : public reminders::ReminderTargets {
public:
    void showTask(qint64) override {}
    void showMemo(qint64) override {}
};

// The window created with the clock at `start`, so that its first tick checks that
// second alone.
struct ReminderBench {
    explicit ReminderBench(const QDateTime &start) : db(bench::largeDatabase())
    {
        clock.now_ = start;
        window = std::make_unique<reminders::ReminderWindow>(
            reminders::ReminderServices{db.connection(), jumps, clock, boxes, [] { return true; }});
        window->checkTimer().stop(); // ticked by hand
    }
    bench::BenchDatabase &db;
    BenchClock clock;
    NoJumps jumps;
    bench::CountingMessageBoxes boxes;
    std::unique_ptr<reminders::ReminderWindow> window;
};

// One second further on each tick, nothing due in any of them.
void BM_ReminderWindow_NothingDue(benchmark::State &state)
{
    bench::ensureApplication();
    QDateTime now = data::parseProgramDateTime(QString::fromLatin1(bench::kQuietMoment));
    ReminderBench b(now);
    for (auto _ : state) {
        b.clock.now_ = now;
        b.window->listDueReminders();
        now = now.addSecs(1);
    }
    if (b.boxes.shown > 0 || b.window->reminderList()->rowCount() > 0)
        state.SkipWithError("the quiet check listed reminders or showed a box");
}

// The due second, reached again each time by setting the clock back to it from the
// second after (that step is not measured).
void BM_ReminderWindow_FewDue(benchmark::State &state)
{
    bench::ensureApplication();
    const QDateTime due = data::parseProgramDateTime(QString::fromLatin1(bench::kReminderMoment));
    ReminderBench b(due);
    int listed = 0;
    for (auto _ : state) {
        b.clock.now_ = due;
        b.window->listDueReminders();
        state.PauseTiming();
        listed += b.db.dueReminders();
        b.clock.now_ = due.addSecs(1);
        b.window->listDueReminders();
        state.ResumeTiming();
    }
    if (b.boxes.shown > 0 || b.window->reminderList()->rowCount() != listed)
        state.SkipWithError("the check did not list exactly the due reminders");
    state.counters["due"] = b.db.dueReminders();
}

void BM_ReminderWindow_Raw_FewDue(benchmark::State &state)
{
    bench::rawReminderCheck(state, bench::kStoredReminderMoment, bench::largeDatabase().dueReminders());
}

void BM_ReminderWindow_Raw_NothingDue(benchmark::State &state)
{
    bench::rawReminderCheck(state, bench::kStoredQuietMoment, 0);
}

BENCHMARK(BM_ReminderWindow_NothingDue)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_ReminderWindow_Raw_NothingDue)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_ReminderWindow_FewDue)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);
BENCHMARK(BM_ReminderWindow_Raw_FewDue)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

const bool declared = bench::declareComparison({"reminder window tick, nothing due, 100,000 tasks + 100,000 memos",
                                                {"BM_ReminderWindow_NothingDue"},
                                                {"BM_ReminderWindow_Raw_NothingDue"},
                                                {bench::Goal::MillisecondsAtMost, 0.5}})
                      && bench::declareComparison({"reminder window tick, a few due, 100,000 tasks + 100,000 memos",
                                                   {"BM_ReminderWindow_FewDue"},
                                                   {"BM_ReminderWindow_Raw_FewDue"},
                                                   {bench::Goal::MillisecondsAtMost, 0.5}});

} // namespace
