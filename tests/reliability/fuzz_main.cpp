// reliability_fuzz --seed S (--files N | --seconds T): seeded mutations of a real
// database, a real zip backup and the crafted hostile files, each fed in a child process
// to the zip reader and to the whole restore onto a live database. A file may be
// refused with a message or accepted when it is sound; a crash, a file that takes longer
// than its time, a refusal without a message, an unsound file accepted or a live file
// changed by a refusal is a failure: its input is kept under
// build/reliability-fuzz-failures/ with the command that replays it.
//
//   reliability_fuzz --replay FILE   feeds one kept file to the targets in this process.
//
// Crashes and refusals without a message count as silent failures, unsound files
// accepted and live files changed as integrity failures, files out of time as hangs.
#include "Figures.h"
#include "FuzzMutations.h"
#include "FuzzRestore.h"
#include "HostileFiles.h"
#include "data/ConnectionString.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <map>

using namespace reliability;
using testing_support::Hostile;

namespace {

const int kFileSeconds = 30; // a file fed longer than this is a hang
const int kBatch = 40;       // files per child process

bool hasFlag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

QString textArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int pageSizeOf(const QString &path)
{
    sqlite3 *db = nullptr;
    int size = 1024;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_key(db, data::kDatabasePassword, int(std::strlen(data::kDatabasePassword))) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            size = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return size;
}

// The files the mutations start from: a real database with rows, a real zip backup of
// one made by the program's backup, and every crafted hostile file that is a file.
QList<FuzzSeed> makeSeeds(const QDir &work)
{
    using backup::BackupKind;
    using testing_support::readFile;
    QList<FuzzSeed> seeds;
    seeds << FuzzSeed{QStringLiteral("real database"),
                      readFile(testing_support::realBackup(BackupKind::Plain, work.filePath(QStringLiteral("seed.mdb")),
                                                           QStringLiteral("种子客户"))),
                      false, true};
    seeds << FuzzSeed{QStringLiteral("real zip backup"),
                      readFile(testing_support::realBackup(BackupKind::Zip, work.filePath(QStringLiteral("seed.zip")),
                                                           QStringLiteral("种子客户"))),
                      true, false};
    struct Crafted { Hostile kind; const char *name; bool archive; bool keyed; };
    static const Crafted crafted[] = {
        {Hostile::Empty, "empty", false, false},
        {Hostile::RandomBytes, "random bytes", false, false},
        {Hostile::Text, "text", false, false},
        {Hostile::Truncated, "truncated", false, false},
        {Hostile::Flipped, "flipped", false, false},
        {Hostile::Unencrypted, "unencrypted", false, false},
        {Hostile::OtherPassword, "other password", false, false},
        {Hostile::OtherProgram, "other program", false, true},
        {Hostile::MissingColumn, "missing column", false, true},
        {Hostile::TriggerWipingContacts, "trigger", false, true},
        {Hostile::EndlessReminders, "endless reminders", false, true},
        {Hostile::EveryContactDue, "every contact due", false, true},
        {Hostile::ContactsAsView, "contacts as view", false, true},
        {Hostile::TextContactKey, "text key", false, true},
        {Hostile::ExtraView, "extra view", false, true},
        {Hostile::UniqueIndex, "unique index", false, true},
        {Hostile::CaseBlindNames, "case-blind names", false, true},
        {Hostile::VirtualTable, "virtual table", false, true},
        {Hostile::NotAnArchive, "not an archive", true, false},
        {Hostile::ArchiveWithoutDatabase, "archive without database", true, false},
        {Hostile::ParentSlash, "entry ../", true, false},
        {Hostile::ParentBackslash, "entry ..\\", true, false},
        {Hostile::AbsolutePath, "absolute entry", true, false},
        {Hostile::SymbolicLink, "symbolic link entry", true, false},
        {Hostile::Encrypted, "encrypted entry", true, false},
        {Hostile::LyingSize, "lying size", true, false},
        {Hostile::Inflating, "inflating", true, false},
        {Hostile::TwoDatabases, "two databases", true, false},
        {Hostile::TwoDatabasesDifferingInCase, "two databases differing in case", true, false},
        {Hostile::TwoDatabasesInFolders, "two databases in folders", true, false},
    };
    for (const Crafted &each : crafted) {
        const QString path = work.filePath(QStringLiteral("crafted") + (each.archive ? QStringLiteral(".zip") : QStringLiteral(".mdb")));
        QFile::remove(path);
        testing_support::craft(each.kind, path, work);
        seeds << FuzzSeed{QStringLiteral("crafted ") + QString::fromLatin1(each.name), readFile(path), each.archive, each.keyed};
        QFile::remove(path);
    }
    return seeds;
}

struct Tally {
    Figures figures;
    long databases = 0, archives = 0, refused = 0, accepted = 0, unsound = 0, silent = 0, crashes = 0, hangs = 0,
         liveChanged = 0;
};

// Where failing inputs are kept: build/reliability-fuzz-failures (the program lies in
// build/tests/reliability).
QString failureFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../reliability-fuzz-failures"));
}

void keepFailure(const QString &input, quint64 seed, long number, const QString &what, const QStringList &steps)
{
    QDir().mkpath(failureFolder());
    const QString kept = QDir(failureFolder()).filePath(
        QStringLiteral("seed%1-file%2.%3").arg(seed).arg(number).arg(QFileInfo(input).suffix()));
    QFile::remove(kept);
    QFile::copy(input, kept);
    say(QStringLiteral("fuzz: file %1 %2 (%3)").arg(number).arg(what, steps.join(QStringLiteral("; "))));
    say(QStringLiteral("fuzz: replay: %1 --replay %2").arg(QCoreApplication::applicationFilePath(), QDir::cleanPath(kept)));
}

// Feeds the files of `folder` (named by their number) to children, a new one after each
// crash or hang, and adds up what they say.
void runBatch(const QDir &folder, const QStringList &files, const std::map<QString, QStringList> &steps,
              quint64 seed, long firstNumber, Tally &tally)
{
    // A child's live folder is made in the batch's folder, so that a child killed
    // leaves nothing behind once the batch is removed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    int next = 0;
    while (next < files.size()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), folder.path(), QStringLiteral("--from"), QString::number(next)});
        int current = -1;
        QElapsedTimer sinceBegin;
        bool hung = false;
        QByteArray pending;
        auto take = [&] {
            pending += child.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                const QStringList parts = line.split(QLatin1Char('\t'));
                if (parts.value(0) == QLatin1String("begin")) {
                    current = parts.value(1).toInt();
                    sinceBegin.start();
                } else if (parts.value(0) == QLatin1String("result") && parts.size() >= 5) {
                    const int index = parts[1].toInt();
                    const QString verdict = parts[2];
                    const bool liveChanged = parts[3] == QLatin1String("1");
                    const QString detail = parts[4];
                    const QString input = folder.filePath(files[index]);
                    const long number = firstNumber + index;
                    if (verdict == QLatin1String("refused"))
                        ++tally.refused;
                    else if (verdict == QLatin1String("accepted"))
                        ++tally.accepted;
                    else if (verdict == QLatin1String("unsound"))
                        ++tally.unsound;
                    else
                        ++tally.silent;
                    if (liveChanged)
                        ++tally.liveChanged;
                    // Every outcome goes to the log, so that the reader sees how far the files got.
                    std::fprintf(stderr, "file %ld: %s: %s [%s]\n", number, qPrintable(verdict), qPrintable(detail),
                                 qPrintable(steps.at(files[index]).join(QStringLiteral("; "))));
                    if (verdict == QLatin1String("unsound") || verdict == QLatin1String("silent") || liveChanged)
                        keepFailure(input, seed, number,
                                    verdict + (liveChanged ? QStringLiteral(", live file changed") : QString())
                                        + QStringLiteral(": ") + detail,
                                    steps.at(files[index]));
                    current = -1;
                    next = index + 1;
                }
            }
        };
        while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
            child.waitForReadyRead(200);
            take();
            if (current >= 0 && sinceBegin.elapsed() > kFileSeconds * 1000) {
                child.kill();
                child.waitForFinished(5000);
                hung = true;
                break;
            }
        }
        child.waitForFinished(5000);
        take();
        if (next >= files.size())
            break;
        // The child ended before its files did: the file it had begun crashed it (or took too long).
        const int culprit = current >= 0 ? current : next;
        const long number = firstNumber + culprit;
        if (hung)
            ++tally.hangs;
        else
            ++tally.crashes;
        keepFailure(folder.filePath(files[culprit]), seed, number,
                    hung ? QStringLiteral("took longer than %1 s").arg(kFileSeconds)
                         : QStringLiteral("crashed the child (exit %1, %2)")
                               .arg(child.exitCode())
                               .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crash") : QStringLiteral("normal")),
                    steps.at(files[culprit]));
        next = culprit + 1;
    }
}

int runParent(int argc, char **argv)
{
    const quint64 seed = numberArgument(argc, argv, "--seed", 1);
    const long files = long(numberArgument(argc, argv, "--files", 0));
    const qint64 seconds = qint64(numberArgument(argc, argv, "--seconds", 0));
    if ((files > 0) == (seconds > 0)) {
        std::fprintf(stderr, "usage: reliability_fuzz --seed S (--files N | --seconds T) | --replay FILE\n");
        return 2;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    const QDir workDir(work.path());
    const QList<FuzzSeed> seeds = makeSeeds(workDir);
    Random random(seed);
    Mutator mutator(random, work.path(), seeds.front().bytes, pageSizeOf(workDir.filePath(QStringLiteral("seed.mdb"))));

    // One batch is made while the child feeds the one before.
    struct Batch {
        QString folder;
        QStringList names;
        std::map<QString, QStringList> steps;
        long databases = 0, archives = 0;
    };
    auto make = [&](int number, long count) {
        Batch batch;
        batch.folder = workDir.filePath(QStringLiteral("batch%1").arg(number));
        QDir().mkpath(batch.folder);
        for (long i = 0; i < count; ++i) {
            // The real files are drawn most, the crafted ones share the rest.
            const quint64 draw = random() % 100;
            const FuzzSeed &from = draw < 35 ? seeds[0] : draw < 65 ? seeds[1] : seeds[2 + int(random() % quint64(seeds.size() - 2))];
            const Mutant mutant = mutator.mutate(from);
            const QString name = QStringLiteral("%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(mutant.archive ? "zip" : "mdb");
            testing_support::writeFile(QDir(batch.folder).filePath(name), mutant.bytes);
            batch.names << name;
            batch.steps[name] = mutant.steps;
            ++(mutant.archive ? batch.archives : batch.databases);
        }
        return batch;
    };
    auto countOf = [&](long made) { return files > 0 ? std::min<long>(kBatch, files - made) : long(kBatch); };
    Tally tally;
    long made = 0;
    std::future<Batch> next = std::async(std::launch::async, make, 0, countOf(0));
    for (int number = 1;; ++number) {
        Batch batch = next.get();
        const long count = batch.names.size();
        const bool more = files > 0 ? made + count < files : true;
        if (more)
            next = std::async(std::launch::async, make, number, countOf(made + count));
        runBatch(QDir(batch.folder), batch.names, batch.steps, seed, made, tally);
        made += count;
        tally.databases += batch.databases;
        tally.archives += batch.archives;
        QDir(batch.folder).removeRecursively();
        if (!more || (seconds > 0 && elapsed.elapsed() >= seconds * 1000))
            break;
    }
    if (next.valid())
        next.wait(); // the batch made beyond the time is not fed
    tally.figures.filesFuzzed = made;
    tally.figures.silentFailures = tally.crashes + tally.silent;
    tally.figures.integrityFailures = tally.unsound + tally.liveChanged;
    tally.figures.hangs = tally.hangs;
    return tally.figures.report(
        QStringLiteral("fuzz: %1 files (%2 database, %3 zip), %4 refused, %5 accepted and sound, %6 accepted unsound, "
                       "%7 refused without a message, %8 crashes, %9 hangs, %10 live files changed in %11 s "
                       "(crashes and refusals without a message count as silent failures, unsound acceptances and "
                       "changed live files as integrity failures)")
            .arg(made)
            .arg(tally.databases)
            .arg(tally.archives)
            .arg(tally.refused)
            .arg(tally.accepted)
            .arg(tally.unsound)
            .arg(tally.silent)
            .arg(tally.crashes)
            .arg(tally.hangs)
            .arg(tally.liveChanged)
            .arg(elapsed.elapsed() / 1000));
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// The child: feeds the files of a folder, from the given one on, saying when it begins
// each and what came of it.
int runChild(int argc, char **argv)
{
    const QDir folder(textArgument(argc, argv, "--child"));
    const int from = int(numberArgument(argc, argv, "--from", 0));
    const QStringList files = folder.entryList({QStringLiteral("*.mdb"), QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    RestoreBench bench;
    for (int i = from; i < files.size(); ++i) {
        say(QStringLiteral("begin\t%1").arg(i));
        const FuzzOutcome outcome = bench.feed(folder.filePath(files[i]));
        say(QStringLiteral("result\t%1\t%2\t%3\t%4")
                .arg(i)
                .arg(verdictName(outcome.verdict))
                .arg(outcome.liveChanged ? 1 : 0)
                .arg(oneLine(outcome.detail)));
    }
    return 0;
}

int runReplay(const QString &file)
{
    RestoreBench bench;
    const FuzzOutcome outcome = bench.feed(file);
    say(QStringLiteral("fuzz replay: %1%2: %3")
            .arg(verdictName(outcome.verdict), outcome.liveChanged ? QStringLiteral(", live file changed") : QString(),
                 outcome.detail));
    return outcome.verdict == FuzzOutcome::Verdict::Refused || outcome.verdict == FuzzOutcome::Verdict::Accepted
                   ? (outcome.liveChanged ? 1 : 0)
                   : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    try {
        if (hasFlag(argc, argv, "--child"))
            return runChild(argc, argv);
        if (hasFlag(argc, argv, "--replay"))
            return runReplay(textArgument(argc, argv, "--replay"));
        return runParent(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "reliability_fuzz: %s\n", e.what());
        return 3;
    }
}
