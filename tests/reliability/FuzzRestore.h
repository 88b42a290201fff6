// What the fuzzing family feeds each file to, in a child process: the zip reader alone,
// then the whole restore through the backup dialog onto a live program folder whose
// database holds rows. A file may be refused, with a message; accepted, it must be the
// program's own, checked here without the program's check; refused, the live file must
// keep its bytes.
#pragma once

#include "TestDatabase.h"
#include "TimerReminderChecks.h"
#include "data/Connection.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/ScriptedFileDialog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace reliability {

struct FuzzOutcome {
    enum class Verdict {
        Refused,  // an error box told why
        Accepted, // restored, and the file in place is the program's own and sound
        Unsound,  // restored, but the file in place is not the program's own or not sound
        Silent,   // neither restored nor refused with a message
    };
    Verdict verdict = Verdict::Silent;
    bool liveChanged = false; // refused, yet the live file's bytes changed
    QString detail;           // the refusal's message, or what is wrong
};

QString verdictName(FuzzOutcome::Verdict verdict);

// The database file at `path` checked without the program's own check: it opens with the
// program's password, every object of `reference` is there with the same definition,
// anything else is a plain table of its own or an index on one, and the engine's
// integrity check passes. Empty when it is sound, else what is wrong.
QString soundnessProblem(const QString &path, const QList<QStringList> &reference);
// The schema objects (type, name, table, definition) of the database file at `path`.
QList<QStringList> schemaObjectsOf(const QString &path);

class RestoreBench {
public:
    RestoreBench(); // throws std::runtime_error when the live folder cannot be made
    FuzzOutcome feed(const QString &file);

private:
    testing_support::TestDatabase live_;
    data::Connection connection_;
    platform::FixedClock clock_;
    platform::FixedExecutableFolder folder_;
    platform::ScriptedFileDialog fileDialog_;
    QTimer reminderTimer_;
    testing_support::TimerReminderChecks reminderChecks_{reminderTimer_};
    QList<QStringList> reference_; // the program's schema, as the tool makes it
};

} // namespace reliability
