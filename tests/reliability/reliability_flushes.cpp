// The flushes of the backup and the restore, which write their files themselves (not
// through the engine): each run starts a driver with FlushTrace preloaded, which makes a
// backup or a restore through the program's own dialog (or the automatic backup) on a
// real database, and marks the moment the user is told it is done. Every prefix of the
// trace is then judged as a power cut (FlushCheck.h).
//
//   reliability_flushes [--seed S] [--runs N]
//
// The runs (18 unless set) take these kinds in turn: a plain backup, a zip backup, an
// automatic backup, a restore from a plain backup, one from a zip backup, and one where
// the database file is missing. The seed varies the rows in the database and its size
// (a few chunks of the writers at most), whether the backup folder is there yet and
// where the restored file comes from.
#include "FlushCheck.h"
#include "Figures.h"
#include "ToolFixture.h"

#include "backup/AutomaticBackups.h"
#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <dlfcn.h>

using reliability::Figures;
using reliability::Random;

namespace {

constexpr int kKinds = 6;
constexpr int kDriverSeconds = 60;

enum class Run { PlainBackup, ZipBackup, AutomaticBackup, RestorePlain, RestoreZip, RestoreWithoutDatabase };

const char *nameOf(Run run)
{
    static const char *const names[] = {"plain-backup", "zip-backup",  "automatic-backup",
                                        "restore-plain", "restore-zip", "restore-without-database"};
    return names[int(run)];
}

// Writes `text` into the trace at this moment; the driver runs only preloaded.
void mark(const QString &text)
{
    using Mark = void (*)(const char *);
    static const auto function = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "flush_trace_mark"));
    if (!function) {
        std::fprintf(stderr, "flushes: the driver runs without its trace library\n");
        std::exit(2);
    }
    function(text.toUtf8().constData());
}

// Marks that the user is told the file `path` is written: named as the trace names it,
// without links (empty when no file bears the name).
void markReported(const QString &what, const QString &path)
{
    mark(QStringLiteral("reported %1 %2").arg(what, QFileInfo(path).canonicalFilePath()));
}

// The boxes the dialog shows, answered by the script; a box that says a backup or a
// restore is done marks the trace as it appears.
class MarkingBoxes final : public platform::MessageBoxes {
public:
    MarkingBoxes(platform::ScriptedMessageBoxes &script, QString backup, QString database)
        : script_(script), backup_(std::move(backup)), database_(std::move(database))
    {
    }
    bool reported = false;

protected:
    Button present(Kind, QWidget *owner, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override
    {
        if (text == QStringLiteral("备份成功！") || text == QStringLiteral("压缩备份成功！")) {
            markReported(QStringLiteral("backup"), backup_);
            reported = true;
        } else if (caption == QStringLiteral("还原成功!")) {
            markReported(QStringLiteral("restore"), database_);
            reported = true;
        } else if (icon == Icon::Stop) {
            std::fprintf(stderr, "flushes: the program said: %s\n", text.toUtf8().constData());
        }
        return script_.ask(owner, caption, text, buttons, icon);
    }

private:
    platform::ScriptedMessageBoxes &script_;
    QString backup_;
    QString database_;
};

// One run of the program's own code in this (preloaded) process; the exit code says
// whether the program reported its work done.
int drive(Run run, std::uint64_t seed)
{
    Random random(seed);
    testing_support::ToolFixture f;
    const QString folder = QDir(f.db.folder()).canonicalPath();
    auto addRows = [&](int count) {
        for (int i = 0; i < count; ++i)
            f.connection.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, :name)"),
                                 {{QStringLiteral("name"), QStringLiteral("组%1").arg(i)}});
    };
    addRows(int(random() % 40));
    // A file of a few of the writers' chunks: the copies then take several writes.
    f.connection.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, hex(randomblob(:size)))"),
                         {{QStringLiteral("size"), qint64(random() % (3 * platform::kFileChunk / 2))}});
    const bool bakBefore = random() % 2 == 0;
    const bool restore = run >= Run::RestorePlain;
    // The file a restore takes: a backup in BAK, or one from elsewhere.
    QTemporaryDir elsewhere;
    QString source;
    if (restore) {
        const bool zip = run == Run::RestoreZip || (run == Run::RestoreWithoutDatabase && random() % 2 == 0);
        const QDateTime earlier = f.clock.now().addDays(-1);
        const QString name = zip ? backup::zipBackupName(earlier) : backup::plainBackupName(earlier);
        source = bakBefore ? QDir(f.bak()).filePath(name) : elsewhere.filePath(name);
        platform::makeFolder(QFileInfo(source).absolutePath());
        platform::ProgressMeter progress;
        backup::writeBackup(zip ? backup::BackupKind::Zip : backup::BackupKind::Plain, f.db.connectionString(), source,
                            progress);
        addRows(1 + int(random() % 20));
    } else if (bakBefore) {
        platform::makeFolder(f.bak());
    }
    if (run == Run::RestoreWithoutDatabase) {
        f.connection.disconnect();
        QFile::remove(f.db.path());
    }
    f.clock.setNow(f.clock.now().addSecs(qint64(random() % 3600)));
    const bool zip = run == Run::ZipBackup;
    const QString backupFile = QDir(f.bak()).filePath(zip ? backup::zipBackupName(f.clock.now())
                                                          : backup::plainBackupName(f.clock.now()));
    // What the run starts from counts as on the disk (flushing the whole machine's disks
    // here would only make the run slow).
    mark(QStringLiteral("begin ") + folder);

    if (run == Run::AutomaticBackup) {
        const backup::AutomaticBackupRun automatic = f.automaticBackups.prepare();
        platform::ProgressMeter progress;
        automatic(progress);
        f.automaticBackups.finished(automatic, {});
        // The status bar now names it as the newest backup.
        markReported(QStringLiteral("backup"), automatic.target);
        mark(QStringLiteral("end"));
        return 0;
    }
    MarkingBoxes boxes(f.boxes, backupFile, f.db.path());
    backup::BackupDialog dialog(backup::BackupDialogServices{boxes, f.fileDialog, f.clock, f.folder, f.connection, &f.reminderChecks,
                                                  nullptr, nullptr, &f.automaticBackups},
                             nullptr);
    if (restore) {
        testing_support::restoreThrough(dialog, f.boxes, source);
    } else {
        testing_support::named<QCheckBox>(&dialog, "cb_Zip")->setChecked(zip);
        QTest::mouseClick(testing_support::named<QAbstractButton>(&dialog, "RzBitBtn1"), Qt::LeftButton);
    }
    mark(QStringLiteral("end"));
    return boxes.reported ? 0 : 1;
}

struct Totals {
    long runs = 0;
    reliability::FlushVerdict verdict;
    long driverFailures = 0;
    long hangs = 0;
};

void runOnce(const QString &self, Run run, std::uint64_t seed, Totals &totals)
{
    QTemporaryDir work;
    const QString trace = work.filePath(QStringLiteral("trace"));
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FLUSH_TRACE_LIBRARY));
    environment.insert(QStringLiteral("FLUSH_TRACE_FILE"), trace);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(self, {QStringLiteral("--drive"), QString::number(int(run)), QStringLiteral("--seed"), QString::number(seed)});
    ++totals.runs;
    if (!driver.waitForFinished(kDriverSeconds * 1000)) {
        driver.kill();
        driver.waitForFinished();
        ++totals.hangs;
        std::fprintf(stderr, "flushes: the %s run (seed %llu) did not end within %d s\n", nameOf(run),
                     static_cast<unsigned long long>(seed), kDriverSeconds);
        return;
    }
    if (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        ++totals.driverFailures;
        std::fprintf(stderr, "flushes: the %s run (seed %llu) was not reported done\n", nameOf(run),
                     static_cast<unsigned long long>(seed));
    }
    const reliability::FlushVerdict verdict = reliability::checkFlushTrace(trace, QString::fromLatin1(data::kDatabaseFileName));
    for (const QString &fault : verdict.faults)
        std::fprintf(stderr, "flushes: %s run (seed %llu): %s\n", nameOf(run), static_cast<unsigned long long>(seed),
                     fault.toUtf8().constData());
    if (verdict.reports == 0 && driver.exitCode() == 0) {
        ++totals.driverFailures;
        std::fprintf(stderr, "flushes: the %s run marked no report in its trace\n", nameOf(run));
    }
    totals.verdict.cuts += verdict.cuts;
    totals.verdict.reportedNotDurable += verdict.reportedNotDurable;
    totals.verdict.databaseNotWhole += verdict.databaseNotWhole;
    totals.verdict.untraced += verdict.untraced;
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint64_t seed = reliability::numberArgument(argc, argv, "--seed", 1);
    const std::uint64_t driven = reliability::numberArgument(argc, argv, "--drive", kKinds);
    if (driven < kKinds) {
        QApplication app(argc, argv);
        return drive(Run(driven), seed);
    }
    QCoreApplication app(argc, argv);
    Totals totals;
    const std::uint64_t runs = reliability::numberArgument(argc, argv, "--runs", 3 * kKinds);
    for (std::uint64_t run = 0; run < runs; ++run)
        runOnce(QCoreApplication::applicationFilePath(), Run(run % kKinds), seed * 1000 + run, totals);

    const reliability::FlushVerdict &v = totals.verdict;
    Figures figures;
    figures.powerCuts = v.cuts;
    figures.rowsLost = v.reportedNotDurable;
    figures.integrityFailures = v.databaseNotWhole + v.untraced;
    figures.silentFailures = totals.driverFailures;
    figures.hangs = totals.hangs;
    return figures.report(QStringLiteral("flushes: %1 runs, %2 cut points, %3 unsynced files reported, %4 unsynced renames "
                                         "over the database, %5 calls the trace missed")
                              .arg(totals.runs)
                              .arg(v.cuts)
                              .arg(v.reportedNotDurable)
                              .arg(v.databaseNotWhole)
                              .arg(v.untraced));
}
