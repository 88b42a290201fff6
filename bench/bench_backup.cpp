// Backups and restores of a whole database file of 100,000 contacts with their logs,
// against the plain file work underneath: a QFile copy in 1 MiB chunks, libzip's own
// deflate of the file, a QFile read, and a raw integrity check. Our writers flush the
// file and its folder to disk before they count as done and the raw twins do not, so
// each goal is also shown against the raw twin followed by the same flush.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "RawEngine.h"
#include "Summary.h"

#include "CountingMessageBoxes.h"
#include "MainWindow.h"
#include "WidgetApplication.h"
#include "backup/AutomaticBackups.h"
#include "backup/BackupFiles.h"
#include "backup/BackupSettings.h"
#include "backup/DatabaseReplacement.h"
#include "backup/RestoreCandidate.h"
#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "desktop/DesktopShell.h"
#include "platform/PlatformError.h"
#include "desktop/QtFileDialog.h"
#include "platform/SystemClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <vector>
#include <zip.h>

namespace {

using backup::BackupKind;

// The backup folder beside the database, as the program has it, with the files the
// benchmarks write there.
struct Files {
    QString database;
    QString plainBackup;
    QString zipBackup;
    QString rawCopy;
    QString rawZip;
    QString safetyCopy; // where the restore keeps the file it replaces
    QString rawRestore; // the raw restore's copy, beside the database
};

const Files &files()
{
    static const Files paths = [] {
        bench::BenchDatabase &db = bench::loggedDatabase();
        const QDir bak(backup::backupFolderIn(db.folder()));
        platform::makeFolder(bak.path());
        const QDateTime moment(QDate(2026, 12, 12), QTime(9, 30));
        return Files{db.connection().filePath(),
                     bak.filePath(backup::plainBackupName(moment)),
                     bak.filePath(backup::zipBackupName(moment)),
                     bak.filePath(QStringLiteral("raw-copy.mdb")),
                     bak.filePath(QStringLiteral("raw-copy.zip")),
                     bak.filePath(QStringLiteral("safety-copy.mdb")),
                     QDir(db.folder()).filePath(QStringLiteral("raw-restore.mdb"))};
    }();
    return paths;
}

const QString &backupFile(BackupKind kind)
{
    return kind == BackupKind::Plain ? files().plainBackup : files().zipBackup;
}

// The backup of `kind`, made once for the read-backs and the restore; its CRC-32.
quint32 madeBackup(BackupKind kind)
{
    static std::map<BackupKind, quint32> made;
    auto found = made.find(kind);
    if (found == made.end()) {
        platform::ProgressMeter progress;
        const QString connectionString = bench::loggedDatabase().connection().connectionString();
        found = made.emplace(kind, backup::writeBackup(kind, connectionString, backupFile(kind), progress)).first;
    }
    return found->second;
}

[[noreturn]] void rawFailed(const QFile &file)
{
    throw platform::PlatformError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}

// The plain way to copy a file: read and write 1 MiB at a time, no flush.
void rawCopy(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        rawFailed(in);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        rawFailed(out);
    std::vector<char> buffer(size_t(platform::kFileChunk));
    for (;;) {
        const qint64 count = in.read(buffer.data(), qint64(buffer.size()));
        if (count < 0)
            rawFailed(in);
        if (count == 0)
            break;
        if (out.write(buffer.data(), count) != count)
            rawFailed(out);
    }
    if (!out.flush())
        rawFailed(out);
}

// The plain way to read a file through: 1 MiB at a time; returns the bytes read.
qint64 rawRead(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        rawFailed(in);
    std::vector<char> buffer(size_t(platform::kFileChunk));
    qint64 total = 0;
    for (qint64 count; (count = in.read(buffer.data(), qint64(buffer.size()))) > 0;)
        total += count;
    if (total != in.size())
        rawFailed(in);
    return total;
}

[[noreturn]] void zipFailed(zip_t *archive)
{
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    throw platform::PlatformError(QString::fromStdString("libzip: " + reason));
}

// libzip's own way to zip the file: the file as the source, deflate level 6.
void rawZip(const QString &file, const QString &archivePath)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw platform::PlatformError(QStringLiteral("libzip cannot make %1 (error %2)").arg(archivePath).arg(code));
    zip_source_t *source = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
    if (!source)
        zipFailed(archive);
    const zip_int64_t index = zip_file_add(archive, data::kDatabaseFileName, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        zipFailed(archive);
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0 || zip_close(archive) != 0)
        zipFailed(archive);
}

// libzip's own way to read the one entry of an archive through; returns the bytes.
qint64 rawInflate(const QString &archivePath)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw platform::PlatformError(QStringLiteral("libzip cannot open %1 (error %2)").arg(archivePath).arg(code));
    zip_file_t *entry = zip_fopen_index(archive, 0, 0);
    if (!entry)
        zipFailed(archive);
    std::vector<char> buffer(size_t(platform::kFileChunk));
    qint64 total = 0;
    for (zip_int64_t count; (count = zip_fread(entry, buffer.data(), buffer.size())) > 0;)
        total += count;
    zip_fclose(entry);
    zip_discard(archive);
    return total;
}

// The engine's own check of a file: opened with the key, every page checked.
void rawIntegrityCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                        && sqlite3_key(db, data::kDatabasePassword, int(sizeof data::kDatabasePassword - 1)) == SQLITE_OK;
    if (!opened) {
        const QString reason = db ? data::engineMessage(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw data::DbError(reason);
    }
    std::string result;
    try {
        bench::RawStatement check(db, "PRAGMA integrity_check");
        if (check.step())
            result = reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    if (result != "ok")
        throw data::DbError(QString::fromStdString("integrity_check: " + result));
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * QFileInfo(files().database).size());
    state.counters["file_MiB"] = double(QFileInfo(files().database).size()) / (1024.0 * 1024.0);
}

// Runs `step` once per iteration; a failure ends the run with its message.
template <class Step>
void measure(benchmark::State &state, Step &&step)
{
    try {
        for (auto _ : state)
            step();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    setBytes(state);
}

void BM_Backup(benchmark::State &state, BackupKind kind)
{
    const QString connectionString = bench::loggedDatabase().connection().connectionString();
    platform::ProgressMeter progress;
    measure(state, [&] { backup::writeBackup(kind, connectionString, backupFile(kind), progress); });
}

// What the backup spends before its first byte: an engine handle opened on the file and
// its shared lock taken, then released.
void BM_Backup_SnapshotOnly(benchmark::State &state)
{
    const QString connectionString = bench::loggedDatabase().connection().connectionString();
    measure(state, [&] { benchmark::DoNotOptimize(data::DatabaseSnapshot(connectionString).size()); });
}

using RawWrite = void (*)(const QString &from, const QString &to);

// A raw twin of the backup: the database file written to `target` by `write`, then
// flushed to disk as our writers do when `flushed`.
void BM_RawBackup(benchmark::State &state, RawWrite write, QString Files::*target, bool flushed)
{
    measure(state, [&] {
        write(files().database, files().*target);
        if (flushed)
            platform::flushToDisk(files().*target);
    });
}

void BM_ReadBack(benchmark::State &state, BackupKind kind)
{
    const quint32 crc = madeBackup(kind);
    platform::ProgressMeter progress;
    measure(state, [&] { backup::readBackBackup(kind, backupFile(kind), crc, progress); });
}

// A raw twin of the read-back: the backup of `kind` read through by `read`.
void BM_RawReadBack(benchmark::State &state, qint64 (*read)(const QString &path), BackupKind kind)
{
    madeBackup(kind);
    measure(state, [&] { benchmark::DoNotOptimize(read(backupFile(kind))); });
}

// The restore of a plain backup as the dialog runs it, minus the dialog: the backup
// copied beside the database and checked, then put in place of the live file (which is
// kept as a safety copy first) and the connection opened again.
void BM_Restore_Plain(benchmark::State &state)
{
    madeBackup(BackupKind::Plain);
    bench::BenchDatabase &db = bench::loggedDatabase();
    const backup::LongStep runNow = [](const QString &, const std::function<void(platform::ProgressMeter &)> &step) {
        platform::ProgressMeter progress;
        step(progress);
    };
    platform::ProgressMeter progress;
    measure(state, [&] {
        backup::RestoreCandidate candidate(db.folder());
        candidate.copyDatabase(files().plainBackup, progress);
        candidate.check();
        backup::DatabaseReplacement(db.connection(), files().safetyCopy, runNow).replaceWith(candidate.path());
    });
    if (!db.connection().isOpen())
        state.SkipWithError("the connection is not open after the restore");
}

void BM_RawRestore(benchmark::State &state, bool flushed)
{
    madeBackup(BackupKind::Plain);
    measure(state, [&] {
        rawCopy(files().plainBackup, files().rawRestore);
        if (flushed)
            platform::flushToDisk(files().rawRestore);
        rawIntegrityCheck(files().rawRestore);
    });
}

// Each writes or reads the whole file, a good part of a second: a few iterations, the
// median of three repetitions, ours and the raw twins taking turns on the same disk.
void configure(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(BM_Backup, Plain, BackupKind::Plain)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawBackup, Copy, rawCopy, &Files::rawCopy, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawBackup, CopyFlushed, rawCopy, &Files::rawCopy, true)->Apply(configure);
BENCHMARK(BM_Backup_SnapshotOnly)->Apply(configure);
BENCHMARK_CAPTURE(BM_Backup, Zip, BackupKind::Zip)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawBackup, Zip, rawZip, &Files::rawZip, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawBackup, ZipFlushed, rawZip, &Files::rawZip, true)->Apply(configure);
BENCHMARK_CAPTURE(BM_ReadBack, Plain, BackupKind::Plain)->Apply(configure);
BENCHMARK_CAPTURE(BM_ReadBack, Zip, BackupKind::Zip)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawReadBack, Read, rawRead, BackupKind::Plain)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawReadBack, Inflate, rawInflate, BackupKind::Zip)->Apply(configure);
BENCHMARK(BM_Restore_Plain)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawRestore, Copy, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_RawRestore, CopyFlushed, true)->Apply(configure);

const bool declared =
    bench::declareComparison({"plain backup / raw copy", {"BM_Backup/Plain"}, {"BM_RawBackup/Copy"},
                              {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"  the same, raw copy flushed", {"BM_Backup/Plain"}, {"BM_RawBackup/CopyFlushed"},
                                 {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"  the same, CPU time only", {"BM_Backup/Plain", bench::Figure::CpuTime},
                                 {"BM_RawBackup/Copy", bench::Figure::CpuTime}, {bench::Goal::RatioAtMost, 1.5}})
    && bench::declareComparison({"zip backup / raw libzip deflate 6", {"BM_Backup/Zip"}, {"BM_RawBackup/Zip"},
                                 {bench::Goal::RatioAtMost, 1.3}})
    && bench::declareComparison({"  the same, raw zip flushed", {"BM_Backup/Zip"}, {"BM_RawBackup/ZipFlushed"},
                                 {bench::Goal::RatioAtMost, 1.3}})
    && bench::declareComparison({"  the same, CPU time only", {"BM_Backup/Zip", bench::Figure::CpuTime},
                                 {"BM_RawBackup/Zip", bench::Figure::CpuTime}, {bench::Goal::RatioAtMost, 1.3}})
    && bench::declareComparison({"read-back plain / raw read", {"BM_ReadBack/Plain"}, {"BM_RawReadBack/Read"}, bench::kNoGoal})
    && bench::declareComparison({"read-back zip / raw read of the plain file", {"BM_ReadBack/Zip"},
                                 {"BM_RawReadBack/Read"}, bench::kNoGoal})
    && bench::declareComparison({"read-back zip / raw libzip inflate", {"BM_ReadBack/Zip"},
                                 {"BM_RawReadBack/Inflate"}, bench::kNoGoal})
    && bench::declareComparison({"restore plain, checked / raw copy + check", {"BM_Restore_Plain"},
                                 {"BM_RawRestore/Copy"}, bench::kNoGoal})
    && bench::declareComparison({"  the same, raw copy flushed", {"BM_Restore_Plain"}, {"BM_RawRestore/CopyFlushed"},
                                 bench::kNoGoal});

// The restore check's two readings of a file, on the same 95 MB file and the same open
// handle, so that the key's derivation is in neither: the comparison of its schema with
// the program's (an in-memory database built from the program's statements, then the
// file's schema table and the pragmas of its tables), and the engine's check of every
// page, which the comparison runs beside.
void BM_SchemaComparison(benchmark::State &state)
{
    sqlite3 *db = bench::loggedDatabase().connection().handle();
    measure(state, [&] {
        if (const QString difference = data::schemaDifference(db); !difference.isEmpty())
            throw data::DbError(difference);
    });
}

void BM_IntegrityCheck(benchmark::State &state)
{
    sqlite3 *db = bench::loggedDatabase().connection().handle();
    measure(state, [&] {
        bench::RawStatement check(db, "PRAGMA integrity_check");
        if (!check.step() || std::string(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0))) != "ok")
            throw data::DbError(QStringLiteral("integrity_check failed"));
    });
}

// The comparison takes about a millisecond: as many iterations as the library likes.
BENCHMARK(BM_SchemaComparison)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_IntegrityCheck)->Apply(configure);

// The comparison must stay a small part of the check it runs beside.
const bool schemaComparisonDeclared =
    bench::declareComparison({"schema comparison / integrity check", {"BM_SchemaComparison"}, {"BM_IntegrityCheck"},
                              {bench::Goal::RatioAtMost, 0.01}})
    && bench::declareComparison({"  the same, CPU time only", {"BM_SchemaComparison", bench::Figure::CpuTime},
                                 {"BM_IntegrityCheck", bench::Figure::CpuTime}, {bench::Goal::RatioAtMost, 0.01}});

} // namespace

// --- the automatic backup at start ---

namespace {

// Removes the automatic backups from BAK beside the bench file.
void removeAutomaticBackups()
{
    const QDir bak(backup::backupFolderIn(bench::loggedDatabase().folder()));
    for (const QString &name : bak.entryList({QStringLiteral("*自动备份.zip")}, QDir::Files))
        QFile::remove(bak.filePath(name));
}

// The main window's first showing on the whole file: from its creation until it is on
// the screen, painted, with the start's automatic backup due (automatic backups on) or
// not (off); the window starts the backup a while after it is on the screen, which is
// checked after the measured time. Between iterations (not measured) the window
// goes, which waits for the backup; before each start a backup is made and the
// automatic backups go, so that both kinds start on the same disk and page cache and the
// start finds one due. `started_within`: showings during which the backup already ran.
void BM_FirstShowing(benchmark::State &state, bool startBackup)
{
    bench::ensureApplication();
    bench::BenchDatabase &db = bench::loggedDatabase();
    QTemporaryDir settingsFolder;
    backup::BackupSettings settings(settingsFolder.filePath(QStringLiteral("orchidvale.ini")));
    settings.setAutomatic(startBackup);
    bench::CountingMessageBoxes boxes;
    platform::QtFileDialog fileDialog;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    bench::BenchFolder folder(db.folder());
    backup::AutomaticBackups automatic(settings, clock, folder, db.connection());
    platform::ProgressMeter progress;
    int startedWithin = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Both kinds start just after a backup of the whole file was written and removed.
        automatic.prepare()(progress);
        removeAutomaticBackups();
        state.ResumeTiming();
        auto window = std::make_unique<MainWindow>(Services{boxes, fileDialog, shell, clock, folder, settings});
        window->resize(1280, 800);
        window->show();
        while (!window->windowHandle()->isExposed()) // painted as it is exposed
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.PauseTiming();
        startedWithin += window->automaticBackupRunning() ? 1 : 0;
        // The window starts the backup a while after it is on the screen.
        QDeadlineTimer waited(10000);
        while (startBackup && !window->automaticBackupRunning() && !waited.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (window->automaticBackupRunning() != startBackup) {
            state.SkipWithError("the start's backup did not run as set");
            break;
        }
        window.reset();
        state.ResumeTiming();
    }
    removeAutomaticBackups();
    state.counters["started_within"] = startedWithin;
    if (boxes.shown > 0)
        state.SkipWithError(boxes.lastText.toStdString().c_str());
}

// The start's backup itself, as it runs beside the window (for the time it takes).
void BM_AutomaticBackupRun(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::loggedDatabase();
    QTemporaryDir settingsFolder;
    backup::BackupSettings settings(settingsFolder.filePath(QStringLiteral("orchidvale.ini")));
    platform::SystemClock clock;
    bench::BenchFolder folder(db.folder());
    backup::AutomaticBackups automatic(settings, clock, folder, db.connection());
    platform::ProgressMeter progress;
    measure(state, [&] { automatic.prepare()(progress); });
    removeAutomaticBackups();
}

// A showing is short and a busy machine makes it jump: more of them than of the backups.
void configureShowing(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(BM_FirstShowing, NoBackup, false)->Apply(configureShowing);
BENCHMARK_CAPTURE(BM_FirstShowing, StartBackup, true)->Apply(configureShowing);
BENCHMARK(BM_AutomaticBackupRun)->Apply(configure);

const bool startBackupDeclared =
    bench::declareComparison({"first showing, start backup beside / none", {"BM_FirstShowing/StartBackup"},
                              {"BM_FirstShowing/NoBackup"}, {bench::Goal::RatioAtMost, 1.05}})
    && bench::declareComparison({"  the same, CPU time of the window's thread", {"BM_FirstShowing/StartBackup", bench::Figure::CpuTime},
                                 {"BM_FirstShowing/NoBackup", bench::Figure::CpuTime}, bench::kNoGoal})
    && bench::declareComparison({"automatic backup / zip backup of the button", {"BM_AutomaticBackupRun"},
                                 {"BM_Backup/Zip"}, bench::kNoGoal});

} // namespace
