/*
 * Keeps the benchmarks' comparisons, growth checks and notes in process-wide lists and turns them
 * into a closing table or JSON. Declarations fill the lists at static initialisation.
 * SummaryReporter::ReportRuns records each reported run's real time, CPU time, counters and error
 * under its name, then hands the reports to the console reporter. After the runs, printSummary and
 * writeJson both build their figures through comparedFigures and growthFigures, which look each
 * figure up with value. Declarations whose runs never ran are dropped, and those whose runs failed
 * keep the reason.
 */
#include "Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace bench {

namespace {

// A function-local static is built on its first call, so declarations from other files' static
// initialisers find the vector ready whatever order the files are initialised in.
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

// snprintf truncates at 63 characters plus the terminator.
std::string format(const char *pattern, double value)
{
    char out[64];
    std::snprintf(out, sizeof out, pattern, value);
    return out;
}

// Bytes figures are divided by 1024 * 1024, so 3145728 shows as "3.00 MiB". Both time sources are
// seconds shown as milliseconds, so 0.0125 shows as "12.500 ms".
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

// Whether the goal is met; none without a goal.
std::optional<bool> met(const Goal &goal, double ours, double ratio)
{
    if (goal.kind == Goal::None)
        return std::nullopt;
    // A MillisecondsAtMost limit is in milliseconds and ours in seconds, hence the * 1e3: ours
    // 0.0042 against a limit of 5 gives 4.2 <= 5, met.
    return goal.kind == Goal::RatioAtMost ? ratio <= goal.limit : ours * 1e3 <= goal.limit;
}

double ratioOf(double ours, double raw)
{
    // Gives 0 when raw is zero or negative, avoiding a division by zero; writeJson reports that
    // case as null instead.
    return raw > 0 ? ours / raw : 0;
}

// "yes", "NO", or "-" where there is no goal.
const char *shownMet(const Goal &goal, double ours, double ratio)
{
    const std::optional<bool> isMet = met(goal, ours, ratio);
    return !isMet ? "-" : *isMet ? "yes" : "NO";
}

// The spread is the largest per-size figure over the smallest, e.g. {2e-6, 2.5e-6} gives 1.25.
double spreadOf(const std::vector<double> &perSize)
{
    const auto [low, high] = std::minmax_element(perSize.begin(), perSize.end());
    return *high / *low;
}

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 kept.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        } else
            out += c;
    }
    return out + '"';
}

// A JSON number; null for what JSON cannot hold (a ratio over nothing).
std::string number(double value)
{
    // NaN and infinity have no JSON form and become null; %.9g keeps nine significant digits.
    return std::isfinite(value) ? format("%.9g", value) : "null";
}

// A text at or past the width still gets one trailing space, so adjacent columns never run
// together.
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
        // Skips the mean, standard deviation and any other aggregate, keeping plain iterations and
        // the median.
        if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
            continue;
        // The key joins the function name and any args with '/', the form a Figure's run uses,
        // e.g. "BM_Backup/Plain".
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        Result &result = results_[name];
        // The adjusted times are per iteration in the run's unit; dividing by the unit's
        // multiplier gives seconds, e.g. 12.5 in kMillisecond becomes 0.0125.
        result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        result.cpuSeconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[counter, value] : run.counters)
            result.counters[counter] = value.value;
        // A later report under the same name overwrites the earlier one, clearing or replacing its
        // error.
        result.error = run.error_occurred ? run.error_message : std::string();
    }
    ConsoleReporter::ReportRuns(reports);
}

// Checks in order: the run was not reported, the run has an error, then the source. Bytes reads
// the counter named in the figure.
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

std::vector<SummaryReporter::ComparedFigures> SummaryReporter::comparedFigures() const
{
    std::vector<ComparedFigures> all;
    for (const Comparison &c : comparisons()) {
        ComparedFigures figures;
        figures.comparison = &c;
        // && short-circuits: raw is looked up only when ours was found, so missing holds the first
        // failure's reason.
        const bool found = value(c.ours, figures.ours, figures.missing) && value(c.raw, figures.raw, figures.missing);
        // Only "not run" drops a comparison. Errors and missing counters stay so the output shows
        // why there are no figures.
        if (found || figures.missing != "not run")
            all.push_back(std::move(figures));
    }
    return all;
}

std::vector<SummaryReporter::GrowthFigures> SummaryReporter::growthFigures() const
{
    std::vector<GrowthFigures> all;
    for (const GrowthCheck &g : growthChecks()) {
        GrowthFigures figures;
        figures.check = &g;
        // Stops at the first missing figure, so perSize may hold fewer entries than runs. sizes
        // needs an entry for each run, by index.
        for (size_t i = 0; i < g.runs.size() && figures.missing.empty(); ++i) {
            double seconds = 0;
            // Real time over the run's size, e.g. 0.02 s at size 10000 gives 2e-6 s per unit.
            if (value(Figure(g.runs[i]), seconds, figures.missing))
                figures.perSize.push_back(seconds / g.sizes[i]);
        }
        if (figures.missing != "not run")
            all.push_back(std::move(figures));
    }
    return all;
}

void SummaryReporter::printSummary(std::ostream &out) const
{
    // Widths pair with headings by index. The last column, "met", is not padded in the rows.
    const size_t widths[] = {50, 14, 14, 8, 13, 14, 5};
    const char *headings[] = {"comparison", "ours", "raw", "ratio", "ours - raw", "goal", "met"};
    out << "\nSummary: the program's engine layer against the raw engine, same data, same run\n";
    std::string line;
    for (size_t i = 0; i < std::size(headings); ++i)
        line += padded(headings[i], widths[i]);
    out << line << '\n' << std::string(line.size(), '-') << '\n';
    for (const ComparedFigures &f : comparedFigures()) {
        const Comparison &c = *f.comparison;
        if (!f.missing.empty()) {
            out << padded(c.what, widths[0]) << f.missing << '\n';
            continue;
        }
        const double ratio = ratioOf(f.ours, f.raw);
        // The "ours - raw" column uses ours' unit formatting for the difference.
        out << padded(c.what, widths[0]) << padded(shown(c.ours, f.ours), widths[1]) << padded(shown(c.raw, f.raw), widths[2])
            << padded(format("%.3gx", ratio), widths[3]) << padded(shown(c.ours, f.ours - f.raw), widths[4])
            << padded(shownGoal(c.goal), widths[5]) << shownMet(c.goal, f.ours, ratio) << '\n';
    }
    for (const GrowthFigures &f : growthFigures()) {
        // A growth check with a missing figure is left out of the text table; writeJson lists it
        // with its error.
        if (!f.missing.empty())
            continue;
        const GrowthCheck &g = *f.check;
        std::string detail;
        for (size_t i = 0; i < g.runs.size(); ++i)
            detail += (detail.empty() ? "" : ", ") + g.runs[i] + format(": %.3f us", f.perSize[i] * 1e6);
        const double spread = spreadOf(f.perSize);
        // Met when the spread is at most the limit, e.g. a spread of 1.25 against a limit of 1.50
        // is met.
        out << '\n' << g.what << "\n  " << detail << "\n  largest / smallest = "
            << format("%.2f", spread) << format(" (goal <= %.2f): ", g.limit) << (spread <= g.limit ? "met" : "NOT met")
            << '\n';
    }
    for (const std::string &note : notes())
        out << '\n' << note << '\n';
}

void SummaryReporter::writeJson(std::ostream &out) const
{
    out << "{\n  \"comparisons\": [";
    // The first entry is preceded by a newline and later ones by a comma and newline, so the array
    // never ends in a comma.
    const char *separator = "\n";
    for (const ComparedFigures &f : comparedFigures()) {
        const Comparison &c = *f.comparison;
        out << separator << "    {\"what\": " << quoted(c.what) << ", \"goal\": " << quoted(shownGoal(c.goal));
        separator = ",\n";
        if (!f.missing.empty()) {
            out << ", \"error\": " << quoted(f.missing) << "}";
            continue;
        }
        const double ratio = ratioOf(f.ours, f.raw);
        const std::optional<bool> isMet = met(c.goal, f.ours, ratio);
        out << ", \"unit\": " << quoted(c.ours.source == Figure::Bytes ? "bytes" : "seconds")
            << ", \"ours\": " << number(f.ours) << ", \"raw\": " << number(f.raw)
            << ", \"ratio\": " << number(f.raw > 0 ? ratio : NAN)
            << ", \"met\": " << (!isMet ? "null" : *isMet ? "true" : "false") << "}";
    }
    out << "\n  ],\n  \"growth_checks\": [";
    separator = "\n";
    for (const GrowthFigures &f : growthFigures()) {
        const GrowthCheck &g = *f.check;
        out << separator << "    {\"what\": " << quoted(g.what) << ", \"limit\": " << number(g.limit);
        separator = ",\n";
        if (!f.missing.empty()) {
            out << ", \"error\": " << quoted(f.missing) << "}";
            continue;
        }
        out << ", \"runs\": [";
        for (size_t i = 0; i < g.runs.size(); ++i)
            out << (i ? ", " : "") << "{\"run\": " << quoted(g.runs[i]) << ", \"seconds_per_size\": " << number(f.perSize[i])
                << "}";
        const double spread = spreadOf(f.perSize);
        // met is computed as in the table: true when the spread is at most the limit.
        out << "], \"spread\": " << number(spread) << ", \"met\": " << (spread <= g.limit ? "true" : "false") << "}";
    }
    out << "\n  ],\n  \"notes\": [";
    separator = "\n";
    for (const std::string &note : notes()) {
        out << separator << "    " << quoted(note);
        separator = ",\n";
    }
    out << "\n  ]\n}\n";
}

} // namespace bench
