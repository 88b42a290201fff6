// The platform's failures carry their kind and context (what was being done, the path,
// the system's words): callers decide by the kind, and the user reads the sentence the
// error box always showed.
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using errors::ErrorKind;
using errors::Operation;

namespace {

// Expected sentences pass paths through this so that they show the path as the system writes it,
// the same way the messages do; on Unix the slashes stay as they are.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The system's wording is computed here rather than written into the rows, so the expectations
// follow whatever text the C library gives for the current locale.
QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A failing call in a folder of its own; it gets the folder's path.
using Failing = std::function<void(const QString &folder)>;

} // namespace

// These declarations let QTest::addColumn and QFETCH carry lambdas, kinds and operations as row
// data; without them the data columns below would not compile.
Q_DECLARE_METATYPE(Failing)
Q_DECLARE_METATYPE(ErrorKind)
Q_DECLARE_METATYPE(Operation)

class TestErrorKinds : public QObject {
    Q_OBJECT

private slots:
    void systemErrorsHaveTheirKind_data();
    void systemErrorsHaveTheirKind();
    void failuresCarryKindContextAndSentence_data();
    void failuresCarryKindContextAndSentence();
    void leftoversKeepTheKind();
};

// Both ENOENT and ENOTDIR count as Missing, since a path through a plain file cannot be found
// either. The three permission-like codes count as ReadOnly and both space codes as DiskFull.
// Codes with no class of their own, such as EIO and EINVAL, fall to Other.
void TestErrorKinds::systemErrorsHaveTheirKind_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<ErrorKind>("kind");
    QTest::newRow("ENOENT") << ENOENT << ErrorKind::Missing;
    QTest::newRow("ENOTDIR") << ENOTDIR << ErrorKind::Missing;
    QTest::newRow("EACCES") << EACCES << ErrorKind::ReadOnly;
    QTest::newRow("EPERM") << EPERM << ErrorKind::ReadOnly;
    QTest::newRow("EROFS") << EROFS << ErrorKind::ReadOnly;
    QTest::newRow("ENOSPC") << ENOSPC << ErrorKind::DiskFull;
    QTest::newRow("EDQUOT") << EDQUOT << ErrorKind::DiskFull;
    QTest::newRow("EBUSY") << EBUSY << ErrorKind::Busy;
    QTest::newRow("EIO") << EIO << ErrorKind::Other;
    QTest::newRow("EINVAL") << EINVAL << ErrorKind::Other;
}

// Every system error number the file calls give maps to its kind; the sentence is the
// operation's opening and the system's own words.
void TestErrorKinds::systemErrorsHaveTheirKind()
{
    QFETCH(int, error);
    QFETCH(ErrorKind, kind);
    // The mapping is checked twice: directly, and through the error that systemFailure builds. The
    // kind a caller reads from a thrown error must agree with the free function.
    QCOMPARE(platform::systemErrorKind(error), kind);
    // The path holds non-ASCII characters, so the context and the sentence must carry them
    // unchanged.
    const platform::PlatformError failure(platform::systemFailure(Operation::ReadFile, QStringLiteral("/备份/a.mdb"), error));
    QCOMPARE(failure.kind(), kind);
    QCOMPARE(failure.context().systemError, systemWords(error));
    // For the ENOENT row, the result is the read opening with the native path in the quotes,
    // followed by strerror(ENOENT) as it stands. The requireFile rows below instead expect the
    // fixed words for a missing file.
    QCOMPARE(failure.message(), QStringLiteral("无法读取文件“%1”：%2").arg(native(QStringLiteral("/备份/a.mdb")), systemWords(error)));
}

void TestErrorKinds::failuresCarryKindContextAndSentence_data()
{
    // Each row is a call run in a fresh temporary folder; the test catches what it throws and
    // checks the row's kind, operation, path and sentence.
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QString>("name"); // the path of the error, in the folder
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("sentence"); // %1: the path, as the system writes it

    QTest::newRow("missing file") << Failing([](const QString &folder) {
        platform::requireFile(folder + QStringLiteral("/gone.mdb"));
    }) << "gone.mdb" << ErrorKind::Missing << Operation::ReadFile << QStringLiteral("无法读取文件“%1”：文件不存在。");
    QTest::newRow("missing file under a file") << Failing([](const QString &folder) {
        // Creating the plain file "plain" makes the next path run through a file, not a folder.
        // This is the ENOTDIR case, and it must still come out as Missing.
        QFile(folder + QStringLiteral("/plain")).open(QIODevice::WriteOnly);
        platform::requireFile(folder + QStringLiteral("/plain/gone.mdb"));
    }) << "plain/gone.mdb" << ErrorKind::Missing << Operation::ReadFile << QStringLiteral("无法读取文件“%1”：文件不存在。");
    QTest::newRow("folder") << Failing([](const QString &folder) {
        QDir(folder).mkdir(QStringLiteral("folder.mdb"));
        // A folder where a file is required is refused rather than missing. Its sentence has no
        // operation opening, so the operation is None.
        platform::requireFile(folder + QStringLiteral("/folder.mdb"));
    }) << "folder.mdb" << ErrorKind::Refused << Operation::None << QStringLiteral("无法读取“%1”：这是一个文件夹，不是文件。");
    QTest::newRow("named pipe") << Failing([](const QString &folder) {
        // mkfifo makes a named pipe readable and writable by the owner only. If it fails, QVERIFY
        // returns from the lambda alone; the test then goes on to QFAIL because nothing was
        // thrown.
        QVERIFY(mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.mdb")).constData(), 0600) == 0);
        platform::openRegularFile(folder + QStringLiteral("/pipe.mdb"));
    }) << "pipe.mdb" << ErrorKind::Refused << Operation::None
                                << QStringLiteral("无法读取“%1”：这是一个命名管道，不是普通文件，不能读取。");
    QTest::newRow("circular link") << Failing([](const QString &folder) {
        // The link points at itself, so resolving it never ends. The row expects Missing under
        // ReadFile, with its own sentence for the loop.
        QFile::link(folder + QStringLiteral("/loop.mdb"), folder + QStringLiteral("/loop.mdb"));
        platform::requireFile(folder + QStringLiteral("/loop.mdb"));
    }) << "loop.mdb" << ErrorKind::Missing << Operation::ReadFile
                                   << QStringLiteral("无法读取文件“%1”：这是一个循环的符号链接，它最终又指向自己。");
    QTest::newRow("file where the folder goes") << Failing([](const QString &folder) {
        QFile(folder + QStringLiteral("/BAK")).open(QIODevice::WriteOnly);
        // A file already named BAK stands where the folder should go, so makeFolder refuses under
        // MakeFolder.
        platform::makeFolder(folder + QStringLiteral("/BAK"));
    }) << "BAK" << ErrorKind::Refused << Operation::MakeFolder << QStringLiteral("无法创建文件夹“%1”：已经有一个同名的文件。");
    QTest::newRow("folder behind a circular link") << Failing([](const QString &folder) {
        QFile::link(folder + QStringLiteral("/BAK"), folder + QStringLiteral("/BAK"));
        // When the name is a self-pointing link, makeFolder fails as Missing under UseFolder
        // rather than MakeFolder.
        platform::makeFolder(folder + QStringLiteral("/BAK"));
    }) << "BAK" << ErrorKind::Missing << Operation::UseFolder
                                                   << QStringLiteral("无法使用文件夹“%1”：这是一个循环的符号链接，它最终又指向自己，不通向任何文件夹。");
    QTest::newRow("no room") << Failing([](const QString &folder) {
        // The needed and free byte counts are passed in directly. 3 * 1024 * 1024 = 3145728 is
        // shown as 3.0 MB, and 1048576 as 1.0 MB. The empty name makes the expected path the
        // folder itself.
        platform::requireRoom(folder, 3 * 1024 * 1024, 1024 * 1024);
    }) << "" << ErrorKind::DiskFull << Operation::None
                             << QStringLiteral("磁盘空间不足：在“%1”中需要 3145728 字节（3.0 MB），磁盘上只有 1048576 字节可用（1.0 MB）。");
    QTest::newRow("replaced by a missing file") << Failing([](const QString &folder) {
        // The source gone.tmp does not exist, so the error's path is the source. The sentence has
        // two placeholders, the second for the target, and it ends with strerror(ENOENT) rather
        // than fixed words.
        platform::replaceFile(folder + QStringLiteral("/gone.tmp"), folder + QStringLiteral("/quorix.mdb"));
    }) << "gone.tmp" << ErrorKind::Missing << Operation::ReplaceFile
                                                << QStringLiteral("无法用“%1”替换“%2”：") + systemWords(ENOENT);
    QTest::newRow("read a missing file") << Failing([](const QString &folder) {
        // Only the construction runs here, so the failure must come from the FileSource
        // constructor itself.
        platform::FileSource source(folder + QStringLiteral("/gone.mdb"));
    }) << "gone.mdb" << ErrorKind::Missing << Operation::ReadFile << QStringLiteral("无法读取文件“%1”：文件不存在。");
    if (geteuid() != 0) { // the superuser writes anywhere
        QTest::newRow("read-only folder") << Failing([](const QString &folder) {
            QDir(folder).mkdir(QStringLiteral("locked"));
            // Owner read and search are kept but write is removed, so creating BAK inside fails
            // with ReadOnly for an ordinary user.
            QFile::setPermissions(folder + QStringLiteral("/locked"), QFile::ReadOwner | QFile::ExeOwner);
            platform::makeFolder(folder + QStringLiteral("/locked/BAK"));
        }) << "locked/BAK" << ErrorKind::ReadOnly << Operation::MakeFolder
                                          << QStringLiteral("无法创建文件夹“%1”：没有权限，或者所在的磁盘不能写入。");
    }
}

void TestErrorKinds::failuresCarryKindContextAndSentence()
{
    QFETCH(Failing, failing);
    QFETCH(QString, name);
    QFETCH(ErrorKind, kind);
    QFETCH(Operation, operation);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    // An empty name means the error's path is the temporary folder itself, as in the "no room"
    // row.
    const QString path = name.isEmpty() ? dir.path() : dir.filePath(name);
    // The guard is declared after dir, so it runs before dir is destroyed. It gives write
    // permission back to "locked" so the folder can be removed. In rows without "locked",
    // setPermissions just returns false.
    const auto unlock = qScopeGuard([&] { // so that the folder can go
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    try {
        failing(dir.path());
        // Reached only when the call returns normally, which fails the row.
        QFAIL("the call did not fail");
    } catch (const platform::PlatformError &e) {
        QCOMPARE(e.kind(), kind);
        QCOMPARE(e.context().operation, operation);
        // The path in the context is compared as given. Only the message uses native separators.
        QCOMPARE(e.context().path, path);
        // Only ReplaceFile sentences take two paths: the missing source first, then quorix.mdb in
        // the same folder as the target.
        const QString expected = operation == Operation::ReplaceFile
                                     ? sentence.arg(native(path), native(dir.filePath(QStringLiteral("quorix.mdb"))))
                                     : sentence.arg(native(path));
        QCOMPARE(e.message(), expected);
    }
}

// What is left behind is added to the sentence; the kind and the path stay, and a
// stop stays a stop.
void TestErrorKinds::leftoversKeepTheKind()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.mdb"));
    // The leftover starts with a newline, so it lands on its own line after the sentence.
    const QString leftover = QStringLiteral("\n临时文件“x”无法删除（拒绝访问），请手动删除。");
    try {
        try {
            platform::requireFile(gone);
        } catch (...) {
            // Called inside catch (...), it rethrows the error in flight with the leftover added;
            // the checks below show the kind and the path survive.
            platform::rethrowLeaving(leftover);
        }
        QFAIL("the call did not fail");
    } catch (const platform::PlatformError &e) {
        QCOMPARE(e.kind(), ErrorKind::Missing);
        QCOMPARE(e.context().path, gone);
        QCOMPARE(e.message(), QStringLiteral("无法读取文件“%1”：文件不存在。").arg(native(gone)) + leftover);
    }
    try {
        try {
            // A Cancelled error goes through the same rethrow and must come out as Cancelled. If
            // it were turned into a plain PlatformError, the first catch would miss it.
            throw platform::Cancelled();
        } catch (...) {
            platform::rethrowLeaving(leftover);
        }
        QFAIL("the stop was lost");
    } catch (const platform::Cancelled &e) {
        QCOMPARE(e.kind(), ErrorKind::Cancelled);
        QCOMPARE(e.leftover(), leftover);
        // The cancel sentence gains the leftover just as a failure's sentence does, and leftover()
        // returns it on its own.
        QCOMPARE(e.message(), QStringLiteral("操作已取消。") + leftover);
    }
}

// The tests need no widgets, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TestErrorKinds)
#include "tst_platform_error_kinds.moc"
