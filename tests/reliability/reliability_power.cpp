// The power family: the crash family's scripted run of use with the fault VFS under the
// engine, the power cut at a seeded file operation; each run's file is checked as after a
// crash, and the next run goes on with it.
//
//   reliability_power [--cuts N] [--seed S]
#include "CrashLoop.h"
#include "FaultVfs.h"

#include <unistd.h>

int main(int argc, char **argv)
{
    using namespace reliability;
    if (isChild(argc, argv)) {
        runChild(argc, argv, [](long cut, std::uint64_t seed) {
            FaultVfs &vfs = FaultVfs::install();
            vfs.reset();
            // A machine without power stops there: nothing more reaches the disk.
            vfs.cutPowerAt(cut, seed, [] { _exit(0); });
        });
    }
    return runCrashLoop(argc, argv,
                        {"power", Ending::PowerCut, long(numberArgument(argc, argv, "--cuts", 10)),
                         numberArgument(argc, argv, "--seed", 1), "--cuts"});
}
