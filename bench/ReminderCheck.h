// The reminder check as the engine sees it, shared by the engine and the window
// benchmarks: its two lines, and its raw twin on the large database's handle.
#pragma once

#include <string>

namespace benchmark {
class State;
}

namespace bench {

inline constexpr char kReminderViewLine[] = "SELECT * FROM NOTE_VIEW";
inline constexpr char kReminderConditionLine[] = "WHERE NTE_NOT_DTE=:DTE";

// The two lines as the dataset joins them into one statement.
std::string reminderCheckSql();

// The statement prepared, bound to one stored moment and stepped through, every cell
// read, once per iteration; fails the run when it does not find exactly `due` rows.
void rawReminderCheck(benchmark::State &state, const std::string &storedMoment, int due);

} // namespace bench
