// The fault shim itself: an armed fault reaches the caller as the engine's error, and a
// power cut leaves what a disk without power keeps (synced bytes, durable names only).
// The last case is also the program's: a commit through its own connection outlives a cut
// that comes before the next transaction's journal is synced.
#include "FaultVfs.h"
#include "FileCheck.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sqlcipher/sqlite3.h>

using reliability::FaultVfs;
using reliability::FileOperation;
using reliability::InjectedError;
using testing_support::TestDatabase;

namespace {

const QString insertGroup = QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'%1')");

qlonglong groupsNamed(data::Connection &connection, const QString &name)
{
    data::Statement statement(connection.handle(), QStringLiteral("SELECT count(*) FROM CUSGUP WHERE CUSGUP_NAM=?"));
    statement.bind(1, name);
    return statement.step() ? sqlite3_column_int64(statement.handle(), 0) : -1;
}

class FaultVfsTest : public ::testing::Test {
protected:
    void SetUp() override { vfs.reset(); }
    void TearDown() override { vfs.reset(); }
    FaultVfs &vfs = FaultVfs::install();
};

struct FaultCase {
    FileOperation operation;
    InjectedError error;
    bool reachesCaller; // false: the engine waits and tries again by itself
};

// Each kind of fault, armed at the first operation of its kind in an insert, either
// reaches the caller as an error and stores nothing, or is retried and stores the row.
TEST_F(FaultVfsTest, AnArmedFaultReachesTheCallerOrIsRetried)
{
    const FaultCase cases[] = {
        {FileOperation::Write, InjectedError::IoError, true},
        {FileOperation::Write, InjectedError::DiskFull, true},
        {FileOperation::Sync, InjectedError::IoError, true},
        {FileOperation::Read, InjectedError::IoError, true},
        {FileOperation::Lock, InjectedError::IoError, true},
        {FileOperation::Lock, InjectedError::Busy, false},
    };
    int index = 0;
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(index);
        const QString name = QStringLiteral("g%1").arg(index++);
        TestDatabase db;
        data::Connection connection{data::ConnectionOptions{100, {}}};
        connection.open(db.connectionString());
        vfs.reset();
        vfs.failAt(c.operation, 1, c.error);
        bool threw = false;
        try {
            connection.execute(insertGroup.arg(name));
        } catch (const data::DbError &) {
            threw = true;
        }
        EXPECT_TRUE(vfs.faultFired());
        EXPECT_EQ(threw, c.reachesCaller);
        EXPECT_EQ(groupsNamed(connection, name), c.reachesCaller ? 0 : 1);
        // Only the armed one fails: the same step again succeeds, once.
        if (threw)
            connection.execute(insertGroup.arg(name));
        EXPECT_EQ(groupsNamed(connection, name), 1);
        EXPECT_GT(vfs.count(c.operation), 0);
    }
}

// Plain files through the shim's own methods, as the engine uses them.
class RawFile {
public:
    RawFile(const QString &path, int flags) : path_(QFile::encodeName(path)), vfs_(sqlite3_vfs_find(nullptr))
    {
        file_.reset(static_cast<sqlite3_file *>(::operator new(std::size_t(vfs_->szOsFile))));
        int out = 0;
        if (vfs_->xOpen(vfs_, path_.constData(), file_.get(), flags | SQLITE_OPEN_READWRITE, &out) != SQLITE_OK)
            throw std::runtime_error("cannot open");
    }
    ~RawFile()
    {
        if (file_->pMethods)
            file_->pMethods->xClose(file_.get());
    }
    int write(const QByteArray &bytes, qint64 offset)
    {
        return file_->pMethods->xWrite(file_.get(), bytes.constData(), int(bytes.size()), offset);
    }
    int sync() { return file_->pMethods->xSync(file_.get(), SQLITE_SYNC_NORMAL); }

private:
    struct Free {
        void operator()(sqlite3_file *f) const { ::operator delete(f); }
    };
    QByteArray path_;
    sqlite3_vfs *vfs_;
    std::unique_ptr<sqlite3_file, Free> file_;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A write not yet synced when the power goes is lost, kept or torn at a sector boundary,
// never anything else; a synced one stays. Over a few seeds each fate shows.
TEST_F(FaultVfsTest, ACutLeavesEachUnsyncedSectorOldOrNew)
{
    TestDatabase db; // a folder of its own
    const QString path = QDir(db.folder()).filePath(QStringLiteral("plain"));
    const QByteArray synced(2048, 's');
    const QByteArray unsynced(2048, 'u');
    bool sawLost = false;
    bool sawTorn = false;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        {
            QFile plain(path);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
            plain.write(QByteArray(2048, 'o'));
        }
        vfs.reset();
        RawFile file(path, SQLITE_OPEN_MAIN_DB);
        ASSERT_EQ(file.write(synced, 0), SQLITE_OK);
        ASSERT_EQ(file.sync(), SQLITE_OK);
        ASSERT_EQ(file.write(unsynced, 0), SQLITE_OK);
        bool hookRan = false;
        vfs.cutPowerAt(vfs.changingOperations() + 1, seed, [&] { hookRan = true; });
        EXPECT_NE(file.sync(), SQLITE_OK);
        EXPECT_TRUE(vfs.powerCut());
        EXPECT_TRUE(hookRan);
        EXPECT_NE(file.write(unsynced, 0), SQLITE_OK); // no power, no writes
        const QByteArray after = contentOf(path);
        ASSERT_EQ(after.size(), 2048);
        int newSectors = 0;
        for (int sector = 0; sector < 4; ++sector) {
            const QByteArray bytes = after.mid(sector * 512, 512);
            EXPECT_TRUE(bytes == synced.left(512) || bytes == unsynced.left(512));
            newSectors += bytes == unsynced.left(512);
        }
        EXPECT_EQ(after.left(newSectors * 512), unsynced.left(newSectors * 512)); // a prefix reached the disk
        sawLost = sawLost || newSectors == 0;
        sawTorn = sawTorn || (newSectors > 0 && newSectors < 4);
    }
    EXPECT_TRUE(sawLost);
    EXPECT_TRUE(sawTorn);
}

// A name's creation and deletion last only once the folder is synced.
TEST_F(FaultVfsTest, ACutUndoesNamesTheFolderNeverSynced)
{
    TestDatabase db;
    const QString kept = QDir(db.folder()).filePath(QStringLiteral("kept"));
    const QString deleted = QDir(db.folder()).filePath(QStringLiteral("deleted"));
    const QString created = QDir(db.folder()).filePath(QStringLiteral("created"));
    for (const bool syncFolder : {false, true}) {
        SCOPED_TRACE(syncFolder);
        for (const QString &path : {kept, deleted}) {
            QFile plain(path);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
            plain.write("old");
        }
        QFile::remove(created);
        vfs.reset();
        sqlite3_vfs *engine = sqlite3_vfs_find(nullptr);
        {
            RawFile file(created, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_CREATE);
            ASSERT_EQ(file.write("new", 0), SQLITE_OK);
            ASSERT_EQ(file.sync(), SQLITE_OK); // its bytes, not its name
        }
        ASSERT_EQ(engine->xDelete(engine, QFile::encodeName(deleted).constData(), syncFolder ? 1 : 0), SQLITE_OK);
        ASSERT_FALSE(QFile::exists(deleted));
        vfs.cutPowerAt(vfs.changingOperations() + 1, 1, nullptr);
        {
            RawFile file(kept, SQLITE_OPEN_MAIN_DB);
            EXPECT_NE(file.write("xyz", 0), SQLITE_OK);
        }
        EXPECT_EQ(contentOf(kept), QByteArray("old"));
        EXPECT_EQ(QFile::exists(deleted), !syncFolder);
        if (!syncFolder) {
            EXPECT_EQ(contentOf(deleted), QByteArray("old"));
        }
        EXPECT_EQ(QFile::exists(created), syncFolder);
    }
}

// A row committed through the program's connection is there after a cut at any moment
// before the next commit: the deleted journal must not come back and undo it.
TEST_F(FaultVfsTest, ACommittedRowOutlivesACutBeforeTheNextCommit)
{
    for (long step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        TestDatabase db;
        {
            data::Connection connection{data::ConnectionOptions{100, {}}};
            connection.open(db.connectionString());
            vfs.reset();
            connection.execute(insertGroup.arg(QStringLiteral("committed")));
            vfs.cutPowerAt(vfs.changingOperations() + step, std::uint64_t(step), nullptr);
            try {
                connection.execute(insertGroup.arg(QStringLiteral("next")));
            } catch (const data::DbError &) {
            }
            ASSERT_TRUE(vfs.powerCut());
        }
        vfs.reset();
        EXPECT_EQ(reliability::fileProblem(db.folder()), QString());
        data::Connection reopened;
        reopened.open(db.connectionString());
        EXPECT_EQ(groupsNamed(reopened, QStringLiteral("committed")), 1);
    }
}

} // namespace
