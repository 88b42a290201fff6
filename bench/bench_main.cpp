// orchidvale_bench: runs the benchmarks (Google Benchmark's usual flags apply), then
// prints the summary table comparing each with the raw engine.
#include "Summary.h"
#include "platform/Console.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char *argv[])
{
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
        std::cerr << "orchidvale_bench: " << e.what() << '\n';
        return 1;
    }
    reporter.printSummary(std::cout);
    benchmark::Shutdown();
    return 0;
}
