// The measuring loops the panel benchmarks share: a panel's search clicked over and
// over, the raw engine's same query, and the raw read of what a panel lists followed
// by the grid's own best fit.
#pragma once

#include "CountingMessageBoxes.h"
#include "RawEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace bench {

// Each iteration runs the panel's search `click`; the repaint after it is left out as
// not the click's own cost. `found` reads how many rows the list holds; a box shown or
// nothing found spoils the run. `scanned` rows count as processed per iteration.
inline void measurePanelSearch(benchmark::State &state, const std::function<void()> &click,
                               const std::function<int()> &found, const CountingMessageBoxes &boxes,
                               int64_t scanned)
{
    for (auto _ : state) {
        click();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const int rows = found();
    if (boxes.shown != 0 || rows == 0)
        state.SkipWithError(("the search found nothing: " + boxes.lastText.toStdString()).c_str());
    state.counters["found"] = rows;
    state.SetItemsProcessed(state.iterations() * scanned);
}

// The raw engine running `sql` each iteration, as the panel's search does.
inline void measureRawSearch(benchmark::State &state, sqlite3 *db, const std::string &sql, int64_t scanned)
{
    int found = 0;
    for (auto _ : state)
        found = readAllRows(db, sql);
    if (found == 0)
        state.SkipWithError("the raw search found nothing");
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * scanned);
}

// Each iteration runs the raw `read` (false: it did not return what the panel lists,
// which ends the run with `readFailure`) and then the grid's `bestFit`; the two parts
// are reported on their own as read_ms and best_fit_ms.
inline void measureRawReadThenBestFit(benchmark::State &state, const std::function<bool()> &read,
                                      const std::function<void()> &bestFit, const char *readFailure)
{
    using Clock = std::chrono::steady_clock;
    double readSeconds = 0, bestFitSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool complete = read();
        const Clock::time_point readDone = Clock::now();
        bestFit();
        const Clock::time_point fitted = Clock::now();
        readSeconds += std::chrono::duration<double>(readDone - start).count();
        bestFitSeconds += std::chrono::duration<double>(fitted - readDone).count();
        if (!complete) {
            state.SkipWithError(readFailure);
            break;
        }
    }
    state.counters["read_ms"] = benchmark::Counter(readSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["best_fit_ms"] = benchmark::Counter(bestFitSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

} // namespace bench
