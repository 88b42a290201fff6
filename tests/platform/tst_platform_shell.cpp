// Shell open: which address the desktop is handed for each kind of target, and the
// recording double that stands in for the desktop in the module tests.
#include "desktop/DesktopShell.h"
#include "platform_fakes/RecordingShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Checks DesktopShell::urlForTarget, the static mapping from a target string to the QUrl the
// desktop is handed, and RecordingShell, which stores each open request made through the Shell
// interface. initTestCase creates a real file in a temporary folder, and urlForTarget runs with
// that folder as the current directory, so a relative name resolves against it.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void urlForTarget_data();
    void urlForTarget();
    void recordingShellKeepsEveryRequest();

private:
    QTemporaryDir folder_; // the current folder while relative targets are resolved
};

void ShellTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    QFile existing(QDir(folder_.path()).filePath(QStringLiteral("报告.txt")));
    // The file only has to exist; it is left empty and closes when existing goes out of scope.
    QVERIFY(existing.open(QIODevice::WriteOnly));
}

void ShellTest::urlForTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("expected");

    const QString absolute = QStringLiteral("/home/用户/客户 资料/合同#1.doc");
    // fromLocalFile keeps the blank, the '#' and the Chinese as parts of the path, so '#' is not
    // read as a fragment.
    QTest::newRow("absolute path with blank, # and Chinese") << absolute << QUrl::fromLocalFile(absolute);
    QTest::newRow("relative path of an existing file")
        << "报告.txt" << QUrl::fromLocalFile(QDir(folder_.path()).filePath(QStringLiteral("报告.txt")));
    QTest::newRow("bare mail link") << "mailto:" << QUrl(QStringLiteral("mailto:"));
    QTest::newRow("mail link with address")
        << "mailto:zhang@example.com" << QUrl(QStringLiteral("mailto:zhang@example.com"));
    QTest::newRow("web address with scheme")
        << "https://example.com/页面?q=1" << QUrl(QStringLiteral("https://example.com/%E9%A1%B5%E9%9D%A2?q=1"));
    // A target without a scheme gets http.
    QTest::newRow("web address without scheme")
        << "www.example.com" << QUrl(QStringLiteral("http://www.example.com"));
    // Empty and whitespace-only targets both give an empty QUrl.
    QTest::newRow("empty") << "" << QUrl();
    QTest::newRow("blank") << "   " << QUrl();
}

void ShellTest::urlForTarget()
{
    QFETCH(QString, target);
    QFETCH(QUrl, expected);

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_.path()));
    const QUrl url = platform::DesktopShell::urlForTarget(target);
    // The previous directory is restored before comparing, so a failed comparison cannot leave the
    // process in the temporary folder.
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(url, expected);
}

void ShellTest::recordingShellKeepsEveryRequest()
{
    QWidget owner;
    platform::RecordingShell recording;
    // The requests go through the base reference to exercise the Shell interface rather than
    // RecordingShell directly.
    platform::Shell &shell = recording;
    shell.open(&owner, QStringLiteral("/tmp/合同.doc"));
    shell.open(nullptr, QStringLiteral("mailto:"));

    // Both requests are kept in call order, with the owner and target as given, a nullptr owner
    // included.
    QCOMPARE(recording.calls().size(), 2);
    QCOMPARE(recording.calls().at(0).owner, &owner);
    QCOMPARE(recording.calls().at(0).target, QStringLiteral("/tmp/合同.doc"));
    QCOMPARE(recording.calls().at(1).owner, nullptr);
    QCOMPARE(recording.calls().at(1).target, QStringLiteral("mailto:"));
}

QTEST_MAIN(ShellTest)
#include "tst_platform_shell.moc"
