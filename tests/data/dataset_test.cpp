// The dataset model: when rows reach the file (the batch-save rule), reactions,
// bookmarks, clones, controls, and what a failed write leaves behind.
#include "ColumnTexts.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/ScratchQuery.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace data;
using testing_support::TestDatabase;

namespace {

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.open(db.connectionString());
        for (int i = 1; i <= 3; ++i)
            connection.execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(7,'呼出','note %1')").arg(i));
    }

    // A call log as the program keeps it: batch mode; after post and before close
    // (while editing) write pending rows.
    std::unique_ptr<Dataset> callLog(bool rules = true, const QString &where = QStringLiteral("CUSCAL_CDE=7"))
    {
        auto ds = std::make_unique<Dataset>(connection, WriteMode::Batch, QStringLiteral("CUSCAL_Quy"));
        ds->addSql(QStringLiteral("SELECT * FROM CUSCAL WHERE ") + where);
        if (rules) {
            ds->setReaction(Reaction::AfterPost, [](Dataset &d) { d.writePendingRows(); });
            ds->setReaction(Reaction::BeforeClose, [](Dataset &d) { if (d.isEditing()) d.writePendingRows(); });
        }
        ds->open();
        return ds;
    }

    QStringList storedNotes()
    {
        return testing_support::storedColumn(connection,
                                             QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL ORDER BY CUSCAL_ID"));
    }

    TestDatabase db;
    Connection connection{ConnectionOptions{100, {}}};
};

TEST_F(DatasetTest, BatchPostsStayPendingUntilWritten)
{
    auto ds = callLog(false);
    ds->moveTo(1);
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("changed"));
    EXPECT_EQ(ds->state(), DatasetState::Editing);
    ds->post();
    EXPECT_TRUE(ds->hasPendingRows());
    EXPECT_EQ(storedNotes()[1], QStringLiteral("note 2"));
    ds->writePendingRows();
    EXPECT_FALSE(ds->hasPendingRows());
    EXPECT_EQ(storedNotes()[1], QStringLiteral("changed"));

    // Closing a batch dataset drops what is still pending.
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("dropped"));
    ds->post();
    ds->deleteRow();
    ds->close();
    EXPECT_EQ(storedNotes(), (QStringList{QStringLiteral("note 1"), QStringLiteral("changed"), QStringLiteral("note 3")}));
}

TEST_F(DatasetTest, TheProgramsRulesWriteOnPostAndBeforeClose)
{
    auto ds = callLog();
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("left the row"));
    ds->next(); // moving posts, after-post writes
    EXPECT_EQ(storedNotes()[0], QStringLiteral("left the row"));

    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("closed while editing"));
    ds->close(); // before-close writes the row being edited
    EXPECT_EQ(storedNotes()[1], QStringLiteral("closed while editing"));

    // Unchanged rows are not written again; an edit that changes nothing writes nothing.
    ds->open();
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("left the row"));
    ds->post();
    EXPECT_FALSE(ds->hasPendingRows());
}

TEST_F(DatasetTest, ImmediateModeWritesEachPostAndDelete)
{
    Dataset files(connection, WriteMode::Immediate);
    files.addSql(QStringLiteral("SELECT * FROM WRKFLE WHERE WRKFLE_CDE=3"));
    files.open();
    files.append();
    files.setValue(QStringLiteral("WRKFLE_CDE"), 3);
    files.setValue(QStringLiteral("WRKFLE_FILE_NAM"), QStringLiteral("/tmp/a.txt"));
    files.post();
    EXPECT_EQ(connection.execute(QStringLiteral("UPDATE WRKFLE SET WRKFLE_CDE=3 WHERE WRKFLE_CDE=3")), 1);
    files.deleteRow();
    EXPECT_EQ(connection.execute(QStringLiteral("UPDATE WRKFLE SET WRKFLE_CDE=3 WHERE WRKFLE_CDE=3")), 0);
}

TEST_F(DatasetTest, ANewKeyIsReadableRightAfterWritingAndDefaultsComeFromTheFile)
{
    Dataset tasks(connection, WriteMode::Batch);
    tasks.addSql(QStringLiteral("SELECT * FROM WRKHF where WRKHF_CMP=0"));
    tasks.open();
    tasks.append();
    EXPECT_EQ(tasks.recordCount(), 0); // a row being appended does not count yet
    EXPECT_EQ(tasks.rowCount(), 1);
    EXPECT_TRUE(tasks.asString(QStringLiteral("WRKHF_ID")).isEmpty());
    tasks.setValue(QStringLiteral("WRKHF_STA_DTE"), QDate(2026, 12, 12));
    tasks.writePendingRows();
    EXPECT_GT(tasks.asInteger(QStringLiteral("WRKHF_ID")), 0);
    EXPECT_EQ(tasks.value(QStringLiteral("WRKHF_CMP")), QVariant(false)); // the file's default
    EXPECT_EQ(tasks.recordCount(), 1);

    // Inserted, then changed before writing: one insert with the last values.
    tasks.append();
    tasks.setValue(QStringLiteral("WRKHF_ITEM"), QStringLiteral("first"));
    tasks.post();
    tasks.setValue(QStringLiteral("WRKHF_ITEM"), QStringLiteral("second"));
    tasks.writePendingRows();
    Dataset check(connection, WriteMode::Batch);
    check.addSql(QStringLiteral("SELECT COUNT(*) AS N, MAX(WRKHF_ITEM) AS ITEM FROM WRKHF"));
    check.open();
    EXPECT_EQ(check.asInteger(QStringLiteral("N")), 2);
    EXPECT_EQ(check.asString(QStringLiteral("ITEM")), QStringLiteral("second"));
}

TEST_F(DatasetTest, AfterScrollRunsExactlyWhenTheRowChanges)
{
    struct Case {
        const char *what;
        std::function<void(Dataset &)> act;
        int expected;
    };
    const std::vector<Case> cases = {
        {"open with rows", [](Dataset &) {}, 1},
        {"move to another row", [](Dataset &d) { d.moveTo(2); }, 2},
        {"move to the same row", [](Dataset &d) { d.moveTo(0); }, 1},
        {"next past the last row", [](Dataset &d) { d.last(); d.next(); }, 2},
        {"delete", [](Dataset &d) { d.deleteRow(); }, 2},
        {"append", [](Dataset &d) { d.append(); }, 2},
        {"return to a bookmark", [](Dataset &d) { const Bookmark b = d.bookmark(); d.moveTo(1); d.gotoBookmark(b); }, 3},
        {"post", [](Dataset &d) { d.setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("x")); d.post(); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dataset ds(connection, WriteMode::Batch);
        int scrolls = 0;
        ds.setReaction(Reaction::AfterScroll, [&](Dataset &) { ++scrolls; });
        ds.addSql(QStringLiteral("SELECT * FROM CUSCAL"));
        ds.open();
        c.act(ds);
        EXPECT_EQ(scrolls, c.expected);
    }
    Dataset empty(connection, WriteMode::Batch);
    int scrolls = 0;
    empty.setReaction(Reaction::AfterScroll, [&](Dataset &) { ++scrolls; });
    empty.addSql(QStringLiteral("select * from CUSCAL WHERE 1=0"));
    empty.open();
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(empty.eof());
    {
        ReactionDetached detached(empty, Reaction::AfterScroll);
        empty.append();
    }
    EXPECT_EQ(scrolls, 0);
    empty.cancel();
    empty.append(); // attached again
    EXPECT_EQ(scrolls, 1);
}

TEST_F(DatasetTest, NewRecordFillsKeysBeforeTheUserTypes)
{
    auto ds = callLog(true, QStringLiteral("1=0"));
    ds->setReaction(Reaction::NewRecord, [](Dataset &d) { d.setValue(QStringLiteral("CUSCAL_CDE"), 42); });
    ds->append();
    ds->setValue(QStringLiteral("CUSCAL_DTE"), QDate(2026, 12, 12));
    ds->writePendingRows();
    EXPECT_EQ(connection.execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_TYP='呼入' WHERE CUSCAL_CDE=42 AND CUSCAL_DTE='2026-12-12'")), 1);
}

TEST_F(DatasetTest, BookmarksNameRowsByIdentityAcrossAReload)
{
    auto ds = callLog(false);
    ds->moveTo(2);
    const Bookmark mark = ds->bookmark();
    ds->close();
    connection.execute(QStringLiteral("DELETE FROM CUSCAL WHERE CUSCAL_NOTE='note 1'"));
    ds->open();
    ASSERT_TRUE(ds->bookmarkValid(mark));
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(ds->asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("note 3"));
    ds->deleteRow();
    EXPECT_FALSE(ds->bookmarkValid(mark));
    EXPECT_THROW(ds->gotoBookmark(mark), DbError);
}

TEST_F(DatasetTest, ClonesFilterWithoutMovingTheSource)
{
    for (const char *row : {"(2,1,'A')", "(3,2,'A1')", "(4,1,'B')", "(5,2,'A2')", "(6,99,'orphan')"})
        connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES") + QLatin1String(row));
    Dataset groups(connection, WriteMode::Batch);
    groups.addSql(QStringLiteral("SELECT * FROM CUSGUP"));
    groups.open();
    groups.moveTo(3);
    auto copy = groups.clone();
    copy->setFilter(QStringLiteral("CUSGUP_PAR_ID=2"));
    QStringList names;
    for (copy->first(); !copy->eof(); copy->next())
        names << copy->asString(QStringLiteral("CUSGUP_NAM"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    copy->setFilter(QStringLiteral("CUSGUP_PAR_ID=7"));
    EXPECT_TRUE(copy->eof());
    EXPECT_EQ(copy->rowCount(), 0);
    EXPECT_THROW(copy->setValue(QStringLiteral("CUSGUP_NAM"), QStringLiteral("x")), DbError);
    EXPECT_EQ(groups.currentRow(), 3);
    copy.reset();
    EXPECT_EQ(groups.asString(QStringLiteral("CUSGUP_NAM")), QStringLiteral("A2"));
}

// A clone reads its source's rows through an index built once: while it lives the
// source refuses every edit, so no changed row can be missing from that index, and a
// source with unwritten changes is not cloned.
TEST_F(DatasetTest, TheRowsACloneReadsStayAsTheyAre)
{
    for (const char *row : {"(2,1,'A')", "(3,2,'A1')", "(4,1,'B')"})
        connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES") + QLatin1String(row));
    Dataset groups(connection, WriteMode::Batch);
    groups.addSql(QStringLiteral("SELECT * FROM CUSGUP"));
    groups.open();
    auto children = [](Dataset &d, int parent) {
        d.setFilter(QStringLiteral("CUSGUP_PAR_ID=%1").arg(parent));
        QStringList names;
        for (d.first(); !d.eof(); d.next())
            names << d.asString(QStringLiteral("CUSGUP_NAM"));
        return names;
    };
    {
        auto copy = groups.clone();
        EXPECT_EQ(children(*copy, 2), QStringList{QStringLiteral("A1")});
        groups.moveTo(2);
        EXPECT_THROW(groups.setValue(QStringLiteral("CUSGUP_PAR_ID"), 2), DbError);
        EXPECT_THROW(groups.append(), DbError);
        EXPECT_THROW(groups.deleteRow(), DbError);
        EXPECT_FALSE(groups.isEditing());
        EXPECT_EQ(children(*copy, 2), QStringList{QStringLiteral("A1")});
    }
    groups.setValue(QStringLiteral("CUSGUP_PAR_ID"), 2); // B moves under A
    EXPECT_THROW(groups.clone(), DbError);
    groups.writePendingRows();
    auto copy = groups.clone();
    EXPECT_EQ(children(*copy, 2), (QStringList{QStringLiteral("A1"), QStringLiteral("B")}));
    EXPECT_EQ(children(*copy, 1), QStringList{QStringLiteral("A")});
}

// A list read again takes the blocks of its last reading, but never while a clone
// still reads the rows in them; rows changed or deleted before leave nothing behind.
TEST_F(DatasetTest, AListReadAgainLeavesAClonesRowsAlone)
{
    for (const char *row : {"(2,1,'A')", "(3,2,'A1')", "(4,1,'B')"})
        connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES") + QLatin1String(row));
    auto names = [](Dataset &d) {
        QStringList shown;
        for (int row = 0; row < d.rowCount(); ++row)
            shown << d.textAt(row, d.fieldIndex(QStringLiteral("CUSGUP_NAM")));
        return shown;
    };
    Dataset groups(connection, WriteMode::Batch);
    groups.addSql(QStringLiteral("SELECT * FROM CUSGUP WHERE CUSGUP_ID>1 ORDER BY CUSGUP_ID"));
    groups.open();
    auto copy = groups.clone();
    groups.reopen({QStringLiteral("SELECT * FROM CUSGUP WHERE CUSGUP_ID>2 ORDER BY CUSGUP_ID DESC")});
    EXPECT_EQ(names(groups), (QStringList{QStringLiteral("B"), QStringLiteral("A1")}));
    EXPECT_EQ(names(*copy), (QStringList{QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B")}));
    copy.reset();

    groups.moveTo(1);
    groups.setValue(QStringLiteral("CUSGUP_NAM"), QStringLiteral("甲一"));
    groups.moveTo(0);
    groups.deleteRow();
    groups.writePendingRows();
    for (int reading = 0; reading < 3; ++reading) {
        groups.reopen({QStringLiteral("SELECT * FROM CUSGUP WHERE CUSGUP_ID>1 ORDER BY CUSGUP_ID")});
        EXPECT_EQ(names(groups), (QStringList{QStringLiteral("A"), QStringLiteral("甲一")}));
        EXPECT_FALSE(groups.hasUnwrittenChanges());
    }
}

TEST_F(DatasetTest, DisabledControlsRefreshOnceWhenTheCounterReturnsToZero)
{
    struct Recorder : DatasetObserver {
        std::vector<DatasetEvent::Kind> events;
        void datasetEvent(const Dataset &, const DatasetEvent &e) override { events.push_back(e.kind); }
    } recorder;
    auto ds = callLog(false);
    ds->addObserver(&recorder);
    ds->disableControls();
    ds->disableControls();
    ds->moveTo(1);
    ds->close();
    ds->open();
    ds->enableControls();
    EXPECT_TRUE(recorder.events.empty());
    ds->enableControls();
    EXPECT_EQ(recorder.events, (std::vector<DatasetEvent::Kind>{DatasetEvent::Refresh}));
    recorder.events.clear();
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("typed"));
    EXPECT_EQ(recorder.events, (std::vector<DatasetEvent::Kind>{DatasetEvent::StateChanged, DatasetEvent::FieldChanged}));
    ds->removeObserver(&recorder);
}

TEST_F(DatasetTest, ReadOnlyResultsRefuseEdits)
{
    for (const char *sql : {"SELECT MAX(CUSCAL_ID) AS CUSCAL_ID FROM CUSCAL", "SELECT * FROM NOTE_VIEW",
                            "SELECT CUSCAL_NOTE FROM CUSCAL", "SELECT CUSCAL_ID, CUSCAL_NOTE AS X FROM CUSCAL"}) {
        SCOPED_TRACE(sql);
        Dataset ds(connection, WriteMode::Batch);
        ds.addSql(QLatin1String(sql));
        ds.open();
        EXPECT_TRUE(ds.isReadOnly());
        EXPECT_THROW(ds.append(), DbError);
    }
    Dataset ds(connection, WriteMode::Batch);
    ds.addSql(QStringLiteral("DELETE FROM CUSCAL"));
    EXPECT_THROW(ds.open(), DbError); // not a query: refused before it runs
    EXPECT_EQ(storedNotes().size(), 3);
}

// Ways a write can fail: the batch is not applied, the rows stay pending, and a
// later write stores each of them exactly once.
TEST_F(DatasetTest, AFailedWriteAppliesNothingAndARetryStoresEachRowOnce)
{
    struct Injection {
        const char *what;
        const char *message;                 // part of the engine's message
        std::function<void(sqlite3 *)> fail; // on a second connection or the program's own
        std::function<void(sqlite3 *)> heal;
        bool onOwnConnection;
    };
    const std::vector<Injection> injections = {
        {"file locked by another process", "locked",
         [](sqlite3 *o) { sqlite3_exec(o, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); },
         [](sqlite3 *o) { sqlite3_exec(o, "ROLLBACK", nullptr, nullptr, nullptr); }, false},
        {"read-only file", "readonly",
         [](sqlite3 *d) { sqlite3_exec(d, "PRAGMA query_only=1", nullptr, nullptr, nullptr); },
         [](sqlite3 *d) { sqlite3_exec(d, "PRAGMA query_only=0", nullptr, nullptr, nullptr); }, true},
        {"disk full", "full",
         [](sqlite3 *d) { sqlite3_exec(d, "PRAGMA max_page_count=1", nullptr, nullptr, nullptr); },
         [](sqlite3 *d) { sqlite3_exec(d, "PRAGMA max_page_count=1073741823", nullptr, nullptr, nullptr); }, true},
    };
    for (const Injection &injection : injections) {
        SCOPED_TRACE(injection.what);
        auto ds = callLog(false);
        const QStringList before = storedNotes();
        ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("changed ") + QLatin1String(injection.what));
        ds->post();
        ds->moveTo(1);
        ds->deleteRow();
        ds->append();
        ds->setValue(QStringLiteral("CUSCAL_CDE"), 7);
        ds->setValue(QStringLiteral("CUSCAL_NOTE"), QString(300000, QLatin1Char('n'))); // needs new pages

        sqlite3 *other = nullptr;
        sqlite3 *target = connection.handle();
        if (!injection.onOwnConnection) {
            sqlite3_open(QFile::encodeName(db.path()).constData(), &other);
            sqlite3_key(other, "quartzlemons", 12);
            target = other;
        }
        injection.fail(target);
        try {
            ds->writePendingRows();
            ADD_FAILURE() << "the write did not fail";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(injection.message), Qt::CaseInsensitive)) << e.message().toStdString();
        }
        EXPECT_TRUE(ds->hasPendingRows());
        injection.heal(target);
        if (other)
            sqlite3_close(other);
        EXPECT_EQ(storedNotes(), before);

        ds->writePendingRows();
        ds->writePendingRows();
        const QStringList after = storedNotes();
        EXPECT_EQ(after.count(QStringLiteral("changed ") + QLatin1String(injection.what)), 1);
        EXPECT_EQ(after.count(QString(300000, QLatin1Char('n'))), 1);
        EXPECT_EQ(after.size(), before.size());
        // Put the three rows back for the next injection.
        connection.execute(QStringLiteral("DELETE FROM CUSCAL"));
        connection.execute(QStringLiteral("VACUUM")); // no free pages left for the next injection
        for (int i = 1; i <= 3; ++i)
            connection.execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_NOTE) VALUES(7,'note %1')").arg(i));
    }
}

// A change to a row deleted meanwhile has nothing left to be saved to: it is dropped
// with a notice, the rest of the batch is stored, and nothing stays pending to fail
// every later write and close. The notice waits for the window layer, which is only
// told that there is one.
TEST_F(DatasetTest, AChangeToARowDeletedMeanwhileIsDroppedWithANotice)
{
    int told = 0;
    connection.setNoticesWaitingHandler([&] { ++told; });
    auto ds = callLog(false);
    ds->append();
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("new"));
    ds->post();
    ds->moveTo(0);
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("lost?"));
    ds->post();
    connection.execute(QStringLiteral("DELETE FROM CUSCAL WHERE CUSCAL_NOTE='note 1'"));
    ds->writePendingRows();
    EXPECT_EQ(storedNotes(), (QStringList{QStringLiteral("note 2"), QStringLiteral("note 3"), QStringLiteral("new")}));
    EXPECT_FALSE(ds->hasPendingRows());
    EXPECT_EQ(told, 1);
    const QStringList notices = connection.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("已不存在"))) << notices[0].toStdString();
    ds->close();
    EXPECT_FALSE(ds->isOpen());
    EXPECT_TRUE(connection.takeNotices().isEmpty());
    EXPECT_EQ(told, 1);
}

// Two programs on one file. A change is written only where the columns it changes
// still hold what was read: the second writer of a field is refused and keeps
// nothing pending, the first value stays; changes of different fields both stay.
TEST_F(DatasetTest, TwoConnectionsChangingOneRow)
{
    struct Case {
        const char *name;
        const char *fieldA;
        const char *fieldB;
        bool bRefused;
    };
    const Case cases[] = {
        {"same field", "CUSCAL_NOTE", "CUSCAL_NOTE", true},
        {"different fields", "CUSCAL_NOTE", "CUSCAL_TYP", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection other{ConnectionOptions{100, {}}};
        other.open(db.connectionString());
        auto a = callLog();
        Dataset b(other, WriteMode::Batch, QStringLiteral("CUSCAL_Quy"));
        b.addSql(QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE=7"));
        b.setFieldCaption(QLatin1String(c.fieldB), QStringLiteral("乙的字段")); // as B's window shows it
        b.setReaction(Reaction::AfterPost, [](Dataset &d) { d.writePendingRows(); });
        b.setReaction(Reaction::BeforeClose, [](Dataset &d) { if (d.hasUnwrittenChanges()) d.writePendingRows(); });
        b.open(); // B shows the same row, as read before A's change

        a->setValue(QLatin1String(c.fieldA), QStringLiteral("by A"));
        a->next(); // stored
        b.setValue(QLatin1String(c.fieldB), QStringLiteral("by B"));
        if (c.bRefused) {
            try {
                b.next();
                ADD_FAILURE() << "B overwrote A's value";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("其他用户或程序修改（乙的字段）"))) << e.message().toStdString();
            }
            EXPECT_FALSE(b.hasUnwrittenChanges());
            EXPECT_EQ(b.asString(QLatin1String(c.fieldB)), QStringLiteral("by A")); // shows what the file holds
            b.close(); // a reload is never refused for it
        } else {
            b.next();
        }
        ScratchQuery scratch(connection);
        Dataset &row = scratch.read(QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_NOTE<>'note 2' AND CUSCAL_NOTE<>'note 3'"));
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.asString(QLatin1String(c.fieldA)), QStringLiteral("by A"));
        if (!c.bRefused) {
            EXPECT_EQ(row.asString(QLatin1String(c.fieldB)), QStringLiteral("by B"));
        }
        connection.execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_NOTE='note 1', CUSCAL_TYP='呼出' WHERE CUSCAL_ID=1"));
    }
}

// Two programs on one file, the other one holding the file locked just when this one
// reads the row again after its write: what the user is told still says what became of
// the change. A stored change is not reported as failed (the user would make it again
// over whatever came next); a refused one is refused with the conflict message and the
// row no longer shows it as if it were saved.
TEST_F(DatasetTest, TwoConnectionsWhenTheRowCannotBeReadAgain)
{
    struct Case {
        const char *name;
        bool otherChangedItFirst;
    };
    const Case cases[] = {{"stored", false}, {"refused", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection other{ConnectionOptions{100, {}}};
        other.open(db.connectionString());
        auto a = callLog();
        if (c.otherChangedItFirst)
            other.execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_NOTE='by the other' WHERE CUSCAL_ID=1"));

        // The other program takes the file as this one starts reading the row again.
        struct Locker {
            Connection *other;
            bool locked = false;
        } locker{&other};
        sqlite3_trace_v2(
            connection.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *context, void *, void *sql) {
                auto *l = static_cast<Locker *>(context);
                if (!l->locked && QByteArray(static_cast<const char *>(sql)).startsWith("SELECT \"")) {
                    l->locked = true;
                    l->other->execute(QStringLiteral("BEGIN EXCLUSIVE"));
                }
                return 0;
            },
            &locker);
        a->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("by A"));
        QString told;
        try {
            a->post();
        } catch (const DbError &e) {
            told = e.message();
        }
        sqlite3_trace_v2(connection.handle(), 0, nullptr, nullptr);
        EXPECT_TRUE(locker.locked);
        if (locker.locked)
            other.execute(QStringLiteral("ROLLBACK"));

        EXPECT_FALSE(a->hasUnwrittenChanges());
        if (c.otherChangedItFirst) {
            EXPECT_TRUE(told.contains(QStringLiteral("其他用户或程序修改（CUSCAL_NOTE）"))) << told.toStdString();
            EXPECT_NE(a->asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("by A"));
            EXPECT_EQ(storedNotes()[0], QStringLiteral("by the other"));
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            EXPECT_EQ(a->asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("by A"));
            EXPECT_EQ(storedNotes()[0], QStringLiteral("by A"));
        }
        a->close();
        connection.execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_NOTE='note 1' WHERE CUSCAL_ID=1"));
    }
}

TEST_F(DatasetTest, ABeforeCloseFailureKeepsTheRowsOpen)
{
    auto ds = callLog();
    // A row whose after-post write failed is posted but still pending: the close
    // must write it too, or it would be dropped.
    ds->setReaction(Reaction::BeforeClose, [](Dataset &d) { if (d.hasUnwrittenChanges()) d.writePendingRows(); });
    ds->setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("keep me"));
    sqlite3_exec(connection.handle(), "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    EXPECT_THROW(ds->close(), DbError);
    EXPECT_TRUE(ds->isOpen());
    sqlite3_exec(connection.handle(), "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    EXPECT_EQ(ds->asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("keep me"));
    ds->close();
    EXPECT_EQ(storedNotes()[0], QStringLiteral("keep me"));
}

} // namespace
