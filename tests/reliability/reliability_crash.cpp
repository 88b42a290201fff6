// The crash family: a scripted run of use killed with SIGKILL at a seeded moment, cycle
// after cycle on the same file, each time checked against what the run was told is stored.
//
//   reliability_crash [--cycles N] [--seed S]
#include "CrashLoop.h"

int main(int argc, char **argv)
{
    using namespace reliability;
    if (isChild(argc, argv))
        runChild(argc, argv, nullptr);
    return runCrashLoop(argc, argv,
                        {"crash", Ending::Kill, long(numberArgument(argc, argv, "--cycles", 30)),
                         numberArgument(argc, argv, "--seed", 1), "--cycles"});
}
