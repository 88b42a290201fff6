// The quick search over an open file: its index read off this thread and kept current
// from the rows the connection writes (also rows whose write is undone, and a file
// replaced under it), and the long texts found by the engine with what was typed taken
// literally.
#include "search/QuickSearch.h"

#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Transaction.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using search::ItemKind;
using search::QuickSearch;
using search::SearchHit;

namespace {

// The hits as "kind:id", best first.
QStringList hitsOf(const std::vector<SearchHit> &hits)
{
    QStringList listed;
    for (const SearchHit &hit : hits)
        listed << QStringLiteral("%1:%2").arg(int(hit.kind)).arg(hit.id);
    return listed;
}

QString item(ItemKind kind, qint64 id)
{
    return QStringLiteral("%1:%2").arg(int(kind)).arg(id);
}

void run(data::Connection &connection, std::initializer_list<const char *> statements)
{
    for (const char *sql : statements)
        connection.execute(QString::fromUtf8(sql));
}

// Starts the search and waits for its index.
void waitForIndex(QuickSearch &search)
{
    QSignalSpy read(&search, &QuickSearch::indexReadDone);
    search.start();
    QVERIFY(read.wait(5000));
    QVERIFY(search.indexRead());
}

} // namespace

class QuickSearchTest : public QObject {
    Q_OBJECT

private slots:
    void writtenRowsAreFoundInTheirNewFormAtTheNextSearch();
    void aFileReplacedUnderTheConnectionIsReadAnew();
    void longTextsAreSearchedWithTheTypedTextTakenLiterally();
    void aReadThatFailsIsReportedAndTriedAgain();
};

void QuickSearchTest::writtenRowsAreFoundInTheirNewFormAtTheNextSearch()
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    run(connection, {"INSERT INTO CUSGUP VALUES(2,1,'重庆客户')",
                     "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,2,'张三')",
                     "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,2,'李四')"});
    QuickSearch search(connection);
    waitForIndex(search);
    QCOMPARE(hitsOf(search.find(QStringLiteral("zs"))), QStringList{item(ItemKind::Contact, 1)});

    // Edited, inserted, deleted: each shows at once, without reading the index anew.
    run(connection, {"UPDATE CUSHF SET CUSHF_NAM = '赵六' WHERE CUSHF_CDE = 1",
                     "INSERT INTO WRKHF(WRKHF_ITEM) VALUES('给赵六回电话')",
                     "DELETE FROM CUSHF WHERE CUSHF_CDE = 2"});
    QVERIFY(search.find(QStringLiteral("zs")).empty());
    QCOMPARE(hitsOf(search.find(QStringLiteral("zl"))), (QStringList{item(ItemKind::Contact, 1), item(ItemKind::Task, 1)}));
    QVERIFY(search.find(QStringLiteral("李四")).empty());

    // A change undone is not found; the row is as it was before it.
    {
        data::Transaction transaction(connection);
        run(connection, {"UPDATE CUSHF SET CUSHF_NAM = '王五' WHERE CUSHF_CDE = 1",
                         "DELETE FROM WRKHF"});
    }
    QVERIFY(search.find(QStringLiteral("ww")).empty());
    QCOMPARE(hitsOf(search.find(QStringLiteral("zl"))), (QStringList{item(ItemKind::Contact, 1), item(ItemKind::Task, 1)}));

    // A contact moved to another group is still found; a deleted group is not.
    run(connection, {"UPDATE CUSHF SET CUSHF_GUP_ID = 1 WHERE CUSHF_CDE = 1", "DELETE FROM CUSGUP WHERE CUSGUP_ID = 2"});
    QCOMPARE(hitsOf(search.find(QStringLiteral("赵六"))).first(), item(ItemKind::Contact, 1));
    QVERIFY(search.find(QStringLiteral("cqkh")).empty());
}

void QuickSearchTest::aFileReplacedUnderTheConnectionIsReadAnew()
{
    testing_support::TestDatabase db;
    testing_support::TestDatabase restored;
    {
        data::Connection other;
        other.open(restored.connectionString());
        run(other, {"INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE) VALUES(1,'年会安排')"});
    }
    data::Connection connection;
    connection.open(db.connectionString());
    run(connection, {"INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,1,'单田芳')"});
    QuickSearch search(connection);
    waitForIndex(search);
    QCOMPARE(hitsOf(search.find(QStringLiteral("shan"))), QStringList{item(ItemKind::Contact, 1)});

    // As a restore does it: the file is closed, replaced and opened again.
    search.stop();
    connection.disconnect();
    QVERIFY(QFile::remove(db.path()));
    QVERIFY(QFile::copy(restored.path(), db.path()));
    connection.connect();

    QSignalSpy read(&search, &QuickSearch::indexReadDone);
    QVERIFY(search.find(QStringLiteral("shan")).empty()); // the old index is gone at once
    QVERIFY(read.wait(5000));
    QCOMPARE(hitsOf(search.find(QStringLiteral("nhap"))), QStringList{item(ItemKind::Memo, 1)});
    QVERIFY(search.find(QStringLiteral("shan")).empty());

    // Reopened without stop(): noticed by the connection's opens.
    connection.disconnect();
    connection.connect();
    QVERIFY(search.find(QStringLiteral("nhap")).empty());
    QVERIFY(read.wait(5000));
    QCOMPARE(hitsOf(search.find(QStringLiteral("nhap"))), QStringList{item(ItemKind::Memo, 1)});
}

void QuickSearchTest::longTextsAreSearchedWithTheTypedTextTakenLiterally()
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    run(connection, {"INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(7,1,'钱七')",
                     "INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(7,'2026-12-01','首付50%，余款月底')",
                     "INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(7,'2026-12-02','报价500元')",
                     "INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE,CUSVST_NOTE) VALUES(7,'2026-12-03','带去合同a_b版')",
                     "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_MEMO) VALUES('合同','打印合同axb版，\n签字')",
                     "INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE,NTE_MEMO) VALUES(1,'杂记','C:\\合同\\50%')"});
    QuickSearch search(connection);
    waitForIndex(search);

    struct Case {
        const char *typed;
        QStringList found; // in the order of the kinds
    };
    const Case cases[] = {
        {"50%", {item(ItemKind::Call, 1), item(ItemKind::Memo, 1)}}, // not 500
        {"a_b", {item(ItemKind::Visit, 1)}},                         // not axb
        {"\\合同", {item(ItemKind::Memo, 1)}},
        {"合同", {item(ItemKind::Visit, 1), item(ItemKind::Task, 1), item(ItemKind::Memo, 1)}},
        {"AXB", {item(ItemKind::Task, 1)}},
        {"余款年底", {}},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        QSignalSpy longTexts(&search, &QuickSearch::longTextsFound);
        search.find(typed);
        QVERIFY2(longTexts.wait(5000), c.typed);
        QCOMPARE(longTexts.last().at(0).toString(), typed);
        const auto hits = longTexts.last().at(1).value<std::vector<SearchHit>>();
        QCOMPARE(hitsOf(hits), c.found);
    }

    // A hit shows its text on one line around what was typed, that part marked, and
    // whose it is.
    QSignalSpy longTexts(&search, &QuickSearch::longTextsFound);
    search.find(QStringLiteral("签字"));
    QVERIFY(longTexts.wait(5000));
    const auto hits = longTexts.last().at(1).value<std::vector<SearchHit>>();
    QCOMPARE(hits.size(), size_t(1));
    const SearchHit &hit = hits.front();
    QCOMPARE(hit.text, QStringLiteral("打印合同axb版， 签字"));
    QCOMPARE(hit.text.mid(hit.match.begin, hit.match.end - hit.match.begin), QStringLiteral("签字"));
    QCOMPARE(hit.title, QStringLiteral("合同"));

}

void QuickSearchTest::aReadThatFailsIsReportedAndTriedAgain()
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    run(connection, {"INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,1,'张三')",
                     "ALTER TABLE NTE RENAME TO NTE_AWAY"});
    QuickSearch search(connection);
    QSignalSpy failed(&search, &QuickSearch::failed);
    search.start();
    QVERIFY(failed.wait(5000));
    QVERIFY(!search.indexRead());

    // Mended: the next search reads the index again and finds.
    run(connection, {"ALTER TABLE NTE_AWAY RENAME TO NTE"});
    QSignalSpy read(&search, &QuickSearch::indexReadDone);
    QVERIFY(search.find(QStringLiteral("zs")).empty());
    QVERIFY(read.wait(5000));
    QCOMPARE(hitsOf(search.find(QStringLiteral("zs"))), QStringList{item(ItemKind::Contact, 1)});
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(QuickSearchTest)
#include "tst_quick_search.moc"
