/*
 * Joins the reminder check's two lines and runs them through the raw engine on the large database,
 * failing the run when the count is wrong.
 */
#include "ReminderCheck.h"

#include "BenchDatabase.h"
#include "RawEngine.h"

#include <benchmark/benchmark.h>

namespace bench {

std::string reminderCheckSql()
{
    // Each line ends in CR LF, the last one too, which gives one statement with its :DTE
    // parameter.
    return std::string(kReminderViewLine) + "\r\n" + kReminderConditionLine + "\r\n";
}

void rawReminderCheck(benchmark::State &state, const std::string &storedMoment, int due)
{
    BenchDatabase &db = largeDatabase();
    const std::string sql = reminderCheckSql();
    for (auto _ : state) {
        RawStatement statement(db.handle(), sql);
        // :DTE is the statement's only parameter, so it has index 1.
        statement.bindText(1, storedMoment);
        RawRow row;
        int found = 0;
        while (statement.step()) {
            row.read(statement.handle());
            ++found;
        }
        if (found != due) {
            state.SkipWithError("the raw check did not find exactly the due reminders");
            break;
        }
    }
    state.counters["due"] = due;
}

} // namespace bench
