// Putting a file in place of the database: never without a way back. A file that will
// not open is undone, a write that fails before the switch replaces nothing, and a good
// file takes the database's place with the old one kept.
#include "ToolFixture.h"

#include "backup/DatabaseReplacement.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "platform/ByteSource.h"
#include "platform/PlatformError.h"

#include <QtTest>

using testing_support::contactNames;
using testing_support::RecordedSteps;
using testing_support::ToolFixture;

namespace {

// Runs a long step straight away.
void runNow(const QString &, const std::function<void(platform::ProgressMeter &)> &step)
{
    platform::ProgressMeter progress;
    step(progress);
}

// The message replaceWith() throws; empty when it does not.
QString failureOf(backup::DatabaseReplacement &replacement, const QString &candidate)
{
    try {
        replacement.replaceWith(candidate);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestDatabaseReplacement : public QObject {
    Q_OBJECT

private slots:
    void goodFileTakesThePlaceAndTheOldIsKept();
    void fileThatWillNotOpenIsUndone();
    void failedWriteBeforeTheSwitchReplacesNothing();
    void cancelledSafetyCopyReplacesNothing();
    void safetyCopyWithoutRoomReplacesNothing();
};

void TestDatabaseReplacement::goodFileTakesThePlaceAndTheOldIsKept()
{
    ToolFixture f;
    testing_support::TestDatabase other;
    {
        data::Connection c;
        c.open(other.connectionString());
        c.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('备份里的人')"));
    }
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('现在的人')"));
    const QByteArray old = f.liveHash();
    // A journal left beside the old file must not be rolled into the new one.
    QFile leftover(f.db.path() + QStringLiteral("-journal"));
    QVERIFY(leftover.open(QIODevice::WriteOnly) && leftover.write(QByteArray(4096, 'j')) == 4096);
    leftover.close();
    const QString safety = QDir(f.bak()).filePath(QStringLiteral("还原前.mdb"));
    backup::DatabaseReplacement replacement(f.connection, safety, runNow);
    QCOMPARE(failureOf(replacement, other.path()), QString());
    QVERIFY(replacement.closedLists());
    QCOMPARE(contactNames(f.connection), QStringLiteral("备份里的人"));
    QCOMPARE(ToolFixture::hashOf(safety), old);
    QVERIFY(!QFileInfo::exists(other.path())); // renamed, not copied
    QVERIFY(!QFileInfo::exists(f.db.path() + QStringLiteral("-journal")));
}

void TestDatabaseReplacement::fileThatWillNotOpenIsUndone()
{
    ToolFixture f;
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('现在的人')"));
    const QByteArray old = f.liveHash();
    QTemporaryDir elsewhere;
    const QString junk = QDir(f.db.folder()).filePath(QStringLiteral("junk.bin"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8192, 'j')) == 8192);
    file.close();
    // The safety copy runs as usual; putting it back, a long step of its own, goes on to
    // its end although asked to stop at once: stopped halfway, it would leave no database.
    QStringList labels;
    backup::DatabaseReplacement replacement(
        f.connection, QDir(f.bak()).filePath(QStringLiteral("还原前.mdb")),
        [&](const QString &label, const std::function<void(platform::ProgressMeter &)> &step) {
            labels << label;
            platform::ProgressMeter progress;
            if (labels.size() > 1)
                progress.requestCancel();
            step(progress);
        });
    const QString message = failureOf(replacement, junk);
    QVERIFY2(message.contains(QStringLiteral("原来的数据库已经放回")), qPrintable(message));
    QCOMPARE(labels, (QStringList{QStringLiteral("正在保存当前的数据库…"), QStringLiteral("正在放回原来的数据库…")}));
    QCOMPARE(f.liveHash(), old);
    QVERIFY(f.connection.isOpen());
    QCOMPARE(contactNames(f.connection), QStringLiteral("现在的人"));
}

void TestDatabaseReplacement::failedWriteBeforeTheSwitchReplacesNothing()
{
    ToolFixture f;
    testing_support::TestDatabase other;
    const QByteArray old = f.liveHash();
    data::Dataset editing(f.connection, data::WriteMode::Batch);
    editing.addSql(QStringLiteral("SELECT * FROM CUSHF"));
    editing.open();
    editing.setReaction(data::Reaction::BeforeClose,
                        [](data::Dataset &) { throw data::DbError(QStringLiteral("磁盘已满")); });
    const QString safety = QDir(f.bak()).filePath(QStringLiteral("还原前.mdb"));
    backup::DatabaseReplacement replacement(f.connection, safety, runNow);
    const QString message = failureOf(replacement, other.path());
    QVERIFY2(message.contains(QStringLiteral("没有被替换")) && message.contains(QStringLiteral("磁盘已满")), qPrintable(message));
    QCOMPARE(f.liveHash(), old);
    QVERIFY(f.connection.isOpen());
    QVERIFY(editing.isOpen());
    QVERIFY(QFileInfo::exists(other.path()));
    QVERIFY(!QFileInfo::exists(safety));
    editing.setReaction(data::Reaction::BeforeClose, nullptr);
}

// Stopped during the safety copy: no safety copy, the file and the connection as they
// were, the candidate still there, and the caller told it was a cancel.
void TestDatabaseReplacement::cancelledSafetyCopyReplacesNothing()
{
    ToolFixture f;
    testing_support::TestDatabase other;
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('现在的人')"));
    const QByteArray old = f.liveHash();
    const QString safety = QDir(f.bak()).filePath(QStringLiteral("还原前.mdb"));
    RecordedSteps steps{{}, [](const QString &) { return true; }};
    backup::DatabaseReplacement replacement(f.connection, safety, steps.longStep());
    QVERIFY_THROWS_EXCEPTION(platform::Cancelled, replacement.replaceWith(other.path()));
    QCOMPARE(steps.labels, QStringList{QStringLiteral("正在保存当前的数据库…")});
    QCOMPARE(f.liveHash(), old);
    QVERIFY(f.connection.isOpen());
    QCOMPARE(contactNames(f.connection), QStringLiteral("现在的人"));
    QVERIFY(QFileInfo::exists(other.path()));
    QCOMPARE(QDir(f.bak()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A backup folder without room for the safety copy: the message says the disk is full,
// with the bytes needed and free, and nothing is replaced.
void TestDatabaseReplacement::safetyCopyWithoutRoomReplacesNothing()
{
    ToolFixture f;
    testing_support::TestDatabase other;
    const QByteArray old = f.liveHash();
    const qint64 size = QFileInfo(f.db.path()).size();
    const QString safety = QDir(f.bak()).filePath(QStringLiteral("还原前.mdb"));
    backup::DatabaseReplacement replacement(f.connection, safety, runNow, [&](const QString &) { return size - 1; });
    const QString message = failureOf(replacement, other.path());
    QVERIFY2(message.contains(QStringLiteral("没有被替换")) && message.contains(QStringLiteral("磁盘空间不足"))
                 && message.contains(QStringLiteral("需要 %1 字节").arg(size))
                 && message.contains(QStringLiteral("只有 %1 字节可用").arg(size - 1)),
             qPrintable(message));
    QCOMPARE(f.liveHash(), old);
    QVERIFY(f.connection.isOpen());
    QVERIFY(!QFileInfo::exists(safety));
}

QTEST_GUILESS_MAIN(TestDatabaseReplacement)
#include "tst_database_replacement.moc"
