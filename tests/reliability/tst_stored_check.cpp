// The crash family's check against its side log: on a small file of known rows it
// finds every kind of damage it must report (a lost row, an older value, a delete half
// done or undone) and decides whether the step that was running is in the file.
#include "SideLog.h"
#include "StoredCheck.h"
#include "TestDatabase.h"

#include "data/Connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reliability;

namespace {

// Group 2 holds contacts a and b; contact a has the call la, memo "e1"; task t with
// attachment at; memo m.
void fill(const testing_support::TestDatabase &db)
{
    data::Connection c;
    c.open(db.connectionString());
    for (const char *sql : {"INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, 'g')",
                            "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MEMO) VALUES (2, 'a', 'e1')",
                            "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (2, 'b')",
                            "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_NOTE) VALUES (1, 'la')",
                            "INSERT INTO WRKHF (WRKHF_ITEM) VALUES ('t')",
                            "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM) VALUES (1, 'at')",
                            "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE) VALUES (1, 'm')"})
        c.execute(QString::fromUtf8(sql));
}

QString sideLogOf(const QTemporaryDir &dir, const char *lines)
{
    const QString path = dir.filePath(QStringLiteral("side.log"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines);
    return path;
}

const char *const kStored = "P 1 G ?\nOK 1 G 2\nP 2 C a 2\nOK 2\nP 3 C b 2\nOK 3\nP 4 L CUSCAL la a\nOK 4\n"
                            "P 5 E a e1\nOK 5\nP 6 T t\nOK 6\nP 7 A at t\nOK 7\nP 8 M m\nOK 8\n";

} // namespace

TEST(StoredCheck, FindsEveryKindOfDamage)
{
    struct Case {
        const char *name;
        const char *moreLines; // steps confirmed after those the file holds
        long lost, halfDone, undone;
    };
    const Case cases[] = {
        {"the file holds all", "", 0, 0, 0},
        {"a new contact missing", "P 9 C c 2\nOK 9\n", 1, 0, 0},
        {"an edit missing", "P 9 E b e2\nOK 9\n", 1, 0, 0},
        {"a call missing", "P 9 L CUSCAL lb b\nOK 9\n", 1, 0, 0},
        {"a task, its attachment and a memo missing", "P 9 T t2\nOK 9\nP 10 A at2 t2\nOK 10\nP 11 M m2\nOK 11\n", 3, 0, 0},
        {"a contact delete undone", "P 9 D a\nOK 9\n", 0, 0, 1},
        {"a group delete undone", "P 9 X 2\nOK 9\n", 0, 0, 1},
    };
    for (const Case &c : cases) {
        testing_support::TestDatabase db;
        fill(db);
        QTemporaryDir dir;
        const QString log = sideLogOf(dir, (QByteArray(kStored) + c.moreLines).constData());
        const CheckOutcome outcome = checkAgainstSideLog(db.folder(), replaySideLog(log));
        EXPECT_TRUE(outcome.fileProblem.isEmpty()) << c.name;
        EXPECT_EQ(outcome.verdict.rowsLost, c.lost) << c.name;
        EXPECT_EQ(outcome.verdict.halfDone, c.halfDone) << c.name;
        EXPECT_EQ(outcome.verdict.undone, c.undone) << c.name;
    }
}

TEST(StoredCheck, ADeleteThatLeftPartOfItsRowsIsHalfDone)
{
    struct Case {
        const char *name;
        const char *step;
        const char *leftBehind; // what the delete removed of its rows
    };
    const Case cases[] = {
        {"the contact gone, its call left", "P 9 D a\nOK 9\n", "DELETE FROM CUSHF WHERE CUSHF_NAM='a'"},
        {"the call gone, the contact left", "P 9 D a\nOK 9\n", "DELETE FROM CUSCAL"},
        {"the group gone, its contacts left", "P 9 X 2\nOK 9\n", "DELETE FROM CUSGUP"},
        {"one contact of the group left", "P 9 X 2\nOK 9\n", "DELETE FROM CUSGUP; DELETE FROM CUSHF WHERE CUSHF_NAM='a'"},
    };
    for (const Case &c : cases) {
        testing_support::TestDatabase db;
        fill(db);
        {
            data::Connection connection;
            connection.open(db.connectionString());
            for (const QString &sql : QString::fromUtf8(c.leftBehind).split(QStringLiteral("; ")))
                connection.execute(sql);
        }
        QTemporaryDir dir;
        const QString log = sideLogOf(dir, (QByteArray(kStored) + c.step).constData());
        const CheckOutcome outcome = checkAgainstSideLog(db.folder(), replaySideLog(log));
        EXPECT_EQ(outcome.verdict.halfDone, 1) << c.name;
        EXPECT_EQ(outcome.verdict.rowsLost, 0) << c.name;
    }
}

// The step running when the writer ended is in the file or not, but whole either way.
TEST(StoredCheck, TheStepRunningAtTheEndIsJudgedBothWays)
{
    struct Case {
        const char *name;
        const char *pending;
        bool done;
        long lost;
    };
    const Case cases[] = {
        {"an edit the file holds", "P 9 E a e1\n", true, 0},
        {"an edit the file does not hold", "P 9 E a e2\n", false, 0},
        {"a new contact not written", "P 9 C c 2\n", false, 0},
        {"a delete not made", "P 9 D a\n", false, 0},
        {"a backup is never counted made", "P 9 B /nowhere.zip\n", false, 0},
        {"an earlier edit lost", "P 9 E b e3\nOK 9\nP 10 E a e2\n", false, 1},
    };
    for (const Case &c : cases) {
        testing_support::TestDatabase db;
        fill(db);
        QTemporaryDir dir;
        const SideLogReplay replay = replaySideLog(sideLogOf(dir, (QByteArray(kStored) + c.pending).constData()));
        ASSERT_TRUE(replay.pending.has_value()) << c.name;
        const CheckOutcome outcome = checkAgainstSideLog(db.folder(), replay);
        EXPECT_EQ(outcome.pendingDone, c.done) << c.name;
        EXPECT_EQ(outcome.verdict.rowsLost, c.lost) << c.name;
    }
}

// A step resolved after a check counts as the file showed it; a restore brings back the
// state its backup held.
TEST(StoredCheck, ResolutionsAndRestoresReplay)
{
    QTemporaryDir dir;
    const SideLogReplay replay = replaySideLog(sideLogOf(
        dir, "P 1 C a 1\nOK 1\nP 2 B /b.zip\nOK 2\nP 3 C b 1\nY 3\nP 4 C c 1\nN 4\nP 5 D a\nOK 5\nP 6 R /b.zip\nOK 6\n"
             "P 7 C d 1\nOK 7\nFAIL step 8: refused\nP 8 E d x\n"));
    EXPECT_EQ(replay.state.contacts.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_TRUE(replay.state.deletedContacts.isEmpty());
    ASSERT_TRUE(replay.pending.has_value());
    EXPECT_EQ(replay.pending->seq, 8);
    EXPECT_EQ(replay.confirmed, 6);
}
