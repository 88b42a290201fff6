// The contact and group stores on a bare connection, with no window: the commands of
// several statements are all or nothing, and a log row added through the store belongs
// to the contact whose rows the log holds.
#include "ColumnTexts.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ScratchQuery.h"
#include "store/ContactLogStore.h"
#include "store/ContactStore.h"
#include "store/GroupStore.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

class ContactStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.open(db.connectionString());
        addContacts();
    }

    // Two contacts in group 1, each with a call, a visit and a file; nothing else.
    void addContacts()
    {
        for (const char *table : {"CUSHF", "CUSCAL", "CUSVST", "CUSFLE"})
            execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        for (const char *code : {"7", "8"}) {
            execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(%1,1,'c%1')").arg(code));
            execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_NOTE) VALUES(%1,'call')").arg(code));
            execute(QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_NOTE) VALUES(%1,'visit')").arg(code));
            execute(QStringLiteral("INSERT INTO CUSFLE(CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(%1,'/f')").arg(code));
        }
    }

    void execute(const QString &sql) { connection.execute(sql); }
    void refuseDeletesFrom(const QString &table)
    {
        execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(table));
    }
    // The contact codes each of the four tables still holds rows for.
    QStringList storedCodes()
    {
        QStringList codes;
        for (const char *sql : {"SELECT CUSHF_CDE FROM CUSHF", "SELECT CUSCAL_CDE FROM CUSCAL",
                                "SELECT CUSVST_CDE FROM CUSVST", "SELECT CUSFLE_CDE FROM CUSFLE"})
            codes << testing_support::storedColumn(connection, QString::fromLatin1(sql) + " ORDER BY 1").join(',');
        return codes;
    }

    TestDatabase db;
    data::Connection connection;
    data::ScratchQuery scratch{connection};
};

// A contact goes only together with its calls, visits and files: when any of the four
// deletes is refused, everything stays; the other contact is never touched.
TEST_F(ContactStoreTest, DeletingAContactWithItsLogsIsAllOrNothing)
{
    struct Case {
        const char *refusing; // the table whose deletes fail, or none
        QStringList stored;
    };
    const QStringList both{"7,8", "7,8", "7,8", "7,8"};
    const std::vector<Case> cases = {
        {"", {"8", "8", "8", "8"}}, {"CUSCAL", both}, {"CUSFLE", both}, {"CUSVST", both}, {"CUSHF", both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusing);
        addContacts();
        const QString refusing = QString::fromLatin1(c.refusing);
        if (!refusing.isEmpty())
            refuseDeletesFrom(refusing);
        {
            store::ContactStore contacts(connection, scratch);
            contacts.listGroup(1);
            ASSERT_EQ(contacts.currentCode(), 7);
            if (refusing.isEmpty())
                contacts.deleteCurrentWithLogs();
            else
                EXPECT_THROW(contacts.deleteCurrentWithLogs(), data::DbError);
        }
        EXPECT_EQ(storedCodes(), c.stored);
        if (!refusing.isEmpty())
            execute(QStringLiteral("DROP TRIGGER refuse"));
    }
}

// A group's rows go only together with the group's own row.
TEST_F(ContactStoreTest, DeletingAGroupWithItsContactsIsAllOrNothing)
{
    store::GroupStore groups(scratch, store::GroupTables::contactGroups());
    const qint64 group = groups.addGroup(1, QStringLiteral("甲组"));
    execute(QStringLiteral("UPDATE CUSHF SET CUSHF_GUP_ID=%1").arg(group));
    ASSERT_EQ(groups.itemCount(group), 2);

    refuseDeletesFrom(QStringLiteral("CUSGUP"));
    EXPECT_THROW(groups.deleteGroupWithItems(group, 2), data::DbError);
    EXPECT_EQ(groups.itemCount(group), 2);

    execute(QStringLiteral("DROP TRIGGER refuse"));
    groups.deleteGroupWithItems(group, 2);
    EXPECT_EQ(groups.itemCount(group), 0);
    EXPECT_EQ(testing_support::storedColumn(connection, QStringLiteral("SELECT CUSGUP_NAM FROM CUSGUP")), QStringList{});
}

// Rows added through the log store are filed under the contact whose logs it shows;
// without a contact nothing is added.
TEST_F(ContactStoreTest, LogRowsBelongToTheShownContact)
{
    store::ContactLogStore logs(connection);
    logs.showContact(std::nullopt);
    logs.addDatedRow(store::ContactLog::Calls, QDate(2026, 3, 4));
    logs.addFile(QStringLiteral("/nowhere"));
    EXPECT_EQ(logs.log(store::ContactLog::Calls).rowCount(), 0);

    logs.showContact(8);
    logs.addDatedRow(store::ContactLog::Calls, QDate(2026, 3, 4));
    logs.addDatedRow(store::ContactLog::Visits, QDate(2026, 3, 5));
    logs.addFile(QStringLiteral("/report.txt"));
    EXPECT_EQ(testing_support::storedColumn(connection,
                                            QStringLiteral("SELECT CUSCAL_DTE FROM CUSCAL WHERE CUSCAL_CDE=8 ORDER BY 1")),
              (QStringList{"", "2026/03/04"}));
    EXPECT_EQ(testing_support::storedColumn(connection,
                                            QStringLiteral("SELECT CUSVST_DTE FROM CUSVST WHERE CUSVST_CDE=8 ORDER BY 1")),
              (QStringList{"", "2026/03/05"}));
    EXPECT_EQ(testing_support::storedColumn(
                  connection, QStringLiteral("SELECT CUSFLE_FILE_NAM FROM CUSFLE WHERE CUSFLE_CDE=8 ORDER BY 1")),
              (QStringList{"/f", "/report.txt"}));
    EXPECT_EQ(storedCodes().at(1), QStringLiteral("7,8,8"));
}

} // namespace
