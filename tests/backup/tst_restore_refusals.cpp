// Restores from files that must not replace the database: broken, foreign or hostile
// database files and archives are refused with a reason, and the live file, the
// connection and the program folder stay exactly as they were. Beside them, the
// archive with extra entries that restores only its database, the backup that cannot
// make its folder, and the live file chosen as its own backup.
#include "NamedWidget.h"
#include "ToolFixture.h"

#include "backup/BackupFiles.h"
#include "data/ConnectionString.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "platform/ByteSource.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <QTimer>

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <stdexcept>

using platform::MessageBoxes;
using testing_support::named;
using testing_support::TestDatabase;
using testing_support::callsOf;
using testing_support::contentsOf;
using testing_support::restoreThrough;
using testing_support::ToolFixture;
using Button = MessageBoxes::Button;
using Kind = MessageBoxes::Kind;

namespace {

const int kRows = 300; // enough rows for the file to span many pages

// How many contacts of the database have a name starting with `prefix`.
int contactsNamed(const data::Connection &connection, const QString &prefix)
{
    data::Statement count(connection.handle(), QStringLiteral("SELECT count(*) FROM CUSHF WHERE CUSHF_NAM LIKE :P"));
    count.bindNamed({{QStringLiteral("P"), QString(prefix + QLatin1Char('%'))}});
    count.step();
    return sqlite3_column_int(count.handle(), 0);
}

// Adds kRows contacts, named `prefix` followed by 1 to kRows.
void addContacts(data::Connection &connection, const QString &prefix)
{
    connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_BUSINESS) "
                                      "SELECT 2, :P || i, hex(randomblob(60)) FROM n")
                           .arg(kRows),
                       {{QStringLiteral("P"), prefix}});
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A real backup of a database of its own whose contacts are named `prefix`1..N.
QString realBackup(backup::BackupKind kind, const QString &target, const QString &prefix)
{
    const TestDatabase source;
    {
        data::Connection connection;
        connection.open(source.connectionString());
        addContacts(connection, prefix);
    }
    platform::ProgressMeter progress;
    backup::writeBackup(kind, source.connectionString(), target, progress);
    return target;
}

// A database file written with the engine directly: keyed with `key` (none: a plain,
// unencrypted file) and built by `statements`.
void writeDatabase(const QString &path, const QByteArray &key, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    bool done = key.isEmpty() || sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    for (const QString &statement : statements)
        done = done && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (!done)
        throw std::runtime_error("cannot build " + path.toStdString() + ": " + message);
}

const QString kForeignContact = QStringLiteral("INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (2, '外来客户')");

QStringList programSchemaWithARow()
{
    return data::schemaStatements() << kForeignContact;
}

// The program's schema with a row, where the reminders' view selects `select` instead.
QStringList programSchemaWithReminderView(const QString &select)
{
    QStringList statements = programSchemaWithARow();
    statements.replaceInStrings(QRegularExpression(QStringLiteral("^CREATE VIEW NOTE_VIEW AS .*$")),
                                QStringLiteral("CREATE VIEW NOTE_VIEW AS ") + select);
    return statements;
}

struct ZipEntry {
    enum class Kind { File, Folder, SymbolicLink, Encrypted };
    QByteArray name;
    QByteArray data;
    Kind kind = Kind::File;
};

// Writes an archive of `entries`, deflated, in their order.
void writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    auto fail = [&] {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + message);
    };
    for (const ZipEntry &entry : entries) {
        if (entry.kind == ZipEntry::Kind::Folder) {
            if (zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                fail();
            continue;
        }
        zip_source_t *data = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = data ? zip_file_add(archive, entry.name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(data);
            fail();
        }
        const auto at = zip_uint64_t(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0)
            fail();
        if (entry.kind == ZipEntry::Kind::SymbolicLink
            && zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16) != 0)
            fail();
        if (entry.kind == ZipEntry::Kind::Encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0)
            fail();
    }
    if (zip_close(archive) != 0)
        fail();
}

// Makes the archive of one entry `path` say that the entry unpacks to `size` bytes, in
// its local header and in the central directory alike, so that the two still agree.
void declareUnpackedSize(const QString &path, quint32 size)
{
    QByteArray bytes = readFile(path);
    const qsizetype end = bytes.size() - 22; // the end record, without a comment
    if (end < 0 || !bytes.mid(end).startsWith("PK\x05\x06") || !bytes.startsWith("PK\x03\x04"))
        throw std::runtime_error("not an archive of one entry without comment");
    const auto central = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + end + 16));
    if (!bytes.mid(central).startsWith("PK\x01\x02"))
        throw std::runtime_error("no central directory where the end record says");
    qToLittleEndian(size, bytes.data() + 22);           // local header: uncompressed size
    qToLittleEndian(size, bytes.data() + central + 24); // central directory: the same
    writeFile(path, bytes);
}

bool askedWith(const platform::ScriptedMessageBoxes &boxes, const QString &caption)
{
    for (const auto &call : callsOf(boxes, Kind::Ask))
        if (call.caption == caption)
            return true;
    return false;
}

// A hostile restore file, each made by craft().
enum class Hostile {
    Missing,
    Folder,
    Empty,
    RandomBytes,
    Text,
    Truncated,
    Flipped,
    Unencrypted,
    OtherPassword,
    OtherProgram,
    MissingColumn,
    NotAnArchive,
    ArchiveWithoutDatabase,
    ParentSlash,
    ParentBackslash,
    AbsolutePath,
    SymbolicLink,
    Encrypted,
    LyingSize,
    Inflating,
    TriggerWipingContacts,
    EndlessReminders,
    EveryContactDue,
    ContactsAsView,
    TextContactKey,
    ExtraView,
    UniqueIndex,
    CaseBlindNames,
    VirtualTable,
    NamedPipe,
    Device,
    Socket,
    TwoDatabases,
    TwoDatabasesDifferingInCase,
    TwoDatabasesInFolders,
    RealBackup,
};

// Writes the hostile file `kind` at `path`; real backups come from folder `work`.
void craft(Hostile kind, const QString &path, const QDir &work)
{
    const QString prefix = QStringLiteral("备份客户");
    auto realBytes = [&] { return readFile(realBackup(backup::BackupKind::Plain, work.filePath(QStringLiteral("real.mdb")), prefix)); };
    auto onlyEntry = [&](const QByteArray &name, ZipEntry::Kind entryKind = ZipEntry::Kind::File) {
        writeZip(path, {{name, realBytes(), entryKind}});
    };
    switch (kind) {
    case Hostile::Missing:
        return;
    case Hostile::Folder:
        if (!QDir().mkpath(path))
            throw std::runtime_error("cannot make " + path.toStdString());
        return;
    case Hostile::Empty:
        return writeFile(path, {});
    case Hostile::RandomBytes: {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(20261212);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        return writeFile(path, bytes);
    }
    case Hostile::Text:
        return writeFile(path, QStringLiteral("客户名单\n张三, 13800000000\n李四, 13900000000\n").toUtf8().repeated(200));
    case Hostile::Truncated: {
        // Cut at a page boundary, so every page left is whole and only the missing ones tell.
        const QByteArray bytes = realBytes();
        return writeFile(path, bytes.left(bytes.size() / 2 / 1024 * 1024));
    }
    case Hostile::Flipped: {
        // Inside a page in the middle of the file: the contacts' rows fill most pages.
        QByteArray bytes = realBytes();
        const qsizetype at = bytes.size() / 2 / 1024 * 1024 + 512;
        for (qsizetype i = at; i < at + 16; ++i)
            bytes[i] = char(~bytes[i]);
        return writeFile(path, bytes);
    }
    case Hostile::Unencrypted:
        return writeDatabase(path, {}, programSchemaWithARow());
    case Hostile::OtherPassword:
        return writeDatabase(path, "another password", programSchemaWithARow());
    case Hostile::OtherProgram:
        return writeDatabase(path, data::kDatabasePassword,
                             {QStringLiteral("CREATE TABLE INVOICE (INV_ID INTEGER PRIMARY KEY, INV_TOTAL REAL)"),
                              QStringLiteral("INSERT INTO INVOICE (INV_TOTAL) VALUES (99.5)")});
    case Hostile::MissingColumn: {
        // The program's tables, one column short, as an older or altered file might be.
        QStringList statements = programSchemaWithARow();
        statements.replaceInStrings(QStringLiteral("CUSHF_QQ TEXT, "), QString());
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::NotAnArchive:
        return writeFile(path, QByteArrayLiteral("PK this only looks like an archive\n").repeated(100));
    case Hostile::ArchiveWithoutDatabase:
        return writeZip(path, {{"quorix.mdb", {}, ZipEntry::Kind::Folder},
                               {"quorix.mdb.bak", realBytes()},
                               {"readme.txt", "no database here"}});
    case Hostile::ParentSlash:
        return onlyEntry("../quorix.mdb");
    case Hostile::ParentBackslash:
        return onlyEntry("..\\quorix.mdb");
    case Hostile::AbsolutePath:
        return onlyEntry("/tmp/quorix.mdb");
    case Hostile::SymbolicLink: {
        // A link to a real backup: followed, it would read as a good database.
        const QString target = realBackup(backup::BackupKind::Plain, work.filePath(QStringLiteral("real.mdb")), prefix);
        return writeZip(path, {{"quorix.mdb", QFile::encodeName(target), ZipEntry::Kind::SymbolicLink}});
    }
    case Hostile::Encrypted:
        return onlyEntry("quorix.mdb", ZipEntry::Kind::Encrypted);
    case Hostile::LyingSize: {
        // Says the database unpacks to half its size; the rest would go past the count.
        const QByteArray bytes = realBytes();
        writeZip(path, {{"quorix.mdb", bytes}});
        return declareUnpackedSize(path, quint32(bytes.size() / 2));
    }
    case Hostile::Inflating:
        return writeZip(path, {{"quorix.mdb", QByteArray(8 * 1024 * 1024, '\0')}});
    case Hostile::TriggerWipingContacts:
        // The next new group deletes every contact.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow()
                                 << QStringLiteral("CREATE TRIGGER CUSGUP_WIPE AFTER INSERT ON CUSGUP BEGIN DELETE FROM CUSHF; END"));
    case Hostile::EndlessReminders:
        // Read once, the reminders would never come back.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithReminderView(QStringLiteral(
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                 "SELECT '工作安排' AS TYP, 'x' AS NTE_TITLE, '2000-01-01 00:00:00' AS NTE_NOT_DTE, i AS NTE_ID FROM n")));
    case Hostile::EveryContactDue:
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithReminderView(QStringLiteral(
                                 "SELECT '工作安排' AS TYP, CUSHF_NAM AS NTE_TITLE, '2000-01-01 00:00:00' AS NTE_NOT_DTE, "
                                 "CUSHF_CDE AS NTE_ID FROM CUSHF")));
    case Hostile::ContactsAsView: {
        // Reads as the contacts, refuses every write.
        QStringList statements = data::schemaStatements();
        statements.replaceInStrings(QStringLiteral("CREATE TABLE CUSHF ("), QStringLiteral("CREATE TABLE CUSHF_ROWS ("));
        statements.replaceInStrings(QStringLiteral(" ON CUSHF ("), QStringLiteral(" ON CUSHF_ROWS ("));
        statements << QStringLiteral("CREATE VIEW CUSHF AS SELECT * FROM CUSHF_ROWS")
                   << QString(kForeignContact).replace(QStringLiteral(" CUSHF "), QStringLiteral(" CUSHF_ROWS "));
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::TextContactKey: {
        QStringList statements = data::schemaStatements();
        statements.replaceInStrings(QStringLiteral("CUSHF_CDE INTEGER PRIMARY KEY AUTOINCREMENT"),
                                    QStringLiteral("CUSHF_CDE TEXT PRIMARY KEY"));
        statements << QStringLiteral("INSERT INTO CUSHF (CUSHF_CDE, CUSHF_GUP_ID, CUSHF_NAM) VALUES ('abc', 2, '外来客户')");
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::ExtraView:
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("CREATE VIEW CONTACT_NAMES AS SELECT CUSHF_NAM FROM CUSHF"));
    case Hostile::UniqueIndex:
        // The second contact of a name could never be saved.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("CREATE UNIQUE INDEX CUSHF_NAM_IDX ON CUSHF (CUSHF_NAM)"));
    case Hostile::CaseBlindNames: {
        // Names would compare and sort without regard to case.
        QStringList statements = programSchemaWithARow();
        statements.replaceInStrings(QStringLiteral("CUSHF_NAM TEXT, "), QStringLiteral("CUSHF_NAM TEXT COLLATE NOCASE, "));
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::VirtualTable:
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("CREATE VIRTUAL TABLE CUSHF_WORDS USING fts3(CUSHF_NAM)"));
    case Hostile::NamedPipe: {
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            throw std::runtime_error("cannot make the pipe " + path.toStdString());
        // Should the pipe be opened, a writer comes and goes after a while, so that the
        // test fails instead of waiting for ever.
        QTimer::singleShot(3000, qApp, [path] {
            const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        });
        return;
    }
    case Hostile::Device:
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            throw std::runtime_error("cannot link " + path.toStdString());
        return;
    case Hostile::Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (size_t(name.size()) >= sizeof(address.sun_path))
            throw std::runtime_error("socket path too long");
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            close(fd);
        if (!bound)
            throw std::runtime_error("cannot make the socket " + path.toStdString());
        return;
    }
    case Hostile::TwoDatabases: {
        // libzip writes no two entries of one name: the second is renamed in the bytes.
        writeZip(path, {{"quorix.mdb", realBytes()}, {"quorix.md_", realBytes()}});
        QByteArray bytes = readFile(path);
        bytes.replace("quorix.md_", "quorix.mdb");
        return writeFile(path, bytes);
    }
    case Hostile::TwoDatabasesDifferingInCase:
        return writeZip(path, {{"quorix.mdb", realBytes()}, {"QUORIX.MDB", realBytes()}});
    case Hostile::TwoDatabasesInFolders:
        return writeZip(path, {{"old/quorix.mdb", realBytes()}, {"new/quorix.mdb", realBytes()}});
    case Hostile::RealBackup:
        return writeFile(path, realBytes());
    }
}

} // namespace

class RestoreRefusalsTest : public QObject {
    Q_OBJECT

private slots:
    void refusesHostileFile_data();
    void refusesHostileFile();
    void archiveRestoresOnlyItsDatabase();
    void programFileWithATableOfItsOwnRestores();
    void backupWithoutBackupFolder_data();
    void backupWithoutBackupFolder();
    void backupFolderThatIsABrokenLink_data();
    void backupFolderThatIsABrokenLink();
    void liveFileRestoredOntoItself();
};

void RestoreRefusalsTest::refusesHostileFile_data()
{
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("freeSpace"); // told to the dialog; -1: the disk's own count
    QTest::addColumn<QString>("reason");   // part of the error box's text

    const QString notOpening = QStringLiteral("不是可以打开的本程序数据库");
    QTest::newRow("missing file") << Hostile::Missing << "gone.mdb" << qint64(-1) << QStringLiteral("文件不存在");
    QTest::newRow("folder named .mdb") << Hostile::Folder << "folder.mdb" << qint64(-1) << QStringLiteral("这是一个文件夹");
    QTest::newRow("missing archive") << Hostile::Missing << "gone.zip" << qint64(-1) << QStringLiteral("文件不存在");
    QTest::newRow("folder named .zip") << Hostile::Folder << "folder.zip" << qint64(-1) << QStringLiteral("这是一个文件夹");
    const QString noTables = QStringLiteral("其中没有本程序的数据表");
    QTest::newRow("empty file") << Hostile::Empty << "empty.mdb" << qint64(-1) << noTables;
    QTest::newRow("random bytes") << Hostile::RandomBytes << "random.MDB" << qint64(-1) << notOpening;
    QTest::newRow("text file") << Hostile::Text << "list.mdb" << qint64(-1) << notOpening;
    QTest::newRow("truncated copy") << Hostile::Truncated << "truncated.mdb" << qint64(-1)
                                    << QStringLiteral("文件已经损坏；请用 BAK 文件夹中的备份还原。(database disk image is malformed)");
    QTest::newRow("flipped bytes") << Hostile::Flipped << "flipped.mdb" << qint64(-1) << QStringLiteral("已经损坏");
    QTest::newRow("unencrypted database") << Hostile::Unencrypted << "plain.mdb" << qint64(-1) << notOpening;
    QTest::newRow("other password") << Hostile::OtherPassword << "other-key.mdb" << qint64(-1) << notOpening;
    QTest::newRow("other program") << Hostile::OtherProgram << "invoices.mdb" << qint64(-1) << noTables;
    QTest::newRow("column missing") << Hostile::MissingColumn << "older.mdb" << qint64(-1)
                                    << QStringLiteral("缺少本程序要读的列：CUSHF.CUSHF_QQ。");
    QTest::newRow("not an archive") << Hostile::NotAnArchive << "fake.zip" << qint64(-1)
                                    << QStringLiteral("不是可以读取的压缩文件");
    QTest::newRow("archive without database") << Hostile::ArchiveWithoutDatabase << "other.ZIP" << qint64(-1)
                                              << QStringLiteral("没有数据库文件 quorix.mdb");
    const QString outside = QStringLiteral("指向程序文件夹之外");
    QTest::newRow("entry ../") << Hostile::ParentSlash << "up.zip" << qint64(-1) << outside;
    QTest::newRow("entry ..\\") << Hostile::ParentBackslash << "up-win.zip" << qint64(-1) << outside;
    QTest::newRow("absolute entry") << Hostile::AbsolutePath << "absolute.zip" << qint64(-1) << outside;
    QTest::newRow("symbolic link") << Hostile::SymbolicLink << "link.zip" << qint64(-1) << QStringLiteral("是一个符号链接");
    QTest::newRow("encrypted entry") << Hostile::Encrypted << "locked.zip" << qint64(-1) << QStringLiteral("是加密的");
    QTest::newRow("lying size") << Hostile::LyingSize << "lying.zip" << qint64(-1)
                                << QStringLiteral("更长，压缩文件已损坏或被改动过");
    QTest::newRow("inflates past free space") << Hostile::Inflating << "zeros.zip" << qint64(1024 * 1024)
                                              << QStringLiteral("磁盘上只有 1048576 字节可用");
    QTest::newRow("trigger deleting contacts") << Hostile::TriggerWipingContacts << "trigger.mdb" << qint64(-1)
                                               << QStringLiteral("其中有数据表“CUSGUP”上的触发器“CUSGUP_WIPE”");
    const QString otherReminders = QStringLiteral("视图“NOTE_VIEW”的定义与本程序的不同");
    QTest::newRow("endless reminder view") << Hostile::EndlessReminders << "endless.mdb" << qint64(-1) << otherReminders;
    QTest::newRow("every contact due") << Hostile::EveryContactDue << "due.mdb" << qint64(-1) << otherReminders;
    QTest::newRow("contacts as a view") << Hostile::ContactsAsView << "view.mdb" << qint64(-1)
                                        << QStringLiteral("其中的“CUSHF”是视图，本程序中是数据表。");
    QTest::newRow("contact key as text") << Hostile::TextContactKey << "text-key.mdb" << qint64(-1)
                                         << QStringLiteral("数据表“CUSHF”的列“CUSHF_CDE”的类型是“TEXT”，本程序中是“INTEGER”。");
    QTest::newRow("extra view") << Hostile::ExtraView << "extra-view.mdb" << qint64(-1)
                                << QStringLiteral("其中有本程序没有的视图“CONTACT_NAMES”");
    QTest::newRow("unique index on contacts") << Hostile::UniqueIndex << "unique.mdb" << qint64(-1)
                                              << QStringLiteral("数据表“CUSHF”上有本程序没有建立的索引“CUSHF_NAM_IDX”");
    QTest::newRow("names without case") << Hostile::CaseBlindNames << "nocase.mdb" << qint64(-1)
                                        << QStringLiteral("数据表“CUSHF”的定义与本程序的不同：“CUSHF_NAM TEXT COLLATE NOCASE");
    QTest::newRow("virtual table") << Hostile::VirtualTable << "virtual.mdb" << qint64(-1)
                                   << QStringLiteral("其中有虚拟表“CUSHF_WORDS”");

    // Only regular files are read: these are refused at once, without waiting on them.
    QTest::newRow("named pipe .mdb") << Hostile::NamedPipe << "pipe.mdb" << qint64(-1) << QStringLiteral("这是一个命名管道");
    QTest::newRow("named pipe .zip") << Hostile::NamedPipe << "pipe.zip" << qint64(-1) << QStringLiteral("这是一个命名管道");
    QTest::newRow("device .mdb") << Hostile::Device << "zero.mdb" << qint64(-1) << QStringLiteral("这是一个设备");
    QTest::newRow("socket .mdb") << Hostile::Socket << "socket.mdb" << qint64(-1) << QStringLiteral("这是一个套接字");
    // The meaning of what libzip finds wrong, in words of the user's language.
    QTest::newRow("not an archive, meaning") << Hostile::NotAnArchive << "fake2.zip" << qint64(-1)
                                             << QStringLiteral("这不是压缩文件");
    const QString twoDatabases = QStringLiteral("压缩文件中有不止一个数据库文件");
    QTest::newRow("two database entries") << Hostile::TwoDatabases << "two.zip" << qint64(-1) << twoDatabases;
    QTest::newRow("two database entries, differing in case")
        << Hostile::TwoDatabasesDifferingInCase << "two-case.zip" << qint64(-1) << twoDatabases;
    QTest::newRow("two database entries in folders")
        << Hostile::TwoDatabasesInFolders << "two-folders.zip" << qint64(-1) << twoDatabases;
    // A good backup, but no room for its copy: the disk is full, with what it lacks.
    QTest::newRow("copy past free space") << Hostile::RealBackup << "good.mdb" << qint64(4096)
                                          << QStringLiteral("磁盘上只有 4096 字节可用（4.0 KB）");
}

// The file is refused with its reason; nothing is replaced, nothing is left behind.
void RestoreRefusalsTest::refusesHostileFile()
{
    QFETCH(Hostile, hostile);
    QFETCH(QString, fileName);
    QFETCH(qint64, freeSpace);
    QFETCH(QString, reason);

    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString file = QDir(elsewhere.path()).filePath(fileName);
    craft(hostile, file, QDir(elsewhere.path()));

    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    if (freeSpace >= 0)
        fixture.freeSpace = freeSpace;
    const auto dialog = fixture.dialog();
    dialog->show();
    const QStringList folderBefore = contentsOf(fixture.db.folder());
    const QByteArray liveBefore = fixture.liveHash();
    const QByteArray fileBefore = ToolFixture::hashOf(file);

    restoreThrough(*dialog, fixture.boxes, file);

    QCOMPARE(fixture.liveHash(), liveBefore);
    QCOMPARE(ToolFixture::hashOf(file), fileBefore);
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    QVERIFY(!dialog->Restored());
    QVERIFY(fixture.connection.isOpen());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), kRows);
    QVERIFY(fixture.reminderTimer.isActive());
    const auto errors = callsOf(fixture.boxes, Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().text.contains(reason), qPrintable(errors.front().text));
    QVERIFY(!askedWith(fixture.boxes, QStringLiteral("还原成功!")));
}

// Only the archive's database entry without folder part is restored; its journal, a
// configuration file, a library and the copy in a subfolder are never written.
void RestoreRefusalsTest::archiveRestoresOnlyItsDatabase()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QDir work(elsewhere.path());
    const QByteArray backupBytes =
        readFile(realBackup(backup::BackupKind::Plain, work.filePath(QStringLiteral("a.mdb")), QStringLiteral("备份客户")));
    const QByteArray subfolderBytes =
        readFile(realBackup(backup::BackupKind::Plain, work.filePath(QStringLiteral("b.mdb")), QStringLiteral("子文件夹客户")));
    const QString archive = work.filePath(QStringLiteral("mixed.zip"));
    writeZip(archive, {{"sub/quorix.mdb", subfolderBytes},
                       {"quorix.mdb", backupBytes},
                       {"quorix.mdb-journal", QByteArray(4096, '\x5a')},
                       {"qt.conf", "[Paths]\nPlugins = /tmp/plugins\n"},
                       {"libfoo.so", QByteArrayLiteral("\x7f" "ELF").append(QByteArray(1024, '\0'))}});

    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    const auto dialog = fixture.dialog();
    dialog->show();
    const QStringList folderBefore = contentsOf(fixture.db.folder());

    restoreThrough(*dialog, fixture.boxes, archive);

    QVERIFY(callsOf(fixture.boxes, Kind::Error).isEmpty());
    QVERIFY(askedWith(fixture.boxes, QStringLiteral("File Exists Alert")));
    QVERIFY(dialog->Restored());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("备份客户")), kRows);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("子文件夹客户")), 0);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), 0);
    // The one new file is the copy of the replaced database that the restore keeps.
    const QString safetyCopy = QStringLiteral("BAK/") + backup::stampOf(ToolFixture::firstMoment()) + QStringLiteral("还原前.mdb");
    const QStringList after = contentsOf(fixture.db.folder());
    QCOMPARE(QSet<QString>(after.begin(), after.end()) - QSet<QString>(folderBefore.begin(), folderBefore.end()),
             QSet<QString>{safetyCopy});
    QCOMPARE(QSet<QString>(folderBefore.begin(), folderBefore.end()) - QSet<QString>(after.begin(), after.end()),
             QSet<QString>{});
}

// A table the program does not know, with an index and a constraint of its own, is no
// harm: the file restores with it.
void RestoreRefusalsTest::programFileWithATableOfItsOwnRestores()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString file = QDir(elsewhere.path()).filePath(QStringLiteral("own-table.mdb"));
    writeDatabase(file, data::kDatabasePassword,
                  programSchemaWithARow()
                      << QStringLiteral("CREATE TABLE MY_NOTES (NOTE_ID INTEGER PRIMARY KEY, NOTE_KEY TEXT UNIQUE, NOTE_TEXT TEXT)")
                      << QStringLiteral("CREATE INDEX MY_NOTES_TEXT_IDX ON MY_NOTES (NOTE_TEXT)")
                      << QStringLiteral("INSERT INTO MY_NOTES (NOTE_KEY, NOTE_TEXT) VALUES ('a', '自己的笔记')"));

    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    const auto dialog = fixture.dialog();
    dialog->show();

    restoreThrough(*dialog, fixture.boxes, file);

    QVERIFY(callsOf(fixture.boxes, Kind::Error).isEmpty());
    QVERIFY(dialog->Restored());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("外来客户")), 1);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), 0);
}

void RestoreRefusalsTest::backupWithoutBackupFolder_data()
{
    QTest::addColumn<bool>("zipped");
    QTest::newRow("zip archive") << true;
    QTest::newRow("plain copy") << false;
}

// A file named BAK stands where the backup folder belongs: the backup fails with its
// reason and writes nowhere else, not even where an empty backup path would point.
void RestoreRefusalsTest::backupWithoutBackupFolder()
{
    QFETCH(bool, zipped);
    ToolFixture fixture;
    writeFile(fixture.bak(), "不是文件夹");
    const auto dialog = fixture.dialog();
    dialog->show();
    QCOMPARE(callsOf(fixture.boxes, Kind::Error).size(), 1); // the folder could not be made
    fixture.boxes.clearCalls();

    const QString stamp = backup::stampOf(ToolFixture::firstMoment());
    const QStringList places{fixture.db.folder(), QFileInfo(fixture.db.folder()).absolutePath(), QDir::currentPath(),
                             QDir::rootPath(), QDir::homePath()};
    auto stamped = [&] {
        QStringList found;
        for (const QString &place : places)
            for (const QString &name : QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (name.contains(stamp))
                    found << QDir(place).filePath(name);
        return found;
    };
    const QStringList stampedBefore = stamped();
    const QStringList folderBefore = contentsOf(fixture.db.folder());
    const QByteArray liveBefore = fixture.liveHash();

    named<QCheckBox>(dialog.get(), "cb_Zip")->setChecked(zipped);
    QTest::mouseClick(named<QPushButton>(dialog.get(), "RzBitBtn1"), Qt::LeftButton);

    QCOMPARE(fixture.boxes.calls().size(), 1);
    const auto &box = fixture.boxes.calls().front();
    QCOMPARE(box.kind, Kind::Ask);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    QVERIFY2(box.text.startsWith(QStringLiteral("备份失败！ 失败原因：")), qPrintable(box.text));
    QVERIFY2(box.text.size() > QStringLiteral("备份失败！ 失败原因： ").size(), "the reason is missing");
    QCOMPARE(box.icon, MessageBoxes::Icon::Stop);
    QCOMPARE(stamped(), stampedBefore);
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    QCOMPARE(readFile(fixture.bak()), QStringLiteral("不是文件夹").toUtf8());
    QCOMPARE(fixture.liveHash(), liveBefore);
}

void RestoreRefusalsTest::backupFolderThatIsABrokenLink_data()
{
    QTest::addColumn<bool>("looping"); // BAK leads to itself; else to a folder that is not there
    QTest::addColumn<QString>("action"); // "zip", "plain" (a backup) or "restore" (its safety copy)
    QTest::addColumn<QString>("reason");
    const QString nowhere = QStringLiteral("这是一个符号链接，它指向的");
    const QString circle = QStringLiteral("这是一个循环的符号链接");
    for (const char *action : {"zip", "plain", "restore"}) {
        QTest::addRow("dangling, %s", action) << false << QString::fromLatin1(action) << nowhere;
        QTest::addRow("looping, %s", action) << true << QString::fromLatin1(action) << circle;
    }
}

// BAK is a symbolic link that leads nowhere: opening the dialog, the backup and the
// restore's safety copy say so, write nothing and leave the database as it was.
void RestoreRefusalsTest::backupFolderThatIsABrokenLink()
{
    QFETCH(bool, looping);
    QFETCH(QString, action);
    QFETCH(QString, reason);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString file =
        realBackup(backup::BackupKind::Plain, QDir(elsewhere.path()).filePath(QStringLiteral("good.mdb")), QStringLiteral("备份客户"));

    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    QVERIFY(QFile::link(looping ? QStringLiteral("BAK") : QStringLiteral("不存在的文件夹"), fixture.bak()));
    const auto dialog = fixture.dialog();
    dialog->show();
    auto errors = callsOf(fixture.boxes, Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().text.contains(reason), qPrintable(errors.front().text));
    fixture.boxes.clearCalls();
    const QStringList folderBefore = contentsOf(fixture.db.folder());
    const QByteArray liveBefore = fixture.liveHash();

    QString shown;
    if (action == QLatin1String("restore")) {
        restoreThrough(*dialog, fixture.boxes, file);
        errors = callsOf(fixture.boxes, Kind::Error);
        QCOMPARE(errors.size(), 1);
        shown = errors.front().text;
        QVERIFY(shown.contains(QStringLiteral("数据库没有被替换")));
    } else {
        named<QCheckBox>(dialog.get(), "cb_Zip")->setChecked(action == QLatin1String("zip"));
        QTest::mouseClick(named<QPushButton>(dialog.get(), "RzBitBtn1"), Qt::LeftButton);
        QCOMPARE(fixture.boxes.calls().size(), 1);
        shown = fixture.boxes.calls().front().text;
        QVERIFY(shown.startsWith(QStringLiteral("备份失败！ 失败原因：")));
    }
    QVERIFY2(shown.contains(reason) && shown.contains(QDir::toNativeSeparators(fixture.bak())), qPrintable(shown));
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    QVERIFY(QFileInfo(fixture.bak()).isSymLink());
    QCOMPARE(fixture.liveHash(), liveBefore);
    QVERIFY(fixture.connection.isOpen());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), kRows);
}

// Restoring the live file onto itself keeps every row and leaves a file that opens.
void RestoreRefusalsTest::liveFileRestoredOntoItself()
{
    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    const auto dialog = fixture.dialog();
    dialog->show();

    restoreThrough(*dialog, fixture.boxes, fixture.db.path());

    QVERIFY(callsOf(fixture.boxes, Kind::Error).isEmpty());
    QVERIFY(fixture.connection.isOpen());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), kRows);
    data::Connection reopened;
    reopened.open(fixture.db.connectionString());
    QCOMPARE(contactsNamed(reopened, QStringLiteral("现有客户")), kRows);
    data::Statement check(reopened.handle(), QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.step());
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0))), QStringLiteral("ok"));
}

QTEST_MAIN(RestoreRefusalsTest)
#include "tst_restore_refusals.moc"
