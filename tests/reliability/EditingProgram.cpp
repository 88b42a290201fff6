#include "EditingProgram.h"

#include "EditLedger.h"
#include "Figures.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace reliability {

const std::vector<EditedTable> &editedTables()
{
    static const std::vector<EditedTable> tables{
        {QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), {QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=%1").arg(kEditedGroup)},
         QStringLiteral("CUSHF_GUP_ID"),
         {{QStringLiteral("CUSHF_NAM"), QStringLiteral("姓名")},
          {QStringLiteral("CUSHF_MOB"), QStringLiteral("手机号码")},
          {QStringLiteral("CUSHF_MEMO"), QStringLiteral("备注")}}},
        {QStringLiteral("WRKHF"), QStringLiteral("WRKHF_ID"), {QStringLiteral("SELECT * FROM WRKHF where WRKHF_CMP=0")},
         {},
         {{QStringLiteral("WRKHF_ITEM"), QStringLiteral("主题")}, {QStringLiteral("WRKHF_MEMO"), QStringLiteral("事项备注")}}},
        {QStringLiteral("NTE"), QStringLiteral("NTE_ID"), {QStringLiteral("SELECT * FROM NTE WHERE NTE_GUP_ID=%1").arg(kEditedGroup)},
         QStringLiteral("NTE_GUP_ID"),
         {{QStringLiteral("NTE_TITLE"), QStringLiteral("主题")}, {QStringLiteral("NTE_MEMO"), QStringLiteral("备注内容")}}},
    };
    return tables;
}

const std::vector<qint64> &editedKeys()
{
    static const std::vector<qint64> keys{1, 2};
    return keys;
}

QString initialValue(const QString &table, qint64 key, const QString &field)
{
    return QStringLiteral("first-%1-%2-%3").arg(table).arg(key).arg(field);
}

QString conflictMessage(const QStringList &captions)
{
    return QStringLiteral("这条记录在读取之后已被其他用户或程序修改（%1），为了不覆盖别人的修改，"
                          "您对它的修改没有保存。现在显示的是数据库中的内容，需要时请重新修改。")
        .arg(captions.join(QStringLiteral("、")));
}

namespace {

// How the user saves an edit: the list writes after each post; the record dialog's
// table is posted and then written with its save button.
enum class SaveStyle { List, Dialog };

class Editor {
public:
    explicit Editor(const EditingRun &run)
        : run_(run), random_(run.seed * 1000 + std::uint64_t(run.program)),
          connection_()
    {
        log_ = ::open(QFile::encodeName(run.logPath).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    }
    ~Editor()
    {
        if (log_ >= 0)
            ::close(log_);
    }

    int run()
    {
        if (log_ < 0)
            return 2;
        QElapsedTimer clock;
        clock.start();
        if (!openFile(clock)) {
            std::fprintf(stderr, "two: program %d could not open the file within its time\n", run_.program);
            return 3;
        }
        for (const EditedTable &table : editedTables())
            lists_.push_back(std::make_unique<data::Dataset>(connection_, data::WriteMode::Batch, table.table));
        while (clock.elapsed() < qint64(run_.seconds * 1000))
            editOnce(pick(int(editedTables().size())));
        return 0;
    }

private:
    int pick(int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(random_)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    bool openFile(const QElapsedTimer &clock)
    {
        // A file busy with the other program's write refuses the open for a moment.
        for (;;) {
            try {
                // Opened as the program opens it; the wait for a lock is shortened after
                // (a file the other program keeps writing would refuse a brief open for long).
                connection_.open(data::buildConnectionString(run_.folder));
                sqlite3_busy_timeout(connection_.handle(), run_.busyTimeoutMs);
                return true;
            } catch (const data::DbError &e) {
                if (clock.elapsed() > qint64(run_.seconds * 1000))
                    return false;
                say(EditLine{run_.program, -1, {}, 0, {}, {}, {}, EditOutcome::Error, e.message()});
            }
        }
    }

    void say(const EditLine &line)
    {
        const QByteArray text = ledgerLine(line);
        if (::write(log_, text.constData(), size_t(text.size())) != text.size())
            std::perror("reliability_two: the log");
    }

    // Opens the list again (what a reload or a search does), read as it is now, saved
    // one way or the other.
    bool reload(int t)
    {
        const EditedTable &table = editedTables()[size_t(t)];
        data::Dataset &list = *lists_[size_t(t)];
        list.close();
        styles_[size_t(t)] = chance(0.5) ? SaveStyle::List : SaveStyle::Dialog;
        list.setSql(styles_[size_t(t)] == SaveStyle::List ? table.listSql
                                                   : QStringList{QStringLiteral("SELECT * FROM ") + table.table});
        list.setReaction(data::Reaction::AfterPost, {});
        if (styles_[size_t(t)] == SaveStyle::List)
            list.setReaction(data::Reaction::AfterPost, [](data::Dataset &d) { d.writePendingRows(); });
        for (const auto &[field, caption] : table.fields)
            list.setFieldCaption(field, caption);
        try {
            list.open();
            return true;
        } catch (const data::DbError &e) {
            say(EditLine{run_.program, -1, table.table, 0, {}, {}, {}, EditOutcome::Error, e.message()});
            return false;
        }
    }

    void editOnce(int t)
    {
        const EditedTable &table = editedTables()[size_t(t)];
        data::Dataset &list = *lists_[size_t(t)];
        // Mostly the list stays as it was read a while ago: the other program's edits
        // since then are what the program must not overwrite.
        if ((!list.isOpen() || chance(0.2)) && !reload(t))
            return;
        const qint64 key = editedKeys()[size_t(pick(int(editedKeys().size())))];
        int at = -1;
        for (int i = 0; i < list.rowCount(); ++i)
            if (list.valueAt(i, list.fieldIndex(table.keyField)).toLongLong() == key)
                at = i;
        if (at < 0)
            return; // gone from the file: the parent counts it lost
        list.moveTo(at);

        // One field, or now and then two posted at once.
        std::vector<int> fields{pick(int(table.fields.size()))};
        if (table.fields.size() > 1 && chance(0.2))
            fields.push_back((fields[0] + 1 + pick(int(table.fields.size()) - 1)) % int(table.fields.size()));
        std::sort(fields.begin(), fields.end());
        const long edit = ++edits_;
        std::vector<EditLine> lines;
        QStringList captions;
        for (int f : fields) {
            const QString &name = table.fields[size_t(f)].first;
            captions << table.fields[size_t(f)].second;
            lines.push_back(EditLine{run_.program, edit, table.table, key, name, list.asString(name),
                                     QStringLiteral("p%1-e%2-%3").arg(run_.program).arg(edit).arg(name),
                                     EditOutcome::Stored, {}});
        }
        for (const EditLine &line : lines)
            list.setValue(line.field, line.token);

        const auto [outcome, message] = save(t, conflictMessage(captions), lines);
        for (EditLine &line : lines) {
            line.outcome = outcome;
            line.message = message;
            say(line);
        }
        if (outcome == EditOutcome::Abandoned)
            list.close(); // nothing more to try: the user closes the list, dropping the edit
    }

    // Saves the edit as the user would: after an error that leaves it pending, tries
    // again a few times (the save button pressed again).
    std::pair<EditOutcome, QString> save(int t, const QString &conflict, const std::vector<EditLine> &lines)
    {
        data::Dataset &list = *lists_[size_t(t)];
        QString lastError;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (attempt > 0 && !list.hasUnwrittenChanges())
                return {EditOutcome::Dropped, lastError};
            try {
                if (attempt == 0)
                    list.post();
                if (attempt > 0 || styles_[size_t(t)] == SaveStyle::Dialog)
                    list.writePendingRows();
                return {EditOutcome::Stored, {}};
            } catch (const data::DbError &e) {
                if (e.message() == conflict)
                    return {EditOutcome::Refused, e.message()};
                lastError = e.message();
                for (EditLine line : lines) {
                    line.outcome = EditOutcome::Error;
                    line.message = lastError;
                    say(line);
                }
                QThread::msleep(std::uniform_int_distribution<unsigned>(0, 20)(random_));
            }
        }
        return {EditOutcome::Abandoned, lastError};
    }

    const EditingRun &run_;
    Random random_;
    data::Connection connection_;
    int log_ = -1;
    std::vector<std::unique_ptr<data::Dataset>> lists_; // by table
    std::vector<SaveStyle> styles_ = std::vector<SaveStyle>(editedTables().size()); // by table
    long edits_ = 0;
};

} // namespace

int runEditingProgram(const EditingRun &run)
{
    return Editor(run).run();
}

} // namespace reliability
