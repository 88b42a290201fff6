// The figures one family of the harness reports: its own line for the reader, and a line
// of counts the script adds up into the closing line. A family exits non-zero when any of
// the failure counts is above zero.
#pragma once

#include <QString>

#include <cstdint>
#include <random>

namespace reliability {

struct Figures {
    long crashCycles = 0;
    long injectedFaults = 0;
    long powerCuts = 0;
    long filesFuzzed = 0;
    long rowsLost = 0;          // rows reported stored that the file no longer holds
    long integrityFailures = 0; // files failing the engine's check, or half-done commands
    long silentFailures = 0;    // failures nobody was told of, or refusals without the message
    long hangs = 0;             // runs that did not end within their time

    bool failed() const { return rowsLost + integrityFailures + silentFailures + hangs > 0; }
    // Prints `line` (the family's own figures), then the counts line the script reads;
    // returns the exit code: 0 when nothing failed.
    int report(const QString &line) const;
};

// The random source of a run: one seed replays the same run.
using Random = std::mt19937_64;

// The value of `--name N` among the arguments, or `fallback`.
std::uint64_t numberArgument(int argc, char **argv, const char *name, std::uint64_t fallback);

} // namespace reliability
