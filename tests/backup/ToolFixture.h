// A program folder of its own for one test: a new quorix.mdb with a connection open on
// it, scripted boxes and file chooser, a fixed clock, a running reminder timer, and the
// backup and restore dialog over all of it.
#pragma once

#include "NamedWidget.h"
#include "TestDatabase.h"
#include "TimerReminderChecks.h"
#include "backup/AutomaticBackups.h"
#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "backup/BackupSettings.h"
#include "backup/DatabaseReplacement.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"
#include "platform/ByteSource.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

struct ToolFixture {
    static QDateTime firstMoment() { return QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)); }

    ToolFixture() : clock(firstMoment()), folder(db.folder())
    {
        connection.open(db.connectionString());
        reminderTimer.start(900);
    }

    TestDatabase db;
    data::Connection connection;
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedFileDialog fileDialog;
    platform::FixedClock clock;
    platform::FixedExecutableFolder folder;
    QTimer reminderTimer;
    TimerReminderChecks reminderChecks{reminderTimer};
    QTemporaryDir settingsFolder; // the user's settings, a file of the test's own
    backup::BackupSettings settings{settingsFolder.filePath(QStringLiteral("orchidvale.ini"))};
    backup::AutomaticBackups automaticBackups{settings, clock, folder, connection};
    std::optional<qint64> freeSpace; // what the dialog is told is free; unset: the disk's own count

    std::unique_ptr<backup::BackupDialog> dialog()
    {
        backup::FreeSpace free;
        if (freeSpace)
            free = [this](const QString &) { return *freeSpace; };
        return std::make_unique<backup::BackupDialog>(
            backup::BackupDialogServices{boxes, fileDialog, clock, folder, connection, &reminderChecks, free, nullptr,
                                 &automaticBackups},
            nullptr);
    }

    QString bak() const { return QDir(db.folder()).filePath(QStringLiteral("BAK")); }

    // The SHA-256 of a regular file's bytes; empty when it cannot be read (a pipe is
    // never opened: that could wait for ever).
    static QByteArray hashOf(const QString &path)
    {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result();
    }
    QByteArray liveHash() const { return hashOf(db.path()); }
};

// A backup of the fixture's database with the contacts it has now, in a folder beside it.
inline QString backupOf(ToolFixture &f, backup::BackupKind kind, const QString &name)
{
    const QString file = QDir(QDir(f.db.folder()).filePath(QStringLiteral("elsewhere"))).filePath(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::ProgressMeter progress;
    backup::writeBackup(kind, f.connection.connectionString(), file, progress);
    return file;
}

// The names of the contacts in the database, joined by commas.
inline QString contactNames(data::Connection &connection)
{
    data::Dataset read(connection, data::WriteMode::Batch);
    read.addSql(QStringLiteral("SELECT group_concat(CUSHF_NAM) FROM CUSHF"));
    read.open();
    return read.asString(0);
}

// Runs each long step straight away and notes its label; a stop is asked of each step
// `stops` names before it runs.
struct RecordedSteps {
    QStringList labels;
    std::function<bool(const QString &label)> stops;
    backup::LongStep longStep()
    {
        return [this](const QString &label, const std::function<void(platform::ProgressMeter &)> &step) {
            labels << label;
            platform::ProgressMeter progress;
            if (stops(label))
                progress.requestCancel();
            step(progress);
        };
    }
};

// Every file and folder below `folder`, hidden ones too, relative to it, sorted.
inline QStringList contentsOf(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The boxes of one kind shown so far.
inline QList<platform::ScriptedMessageBoxes::Call> callsOf(const platform::ScriptedMessageBoxes &boxes,
                                                           platform::MessageBoxes::Kind kind)
{
    QList<platform::ScriptedMessageBoxes::Call> found;
    for (const auto &call : boxes.calls())
        if (call.kind == kind)
            found << call;
    return found;
}

// Restores `file` through `dialog` as a user does: types it into the restore box, clicks
// the restore button, answers the confirmation with `confirm` and, when the file is an
// archive, the replace question with `replace`.
inline void restoreThrough(QWidget &dialog, platform::ScriptedMessageBoxes &boxes, const QString &file,
                           platform::MessageBoxes::Button confirm = platform::MessageBoxes::Button::Ok,
                           platform::MessageBoxes::Button replace = platform::MessageBoxes::Button::Yes)
{
    named<QLineEdit>(&dialog, "te_Resto")->setText(file);
    boxes.enqueueAnswer(confirm);
    if (file.right(4).compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0)
        boxes.enqueueAnswer(replace);
    QTest::mouseClick(named<QAbstractButton>(&dialog, "RzBitBtn2"), Qt::LeftButton);
}

} // namespace testing_support
