/*
 * Prints a family's figures as two lines and reads a numeric argument given as a name followed by
 * its value.
 */
#include "Figures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace reliability {

int Figures::report(const QString &line) const
{
    std::printf("%s\n", line.toUtf8().constData());
    std::printf("figures: cycles=%ld faults=%ld cuts=%ld fuzzed=%ld lost=%ld integrity=%ld silent=%ld hangs=%ld\n",
                crashCycles, injectedFaults, powerCuts, filesFuzzed, rowsLost, integrityFailures, silentFailures,
                hangs);
    std::fflush(stdout);
    return failed() ? 1 : 0;
}

std::uint64_t numberArgument(int argc, char **argv, const char *name, std::uint64_t fallback)
{
    // Stops before the last argument so a name always has a value after it; a name given last
    // falls back.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::strtoull(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

} // namespace reliability
