// The organiser's start on a long-used file (bench::startContents()), as its user waits
// for it: from the spawn of the process until the main window is on the screen with
// its first showing loaded (both group trees, the root's contacts with the first
// contact's logs, the memo root's memos) and the event loop is idle. Ours is the
// program's own start (bench_start_organiser); the raw twin (bench_start_raw) opens the
// file with the raw engine, reads the same rows with the same statements and shows one
// empty window. Both are spawned in turn, several times each, on the same copy of the
// file; each figure is the median of its runs.
//
// The start's automatic backup is off in these runs: it begins two seconds after the
// window is on the screen and runs off the user-interface thread, so it is no part of
// the start; bench_backup measures it (BM_FirstShowing, BM_AutomaticBackupRun).
#include "BenchDatabase.h"
#include "StartReport.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "backup/BackupSettings.h"
#include "data/ConnectionString.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7; // measured starts of each, after one unmeasured start of each
constexpr int kStartTimeoutMs = 120000;

enum class Starter { Ours, RawTwin };

struct Start {
    double seconds = 0; // from the spawn until the report's idle moment
    bench::StartFigures figures;
};

struct Starts {
    std::vector<Start> ours;
    std::vector<Start> raw;
    std::string error; // why there are none
};

// The program spawned on `folder` until it exits after its start report; throws
// std::runtime_error with what went wrong.
Start spawnStart(const QString &program, const QString &folder, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments({folder});
    const QString name = QDir(program).dirName();
    const int64_t spawned = bench::monotonicNanoseconds();
    process.start();
    if (!process.waitForFinished(kStartTimeoutMs)) {
        const QString why = process.error() == QProcess::FailedToStart ? process.errorString()
                                                                          : QStringLiteral("no end within 120 s");
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(name.toStdString() + ": " + why.toStdString());
    }
    const QByteArray errors = process.readAllStandardError().trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(name.toStdString() + " ended with code " + std::to_string(process.exitCode()) + ": "
                                 + errors.toStdString());
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (const std::optional<bench::StartFigures> figures = bench::parseStartReport(line.toStdString()))
            return {double(figures->at("idle_ns") - spawned) / 1e9, *figures};
    throw std::runtime_error(name.toStdString() + " printed no start report: " + errors.toStdString());
}

// Ours must show the rows the raw twin read: a start that shows less is no faster start.
void checkSameRows(const Start &ours, const Start &raw)
{
    for (const auto &[name, rows] : raw.figures) {
        if (name == "idle_ns" || name == "rss_bytes" || name == "heap_bytes" || name == "text_bytes")
            continue;
        const auto shown = ours.figures.find(name);
        if (shown == ours.figures.end() || shown->second != rows)
            throw std::runtime_error("the organiser's start shows " + name + " = "
                                     + (shown == ours.figures.end() ? std::string("nothing") : std::to_string(shown->second))
                                     + ", the raw twin read " + std::to_string(rows));
    }
}

Starts measureStarts()
{
    bench::ensureApplication(); // the folder of the programs, and the spawning
    Starts starts;
    try {
        const bench::BenchDatabase source(bench::startContents());
        QTemporaryDir startFolder; // the copy the programs start on, alone in its folder
        QTemporaryDir configFolder; // the user's settings: the automatic backups off
        if (!startFolder.isValid() || !configFolder.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        if (!QFile::copy(data::databasePathIn(source.folder()), data::databasePathIn(startFolder.path())))
            throw std::runtime_error("cannot copy the database file into " + startFolder.path().toStdString());
        backup::BackupSettings(configFolder.filePath(QStringLiteral("Orchidvale/orchidvale.ini"))).setAutomatic(false);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QDir programs(QCoreApplication::applicationDirPath());
        const QString ours = programs.filePath(QStringLiteral("bench_start_organiser"));
        const QString raw = programs.filePath(QStringLiteral("bench_start_raw"));
        // The first of each fills the page cache and is not counted.
        checkSameRows(spawnStart(ours, startFolder.path(), environment), spawnStart(raw, startFolder.path(), environment));
        for (int run = 0; run < kRuns; ++run) {
            starts.ours.push_back(spawnStart(ours, startFolder.path(), environment));
            starts.raw.push_back(spawnStart(raw, startFolder.path(), environment));
            checkSameRows(starts.ours.back(), starts.raw.back());
        }
    } catch (const std::exception &e) {
        starts.error = e.what();
    }
    return starts;
}

const Starts &measuredStarts()
{
    static const Starts starts = measureStarts();
    return starts;
}

template <typename Figure>
double median(const std::vector<Start> &starts, Figure figure)
{
    std::vector<double> values;
    for (const Start &start : starts)
        values.push_back(figure(start));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double medianFigure(const std::vector<Start> &starts, const std::string &name)
{
    return median(starts, [&name](const Start &start) { return double(start.figures.at(name)); });
}

// Reports the median of the starts measured once for both benchmarks.
void BM_Start(benchmark::State &state, Starter starter)
{
    const Starts &starts = measuredStarts();
    if (!starts.error.empty()) {
        state.SkipWithError(starts.error.c_str());
        return;
    }
    const std::vector<Start> &runs = starter == Starter::Ours ? starts.ours : starts.raw;
    const double seconds = median(runs, [](const Start &start) { return start.seconds; });
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.counters["runs"] = double(runs.size());
    state.counters["rss_bytes"] = medianFigure(runs, "rss_bytes");
    state.counters["heap_bytes"] = medianFigure(runs, "heap_bytes");
    if (starter == Starter::RawTwin)
        state.counters["text_bytes"] = medianFigure(runs, "text_bytes");
}

BENCHMARK_CAPTURE(BM_Start, Ours, Starter::Ours)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, RawTwin, Starter::RawTwin)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

const bool startDeclared =
    bench::declareComparison({"start until idle, ours / raw twin", {"BM_Start/Ours"}, {"BM_Start/RawTwin"},
                              {bench::Goal::RatioAtMost, 1.2}})
    && bench::declareComparison({"  resident memory at idle", {"BM_Start/Ours", bench::Figure::Bytes, "rss_bytes"},
                                 {"BM_Start/RawTwin", bench::Figure::Bytes, "rss_bytes"}, bench::kNoGoal})
    && bench::declareComparison({"  heap in use at idle", {"BM_Start/Ours", bench::Figure::Bytes, "heap_bytes"},
                                 {"BM_Start/RawTwin", bench::Figure::Bytes, "heap_bytes"}, bench::kNoGoal})
    && bench::declareComparison({"  heap in use at idle / text bytes read", {"BM_Start/Ours", bench::Figure::Bytes, "heap_bytes"},
                                 {"BM_Start/RawTwin", bench::Figure::Bytes, "text_bytes"}, bench::kNoGoal});

} // namespace
