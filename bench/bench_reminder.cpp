// The reminder check: NOTE_VIEW over 100,000 tasks and 100,000 memos, asked for the
// reminders due in one second, as the reminder window does on every tick (close, set
// the text and the parameter, open, read each row). Against the raw prepare / bind /
// step of the same statement with the stored moment.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "ReminderCheck.h"
#include "Summary.h"

#include "data/Dataset.h"
#include "data/DateText.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <string>

namespace {

// The engine's plan for the check, one line per step, to show that both branches of
// the view seek their reminder-moment index.
std::string queryPlan(sqlite3 *db)
{
    bench::RawStatement explain(db, "EXPLAIN QUERY PLAN " + bench::reminderCheckSql());
    explain.bindText(1, bench::kStoredReminderMoment);
    std::string plan = "Query plan of the reminder check (EXPLAIN QUERY PLAN):";
    const int columns = sqlite3_column_count(explain.handle());
    while (explain.step()) {
        plan += "\n ";
        for (int c = 0; c < columns; ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(explain.handle(), c));
            plan += std::string(c ? " | " : " ") + (text ? text : "");
        }
    }
    return plan;
}

void BM_ReminderCheck_Dataset(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    data::Dataset check(db.connection(), data::WriteMode::Immediate, QStringLiteral("Nte_Quy"));
    const QDateTime second = data::parseProgramDateTime(QString::fromLatin1(bench::kReminderMoment));
    for (auto _ : state) {
        check.close();
        check.clearSql();
        check.addSql(QString::fromLatin1(bench::kReminderViewLine));
        check.addSql(QString::fromLatin1(bench::kReminderConditionLine));
        check.setParam(QStringLiteral("DTE"), second);
        check.open();
        int due = 0;
        while (!check.eof()) {
            const QDateTime moment = check.value(QStringLiteral("NTE_NOT_DTE")).toDateTime();
            const QString cells[] = {check.asString(QStringLiteral("TYP")), check.asString(QStringLiteral("NTE_TITLE")),
                                     moment.toString(QStringLiteral("yyyy/MM/dd")), moment.toString(QStringLiteral("hh:mm:ss")),
                                     QString::number(check.asInteger(QStringLiteral("NTE_ID")))};
            benchmark::DoNotOptimize(cells);
            ++due;
            check.next();
        }
        if (due != db.dueReminders()) {
            state.SkipWithError("the check did not find exactly the due reminders");
            break;
        }
    }
    state.counters["due"] = db.dueReminders();
}

void BM_ReminderCheck_Raw(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    static bool planNoted = false;
    if (!planNoted) {
        bench::addNote(queryPlan(db.handle()));
        planNoted = true;
    }
    bench::rawReminderCheck(state, bench::kStoredReminderMoment, db.dueReminders());
}

// A second in which nothing is due: the floor of the reminder window's usual tick.
void BM_ReminderCheck_Raw_NothingDue(benchmark::State &state)
{
    bench::rawReminderCheck(state, bench::kStoredQuietMoment, 0);
}

BENCHMARK(BM_ReminderCheck_Dataset)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_ReminderCheck_Raw)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_ReminderCheck_Raw_NothingDue)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

const bool declared = bench::declareComparison({"reminder check, 100,000 tasks + 100,000 memos",
                                                {"BM_ReminderCheck_Dataset"},
                                                {"BM_ReminderCheck_Raw"},
                                                {bench::Goal::MillisecondsAtMost, 0.5}});

} // namespace
