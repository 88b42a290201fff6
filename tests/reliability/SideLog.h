// What a scripted run of use was told is stored, kept beside the database as plain
// lines so that a process killed at any moment leaves every line it finished:
//
//   P <seq> <step> <args...>   a step is about to run
//   OK <seq> [<step> <args...>] the step returned: what it wrote is stored (with the
//                              words of the step when it learnt its key while running)
//   Y <seq> / N <seq>          after a kill: the checker found the step that was running
//                              done (Y) or not done (N) in the file
//   FAIL <why>                 the writer stopped because a step failed (not replayed)
//
// Steps (arguments are tokens without spaces):
//   C <name> <group>           a new contact named <name> in group <group>
//   E <name> <memo>            the contact's memo field set to <memo>
//   L <table> <token> <name>   a call (CUSCAL), visit (CUSVST) or file (CUSFLE) row of the contact
//   D <name>                   the contact deleted with its logs
//   G <group>                  a new contact group under the root (begun as "G ?")
//   X <group>                  the group deleted with the contacts filed in it
//   T <token>                  a new task;   A <token> <task>  an attachment of the task
//   M <token>                  a new memo
//   B <path>                   a backup;     R <path>  a restore from that backup
//
// Replaying the lines gives the state the file must hold (StoredState).
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace reliability {

// The rows the file must hold, and the deletes it must show whole.
struct StoredState {
    struct Contact {
        qint64 group = 0;
        QString memo;     // the last memo stored, empty when none
        QStringList logs; // tokens of its log rows
    };
    struct LogRow {
        QString table; // CUSCAL, CUSVST or CUSFLE
        QString contact;
    };
    QMap<QString, Contact> contacts; // by name
    QMap<QString, LogRow> logs;      // by token
    QSet<qint64> groups;             // groups made by the run (the root not among them)
    QMap<QString, QStringList> deletedContacts; // by name: the log tokens that went with it
    QMap<qint64, QStringList> deletedGroups;    // by id: the contacts that went with it
    QSet<QString> tasks;
    QMap<QString, QString> attachments; // token -> task token
    QSet<QString> memos;

    // Applies the step `words` (the step's letter first); `backups` are the states
    // each confirmed backup held, by path.
    void apply(const QStringList &words, QMap<QString, StoredState> &backups);
    int rowCount() const;
};

// The side log read back: the state of every confirmed step, and the step that was
// running when the writer ended (none when every step was confirmed or resolved).
struct SideLogReplay {
    StoredState state;
    QMap<QString, StoredState> backups; // the state each confirmed backup holds, by path
    long confirmed = 0;                 // steps confirmed (OK or Y)
    long lastSeq = 0;
    struct Pending {
        long seq = 0;
        QStringList words;
    };
    std::optional<Pending> pending;
};
SideLogReplay replaySideLog(const QString &path);

// Appends lines to the side log with one write(2) each on a file opened with O_APPEND:
// no buffer in the process, so a line finished before a kill is never lost.
class SideLogWriter {
public:
    explicit SideLogWriter(const QString &path);
    ~SideLogWriter();
    SideLogWriter(const SideLogWriter &) = delete;
    SideLogWriter &operator=(const SideLogWriter &) = delete;
    void append(const QString &line);

private:
    int fd_ = -1;
};

} // namespace reliability
