/*
 * Runs a crash or power-cut loop: the parent process makes a database in a temporary root, then
 * for each cycle forks and execs itself with --child, and the child runs a seeded UseScript
 * against that folder while writing to a shared side log. In Kill mode the parent kills the child
 * after a seeded number of confirmed steps plus a seeded delay; in PowerCut mode it passes a --cut
 * value to the child's preparation and waits for the child to end. After each cycle the side log
 * is replayed and checked against the database file, and the loop stops at the first failing
 * cycle. In that case it keeps the root and prints a replay command; the totals go to
 * Figures::report.
 */
#include "CrashLoop.h"

#include "SideLog.h"
#include "StoredCheck.h"
#include "TestDatabase.h"
#include "UseScript.h"

#include "data/ConnectionString.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace reliability {

namespace {

// Exit codes the parent tells apart; an exec that fails in the forked process ends with 127
// instead.
constexpr int kChildRanEveryStep = 10;
constexpr int kChildFailed = 3;
constexpr long kChildTimeLimitMs = 30000; // a child still running then is a hang
// Default value of --steps when the parent passes none.
constexpr long kStepsPerChild = 400;

// Reads only "name value" pairs, so a name in the last position has no value and is ignored; an
// absent name gives an empty QString.
QString stringArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

// One seed per cycle, spread over the whole range.
std::uint64_t cycleSeed(std::uint64_t seed, long cycle)
{
    // The shifts and multiplications let neighbouring cycle numbers give seeds that differ in many
    // bits, not by one fixed step.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * std::uint64_t(cycle + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// How many steps the side log confirms from byte `from` on.
long confirmedSince(const QString &sideLog, qint64 from)
{
    QFile file(sideLog);
    // A missing log or a failed seek counts as zero confirmed steps.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return 0;
    const QByteArray added = file.readAll();
    // Each "\nOK " marks a line that starts with OK; the first line of the file has no newline
    // before it, so it is added only when reading from byte 0. Example: from 0, "OK 1\nOK 2\n"
    // counts 1 + 1 = 2.
    return added.count("\nOK ") + (from == 0 && added.startsWith("OK ") ? 1 : 0);
}

// Why the child stopped by itself, as it wrote it to the side log from byte `from` on.
QString childFailure(const QString &sideLog, qint64 from)
{
    QFile file(sideLog);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    const QByteArray added = file.readAll();
    const qsizetype at = added.lastIndexOf("FAIL ");
    // The last FAIL line wins; 5 skips the length of "FAIL ".
    return at < 0 ? QStringLiteral("(it gave no reason)") : QString::fromUtf8(added.mid(at + 5)).trimmed();
}

// exitCode stays -1 unless the child exited normally, for example when a signal ended it.
struct ChildEnd {
    bool hang = false;
    bool killed = false;
    int exitCode = -1;
};

// Waits up to `ms` for `pid` to end; true when it did.
bool waitFor(pid_t pid, long ms, int &status)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace

bool isChild(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child") == 0)
            return true;
    }
    return false;
}

void runChild(int argc, char **argv, const ChildPreparation &prepare)
{
    // Set before QApplication is built, so the child needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::uint64_t seed = numberArgument(argc, argv, "--seed", 1);
    try {
        // The preparation gets the cut and the seed before the script starts; in Kill mode no
        // --cut is passed, so it gets 0.
        if (prepare)
            prepare(long(numberArgument(argc, argv, "--cut", 0)), seed);
        UseScript script(stringArgument(argc, argv, "--folder"), stringArgument(argc, argv, "--log"), seed,
                         long(numberArgument(argc, argv, "--run", 0)));
        script.runSteps(long(numberArgument(argc, argv, "--steps", kStepsPerChild)));
    } catch (const std::exception &e) {
        // The parent reads why from the side log; the replay of the steps skips the line.
        SideLogWriter(stringArgument(argc, argv, "--log")).append(QStringLiteral("FAIL ") + QString::fromUtf8(e.what()).simplified());
        // _Exit ends at once without running destructors or atexit handlers, so the exit code and
        // the side log are all the parent gets.
        std::_Exit(kChildFailed);
    }
    // Flushed by hand because _Exit does not flush stdio buffers.
    std::fflush(nullptr);
    std::_Exit(kChildRanEveryStep);
}

int runCrashLoop(int argc, char **argv, const LoopOptions &options)
{
    QCoreApplication app(argc, argv);
    Figures figures;
    // The root is removed on return unless a failing cycle turns auto-removal off.
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/program");
    const QString sideLog = root.path() + QStringLiteral("/side.log");
    QDir().mkpath(folder);
    // A killed child never removes its temporary folders: they go with the root.
    const QByteArray childTemp = QFile::encodeName(root.path() + QStringLiteral("/tmp"));
    QDir().mkpath(QFile::decodeName(childTemp));
    QString output;
    // A failure to make the database ends the whole loop with status 2.
    if (testing_support::TestDatabase::runTool({data::databasePathIn(folder)}, &output) != 0) {
        std::fprintf(stderr, "%s: cannot make the database: %s\n", options.family, qPrintable(output));
        return 2;
    }
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    QElapsedTimer clock;
    clock.start();
    long batches = 0, confirmedBefore = 0;
    long cycle = 1;
    for (; cycle <= options.cycles; ++cycle) {
        // Each cycle gets its own Random, so a cycle's draws depend only on the seed and the cycle
        // number, which is what the printed replay command relies on.
        Random random(cycleSeed(options.seed, cycle));
        // Log size before this child starts, so confirmed counts and failure reasons read only
        // what this child appended; a missing log gives 0.
        const qint64 logStart = QFileInfo(sideLog).size();
        // The first cycles end during the start or the first steps; the later ones
        // anywhere in a stretch of use.
        const bool early = cycle <= 3;
        // In early cycles killAfter is 0, so the wait loop below ends at once and only the extra
        // delay of up to 250 ms applies; later cycles wait for 1 to 24 confirmed steps and then up
        // to 20 ms.
        const long killAfter = early ? 0 : std::uniform_int_distribution<long>(1, 24)(random);
        const long extraMs = std::uniform_int_distribution<long>(0, early ? 250 : 20)(random);
        const long cut = std::uniform_int_distribution<long>(1, early ? 60 : 700)(random);
        // The draws come in a fixed order; reordering them would change every cycle's values for
        // the same seed.
        const std::uint64_t childSeed = random();

        QList<QByteArray> args{self, "--child", "--folder", QFile::encodeName(folder), "--log", QFile::encodeName(sideLog),
                               "--seed", QByteArray::number(childSeed), "--run", QByteArray::number(cycle)};
        if (options.ending == Ending::PowerCut)
            args << "--cut" << QByteArray::number(qlonglong(cut));
        // argvChild points into the byte arrays held by args, which stay alive until execv copies
        // them.
        std::vector<char *> argvChild;
        for (QByteArray &arg : args)
            argvChild.push_back(arg.data());
        argvChild.push_back(nullptr);
        // Flushing before fork keeps buffered output from being written twice, once by the parent
        // and once by the child.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        // In the child, TMPDIR points into the root and execv replaces the process; the 127 exit
        // runs only if execv fails.
        if (pid == 0) {
            ::setenv("TMPDIR", childTemp.constData(), 1);
            ::execv(argvChild[0], argvChild.data());
            std::_Exit(127);
        }

        ChildEnd end;
        int status = 0;
        QElapsedTimer started;
        started.start();
        bool ended = false;
        if (options.ending == Ending::Kill) {
            // Waits for the seeded number of confirmed steps, then a seeded moment more.
            while (!ended && started.elapsed() < kChildTimeLimitMs && confirmedSince(sideLog, logStart) < killAfter) {
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // A hang is marked only when the limit passed without the child ending.
            if (!ended && started.elapsed() >= kChildTimeLimitMs)
                end.hang = true;
            if (!ended && !end.hang)
                ended = waitFor(pid, extraMs, status);
            // A child still running is killed and then reaped within 5 s.
            if (!ended) {
                ::kill(pid, SIGKILL);
                end.killed = true;
                ended = waitFor(pid, 5000, status);
            }
        } else {
            // In PowerCut mode the parent never kills the child unless it runs past the limit.
            ended = waitFor(pid, kChildTimeLimitMs, status);
            if (!ended) {
                end.hang = true;
                ::kill(pid, SIGKILL);
                ended = waitFor(pid, 5000, status);
            }
        }
        // A child not reaped even after SIGKILL also counts as a hang.
        if (!ended)
            end.hang = true;
        else if (WIFEXITED(status))
            end.exitCode = WEXITSTATUS(status);

        QStringList failures;
        if (end.hang) {
            ++figures.hangs;
            failures << QStringLiteral("the child did not end within %1 s").arg(kChildTimeLimitMs / 1000);
        }
        if (!end.killed && !end.hang) {
            // An exit code of 0 in PowerCut mode counts as a cut; any other code besides
            // kChildRanEveryStep counts as a silent failure, together with the child's own reason.
            // Killed and hung children are left out here.
            if (end.exitCode == 0 && options.ending == Ending::PowerCut)
                ++figures.powerCuts;
            else if (end.exitCode != kChildRanEveryStep) {
                ++figures.silentFailures;
                failures << QStringLiteral("the child ended with status %1 before it was stopped: %2")
                                .arg(end.exitCode)
                                .arg(childFailure(sideLog, logStart));
            }
        }
        if (options.ending == Ending::Kill && end.killed)
            ++figures.crashCycles;

        // The whole log is replayed each cycle, so subtracting confirmedBefore from the total
        // leaves only this cycle's batches.
        const SideLogReplay replay = replaySideLog(sideLog);
        const CheckOutcome outcome = checkAgainstSideLog(folder, replay);
        batches += replay.confirmed - confirmedBefore;
        if (!outcome.fileProblem.isEmpty()) {
            ++figures.integrityFailures;
            failures << outcome.fileProblem;
        }
        figures.rowsLost += outcome.verdict.rowsLost;
        figures.integrityFailures += outcome.verdict.halfDone;
        figures.silentFailures += outcome.verdict.undone;
        failures << outcome.verdict.findings;
        // When a step was running as the child ended, the parent appends Y or N, depending on
        // whether the check found it done, followed by its sequence number.
        if (replay.pending) {
            SideLogWriter(sideLog).append(QStringLiteral("%1 %2").arg(outcome.pendingDone ? QLatin1Char('Y') : QLatin1Char('N'))
                                              .arg(replay.pending->seq));
            if (outcome.pendingDone)
                ++batches;
        }
        // A pending step found done was already added to batches, so it also goes into
        // confirmedBefore; with 12 confirmed and the pending step done, this gives 13.
        confirmedBefore = replay.confirmed + (replay.pending && outcome.pendingDone ? 1 : 0);
        // The loop stops at the first failing cycle and prints at most 20 of its findings.
        if (!failures.isEmpty()) {
            root.setAutoRemove(false);
            std::printf("%s: cycle %ld failed (the step running: %s):\n", options.family, cycle,
                        replay.pending ? qPrintable(replay.pending->words.join(QLatin1Char(' '))) : "none");
            for (const QString &failure : failures.mid(0, 20))
                std::printf("  %s\n", qPrintable(failure));
            std::printf("%s: the file and its side log are kept in %s; replay: %s %s %ld --seed %llu\n", options.family,
                        qPrintable(root.path()), QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toUtf8().constData(),
                        options.replayCount, cycle, static_cast<unsigned long long>(options.seed));
            break;
        }
    }
    // After a break, cycle is the failing cycle; after a full run it is one past the end, so with
    // 50 cycles it stops at 51 and min gives 50.
    const long ran = std::min(cycle, options.cycles);
    const QString line =
        options.ending == Ending::Kill
            ? QStringLiteral("crash: %1 cycles, %2 batches checked, %3 rows lost, %4 integrity failures (%5 s)")
                  .arg(ran).arg(batches).arg(figures.rowsLost).arg(figures.integrityFailures)
                  .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
            : QStringLiteral("power: %1 cuts, %2 runs, %3 batches checked, %4 rows lost, %5 integrity failures (%6 s)")
                  .arg(figures.powerCuts).arg(ran).arg(batches).arg(figures.rowsLost).arg(figures.integrityFailures)
                  .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
    return figures.report(line);
}

} // namespace reliability
