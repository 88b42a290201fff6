/*
 * Replays and writes the side log. replaySideLog reads the lines a writer appended, applies each
 * confirmed step to a StoredState through StoredState::apply, and reports the one step still open.
 * SideLogWriter appends those lines. apply keeps each backup as a whole copy of the state by its
 * path, so a later R step swaps in that entire copy, including its record of deletes.
 */
#include "SideLog.h"

#include <QFile>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace reliability {

// Each letter changes the expected rows as that step changed the file; a letter not listed here
// changes nothing.
void StoredState::apply(const QStringList &words, QMap<QString, StoredState> &backups)
{
    const QString step = words.value(0);
    if (step == QLatin1String("C")) {
        // A new contact starts with no memo and no logs; a name seen again replaces the earlier
        // entry.
        contacts.insert(words.value(1), Contact{words.value(2).toLongLong(), {}, {}});
    } else if (step == QLatin1String("E")) {
        contacts[words.value(1)].memo = words.value(2);
    } else if (step == QLatin1String("L")) {
        logs.insert(words.value(2), LogRow{words.value(1), words.value(3)});
        contacts[words.value(3)].logs << words.value(2);
    } else if (step == QLatin1String("D")) {
        // take drops the contact from the expected rows, and its log tokens are kept under its
        // name so that the check can tell whether the delete was whole.
        const Contact contact = contacts.take(words.value(1));
        for (const QString &log : contact.logs)
            logs.remove(log);
        deletedContacts.insert(words.value(1), contact.logs);
    } else if (step == QLatin1String("G")) {
        groups.insert(words.value(1).toLongLong());
    } else if (step == QLatin1String("X")) {
        const qint64 group = words.value(1).toLongLong();
        groups.remove(group);
        QStringList members;
        for (auto it = contacts.begin(); it != contacts.end();) {
            if (it->group != group) {
                ++it;
                continue;
            }
            // The group's delete takes its contacts only; their logs are no longer
            // anybody's and are not looked at.
            for (const QString &log : it->logs)
                logs.remove(log);
            members << it.key();
            it = contacts.erase(it);
        }
        deletedGroups.insert(group, members);
    } else if (step == QLatin1String("T")) {
        tasks.insert(words.value(1));
    } else if (step == QLatin1String("A")) {
        attachments.insert(words.value(1), words.value(2));
    } else if (step == QLatin1String("M")) {
        memos.insert(words.value(1));
    } else if (step == QLatin1String("B")) {
        // A backup is a full copy of the state at that moment. R replaces everything with the copy
        // for its path, and a path never backed up gives an empty state.
        backups.insert(words.value(1), *this);
    } else if (step == QLatin1String("R")) {
        *this = backups.value(words.value(1));
    }
}

int StoredState::rowCount() const
{
    // Only rows still expected are counted; the records of deletes and the backups are not.
    return int(contacts.size() + logs.size() + groups.size() + tasks.size() + attachments.size() + memos.size());
}

SideLogReplay replaySideLog(const QString &path)
{
    SideLogReplay replay;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return replay;
    QMap<long, QStringList> running; // steps begun and not yet confirmed or resolved
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue; // an empty line, or the end of a line cut off mid-write
        const QString kind = words.at(0);
        const long seq = words.at(1).toLong();
        if (kind == QLatin1String("P")) {
            // The words after the sequence number wait here until an OK, Y or N line names the
            // same number.
            running.insert(seq, words.mid(2));
            replay.lastSeq = std::max(replay.lastSeq, seq);
        } else if (kind == QLatin1String("OK") || kind == QLatin1String("Y")) {
            // A confirmation for a number never begun, or already taken, is ignored, so a repeated
            // OK applies once.
            if (running.contains(seq)) {
                const QStringList begun = running.take(seq);
                // A step that learns its row's key while it runs confirms with its words.
                replay.state.apply(words.size() > 2 ? words.mid(2) : begun, replay.backups);
                ++replay.confirmed;
            }
        } else if (kind == QLatin1String("N")) {
            running.remove(seq);
        }
    }
    if (!running.isEmpty())
        replay.pending = SideLogReplay::Pending{running.lastKey(), running.last()};
    return replay;
}

// Mode 0644 applies only when the file is created; O_APPEND puts every write at the current end of
// the file.
SideLogWriter::SideLogWriter(const QString &path)
    : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644))
{
    if (fd_ < 0)
        throw std::runtime_error("cannot open the side log " + path.toStdString());
}

SideLogWriter::~SideLogWriter()
{
    ::close(fd_);
}

void SideLogWriter::append(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // A write that returns fewer bytes than the line, or -1, throws.
    if (::write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size())
        throw std::runtime_error("cannot write the side log");
}

} // namespace reliability
