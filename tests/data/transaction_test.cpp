// The transaction guard: all or nothing at every level, a savepoint inside another
// guard, the write lock taken only by the outermost, and a dataset's own write joining
// the command's transaction.
#include "ColumnTexts.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Transaction.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace data;
using testing_support::TestDatabase;

namespace {

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override { connection.open(db.connectionString()); }

    void addGroup(const QString &name)
    {
        connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'%1')").arg(name));
    }
    QStringList storedGroups()
    {
        return testing_support::storedColumn(
            connection, QStringLiteral("SELECT CUSGUP_NAM FROM CUSGUP WHERE CUSGUP_ID>1 ORDER BY CUSGUP_ID"));
    }

    TestDatabase db;
    Connection connection{ConnectionOptions{100, {}}};
};

// Which guard commits decides what stays: an inner commit lasts only as long as the
// outer transaction does, an inner rollback takes back only the inner work.
TEST_F(TransactionTest, EachLevelIsAllOrNothing)
{
    struct Case {
        const char *what;
        bool innerCommits, outerCommits;
        QStringList stored;
    };
    const std::vector<Case> cases = {
        {"both commit", true, true, {"outer", "inner", "after"}},
        {"inner rolls back", false, true, {"outer", "after"}},
        {"outer rolls back a committed inner", true, false, {}},
        {"neither commits", false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        connection.execute(QStringLiteral("DELETE FROM CUSGUP WHERE CUSGUP_ID>1"));
        {
            Transaction outer(connection);
            addGroup(QStringLiteral("outer"));
            {
                Transaction inner(connection);
                addGroup(QStringLiteral("inner"));
                if (c.innerCommits)
                    inner.commit();
            }
            addGroup(QStringLiteral("after"));
            if (c.outerCommits)
                outer.commit();
        }
        EXPECT_EQ(storedGroups(), c.stored);
        EXPECT_TRUE(sqlite3_get_autocommit(connection.handle())) << "a transaction was left open";
    }
}

// Only the outermost guard takes the write lock; the guards inside it never wait for
// it again, and when it ends another writer gets the file at once.
TEST_F(TransactionTest, OnlyTheOutermostTakesTheWriteLock)
{
    Connection other{ConnectionOptions{0, {}}};
    other.open(db.connectionString());
    {
        Transaction outer(connection);
        Transaction inner(connection);
        Transaction innermost(connection);
        EXPECT_THROW(Transaction{other}, DbError); // the file is locked for writing
        innermost.commit();
        inner.commit();
        outer.commit();
    }
    Transaction afterwards(other);
    afterwards.commit();
}

// Misuse is refused with a clear error, and the file is left as it was.
TEST_F(TransactionTest, RefusesToCommitAroundAnOpenGuardOrToDisconnectInsideOne)
{
    {
        Transaction outer(connection);
        addGroup(QStringLiteral("kept out"));
        Transaction inner(connection);
        EXPECT_THROW(outer.commit(), DbError);
        EXPECT_THROW(connection.disconnect(), DbError);
        EXPECT_TRUE(connection.isOpen());
    }
    EXPECT_EQ(storedGroups(), QStringList());
    connection.disconnect();
    EXPECT_THROW(Transaction{connection}, DbError);
    connection.connect();
    Transaction again(connection); // the failed guard counted no level
    addGroup(QStringLiteral("stored"));
    again.commit();
    EXPECT_EQ(storedGroups(), QStringList{QStringLiteral("stored")});
}

// A dataset writes its pending rows in a guard of its own: inside a command's
// transaction that write is a savepoint, so a failing write takes back only its own
// rows and the command's rollback takes back the write.
TEST_F(TransactionTest, ADatasetsWriteJoinsTheCommandsTransaction)
{
    Dataset groups(connection, WriteMode::Batch, QStringLiteral("groups"));
    groups.addSql(QStringLiteral("SELECT * FROM CUSGUP"));
    groups.open();
    auto appendGroup = [&](const QString &name) {
        groups.append();
        groups.setValue(QStringLiteral("CUSGUP_PAR_ID"), 1);
        groups.setValue(QStringLiteral("CUSGUP_NAM"), name);
        groups.post();
    };

    appendGroup(QStringLiteral("list 1"));
    appendGroup(QStringLiteral("refused"));
    connection.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CUSGUP WHEN NEW.CUSGUP_NAM='refused' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        Transaction command(connection);
        addGroup(QStringLiteral("command"));
        EXPECT_THROW(groups.writePendingRows(), DbError);
        command.commit();
    }
    EXPECT_EQ(storedGroups(), QStringList{QStringLiteral("command")});
    EXPECT_TRUE(groups.hasPendingRows());

    connection.execute(QStringLiteral("DROP TRIGGER refuse"));
    {
        Transaction command(connection);
        groups.writePendingRows();
        EXPECT_FALSE(groups.hasPendingRows());
    } // the command does not commit
    EXPECT_EQ(storedGroups(), QStringList{QStringLiteral("command")});
}

// Refuses every rollback (of a whole transaction and to a savepoint) while `on` is set,
// as the engine may refuse one; the transaction then stays open.
struct RollbackRefusal {
    explicit RollbackRefusal(Connection &connection) : db(connection.handle())
    {
        sqlite3_set_authorizer(db, &RollbackRefusal::authorize, this);
    }
    ~RollbackRefusal() { sqlite3_set_authorizer(db, nullptr, nullptr); }
    static int authorize(void *self, int action, const char *operation, const char *, const char *, const char *)
    {
        const bool rollback = (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) && operation
            && QByteArray(operation) == "ROLLBACK";
        return rollback && static_cast<RollbackRefusal *>(self)->on ? SQLITE_DENY : SQLITE_OK;
    }
    sqlite3 *db;
    bool on = false;
};

// A rollback the engine refuses leaves its level open, and the guards count it so: the
// work that was to be undone is never committed (nothing more inside that transaction
// is), and once no guard owns the transaction, the next guard or statement undoes it
// all before it runs (or fails while the engine still refuses).
TEST_F(TransactionTest, ARefusedRollbackLeavesItsLevelOpenUntilItIsDone)
{
    struct Case {
        const char *what;
        bool innerRollbackRefused;
        bool secondInner;       // another guard inside the outer one, after the refusal
        bool outerCommits;
        bool refusedAtOuterEnd; // the refusal still holds when the outer guard ends
        bool nextByStatement;   // "next" is stored by a plain statement, not in a guard
    };
    const std::vector<Case> cases = {
        {"inner refused, outer commits later", true, false, true, false, false},
        {"inner refused, a second inner guard", true, true, true, false, false},
        {"inner and outer refused", true, false, false, true, false},
        {"inner refused, outer commit and rollback refused", true, false, true, true, false},
        {"outer refused", false, false, false, true, false},
        {"outer refused, then a plain statement", false, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        connection.execute(QStringLiteral("DELETE FROM CUSGUP WHERE CUSGUP_ID>1"));
        {
            RollbackRefusal refusal(connection);
            {
                Transaction outer(connection);
                addGroup(QStringLiteral("outer"));
                {
                    Transaction inner(connection);
                    addGroup(QStringLiteral("inner"));
                    if (!c.innerRollbackRefused)
                        inner.commit();
                    refusal.on = c.innerRollbackRefused;
                }
                refusal.on = c.refusedAtOuterEnd;
                if (c.secondInner) {
                    EXPECT_THROW(Transaction{connection}, DbError);
                }
                addGroup(QStringLiteral("after"));
                if (c.outerCommits) {
                    EXPECT_THROW(outer.commit(), DbError); // the inner work is still there
                }
            }
            if (c.refusedAtOuterEnd) { // never inside the transaction left open
                EXPECT_THROW(Transaction{connection}, DbError);
                EXPECT_THROW(addGroup(QStringLiteral("lost")), DbError);
            }
            refusal.on = false;
            if (c.nextByStatement) {
                addGroup(QStringLiteral("next"));
            } else {
                Transaction next(connection);
                addGroup(QStringLiteral("next"));
                next.commit();
            }
        }
        EXPECT_EQ(storedGroups(), QStringList{QStringLiteral("next")});
        EXPECT_TRUE(sqlite3_get_autocommit(connection.handle())) << "a transaction was left open";
    }
}

// A transaction whose rollback is refused ends with the connection: closing the file
// undoes it, and the file opens again without it.
TEST_F(TransactionTest, DisconnectingEndsATransactionWhoseRollbackWasRefused)
{
    {
        RollbackRefusal refusal(connection);
        refusal.on = true;
        Transaction abandoned(connection);
        addGroup(QStringLiteral("abandoned"));
    }
    connection.disconnect();
    connection.connect();
    EXPECT_EQ(storedGroups(), QStringList());
    Transaction again(connection);
    addGroup(QStringLiteral("stored"));
    again.commit();
    EXPECT_EQ(storedGroups(), QStringList{QStringLiteral("stored")});
}

} // namespace
