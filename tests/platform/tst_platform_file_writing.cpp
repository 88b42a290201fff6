// Whole files written safely: a write that fails halfway leaves the file of that name
// as it was and nothing else behind; a complete one replaces it. A long step that is
// cancelled leaves nothing either, and a disk without room says how much is missing.
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/mount.h>

namespace {

// A file that cannot be opened reads as an empty array, so a missing target compares unequal to
// any content.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A source of `size` bytes of `fill` that fails once `failAt` bytes are asked for.
platform::ByteSource sourceOf(qint64 size, char fill, qint64 failAt = -1)
{
    // A read throws once it would reach past failAt. For example, with size and failAt at three
    // and two chunks, reads ending at 2 × kFileChunk still pass, because the test is strictly
    // greater. A read that goes beyond it throws. A negative failAt never throws.
    return {size, [=](qint64 offset, char *buffer, qint64 length) {
                if (failAt >= 0 && offset + length > failAt)
                    throw platform::PlatformError(QStringLiteral("读不下去了"));
                memset(buffer, fill, size_t(length));
            }};
}

// Three chunks of bytes; reading the first asks `progress` to stop, as a user would
// while the step runs.
platform::ByteSource stoppingSource(platform::ProgressMeter &progress)
{
    // The reader keeps a reference to progress, so the meter must outlive the source. Every read
    // asks for a stop after filling its buffer, so the stop is first seen after the first chunk is
    // read.
    return {3 * platform::kFileChunk, [&progress](qint64, char *buffer, qint64 length) {
                memset(buffer, 's', size_t(length));
                progress.requestCancel();
            }};
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY here only returns from the helper; the calling test goes on after a failed write.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes each run. Random bytes keep the zip rows from shrinking
    // the data below the sizes the checks expect.
    QRandomGenerator generator(19);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QStringList contentsOf(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file shows up. Sorting by
    // name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A long step on the files of `folder`: "source.mdb" and "source.zip" (its one entry
// "quorix.mdb") are there, and it may write "target.mdb".
using LongStep = std::function<void(const QDir &folder, platform::ProgressMeter &progress)>;

} // namespace

class TestFileWriting : public QObject {
    Q_OBJECT

private slots:
    void failedWriteLeavesTheOldFile();
    void completeWriteReplacesAndIsReadBack();
    void cancelledStepLeavesNothing_data();
    void cancelledStepLeavesNothing();
    void stepThatRefusesCancelRunsToItsEnd();
    void fullDiskSaysHowMuch_data();
    void fullDiskSaysHowMuch();
};

void TestFileWriting::failedWriteLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("backup.mdb"));
    QFile old(target);
    // The old content is three bytes, so any partial write would be seen at once.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const qint64 size = 3 * platform::kFileChunk;
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError,
                             platform::writeFileAtomically(target, sourceOf(size, 'x', 2 * platform::kFileChunk)));
    QCOMPARE(bytesOf(target), QByteArray("old"));
    // Hidden files are listed too, so no temporary file may be left beside backup.mdb.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.mdb")});
    // Nor does a missing file appear.
    const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
    // Failing within the first ten bytes must not even create the new name.
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError, platform::writeFileAtomically(fresh, sourceOf(size, 'x', 10)));
    QVERIFY(!QFileInfo::exists(fresh));
}

void TestFileWriting::completeWriteReplacesAndIsReadBack()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("backup.mdb"));
    // Two chunks plus 7 bytes makes the last chunk short. The progress count must still come to
    // the exact size.
    const qint64 size = 2 * platform::kFileChunk + 7;
    platform::ProgressMeter progress;
    // The checksum returned by the write must equal a fresh checksum of the file on disk and the
    // one returned by copying it.
    const quint32 crc = platform::writeFileAtomically(target, sourceOf(size, 'y'), &progress);
    QCOMPARE(progress.done(), size);
    QCOMPARE(bytesOf(target), QByteArray(size, 'y'));
    QCOMPARE(platform::fileChecksum(target), crc);
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    QCOMPARE(platform::copyFileAtomically(target, copy), crc);
    QCOMPARE(bytesOf(copy), bytesOf(target));
    // A folder where the source should be is no file to read.
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError, platform::copyFileAtomically(dir.path(), copy));
    QCOMPARE(bytesOf(copy), bytesOf(target));
}

void TestFileWriting::cancelledStepLeavesNothing_data()
{
    QTest::addColumn<LongStep>("step");
    QTest::addColumn<bool>("midway"); // the step asks to stop after its first chunk; else asked before it starts

    const auto source = [](const QDir &folder) { return folder.filePath(QStringLiteral("source.mdb")); };
    const auto target = [](const QDir &folder) { return folder.filePath(QStringLiteral("target.mdb")); };
    // source.zip is built with one entry, so front() is that entry.
    const auto entry = [](const platform::ZipReader &archive) { return archive.entries().front(); };
    QTest::newRow("copy") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        platform::copyFileAtomically(source(folder), target(folder), &progress);
    }) << false;
    QTest::newRow("write, stopped halfway") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        platform::writeFileAtomically(target(folder), stoppingSource(progress), &progress);
    }) << true;
    QTest::newRow("checksum") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        platform::fileChecksum(source(folder), &progress);
    }) << false;
    QTest::newRow("zip written, stopped halfway") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        platform::writeSingleEntryZip(folder.filePath(QStringLiteral("target.zip")), QStringLiteral("quorix.mdb"),
                                      stoppingSource(progress), &progress);
    }) << true;
    QTest::newRow("zip extracted") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        const platform::ZipReader archive(folder.filePath(QStringLiteral("source.zip")));
        archive.extract(entry(archive), target(folder), &progress);
    }) << false;
    QTest::newRow("zip verified") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        const platform::ZipReader archive(folder.filePath(QStringLiteral("source.zip")));
        archive.verify(entry(archive), &progress);
    }) << false;
}

// The step throws Cancelled and the folder holds what it held before.
void TestFileWriting::cancelledStepLeavesNothing()
{
    QFETCH(LongStep, step);
    QFETCH(bool, midway);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QByteArray bytes = randomBytes(3 * platform::kFileChunk);
    writeBytes(folder.filePath(QStringLiteral("source.mdb")), bytes);
    platform::writeSingleEntryZip(folder.filePath(QStringLiteral("source.zip")), QStringLiteral("quorix.mdb"),
                                  platform::FileSource(folder.filePath(QStringLiteral("source.mdb"))).source());
    // The listing is taken after setup, so any file the step leaves behind changes the comparison.
    const QStringList before = contentsOf(dir.path());

    platform::ProgressMeter progress;
    // Midway rows ask for the stop themselves through stoppingSource; the others ask for it here,
    // before the step runs.
    if (!midway)
        progress.requestCancel();
    bool cancelled = false;
    try {
        step(folder, progress);
    } catch (const platform::Cancelled &) {
        cancelled = true;
    }
    // A step that returns normally, or throws anything other than Cancelled, fails here or escapes
    // the test.
    QVERIFY(cancelled);
    QCOMPARE(contentsOf(dir.path()), before);
    QCOMPARE(bytesOf(folder.filePath(QStringLiteral("source.mdb"))), bytes);
}

// Putting a file back may not stop halfway: a request to stop is not heard.
void TestFileWriting::stepThatRefusesCancelRunsToItsEnd()
{
    QTemporaryDir dir;
    const QByteArray bytes = randomBytes(2 * platform::kFileChunk + 5);
    writeBytes(dir.filePath(QStringLiteral("old.mdb")), bytes);
    platform::ProgressMeter progress;
    // refuseCancel is called first, so the later request leaves cancelRequested false and the copy
    // runs to the end.
    progress.refuseCancel();
    progress.requestCancel();
    QVERIFY(!progress.cancelRequested());
    platform::copyFileAtomically(dir.filePath(QStringLiteral("old.mdb")), dir.filePath(QStringLiteral("live.mdb")), &progress);
    QCOMPARE(bytesOf(dir.filePath(QStringLiteral("live.mdb"))), bytes);
}

void TestFileWriting::fullDiskSaysHowMuch_data()
{
    // Each writes 3 MB that does not compress into `disk`, a file system of 1 MB.
    QTest::addColumn<LongStep>("step");
    // `disk` is the folder the test mounts the 1 MB file system on.
    const auto full = [](const QDir &folder) { return QDir(folder.filePath(QStringLiteral("disk"))); };
    QTest::newRow("copy") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        platform::copyFileAtomically(folder.filePath(QStringLiteral("source.mdb")),
                                     full(folder).filePath(QStringLiteral("target.mdb")), &progress);
    });
    QTest::newRow("zip written") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        const platform::FileSource source(folder.filePath(QStringLiteral("source.mdb")));
        platform::writeSingleEntryZip(full(folder).filePath(QStringLiteral("target.zip")), QStringLiteral("quorix.mdb"),
                                      source.source(), &progress);
    });
    QTest::newRow("zip extracted") << LongStep([=](const QDir &folder, platform::ProgressMeter &progress) {
        const platform::ZipReader archive(folder.filePath(QStringLiteral("source.zip")));
        archive.extract(archive.entries().front(), full(folder).filePath(QStringLiteral("quorix.mdb")), &progress);
    });
}

// The message says the disk is full, with the bytes needed and free; nothing is left.
void TestFileWriting::fullDiskSaysHowMuch()
{
    QFETCH(LongStep, step);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString disk = folder.filePath(QStringLiteral("disk"));
    QVERIFY(folder.mkpath(disk));
    // Mounting tmpfs needs the right to mount; without it the rows are skipped rather than failed.
    if (mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("a file system of 1 MB cannot be mounted here (needs the right to mount)");
    // Declared after dir, the unmount runs before the temporary folder is removed.
    const auto unmount = qScopeGuard([&] { umount(QFile::encodeName(disk).constData()); });
    // The check below expects this size to be shown as 3.0 MB and the free space as 1048576 bytes.
    const qint64 size = 3 * platform::kFileChunk;
    writeBytes(folder.filePath(QStringLiteral("source.mdb")), randomBytes(size));
    platform::writeSingleEntryZip(folder.filePath(QStringLiteral("source.zip")), QStringLiteral("quorix.mdb"),
                                  platform::FileSource(folder.filePath(QStringLiteral("source.mdb"))).source());

    QString message;
    try {
        platform::ProgressMeter progress;
        step(folder, progress);
    } catch (const platform::PlatformError &e) {
        message = e.message();
    }
    // If the step throws nothing, the message stays empty and this check fails, printing it.
    QVERIFY2(message.contains(QStringLiteral("磁盘空间不足")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("需要 %1 字节（3.0 MB）").arg(size)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("磁盘上只有 1048576 字节可用（1.0 MB）")), qPrintable(message));
    // The full disk must hold nothing afterwards, not even a partial or temporary file.
    QCOMPARE(contentsOf(disk), QStringList());
}

QTEST_GUILESS_MAIN(TestFileWriting)
#include "tst_platform_file_writing.moc"
