#include "Summary.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

std::vector<Comparison> &comparisons()
{
    static std::vector<Comparison> all;
    return all;
}

std::vector<GrowthCheck> &growthChecks()
{
    static std::vector<GrowthCheck> all;
    return all;
}

std::vector<std::string> &notes()
{
    static std::vector<std::string> all;
    return all;
}

std::string format(const char *pattern, double value)
{
    char out[64];
    std::snprintf(out, sizeof out, pattern, value);
    return out;
}

std::string shown(const Figure &figure, double value)
{
    return figure.source == Figure::Bytes ? format("%.2f MiB", value / (1024.0 * 1024.0)) : format("%.3f ms", value * 1e3);
}

std::string shownGoal(const Goal &goal)
{
    if (goal.kind == Goal::None)
        return "none";
    return goal.kind == Goal::RatioAtMost ? format("ratio <= %g", goal.limit) : format("<= %g ms", goal.limit);
}

// "yes", "NO", or "-" where there is no goal.
const char *shownMet(const Goal &goal, double ours, double ratio)
{
    if (goal.kind == Goal::None)
        return "-";
    const bool met = goal.kind == Goal::RatioAtMost ? ratio <= goal.limit : ours * 1e3 <= goal.limit;
    return met ? "yes" : "NO";
}

std::string padded(const std::string &text, size_t width)
{
    // Column widths count characters; every label here is ASCII.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

} // namespace

bool declareComparison(Comparison comparison)
{
    comparisons().push_back(std::move(comparison));
    return true;
}

bool declareGrowthCheck(GrowthCheck check)
{
    growthChecks().push_back(std::move(check));
    return true;
}

void addNote(const std::string &note)
{
    notes().push_back(note);
}

void SummaryReporter::ReportRuns(const std::vector<Run> &reports)
{
    // With repetitions, the median stands for the run; it comes after the repetitions.
    for (const Run &run : reports) {
        if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
            continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        Result &result = results_[name];
        result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        result.cpuSeconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[counter, value] : run.counters)
            result.counters[counter] = value.value;
        result.error = run.error_occurred ? run.error_message : std::string();
    }
    ConsoleReporter::ReportRuns(reports);
}

bool SummaryReporter::value(const Figure &figure, double &out, std::string &missing) const
{
    const auto found = results_.find(figure.run);
    if (found == results_.end()) {
        missing = "not run";
        return false;
    }
    if (!found->second.error.empty()) {
        missing = "error: " + found->second.error;
        return false;
    }
    if (figure.source == Figure::RealTime) {
        out = found->second.seconds;
        return true;
    }
    if (figure.source == Figure::CpuTime) {
        out = found->second.cpuSeconds;
        return true;
    }
    const auto counter = found->second.counters.find(figure.counter);
    if (counter == found->second.counters.end()) {
        missing = "no counter " + figure.counter;
        return false;
    }
    out = counter->second;
    return true;
}

void SummaryReporter::printSummary(std::ostream &out) const
{
    const size_t widths[] = {50, 14, 14, 8, 13, 14, 5};
    const char *headings[] = {"comparison", "ours", "raw", "ratio", "ours - raw", "goal", "met"};
    out << "\nSummary: the program's engine layer against the raw engine, same data, same run\n";
    std::string line;
    for (size_t i = 0; i < std::size(headings); ++i)
        line += padded(headings[i], widths[i]);
    out << line << '\n' << std::string(line.size(), '-') << '\n';
    for (const Comparison &c : comparisons()) {
        double ours = 0, raw = 0;
        std::string missing;
        if (!value(c.ours, ours, missing) || !value(c.raw, raw, missing)) {
            if (missing != "not run")
                out << padded(c.what, widths[0]) << missing << '\n';
            continue;
        }
        const double ratio = raw > 0 ? ours / raw : 0;
        out << padded(c.what, widths[0]) << padded(shown(c.ours, ours), widths[1]) << padded(shown(c.raw, raw), widths[2])
            << padded(format("%.2fx", ratio), widths[3]) << padded(shown(c.ours, ours - raw), widths[4])
            << padded(shownGoal(c.goal), widths[5]) << shownMet(c.goal, ours, ratio) << '\n';
    }
    for (const GrowthCheck &g : growthChecks()) {
        std::vector<double> perSize;
        std::string detail, missing;
        for (size_t i = 0; i < g.runs.size(); ++i) {
            double seconds = 0;
            if (!value(Figure(g.runs[i]), seconds, missing))
                break;
            perSize.push_back(seconds / g.sizes[i]);
            detail += (detail.empty() ? "" : ", ") + g.runs[i] + format(": %.3f us", perSize.back() * 1e6);
        }
        if (perSize.size() != g.runs.size())
            continue;
        const auto [low, high] = std::minmax_element(perSize.begin(), perSize.end());
        const double spread = *high / *low;
        out << '\n' << g.what << "\n  " << detail << "\n  largest / smallest = "
            << format("%.2f", spread) << format(" (goal <= %.2f): ", g.limit) << (spread <= g.limit ? "met" : "NOT met")
            << '\n';
    }
    for (const std::string &note : notes())
        out << '\n' << note << '\n';
}

} // namespace bench
