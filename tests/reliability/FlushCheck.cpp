/*
 * Replays a trace line by line into a model of what the disk may hold, and judges the model after
 * each line from the begin mark on, as if the power were cut there. For each file number the model
 * keeps how many changes it took and how many a flush made sure of. For each folder changed since
 * its last flush it keeps every value each name may have, the flushed one first. Reported marks
 * are kept with the file's number and change count then, and every later cut judges them again.
 */
#include "FlushCheck.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

namespace reliability {

namespace {

// Keyed by file number: a file whose `synced` is below `version` has changes a cut could lose.
struct FileData {
    long version = 0; // writes and truncations so far
    long synced = 0;  // the version the last flush of the file put on the disk
    qint64 size = 0;
};

// What a name in a folder leads to; `version` is the file's version when it took the name.
struct Entry {
    bool present = false;
    bool folder = false;
    quint64 ino = 0;
    // Taken from the file at a rename or link; 0 for a creation or a name found at begin, whose
    // file then had no changes.
    long version = 0;
    bool operator==(const Entry &other) const = default;
};

// A reported mark: `ino` is 0 when no name led to a file then, and `version` holds the changes the
// file had taken by then, all of which must be flushed.
struct Report {
    QString what;
    QString path;
    quint64 ino = 0;
    long version = 0;
};

// Splits at the last slash: "/r/db" gives {"/r", "db"}.
QPair<QString, QString> split(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash), path.mid(slash + 1)};
}

class DiskModel {
public:
    explicit DiskModel(QString databaseName) : databaseName_(std::move(databaseName)) {}

    void apply(const QStringList &fields, FlushVerdict &verdict);
    // Judges the state a cut now leaves; `cut` and `event` name it in a fault.
    void judge(long cut, const QString &event, FlushVerdict &verdict);
    bool begun() const { return !root_.isEmpty(); }

private:
    Entry current(const QString &path) const
    {
        const auto [folder, name] = split(path);
        return current_.value(folder).value(name);
    }
    // The values the disk may hold for `path`: the one of the folder's last flush and
    // every one it took since.
    QList<Entry> possible(const QString &path) const
    {
        const auto [folder, name] = split(path);
        const QList<Entry> values = possible_.value(folder).value(name);
        return values.isEmpty() ? QList<Entry>{current(path)} : values;
    }
    void change(const QString &path, const Entry &value)
    {
        const auto [folder, name] = split(path);
        QList<Entry> &values = possible_[folder][name];
        // The first change since the folder's flush keeps the value that flush made sure of, ahead
        // of the new one.
        if (values.isEmpty())
            values << current(path);
        values << value;
        if (value.present)
            current_[folder][name] = value;
        else
            current_[folder].remove(name);
    }
    FileData &file(quint64 ino, const QString &path, FlushVerdict &verdict)
    {
        // Only the first line on an unknown number is counted; the record made here then follows
        // the file from zero changes.
        if (!files_.contains(ino)) {
            ++verdict.untraced;
            verdict.faults << QStringLiteral("the trace did not see the file %1 made").arg(path);
        }
        return files_[ino];
    }
    // Why a cut could lose `report`'s file or part of it; empty when it cannot.
    QString unsure(const Report &report) const;
    void fault(const QString &key, const QString &text, FlushVerdict &verdict, long &counter)
    {
        // The key makes each fault counted and told once, at the first cut that shows it, however
        // many later cuts show it too.
        if (told_.contains(key))
            return;
        told_.insert(key);
        ++counter;
        verdict.faults << text;
    }

    QString databaseName_;
    QString root_;
    // Whether the database's name led to something at the begin mark; only then can its absence at
    // a cut be a fault.
    bool databaseAtBegin_ = false;
    QHash<quint64, FileData> files_;
    QHash<QString, QHash<QString, Entry>> current_;
    QHash<QString, QHash<QString, QList<Entry>>> possible_; // folders changed since their flush
    QList<Report> reports_;
    QSet<QString> told_;
};

void DiskModel::apply(const QStringList &fields, FlushVerdict &verdict)
{
    const QString &kind = fields.front();
    auto number = [&](int i) { return fields.value(i).toULongLong(); };
    // Lines before the begin mark: what the folder held, taken as flushed, so each file starts at
    // zero changes and zero flushed.
    if (kind == QLatin1String("exists")) {
        const bool folder = fields.value(1) == QLatin1String("d");
        const auto [parent, name] = split(fields.value(4));
        current_[parent][name] = Entry{true, folder, number(2), 0};
        if (!folder)
            files_[number(2)] = FileData{0, 0, qint64(number(3))};
    } else if (kind == QLatin1String("create")) {
        files_[number(1)] = FileData{};
        change(fields.value(2), Entry{true, false, number(1), 0});
    } else if (kind == QLatin1String("tmpfile")) {
        files_[number(1)] = FileData{};
    } else if (kind == QLatin1String("write")) {
        FileData &data = file(number(1), fields.value(3), verdict);
        ++data.version;
        data.size = qint64(number(2));
    } else if (kind == QLatin1String("sync")) {
        FileData &data = file(number(1), fields.value(2), verdict);
        data.synced = data.version;
    } else if (kind == QLatin1String("syncdir")) {
        // Every name in the folder is now sure to hold its current value.
        possible_.remove(fields.value(1));
    } else if (kind == QLatin1String("syncall")) {
        possible_.clear();
        for (FileData &data : files_)
            data.synced = data.version;
    } else if (kind == QLatin1String("rename")) {
        const QString &from = fields.value(1);
        const QString &to = fields.value(2);
        Entry moved = current(from);
        if (from == to || !moved.present)
            return;
        // Only the folder's own name moves; the names below it stay under the old path.
        if (moved.folder) {
            ++verdict.untraced;
            verdict.faults << QStringLiteral("a folder was renamed (%1), which this check does not follow").arg(from);
        }
        // The new name carries the file's change count at the rename, which the database check
        // asks to be flushed.
        moved.version = files_.value(moved.ino).version;
        change(to, moved);
        change(from, Entry{});
    } else if (kind == QLatin1String("link")) {
        const FileData &data = file(number(1), fields.value(2), verdict);
        change(fields.value(2), Entry{true, false, number(1), data.version});
    } else if (kind == QLatin1String("unlink") || kind == QLatin1String("rmdir")) {
        change(fields.value(1), Entry{});
    } else if (kind == QLatin1String("mkdir")) {
        change(fields.value(1), Entry{true, true, 0, 0});
    } else if (kind == QLatin1String("mark")) {
        const QString text = fields.value(1);
        if (text.startsWith(QLatin1String("begin "))) {
            root_ = text.mid(6);
            databaseAtBegin_ = current(root_ + QLatin1Char('/') + databaseName_).present;
        } else if (text.startsWith(QLatin1String("reported "))) {
            const QStringList parts = text.split(QLatin1Char(' '));
            // parts[1] is the kind; taking section 2 onward keeps a path with spaces whole.
            const QString path = text.section(QLatin1Char(' '), 2);
            const Entry named = current(path);
            reports_ << Report{parts.value(1), path, named.ino, files_.value(named.ino).version};
            ++verdict.reports;
        }
    }
}

QString DiskModel::unsure(const Report &report) const
{
    if (report.ino == 0)
        return QStringLiteral("no file bears its name");
    // Each value the name may hold on the disk must lead to the same file with every change it had
    // at the report: after "create 7 /r/a", "write 7" and the mark, /r/a may still be absent until
    // /r is flushed, and after that its one change is unflushed until "sync 7".
    for (const Entry &value : possible(report.path)) {
        if (!value.present || value.ino != report.ino)
            return QStringLiteral("its name is not flushed in its folder");
        if (files_.value(value.ino).synced < report.version)
            return QStringLiteral("its bytes are not all flushed");
    }
    // Every folder between the traced one and the file must be there too.
    for (QString folder = split(report.path).first; folder.size() > root_.size(); folder = split(folder).first) {
        for (const Entry &value : possible(folder)) {
            if (!value.present)
                return QStringLiteral("its folder %1 is new and the folder holding it is not flushed").arg(folder);
        }
    }
    return {};
}

void DiskModel::judge(long cut, const QString &event, FlushVerdict &verdict)
{
    ++verdict.cuts;
    const QString where = QStringLiteral("cut %1 (after \"%2\")").arg(cut).arg(event);
    for (const Report &report : reports_) {
        if (const QString why = unsure(report); !why.isEmpty())
            fault(QStringLiteral("report ") + report.path,
                  QStringLiteral("%1: the %2 reported written, %3, may be missing or not all on the disk: %4")
                      .arg(where, report.what, report.path, why),
                  verdict, verdict.reportedNotDurable);
    }
    const QString database = root_ + QLatin1Char('/') + databaseName_;
    for (const Entry &value : possible(database)) {
        // When the database had no name at the begin mark, its name may be missing at any cut
        // without a fault.
        if (!value.present && databaseAtBegin_)
            fault(QStringLiteral("database gone"), QStringLiteral("%1: %2 may be missing").arg(where, database), verdict,
                  verdict.databaseNotWhole);
        // A name set by a creation carries 0 and so passes; one set by a rename or link needs its
        // file's changes up to then flushed.
        if (value.present && files_.value(value.ino).synced < value.version)
            fault(QStringLiteral("database ") + QString::number(value.ino),
                  QStringLiteral("%1: %2 may name a file whose bytes are not all on the disk").arg(where, database),
                  verdict, verdict.databaseNotWhole);
    }
}

} // namespace

FlushVerdict checkFlushTrace(const QString &traceFile, const QString &databaseName)
{
    FlushVerdict verdict;
    QFile trace(traceFile);
    if (!trace.open(QIODevice::ReadOnly)) {
        verdict.faults << QStringLiteral("no trace in %1").arg(traceFile);
        ++verdict.untraced;
        return verdict;
    }
    DiskModel model(databaseName);
    long cut = 0;
    while (!trace.atEnd()) {
        // chopped(1) drops the newline; lines of a single field are skipped, except syncall, which
        // has no other field.
        const QString line = QString::fromUtf8(trace.readLine()).chopped(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2 && fields.value(0) != QLatin1String("syncall"))
            continue;
        if (line == QLatin1String("mark\tend"))
            break;
        const bool begun = model.begun();
        model.apply(fields, verdict);
        // The begin mark's own line is the first cut judged; the exists lines before it only fill
        // the model.
        if (begun || model.begun())
            model.judge(cut++, line, verdict);
    }
    // A trace without a begin mark judged nothing, so it counts as untraced rather than passing.
    if (!model.begun()) {
        verdict.faults << QStringLiteral("the trace in %1 never began").arg(traceFile);
        ++verdict.untraced;
    }
    return verdict;
}

} // namespace reliability
