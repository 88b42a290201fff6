// Whole files written safely: a write that fails halfway leaves the file of that name
// as it was and nothing else behind; a complete one replaces it.
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A source of `size` bytes of `fill` that fails once `failAt` bytes are asked for.
platform::ByteSource sourceOf(qint64 size, char fill, qint64 failAt = -1)
{
    return {size, [=](qint64 offset, char *buffer, qint64 length) {
                if (failAt >= 0 && offset + length > failAt)
                    throw platform::PlatformError(QStringLiteral("读不下去了"));
                memset(buffer, fill, size_t(length));
            }};
}

} // namespace

class TestFileWriting : public QObject {
    Q_OBJECT

private slots:
    void failedWriteLeavesTheOldFile();
    void completeWriteReplacesAndIsReadBack();
};

void TestFileWriting::failedWriteLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("backup.mdb"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const qint64 size = 3 * platform::kFileChunk;
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError,
                             platform::writeFileAtomically(target, sourceOf(size, 'x', 2 * platform::kFileChunk)));
    QCOMPARE(bytesOf(target), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.mdb")});
    // Nor does a missing file appear.
    const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError, platform::writeFileAtomically(fresh, sourceOf(size, 'x', 10)));
    QVERIFY(!QFileInfo::exists(fresh));
}

void TestFileWriting::completeWriteReplacesAndIsReadBack()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("backup.mdb"));
    const qint64 size = 2 * platform::kFileChunk + 7;
    platform::ProgressMeter progress;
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

QTEST_GUILESS_MAIN(TestFileWriting)
#include "tst_platform_file_writing.moc"
