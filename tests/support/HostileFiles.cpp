// Hostile restore files: broken, foreign and crafted databases and archives, each one a
// builder, shared by the refusal tests and the fuzzing harness that mutates them.
#include "HostileFiles.h"

#include "TestDatabase.h"
#include "backup/BackupFiles.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Schema.h"
#include "platform/ByteSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

// A contact in group 2, appended to most crafted schemas so that each file carries one row of its
// own; the ContactsAsView case rewrites the table name by matching " CUSHF " with its spaces, so
// that spacing must stay.
const QString kForeignContact = QStringLiteral("INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (2, '外来客户')");

// The program's schema with a row, where the reminders' view selects `select` instead.
QStringList programSchemaWithReminderView(const QString &select)
{
    // Starts from the full schema with the foreign contact, so the built file differs from a good
    // one only in the view.
    QStringList statements = programSchemaWithARow();
    // The anchored pattern must match a whole statement, and "." stops at a line break, so a view
    // statement written over several lines would be left as it is and the file would keep the
    // program's own view.
    statements.replaceInStrings(QRegularExpression(QStringLiteral("^CREATE VIEW NOTE_VIEW AS .*$")),
                                QStringLiteral("CREATE VIEW NOTE_VIEW AS ") + select);
    return statements;
}

// Makes the archive of one entry `path` say that the entry unpacks to `size` bytes, in
// its local header and in the central directory alike, so that the two still agree.
void declareUnpackedSize(const QString &path, quint32 size)
{
    QByteArray bytes = readFile(path);
    // With no archive comment the end record is the last 22 bytes: a 1000-byte archive has it at
    // offset 978.
    const qsizetype end = bytes.size() - 22; // the end record, without a comment
    // Refuses anything but a file that starts with a local header and ends with an end record,
    // since the fixed offsets below hold only then.
    if (end < 0 || !bytes.mid(end).startsWith("PK\x05\x06") || !bytes.startsWith("PK\x03\x04"))
        throw std::runtime_error("not an archive of one entry without comment");
    // Offset 16 of the end record holds, little-endian, where the central directory starts.
    const auto central = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + end + 16));
    if (!bytes.mid(central).startsWith("PK\x01\x02"))
        throw std::runtime_error("no central directory where the end record says");
    // The first local header sits at offset 0, so only the first entry's size is changed; its
    // checksum and compressed size stay as written.
    qToLittleEndian(size, bytes.data() + 22);           // local header: uncompressed size
    qToLittleEndian(size, bytes.data() + central + 24); // central directory: the same
    writeFile(path, bytes);
}

} // namespace

// A recursive count from 1 to kRows inserts that many contacts in group 2 in one statement; the
// prefix is a bound parameter, so its text is never part of the SQL, and each row gets 120 hex
// digits from 60 random bytes.
void addContacts(data::Connection &connection, const QString &prefix)
{
    connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_BUSINESS) "
                                      "SELECT 2, :P || i, hex(randomblob(60)) FROM n")
                           .arg(kRows),
                       {{QStringLiteral("P"), prefix}});
}

// Throws when the file cannot be opened; an empty file gives empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Truncates, so shorter contents leave no old tail behind; a write of fewer bytes than given also
// throws.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The source database lives only for this call; the inner block closes its connection before
// writeBackup opens the same file by its connection string.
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

// The real backup crafted files are made of: made in `work` once, read again after.
static QString realBackupIn(const QDir &work)
{
    // Made on the first call for a work folder and read back on every later one, so one backup
    // serves all the crafted kinds.
    const QString real = work.filePath(QStringLiteral("real.mdb"));
    return QFileInfo::exists(real) ? real : realBackup(backup::BackupKind::Plain, real, QStringLiteral("备份客户"));
}

// Goes through the engine's C API, not data::Connection, so any statement list is written as
// given.
void writeDatabase(const QString &path, const QByteArray &key, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    // An empty key makes a plain file; otherwise the key is set before any statement runs.
    bool done = key.isEmpty() || sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    // The first failing statement stops the rest, so the message below is that statement's.
    for (const QString &statement : statements)
        done = done && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Taken before sqlite3_close frees the handle the message lives in.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (!done)
        throw std::runtime_error("cannot build " + path.toStdString() + ": " + message);
}

QStringList programSchemaWithARow()
{
    return data::schemaStatements() << kForeignContact;
}

// ZIP_TRUNCATE replaces whatever archive is at the path.
void writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    // The message is copied before zip_discard frees the archive, and discarding writes nothing to
    // the path.
    auto fail = [&] {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + message);
    };
    for (const ZipEntry &entry : entries) {
        if (entry.kind == ZipEntry::Kind::Folder) {
            // A folder entry carries no data; every name is marked as UTF-8.
            if (zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                fail();
            continue;
        }
        // The buffer does not own the bytes, so each entry's data must outlive zip_close below;
        // the entries list is held by reference for the whole call.
        zip_source_t *data = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = data ? zip_file_add(archive, entry.name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        // The archive has not taken the source when adding fails, so it is freed here.
        if (index < 0) {
            zip_source_free(data);
            fail();
        }
        const auto at = zip_uint64_t(index);
        // Every file entry is deflated at level 6, whatever its kind.
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0)
            fail();
        // For a link the entry's data is the target path, and the Unix mode of a link goes into
        // the upper 16 bits of the external attributes.
        if (entry.kind == ZipEntry::Kind::SymbolicLink
            && zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16) != 0)
            fail();
        // Encrypted entries use AES-256 with a fixed password.
        if (entry.kind == ZipEntry::Kind::Encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0)
            fail();
    }
    // The archive is only written here, so a failure of any entry's source can show up at this
    // point.
    if (zip_close(archive) != 0)
        fail();
}

void craft(Hostile kind, const QString &path, const QDir &work)
{
    // Each crafted kind that needs the real backup reads it through this, so kinds that do not
    // need it never build one.
    auto realBytes = [&] { return readFile(realBackupIn(work)); };
    auto onlyEntry = [&](const QByteArray &name, ZipEntry::Kind entryKind = ZipEntry::Kind::File) {
        writeZip(path, {{name, realBytes(), entryKind}});
    };
    switch (kind) {
    // Nothing is made, so the path stays as the caller left it.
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
        // A fixed seed gives the same 64 KiB on each run.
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
        // Half the size, rounded down to a multiple of 1024: a 10000-byte backup keeps 4096 bytes.
        return writeFile(path, bytes.left(bytes.size() / 2 / 1024 * 1024));
    }
    case Hostile::Flipped: {
        // Inside a page in the middle of the file: the contacts' rows fill most pages.
        QByteArray bytes = realBytes();
        // With 10000 bytes the 16 inverted bytes run from offset 4608 to 4623.
        const qsizetype at = bytes.size() / 2 / 1024 * 1024 + 512;
        for (qsizetype i = at; i < at + 16; ++i)
            bytes[i] = char(~bytes[i]);
        return writeFile(path, bytes);
    }
    // The program's schema with no key at all, and below with a key other than the program's.
    case Hostile::Unencrypted:
        return writeDatabase(path, {}, programSchemaWithARow());
    case Hostile::OtherPassword:
        return writeDatabase(path, "another password", programSchemaWithARow());
    // The program's password, but tables of something else entirely.
    case Hostile::OtherProgram:
        return writeDatabase(path, data::kDatabasePassword,
                             {QStringLiteral("CREATE TABLE INVOICE (INV_ID INTEGER PRIMARY KEY, INV_TOTAL REAL)"),
                              QStringLiteral("INSERT INTO INVOICE (INV_TOTAL) VALUES (99.5)")});
    case Hostile::MissingColumn: {
        // The program's tables, one column short, as an older or altered file might be.
        QStringList statements = programSchemaWithARow();
        // Relies on the schema text holding exactly this column definition; if it did not, no
        // column would be dropped and the file would be a good one.
        statements.replaceInStrings(QStringLiteral("CUSHF_QQ TEXT, "), QString());
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::NotAnArchive:
        // Begins with the same two letters as an archive but has no real signature after them.
        return writeFile(path, QByteArrayLiteral("PK this only looks like an archive\n").repeated(100));
    case Hostile::ArchiveWithoutDatabase:
        // A folder bearing the database's name, a file with a near name and a text file: no file
        // entry of the database's own name.
        return writeZip(path, {{"quorix.mdb", {}, ZipEntry::Kind::Folder},
                               {"quorix.mdb.bak", realBytes()},
                               {"readme.txt", "no database here"}});
    case Hostile::ParentSlash:
        // Names that would climb out of the unpack folder, or ignore it.
        return onlyEntry("../quorix.mdb");
    case Hostile::ParentBackslash:
        return onlyEntry("..\\quorix.mdb");
    case Hostile::AbsolutePath:
        return onlyEntry("/tmp/quorix.mdb");
    case Hostile::SymbolicLink: {
        // A link to a real backup: followed, it would read as a good database.
        return writeZip(path, {{"quorix.mdb", QFile::encodeName(realBackupIn(work)), ZipEntry::Kind::SymbolicLink}});
    }
    case Hostile::Encrypted:
        return onlyEntry("quorix.mdb", ZipEntry::Kind::Encrypted);
    // Written whole first, then both size fields are patched to half.
    case Hostile::LyingSize: {
        // Says the database unpacks to half its size; the rest would go past the count.
        const QByteArray bytes = realBytes();
        writeZip(path, {{"quorix.mdb", bytes}});
        return declareUnpackedSize(path, quint32(bytes.size() / 2));
    }
    case Hostile::Inflating:
        // 8 MiB of zeros deflate to a small entry, so the unpacked size far exceeds the stored
        // one.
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
        // Every contact reads as a task due since 2000.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithReminderView(QStringLiteral(
                                 "SELECT '工作安排' AS TYP, CUSHF_NAM AS NTE_TITLE, '2000-01-01 00:00:00' AS NTE_NOT_DTE, "
                                 "CUSHF_CDE AS NTE_ID FROM CUSHF")));
    case Hostile::ContactsAsView: {
        // Reads as the contacts, refuses every write.
        QStringList statements = data::schemaStatements();
        // The table and its indexes move to CUSHF_ROWS and a view takes the name CUSHF; the
        // foreign contact goes into the rows table.
        statements.replaceInStrings(QStringLiteral("CREATE TABLE CUSHF ("), QStringLiteral("CREATE TABLE CUSHF_ROWS ("));
        statements.replaceInStrings(QStringLiteral(" ON CUSHF ("), QStringLiteral(" ON CUSHF_ROWS ("));
        statements << QStringLiteral("CREATE VIEW CUSHF AS SELECT * FROM CUSHF_ROWS")
                   << QString(kForeignContact).replace(QStringLiteral(" CUSHF "), QStringLiteral(" CUSHF_ROWS "));
        return writeDatabase(path, data::kDatabasePassword, statements);
    }
    case Hostile::TextContactKey: {
        QStringList statements = data::schemaStatements();
        // The key becomes text and the one contact's key is 'abc'.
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
        // Needs the fts3 module in the engine; without it the statement fails and writeDatabase
        // throws.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("CREATE VIRTUAL TABLE CUSHF_WORDS USING fts3(CUSHF_NAM)"));
    case Hostile::EntryOfAnotherTable:
        // The schema table's entry of the visits says they belong to the engine's own
        // table: a dropped sequence table would take the visits' entry with it.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("PRAGMA writable_schema=ON")
                                                     << QStringLiteral("UPDATE sqlite_master SET tbl_name = 'sqlite_sequence' "
                                                                       "WHERE name = 'CUSVST'"));
    case Hostile::OwnTableFiledElsewhere:
        // A table of the file's own whose entry says it is the contacts' table.
        return writeDatabase(path, data::kDatabasePassword,
                             programSchemaWithARow() << QStringLiteral("CREATE TABLE MY_NOTES (NOTE_ID INTEGER PRIMARY KEY)")
                                                     << QStringLiteral("PRAGMA writable_schema=ON")
                                                     << QStringLiteral("UPDATE sqlite_master SET tbl_name = 'CUSHF' "
                                                                       "WHERE name = 'MY_NOTES'"));
    case Hostile::NamedPipe: {
        // A named pipe: opening it for reading waits for a writer.
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            throw std::runtime_error("cannot make the pipe " + path.toStdString());
        // Should the pipe be opened, a writer comes and goes after a while, so that the
        // test fails instead of waiting for ever.
        QTimer::singleShot(3000, qApp, [path] {
            // Opening a pipe for writing with O_NONBLOCK fails when no reader waits, so this only
            // connects to a reader already blocked in open, which then sees the end at once; the
            // timer runs only while the event loop does.
            const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        });
        return;
    }
    case Hostile::Device:
        // A link to the zero device: reading never ends and every byte is zero.
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            throw std::runtime_error("cannot link " + path.toStdString());
        return;
    case Hostile::Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The name must fit sun_path with room for a terminator; the zeroed address supplies it.
        if (size_t(name.size()) >= sizeof(address.sun_path))
            throw std::runtime_error("socket path too long");
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the socket file on disk, and it stays after the descriptor is closed.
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
        // Both names have the same length, so every offset in the archive stays valid, and the
        // local header and the central directory are renamed alike.
        bytes.replace("quorix.md_", "quorix.mdb");
        return writeFile(path, bytes);
    }
    case Hostile::TwoDatabasesDifferingInCase:
        return writeZip(path, {{"quorix.mdb", realBytes()}, {"QUORIX.MDB", realBytes()}});
    case Hostile::TwoDatabasesInFolders:
        return writeZip(path, {{"old/quorix.mdb", realBytes()}, {"new/quorix.mdb", realBytes()}});
    case Hostile::RealBackup:
        // The unchanged real backup, so the same tests also see a file that must be accepted.
        return writeFile(path, realBytes());
    }
}

} // namespace testing_support
