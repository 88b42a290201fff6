// The contact field table that the search box, the list, the record tab and the record
// dialog are built from: each place numbers its fields 1, 2, 3 … without a gap or a
// field twice, and every column is one of the contact table's.
#include "TestDatabase.h"

#include "contacts/ContactFields.h"
#include "data/Connection.h"
#include "data/Dataset.h"

#include <QSet>
#include <QtTest>

using contacts::ContactField;

Q_DECLARE_METATYPE(int ContactField::*)

class ContactFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void eachPlaceNumbersItsFieldsWithoutGapOrTwin_data()
    {
        QTest::addColumn<int ContactField::*>("place");
        QTest::addColumn<int>("count");
        QTest::newRow("search box") << &ContactField::searchItem << 13;
        QTest::newRow("list columns") << &ContactField::gridColumn << 10;
        QTest::newRow("dialog tab order") << &ContactField::dialogTab << 20;
        QTest::newRow("record tab tab order") << &ContactField::recordTabTab << 20;
    }

    void eachPlaceNumbersItsFieldsWithoutGapOrTwin()
    {
        QFETCH(int ContactField::*, place);
        QFETCH(int, count);
        QList<int> places;
        for (const ContactField &field : contacts::contactFields())
            if (field.*place > 0)
                places << field.*place;
        std::ranges::sort(places);
        QList<int> expected;
        for (int i = 1; i <= count; ++i)
            expected << i;
        QCOMPARE(places, expected);
        QCOMPARE(qsizetype(contacts::contactFieldsBy(place).size()), qsizetype(count));
    }

    void everyFieldIsAColumnOfTheContactTableOnce()
    {
        testing_support::TestDatabase db;
        data::Connection connection;
        connection.open(db.connectionString());
        QSet<QString> columns;
        for (const ContactField &field : contacts::contactFields()) {
            QVERIFY2(!columns.contains(field.columnName()), qPrintable(field.columnName()));
            columns.insert(field.columnName());
            data::Dataset read(connection, data::WriteMode::Batch);
            read.addSql(QStringLiteral("SELECT ") + field.columnName() + QStringLiteral(" FROM CUSHF"));
            QVERIFY_THROWS_NO_EXCEPTION(read.open()); // refused for a column the table lacks
        }
        QCOMPARE(columns.size(), 20);
    }

    void onlyTheFirstOfARowSharesItWithTheNext()
    {
        // A pair is two fields; a row never holds three, and a memo spans its row.
        const auto fields = contacts::contactFields();
        QVERIFY(!fields.front().besidePrevious);
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (!fields[i].besidePrevious)
                continue;
            QVERIFY2(!fields[i - 1].besidePrevious, qPrintable(fields[i].columnName()));
            QVERIFY(fields[i].editor != contacts::ContactEditorKind::Memo);
            QVERIFY(fields[i - 1].editor != contacts::ContactEditorKind::Memo);
        }
    }
};

QTEST_GUILESS_MAIN(ContactFieldsTest)
#include "tst_contact_fields.moc"
