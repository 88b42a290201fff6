/*
 * Runs the backup dialog's restore on fuzzed files and sorts each result into a verdict.
 * RestoreBench sets up a live database, records its schema as the reference, opens a connection
 * and adds contacts. feed first runs the zip reader alone on .zip inputs, then scripts the message
 * boxes and clicks the restore button. A restore that reports success is judged by
 * soundnessProblem, which reopens the live file with the engine, compares its schema with the
 * reference and runs the integrity check. For a restore that does not report success, feed records
 * whether the live file's hash changed.
 */
#include "FuzzRestore.h"

#include "HostileFiles.h"
#include "NamedWidget.h"
#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "data/ConnectionString.h"
#include "platform/PlatformError.h"
#include "platform/ZipArchive.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace reliability {

namespace {

using Boxes = platform::MessageBoxes;

// SHA-256 of the file's contents, or empty when the file cannot be opened, so two unreadable files
// compare equal.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The rows of `sql` on a handle of the engine's own; throws with the engine's message.
QList<QStringList> rowsOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    QList<QStringList> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
        rows << row;
    }
    // The statement is finalized before the step's result is checked, so a throw here leaves no
    // statement open.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

// Runs `read` on the keyed file at `path`; throws with what failed.
template <typename Read>
auto readKeyed(const QString &path, Read read)
{
    sqlite3 *db = nullptr;
    // The guard closes the handle on every exit, including the throws below and any thrown by
    // read; sqlite3_close accepts a null handle.
    const auto close = qScopeGuard([&] { sqlite3_close(db); });
    // sqlite3_key does not read the file, so a wrong key or a damaged file usually shows up as a
    // throw from the first query inside read.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_key(db, data::kDatabasePassword, int(std::strlen(data::kDatabasePassword))) != SQLITE_OK)
        throw std::runtime_error("does not open");
    return read(db);
}

// Names compare without case, as the engine's identifiers do.
const char kObjects[] = "SELECT type, upper(name), upper(tbl_name), sql FROM sqlite_master";

} // namespace

QString verdictName(FuzzOutcome::Verdict verdict)
{
    switch (verdict) {
    case FuzzOutcome::Verdict::Refused: return QStringLiteral("refused");
    case FuzzOutcome::Verdict::Accepted: return QStringLiteral("accepted");
    case FuzzOutcome::Verdict::Unsound: return QStringLiteral("unsound");
    case FuzzOutcome::Verdict::Silent: return QStringLiteral("silent");
    }
    return {};
}

// Throws runtime_error when the file does not open or the query fails; the bench takes its
// reference from this once.
QList<QStringList> schemaObjectsOf(const QString &path)
{
    return readKeyed(path, [](sqlite3 *db) { return rowsOf(db, kObjects); });
}

QString soundnessProblem(const QString &path, const QList<QStringList> &reference)
{
    try {
        return readKeyed(path, [&](sqlite3 *db) {
            const QList<QStringList> objects = rowsOf(db, kObjects);
            QStringList problems;
            // programNames collects the reference's upper-cased names; ownTables collects the
            // plain tables the restored file adds beyond them.
            QSet<QString> programNames, ownTables;
            for (const QStringList &wanted : reference) {
                programNames << wanted[1];
                if (!objects.contains(wanted))
                    problems << QStringLiteral("%1 %2 missing or defined otherwise").arg(wanted[0], wanted[1]);
            }
            // A table counts as the file's own when its name is not one of the program's, it is
            // its own tbl_name, and it is not virtual; an extra table NOTES qualifies, a virtual
            // table does not.
            for (const QStringList &object : objects)
                if (object[0] == QLatin1String("table") && !programNames.contains(object[1]) && object[1] == object[2]
                    && !object[3].startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                    ownTables << object[1];
            for (const QStringList &object : objects) {
                const bool own = ownTables.contains(object[2]);
                // Anything outside the reference is a problem unless it is a table, or an index on
                // one of the own tables; a trigger or view, or an index on a program table, is
                // always reported.
                if (!reference.contains(object) && !(own && (object[0] == QLatin1String("table") || object[0] == QLatin1String("index"))))
                    problems << QStringLiteral("%1 %2 on %3 is not the program's").arg(object[0], object[1], object[2]);
            }
            const QList<QStringList> check = rowsOf(db, "PRAGMA integrity_check");
            // A sound file returns exactly one row holding ok; any other result reports the first
            // row's message.
            if (check != QList<QStringList>{{QStringLiteral("ok")}})
                problems << QStringLiteral("integrity check: ") + check.value(0).value(0);
            return problems.join(QStringLiteral("; "));
        });
    } catch (const std::runtime_error &e) {
        // Open and query failures become the problem text, so a restored file the engine cannot
        // read counts as unsound.
        return QString::fromUtf8(e.what());
    }
}

// The clock is fixed to one instant, and folder_ is the live database's folder.
RestoreBench::RestoreBench() : clock_(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30))), folder_(live_.folder())
{
    reference_ = schemaObjectsOf(live_.path());
    connection_.open(live_.connectionString());
    testing_support::addContacts(connection_, QStringLiteral("现有客户"));
    reminderTimer_.start(900);
}

FuzzOutcome RestoreBench::feed(const QString &file)
{
    // The zip reader alone: the directory, then every entry's data read through.
    if (file.endsWith(QLatin1String(".zip"))) {
        // Errors from the reader or from verifying an entry are swallowed, so this pass decides no
        // verdict, and one failing entry does not stop the others from being verified.
        try {
            const platform::ZipReader archive(file);
            for (const platform::ZipReader::Entry &entry : archive.entries()) {
                try {
                    archive.verify(entry);
                } catch (const platform::PlatformError &) {
                }
            }
        } catch (const platform::PlatformError &) {
        }
    }
    // The whole restore, as a user asks for it; a new set of boxes for each file, so that
    // no answer meant for one file is left for the next.
    platform::ScriptedMessageBoxes boxes;
    // Answers are consumed in order: Ok for the confirmation, then Yes for an archive's replace
    // question; an answer left unused goes away with boxes when feed returns.
    boxes.enqueueAnswer(Boxes::Button::Ok);  // the confirmation
    boxes.enqueueAnswer(Boxes::Button::Yes); // the replace question of an archive
    backup::BackupDialog dialog(backup::BackupDialogServices{boxes, fileDialog_, clock_, folder_, connection_, &reminderChecks_},
                             nullptr);
    dialog.show();
    // The hash is taken before the click so that a refused restore can still be checked for having
    // altered the live file.
    const QByteArray liveBefore = hashOf(live_.path());
    testing_support::named<QLineEdit>(&dialog, "te_Resto")->setText(file);
    QTest::mouseClick(testing_support::named<QAbstractButton>(&dialog, "RzBitBtn2"), Qt::LeftButton);

    FuzzOutcome outcome;
    bool restored = false;
    // Only the first error box's text is kept as the detail; success is recognized only by an Ask
    // box with exactly the success caption.
    for (const auto &call : boxes.calls()) {
        if (call.kind == Boxes::Kind::Error && outcome.detail.isEmpty())
            outcome.detail = call.text;
        if (call.kind == Boxes::Kind::Ask && call.caption == QStringLiteral("还原成功!"))
            restored = true;
    }
    if (restored) {
        const QString problem = soundnessProblem(live_.path(), reference_);
        outcome.verdict = problem.isEmpty() ? FuzzOutcome::Verdict::Accepted : FuzzOutcome::Verdict::Unsound;
        // On success, the detail is replaced by the soundness problem, which is empty for a sound
        // file.
        outcome.detail = problem;
        // The safety copies go, so that the folder stays as small as it started.
        QDir bak(backup::backupFolderIn(live_.folder()));
        for (const QString &name : bak.entryList(QDir::Files))
            bak.remove(name);
    } else {
        // Without success, an error text means Refused, while no text or only whitespace means
        // Silent; liveChanged is computed only on this path.
        outcome.verdict = outcome.detail.trimmed().isEmpty() ? FuzzOutcome::Verdict::Silent : FuzzOutcome::Verdict::Refused;
        outcome.liveChanged = hashOf(live_.path()) != liveBefore;
    }
    return outcome;
}

} // namespace reliability
