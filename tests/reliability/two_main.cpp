// reliability_two --seconds T --seed S: two programs edit the same few rows of one file
// at once for T seconds (contacts, tasks, memos; the second program waits only briefly
// for a lock the first holds, so busy files are met too). Every edit must end either in
// the file, as one link of its field's chain of stored edits, or refused to its user
// with the conflict message; an error on the way must have been shown. A program that
// does not end in time is a hang.
//   --child N --folder F --log L: one of the two programs (run by the parent).
#include "EditLedger.h"
#include "EditingProgram.h"
#include "FileCheck.h"
#include "Figures.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace reliability;

namespace {

constexpr int kPrograms = 2;
constexpr int kBriefBusyWaitMs = 5; // the second program's wait for a lock

QString textArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

// A new file with the edited rows, each field at its first value.
void makeFile(const QString &folder)
{
    data::createDatabaseFile(data::databasePathIn(folder), QString::fromLatin1(data::kDatabasePassword));
    data::Connection connection;
    connection.open(data::buildConnectionString(folder));
    for (const EditedTable &table : editedTables()) {
        for (qint64 key : editedKeys()) {
            QStringList names{table.keyField}, values{QStringLiteral(":key")};
            data::Params params{{QStringLiteral("key"), key}, {QStringLiteral("group"), kEditedGroup}};
            if (!table.groupField.isEmpty()) {
                names << table.groupField;
                values << QStringLiteral(":group");
            }
            for (const auto &[field, caption] : table.fields) {
                names << field;
                values << QLatin1Char(':') + field;
                params.insert(field, initialValue(table.table, key, field));
            }
            connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table.table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                               params);
        }
    }
}

// Every edited field's value in the file; a row gone from it has none.
QHash<FieldOfRow, QString> valuesIn(const QString &folder)
{
    data::Connection connection;
    connection.open(data::buildConnectionString(folder));
    QHash<FieldOfRow, QString> values;
    for (const EditedTable &table : editedTables()) {
        data::Dataset rows(connection, data::WriteMode::Batch);
        rows.setSql({QStringLiteral("SELECT * FROM ") + table.table});
        rows.open();
        for (rows.first(); !rows.eof(); rows.next())
            for (const auto &[field, caption] : table.fields)
                values.insert({table.table, rows.asInteger(table.keyField), field}, rows.asString(field));
    }
    return values;
}

pid_t startProgram(int program, const QString &folder, const QString &log, double seconds, std::uint64_t seed)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray args[] = {QByteArray::number(program), QFile::encodeName(folder), QFile::encodeName(log),
                               QByteArray::number(seconds), QByteArray::number(qulonglong(seed))};
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.constData(), self.constData(), "--child", args[0].constData(), "--folder", args[1].constData(),
              "--log", args[2].constData(), "--seconds", args[3].constData(), "--seed", args[4].constData(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::uint64_t seed = numberArgument(argc, argv, "--seed", 1);
    const QString secondsText = textArgument(argc, argv, "--seconds");
    const double seconds = secondsText.isEmpty() ? 15 : secondsText.toDouble();

    if (!textArgument(argc, argv, "--child").isEmpty()) {
        EditingRun run;
        run.program = textArgument(argc, argv, "--child").toInt();
        run.folder = textArgument(argc, argv, "--folder");
        run.logPath = textArgument(argc, argv, "--log");
        run.seconds = seconds;
        run.seed = seed;
        run.busyTimeoutMs = run.program == 0 ? data::ConnectionOptions{}.busyTimeoutMs : kBriefBusyWaitMs;
        return runEditingProgram(run);
    }

    Figures figures;
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString log = QDir(folder).filePath(QStringLiteral("edits.log"));
    try {
        makeFile(folder);
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "two: could not make the file: %s\n", e.what());
        return 2;
    }
    QHash<FieldOfRow, QString> initial;
    for (const EditedTable &table : editedTables())
        for (qint64 key : editedKeys())
            for (const auto &[field, caption] : table.fields)
                initial.insert({table.table, key, field}, initialValue(table.table, key, field));

    pid_t programs[kPrograms];
    for (int p = 0; p < kPrograms; ++p)
        programs[p] = startProgram(p, folder, log, seconds, seed);
    // Time to open the file (the key is costly to derive) and end the last edit.
    const qint64 limitMs = qint64(seconds * 1000) + 30000;
    QElapsedTimer clock;
    clock.start();
    long crashes = 0;
    for (int p = 0; p < kPrograms; ++p) {
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(programs[p], &status, WNOHANG);
            if (done == programs[p])
                break;
            if (clock.elapsed() > limitMs) {
                kill(programs[p], SIGKILL);
                waitpid(programs[p], &status, 0);
                ++figures.hangs;
                std::fprintf(stderr, "two: program %d did not end within %lld s\n", p, limitMs / 1000);
                status = 0;
                break;
            }
            QThread::msleep(20);
        }
        if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
            ++crashes;
            std::fprintf(stderr, "two: program %d ended with status %d (signal %d)\n", p,
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
    }
    figures.silentFailures += crashes; // the user lost the window without a word

    const QString problem = fileProblem(folder);
    if (!problem.isEmpty()) {
        ++figures.integrityFailures;
        std::fprintf(stderr, "two: the file: %s\n", problem.toUtf8().constData());
    }
    QHash<FieldOfRow, QString> final;
    try {
        final = valuesIn(folder);
    } catch (const data::DbError &e) {
        ++figures.integrityFailures;
        std::fprintf(stderr, "two: could not read the file: %s\n", e.what());
    }
    QFile logFile(log);
    if (!logFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "two: no log of the edits\n");
        ++figures.silentFailures;
    }
    const LedgerVerdict verdict = checkLedger(parseLedger(logFile.readAll()), initial, final);
    for (auto it = verdict.otherErrors.cbegin(); it != verdict.otherErrors.cend(); ++it)
        std::fprintf(stderr, "two: shown %ld times: %s\n", it.value(), it.key().toUtf8().constData());
    for (const QString &line : verdict.problems)
        std::fprintf(stderr, "two: %s\n", line.toUtf8().constData());
    figures.silentFailures += verdict.overwrittenSilently + verdict.droppedWithoutConflictMessage;
    figures.rowsLost += verdict.rowsLost;
    dir.setAutoRemove(!figures.failed());
    if (figures.failed())
        std::fprintf(stderr, "two: the file and the log are kept in %s\n", folder.toUtf8().constData());
    return figures.report(
        QStringLiteral("two: %1 programs for %2 s, %3 edits (%10 by the first program; %4 stored, %5 refused with the conflict message, %6 given up "
                       "after errors), %7 errors shown (%8 busy), %9 overwritten silently")
            .arg(kPrograms)
            .arg(seconds)
            .arg(verdict.edits)
            .arg(verdict.stored)
            .arg(verdict.refused)
            .arg(verdict.abandoned)
            .arg(verdict.errorsShown)
            .arg(verdict.busyShown)
            .arg(verdict.overwrittenSilently + verdict.droppedWithoutConflictMessage)
            .arg(verdict.editsByProgram.value(0)));
}
