// The closing table of a benchmark run: for each comparison the program's figure, the
// raw engine's figure from the same run, their ratio and whether the goal is met; then
// the growth checks and any notes the benchmarks left. Benchmarks declare what to
// compare next to themselves; the reporter collects the runs and prints the table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Where a figure comes from: a run ("BM_Name" or "BM_Name/arg") and what of it.
struct Figure {
    enum Source {
        RealTime, // wall-clock time per iteration
        CpuTime,  // this process's CPU time per iteration (waits for the disk left out)
        Bytes,    // the counter named below
    };
    Figure(std::string run, Source source = RealTime, std::string counter = {})
        : run(std::move(run)), source(source), counter(std::move(counter))
    {
    }

    std::string run;
    Source source;
    std::string counter; // with Bytes only
};

struct Goal {
    enum Kind {
        RatioAtMost,        // ours / raw <= limit
        MillisecondsAtMost, // ours <= limit, per iteration
        None,               // only shown beside the raw figure
    };
    Kind kind;
    double limit;
};

// Only shown beside the raw figure.
inline constexpr Goal kNoGoal{Goal::None, 0};

struct Comparison {
    std::string what;
    Figure ours;
    Figure raw;
    Goal goal;
};

// Linear growth: each run's time divided by its size stays within `limit` times the
// smallest such figure. A size of 1 for every run checks that the time does not grow.
struct GrowthCheck {
    std::string what;
    std::vector<std::string> runs;
    std::vector<double> sizes;
    double limit;
};

// Declarations, made at static initialisation; each returns true so it can initialise
// a file-scope constant next to the benchmark it belongs to.
bool declareComparison(Comparison comparison);
bool declareGrowthCheck(GrowthCheck check);
// A line printed under the table (a query plan, a remark on the data); any time.
void addNote(const std::string &note);

// The console output as usual, keeping every run for the table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run> &reports) override;
    void printSummary(std::ostream &out) const;
    // The same comparisons, growth checks and notes as one JSON object, for tools that
    // gather the figures of several runs: figures in seconds or bytes, "met" true, false
    // or null (no goal), "error" instead of figures when a run failed.
    void writeJson(std::ostream &out) const;

private:
    struct ComparedFigures {
        const Comparison *comparison = nullptr;
        double ours = 0;
        double raw = 0;
        std::string missing; // why there are no figures, or empty
    };
    struct GrowthFigures {
        const GrowthCheck *check = nullptr;
        std::vector<double> perSize; // seconds per unit of size, one per run
        std::string missing;
    };
    // Every declared comparison and growth check with its figures, leaving out those
    // whose runs were not run at all (another filter, or another executable's).
    std::vector<ComparedFigures> comparedFigures() const;
    std::vector<GrowthFigures> growthFigures() const;

    struct Result {
        double seconds = 0;                 // real time per iteration
        double cpuSeconds = 0;              // CPU time per iteration
        std::map<std::string, double> counters;
        std::string error;                  // the run's error, or empty
    };
    // The figure's value (seconds, or the counter's), or false with why not in `missing`.
    bool value(const Figure &figure, double &out, std::string &missing) const;

    std::map<std::string, Result> results_; // by run name
};

} // namespace bench
