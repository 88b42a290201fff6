// A program folder of its own for one test: a new quorix.mdb with a connection open on
// it, scripted boxes and file chooser, a fixed clock, a running reminder timer, and the
// backup and restore dialog over all of it.
#pragma once

#include "TestDatabase.h"
#include "backup/BackupDialog.h"
#include "data/Connection.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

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
    std::optional<qint64> freeSpace; // what the dialog is told is free; unset: the disk's own count

    std::unique_ptr<backup::TFRM_TOOL> dialog()
    {
        backup::FreeSpace free;
        if (freeSpace)
            free = [this](const QString &) { return *freeSpace; };
        return std::make_unique<backup::TFRM_TOOL>(
            backup::ToolServices{boxes, fileDialog, clock, folder, connection, &reminderTimer, free}, nullptr);
    }

    QString bak() const { return QDir(db.folder()).filePath(QStringLiteral("BAK")); }

    // The SHA-256 of a file's bytes; empty when it cannot be read.
    static QByteArray hashOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result();
    }
    QByteArray liveHash() const { return hashOf(db.path()); }
};

} // namespace testing_support
