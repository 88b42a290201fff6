// orchidvale_bench: runs the benchmarks (Google Benchmark's usual flags apply), then
// prints the summary table comparing each with the raw engine. With
// --summary_json=FILE it also writes that summary to FILE as JSON.
#include "Summary.h"
#include "platform/Console.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr char kJsonFlag[] = "--summary_json=";

// Takes --summary_json=FILE out of the arguments (the library refuses flags it does not
// know) and returns FILE, or empty when it is not given.
std::string takeJsonPath(int &argc, char *argv[])
{
    std::string path;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], kJsonFlag, std::strlen(kJsonFlag)) == 0)
            path = argv[i] + std::strlen(kJsonFlag);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string jsonPath = takeJsonPath(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colours only on a terminal, so that a saved log stays plain text.
    bench::SummaryReporter reporter(platform::isTerminal(stdout) ? benchmark::ConsoleReporter::OO_Defaults
                                                           : benchmark::ConsoleReporter::OO_Tabular);
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception &e) {
        // Making or filling a benchmark database failed; the engine's message says why.
        std::cerr << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
    reporter.printSummary(std::cout);
    benchmark::Shutdown();
    if (!jsonPath.empty()) {
        std::ofstream json(jsonPath);
        reporter.writeJson(json);
        json.close();
        if (!json) {
            std::cerr << argv[0] << ": cannot write the summary to " << jsonPath << '\n';
            return 1;
        }
    }
    return 0;
}
