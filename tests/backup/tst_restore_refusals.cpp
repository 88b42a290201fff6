// Restores from files that must not replace the database: broken, foreign or hostile
// database files and archives are refused with a reason, and the live file, the
// connection and the program folder stay exactly as they were. Beside them, the
// archive with extra entries that restores only its database, the backup that cannot
// make its folder, and the live file chosen as its own backup.
#include "HostileFiles.h"
#include "NamedWidget.h"
#include "ToolFixture.h"

#include "backup/BackupFiles.h"
#include "data/ConnectionString.h"
#include "data/Statement.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

using platform::MessageBoxes;
using namespace testing_support;
using Button = MessageBoxes::Button;
using Kind = MessageBoxes::Kind;

namespace {

// How many contacts of the database have a name starting with `prefix`.
int contactsNamed(const data::Connection &connection, const QString &prefix)
{
    // LIKE with the prefix followed by '%' counts names that start with it. For example, "现有客户" is
    // bound as "现有客户%".
    data::Statement count(connection.handle(), QStringLiteral("SELECT count(*) FROM CUSHF WHERE CUSHF_NAM LIKE :P"));
    count.bindNamed({{QStringLiteral("P"), QString(prefix + QLatin1Char('%'))}});
    count.step();
    // count(*) always gives one row, so column 0 of the first step is the count.
    return sqlite3_column_int(count.handle(), 0);
}

// True when any recorded question box carries this caption. It shows whether a given question,
// such as the success box, was put to the user.
bool askedWith(const platform::ScriptedMessageBoxes &boxes, const QString &caption)
{
    for (const auto &call : callsOf(boxes, Kind::Ask))
        if (call.caption == caption)
            return true;
    return false;
}

} // namespace

// Each restore or backup goes through the real dialog with scripted message boxes. Each test
// checks the one box shown and that the live file, its rows, the connection and the program folder
// end as expected.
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

// Each row crafts one kind of bad file under a chosen name. The reason column only has to appear
// inside the single error box, so a row can check a fragment of a longer message.
void RestoreRefusalsTest::refusesHostileFile_data()
{
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<QString>("fileName");
    // Any value of 0 or more replaces the fixture's free space before the dialog is built.
    QTest::addColumn<qint64>("freeSpace"); // told to the dialog; -1: the disk's own count
    QTest::addColumn<QString>("reason");   // part of the error box's text

    // Shared by every file the program's key cannot open: random bytes, text, an unencrypted file
    // and one with another password.
    const QString notOpening = QStringLiteral("不是可以打开的本程序数据库");
    QTest::newRow("missing file") << Hostile::Missing << "gone.mdb" << qint64(-1) << QStringLiteral("文件不存在");
    QTest::newRow("folder named .mdb") << Hostile::Folder << "folder.mdb" << qint64(-1) << QStringLiteral("这是一个文件夹");
    QTest::newRow("missing archive") << Hostile::Missing << "gone.zip" << qint64(-1) << QStringLiteral("文件不存在");
    QTest::newRow("folder named .zip") << Hostile::Folder << "folder.zip" << qint64(-1) << QStringLiteral("这是一个文件夹");
    // An empty file and another program's database both open but hold none of the program's
    // tables.
    const QString noTables = QStringLiteral("其中没有本程序的数据表");
    QTest::newRow("empty file") << Hostile::Empty << "empty.mdb" << qint64(-1) << noTables;
    // The upper-case extension is still read as a database file, as ".ZIP" below is read as an
    // archive.
    QTest::newRow("random bytes") << Hostile::RandomBytes << "random.MDB" << qint64(-1) << notOpening;
    QTest::newRow("text file") << Hostile::Text << "list.mdb" << qint64(-1) << notOpening;
    // The full text ends with the engine's own message in parentheses, after the advice to restore
    // from BAK.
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
    // The archive opens but holds no entry named quorix.mdb.
    QTest::newRow("archive without database") << Hostile::ArchiveWithoutDatabase << "other.ZIP" << qint64(-1)
                                              << QStringLiteral("没有数据库文件 quorix.mdb");
    const QString outside = QStringLiteral("指向程序文件夹之外");
    // Entries that would land outside the program folder through "../", "..\" or an absolute path
    // all give the same reason.
    QTest::newRow("entry ../") << Hostile::ParentSlash << "up.zip" << qint64(-1) << outside;
    QTest::newRow("entry ..\\") << Hostile::ParentBackslash << "up-win.zip" << qint64(-1) << outside;
    QTest::newRow("absolute entry") << Hostile::AbsolutePath << "absolute.zip" << qint64(-1) << outside;
    QTest::newRow("symbolic link") << Hostile::SymbolicLink << "link.zip" << qint64(-1) << QStringLiteral("是一个符号链接");
    QTest::newRow("encrypted entry") << Hostile::Encrypted << "locked.zip" << qint64(-1) << QStringLiteral("是加密的");
    QTest::newRow("lying size") << Hostile::LyingSize << "lying.zip" << qint64(-1)
                                << QStringLiteral("更长，压缩文件已损坏或被改动过");
    // The 1024 * 1024 limit set here appears in the message as 1048576 bytes.
    QTest::newRow("inflates past free space") << Hostile::Inflating << "zeros.zip" << qint64(1024 * 1024)
                                              << QStringLiteral("磁盘上只有 1048576 字节可用");
    QTest::newRow("trigger deleting contacts") << Hostile::TriggerWipingContacts << "trigger.mdb" << qint64(-1)
                                               << QStringLiteral("其中有数据表“CUSGUP”上的触发器“CUSGUP_WIPE”");
    // The endless view and the view that makes every contact due both differ from the program's
    // definition of NOTE_VIEW.
    const QString otherReminders = QStringLiteral("视图“NOTE_VIEW”的定义与本程序的不同");
    QTest::newRow("endless reminder view") << Hostile::EndlessReminders << "endless.mdb" << qint64(-1) << otherReminders;
    QTest::newRow("every contact due") << Hostile::EveryContactDue << "due.mdb" << qint64(-1) << otherReminders;
    // The rows from here on name the schema difference found: a view in a table's place, a
    // column's type, an extra view or index, a changed definition, a virtual table, and a schema
    // entry filed under the wrong table.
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
    QTest::newRow("schema entry of another table")
        << Hostile::EntryOfAnotherTable << "entry.mdb" << qint64(-1)
        << QStringLiteral("数据表“CUSVST”在结构表中记在“sqlite_sequence”名下，应当记在“CUSVST”名下。");
    QTest::newRow("own table filed under the contacts")
        << Hostile::OwnTableFiledElsewhere << "own-entry.mdb" << qint64(-1)
        << QStringLiteral("数据表“MY_NOTES”在结构表中记在“CUSHF”名下，应当记在“MY_NOTES”名下。");

    // Only regular files are read: these are refused at once, without waiting on them.
    QTest::newRow("named pipe .mdb") << Hostile::NamedPipe << "pipe.mdb" << qint64(-1) << QStringLiteral("这是一个命名管道");
    // The same pipe under an archive name is refused just as fast as under a database name.
    QTest::newRow("named pipe .zip") << Hostile::NamedPipe << "pipe.zip" << qint64(-1) << QStringLiteral("这是一个命名管道");
    QTest::newRow("device .mdb") << Hostile::Device << "zero.mdb" << qint64(-1) << QStringLiteral("这是一个设备");
    QTest::newRow("socket .mdb") << Hostile::Socket << "socket.mdb" << qint64(-1) << QStringLiteral("这是一个套接字");
    // The meaning of what libzip finds wrong, in words of the user's language.
    QTest::newRow("not an archive, meaning") << Hostile::NotAnArchive << "fake2.zip" << qint64(-1)
                                             << QStringLiteral("这不是压缩文件");
    // More than one database entry is refused: two with the same name, two differing only in case,
    // and two inside folders.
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
    // The file is made in a temporary folder outside the program folder, so it can only change if
    // the restore writes to it.
    craft(hostile, file, QDir(elsewhere.path()));

    ToolFixture fixture;
    addContacts(fixture.connection, QStringLiteral("现有客户"));
    // Set before fixture.dialog(), so the dialog is built with this free space.
    if (freeSpace >= 0)
        fixture.freeSpace = freeSpace;
    const auto dialog = fixture.dialog();
    dialog->show();
    // Snapshots taken after the dialog shows, so anything it makes on opening is not counted as a
    // change made by the restore.
    const QStringList folderBefore = contentsOf(fixture.db.folder());
    const QByteArray liveBefore = fixture.liveHash();
    const QByteArray fileBefore = ToolFixture::hashOf(file);

    restoreThrough(*dialog, fixture.boxes, file);

    QCOMPARE(fixture.liveHash(), liveBefore);
    // The chosen file is checked too: a refusal must not change or move it.
    QCOMPARE(ToolFixture::hashOf(file), fileBefore);
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    QVERIFY(!dialog->restored());
    QVERIFY(fixture.connection.isOpen());
    // Every contact added above is still there, kRows of them.
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), kRows);
    QVERIFY(fixture.reminderTimer.isActive());
    const auto errors = callsOf(fixture.boxes, Kind::Error);
    // Exactly one error box: the refusal is reported once, and no second error follows from
    // undoing it.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().text.contains(reason), qPrintable(errors.front().text));
    // "还原成功!" is the caption of the success question, which a refused restore must never show.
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
    // The copy in a subfolder comes first and carries other names, so a restore that took the
    // first entry ending in quorix.mdb would bring in the "子文件夹客户" rows that the zero count below
    // rules out.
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
    // An archive's restore asks its replace question under this caption before anything is
    // replaced.
    QVERIFY(askedWith(fixture.boxes, QStringLiteral("File Exists Alert")));
    QVERIFY(dialog->restored());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("备份客户")), kRows);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("子文件夹客户")), 0);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), 0);
    // The one new file is the copy of the replaced database that the restore keeps.
    const QString safetyCopy = QStringLiteral("BAK/") + backup::stampOf(ToolFixture::firstMoment()) + QStringLiteral("还原前.mdb");
    const QStringList after = contentsOf(fixture.db.folder());
    // Set differences both ways: the only file added is the safety copy, and none was removed. So
    // the journal, qt.conf and the library were never unpacked.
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
    // The program's schema with its row, plus a table of its own with a UNIQUE column and an extra
    // index, all under the program's password.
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
    QVERIFY(dialog->restored());
    // The file's single "外来客户" contact is now the live data, and the earlier contacts are gone.
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("外来客户")), 1);
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), 0);
}

// Both backup kinds must fail the same way when BAK is not a folder.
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
    // A plain file named BAK, so the backup folder cannot be made.
    writeFile(fixture.bak(), "不是文件夹");
    const auto dialog = fixture.dialog();
    dialog->show();
    // Opening the dialog already reports the folder it could not make, and that call is cleared so
    // the backup's box is counted alone.
    QCOMPARE(callsOf(fixture.boxes, Kind::Error).size(), 1); // the folder could not be made
    fixture.boxes.clearCalls();

    const QString stamp = backup::stampOf(ToolFixture::firstMoment());
    const QStringList places{fixture.db.folder(), QFileInfo(fixture.db.folder()).absolutePath(), QDir::currentPath(),
                             QDir::rootPath(), QDir::homePath()};
    // Lists every entry carrying the backup's stamp in the program folder, its parent, the working
    // folder, the root and home. Comparing before and after shows that no backup was written in
    // any of them.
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

    // The failure comes as one Ask box captioned "错误" with the Stop icon, not as an Error box.
    QCOMPARE(fixture.boxes.calls().size(), 1);
    const auto &box = fixture.boxes.calls().front();
    QCOMPARE(box.kind, Kind::Ask);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    QVERIFY2(box.text.startsWith(QStringLiteral("备份失败！ 失败原因：")), qPrintable(box.text));
    // The text must go beyond the fixed opening and one space, so the reason itself is not empty.
    QVERIFY2(box.text.size() > QStringLiteral("备份失败！ 失败原因： ").size(), "the reason is missing");
    QCOMPARE(box.icon, MessageBoxes::Icon::Stop);
    QCOMPARE(stamped(), stampedBefore);
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    // The file standing in BAK's place keeps its bytes.
    QCOMPARE(readFile(fixture.bak()), QStringLiteral("不是文件夹").toUtf8());
    QCOMPARE(fixture.liveHash(), liveBefore);
}

// Six rows: a link that loops or leads to a missing folder, each tried by a zipped backup, a plain
// backup and a restore, whose safety copy goes to BAK.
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
    // QFile::link makes BAK a symbolic link whose relative target is either BAK itself, which
    // makes a loop, or a folder that does not exist.
    QVERIFY(QFile::link(looping ? QStringLiteral("BAK") : QStringLiteral("不存在的文件夹"), fixture.bak()));
    const auto dialog = fixture.dialog();
    dialog->show();
    // Opening the dialog already names the broken link once, and those calls are cleared so the
    // action's own box is checked alone.
    auto errors = callsOf(fixture.boxes, Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().text.contains(reason), qPrintable(errors.front().text));
    fixture.boxes.clearCalls();
    const QStringList folderBefore = contentsOf(fixture.db.folder());
    const QByteArray liveBefore = fixture.liveHash();

    QString shown;
    // The restore fails at its safety copy, so its error must say the database was not replaced.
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
    // The message gives both the reason and the link's path in native separators.
    QVERIFY2(shown.contains(reason) && shown.contains(QDir::toNativeSeparators(fixture.bak())), qPrintable(shown));
    QCOMPARE(contentsOf(fixture.db.folder()), folderBefore);
    // BAK is still the link, and no real folder was made in its place.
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

    // The file chosen is the live database itself.
    restoreThrough(*dialog, fixture.boxes, fixture.db.path());

    QVERIFY(callsOf(fixture.boxes, Kind::Error).isEmpty());
    QVERIFY(fixture.connection.isOpen());
    QCOMPARE(contactsNamed(fixture.connection, QStringLiteral("现有客户")), kRows);
    // A second connection opened on the file shows what is on disk, not just what the kept
    // connection sees.
    data::Connection reopened;
    reopened.open(fixture.db.connectionString());
    QCOMPARE(contactsNamed(reopened, QStringLiteral("现有客户")), kRows);
    // integrity_check returns the single row "ok" when the file is sound.
    data::Statement check(reopened.handle(), QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.step());
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0))), QStringLiteral("ok"));
}

// A full application, since the refusals go through the dialog's widgets.
QTEST_MAIN(RestoreRefusalsTest)
#include "tst_restore_refusals.moc"
