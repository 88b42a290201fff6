// The loop that kills a scripted run again and again on one file: each cycle starts the
// same executable as a child that runs a stretch of use, ends it (a SIGKILL after a
// seeded number of confirmed steps, or a power cut inside the child), and checks the
// file against the side log before the next cycle goes on with the same file, so that
// damage accumulates as it would in real life.
#pragma once

#include "Figures.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace reliability {

enum class Ending {
    Kill,     // the parent sends SIGKILL
    PowerCut, // the child cuts its own power through the fault VFS
};

struct LoopOptions {
    const char *family;      // "crash" or "power": the first word of every line printed
    Ending ending;
    long cycles;
    std::uint64_t seed;
    const char *replayCount; // the argument that gives the number of cycles: "--cycles" or "--cuts"
};

// The parent: runs the cycles, prints the family's line and the figures; returns the
// exit code.
int runCrashLoop(int argc, char **argv, const LoopOptions &options);

// The child, when the arguments hold "--child": runs the scripted use and never returns.
// `prepare` runs first with the arguments' `--cut` and `--seed` (the power family arms its
// cut there). Ends with 0 at a power cut, 10 when every step ran, 3 when a step failed.
using ChildPreparation = std::function<void(long cut, std::uint64_t seed)>;
[[noreturn]] void runChild(int argc, char **argv, const ChildPreparation &prepare);
bool isChild(int argc, char **argv);

} // namespace reliability
