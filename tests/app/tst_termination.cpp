// The system asks the program to end (SIGTERM) while the user is in the middle of
// something: a value the editors refuse, a question open, or a restore unpacking a large
// archive. The program writes what can be written, says on standard error what it did
// not write and why, and ends within a few seconds; nobody is there to answer a box. The request stays for the
// rest of a run, so each case runs the organiser in a process of its own: this test
// starts itself as the program over a database of its own, acts there as the user
// would, and sends the signal once the scene is set.
#include "ColumnTexts.h"
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "Organiser.h"
#include "TestDatabase.h"

#include "backup/BackupDialog.h"
#include "contacts/ContactRecordDialog.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "contacts/RecordTab.h"
#include "controls/BoundEditor.h"
#include "data/Connection.h"
#include "platform_fakes/FixedExecutableFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <zlib.h>

namespace {

const QString kAsProgram = QStringLiteral("--as-program");
constexpr qint64 kGroup = 2;
// The archive the restore scene unpacks, beside the database: 3 GB of zeros, so that
// unpacking it outlasts the seconds the program has to end.
const QString kLargeArchive = QStringLiteral("zeros.zip");
constexpr qint64 kLargeEntryMegabytes = 3 * 1024;

// --- the program's side: the scenes, acted out in the real window ---

MainWindow *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

// Types `text` into the editor over what it shows, leaving the change in the editor.
void typeInto(controls::BoundEditor *editor, const QString &text)
{
    QWidget *part = editor->focusProxy();
    part->setFocus(Qt::TabFocusReason);
    QTest::keyClick(part, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(part, Qt::Key_Backspace);
    else
        testing_support::typeText(part, text);
}

controls::BoundEditor *recordEditor(contacts::ContactsPanel &panel, const QString &field)
{
    return panel.recordTab()->editor(field);
}

// Tells the test that the scene is set: the signal may come.
void sceneSet()
{
    std::puts("scene set");
    std::fflush(stdout);
}

// Opens the backup dialog and restores the large archive, answering its questions,
// until its progress dialog shows.
void startRestore(MainWindow &window, const QString &folder)
{
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, folder] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *tool = qobject_cast<backup::BackupDialog *>(modal); tool && !tool->busy()) {
            tool->findChild<QLineEdit *>(QStringLiteral("te_Resto"))->setText(QDir(folder).filePath(kLargeArchive));
            QTimer::singleShot(0, tool->findChild<QPushButton *>(QStringLiteral("RzBitBtn2")), &QPushButton::click);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QTimer::singleShot(0, box->button(QMessageBox::Ok), &QPushButton::click);
        } else if (const QWidgetList windows = QApplication::topLevelWidgets();
                   std::any_of(windows.begin(), windows.end(), [](QWidget *window) {
                       auto *progress = qobject_cast<QProgressDialog *>(window);
                       return progress && progress->objectName() == QLatin1String("WorkProgress") && progress->isVisible();
                   })) {
            watch->deleteLater();
            sceneSet();
        }
    });
    watch->start(50);
    window.openBackupDialog(); // returns when the dialog closes
}

// Waits until the start's automatic backup is packing its archive (libzip's temporary
// file is there).
void awaitStartBackup(const QString &folder)
{
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, folder] {
        const QStringList names = QDir(QDir(folder).filePath(QStringLiteral("BAK"))).entryList(QDir::Files | QDir::Hidden);
        if (std::any_of(names.begin(), names.end(), [](const QString &name) { return name.contains(QLatin1String(".tmp.")); })) {
            watch->deleteLater();
            sceneSet();
        }
    });
    watch->start(20);
}

void actOut(const QString &folder, const QString &scene)
{
    MainWindow *window = mainWindow();
    if (!window || !QTest::qWaitForWindowActive(window))
        return;
    contacts::ContactsPanel &panel = *window->contactsPanel();
    panel.tree()->selectNode(testing_support::nodeOf(*panel.tree(), kGroup));
    if (scene == QLatin1String("restore"))
        return startRestore(*window, folder);
    if (scene == QLatin1String("backup"))
        return awaitStartBackup(folder);

    if (scene == QLatin1String("time")) {
        panel.pages()->setCurrentWidget(panel.logs().visitPage());
        auto *visitor = panel.logs().visitPage()->findChild<controls::BoundEditor *>(QStringLiteral("te_CUSVST_ME"));
        auto *time = panel.logs().visitPage()->findChild<controls::BoundEditor *>(QStringLiteral("te_CUSVST_TME"));
        typeInto(visitor, QStringLiteral("王经理"));
        typeInto(time, QStringLiteral("25:61"));
        sceneSet();
        return;
    }
    panel.pages()->setCurrentWidget(panel.recordTab());
    typeInto(recordEditor(panel, QStringLiteral("CUSHF_DEP")), QStringLiteral("销售部"));
    if (scene == QLatin1String("name")) {
        typeInto(recordEditor(panel, QStringLiteral("CUSHF_NAM")), QString());
        sceneSet();
        return;
    }
    typeInto(recordEditor(panel, QStringLiteral("CUSHF_BIR")), QStringLiteral("1985/02/30"));
    if (scene == QLatin1String("question")) {
        // The toolbar takes no focus: the date stays typed in its editor under the box.
        auto *watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, watch, [watch] {
            if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                watch->deleteLater();
                sceneSet();
            }
        });
        watch->start(20);
        panel.deleteContactButton()->click(); // returns when the box closes
        return;
    }
    sceneSet();
}

int runAsProgram(const QString &folder, const QString &scene)
{
    platform::FixedExecutableFolder executable(folder);
    QTimer::singleShot(0, qApp, [folder, scene] { actOut(folder, scene); });
    return runOrganiser(executable);
}

// --- the test's side ---

void seed(const testing_support::TestDatabase &db)
{
    data::Connection connection;
    connection.open(db.connectionString());
    for (const char *sql : {
             "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_BIR) VALUES (2, '张三', '1980-01-01')",
             "INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_TME) VALUES (1, '2026-05-05', '09:30:00')",
         })
        connection.execute(QString::fromUtf8(sql));
}

void addLargeContacts(const testing_support::TestDatabase &db)
{
    data::Connection connection;
    connection.open(db.connectionString());
    connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                      "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MEMO) "
                                      "SELECT 2, 'c' || i, hex(randomblob(2500)) FROM n"));
}

void putLittleEndian(QByteArray &bytes, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// Writes an archive whose one entry "quorix.mdb" unpacks to kLargeEntryMegabytes of
// zeros. Each megabyte deflates alone (a full flush between them), so one deflated
// megabyte serves for all of them and the archive is written in a moment.
void writeLargeArchive(const QString &path)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream = {};
    QVERIFY(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    auto deflateMegabyte = [&](int flush) {
        QByteArray out(1 << 16, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(flush == Z_FINISH ? "" : zeros.constData()));
        stream.avail_in = flush == Z_FINISH ? 0 : uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.truncate(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    const QByteArray first = deflateMegabyte(Z_FULL_FLUSH);
    const QByteArray next = deflateMegabyte(Z_FULL_FLUSH);
    const QByteArray end = deflateMegabyte(Z_FINISH);
    deflateEnd(&stream);
    const uLong megabyteCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 i = 0; i < kLargeEntryMegabytes; ++i)
        crc = crc32_combine(crc, megabyteCrc, zeros.size());
    const quint64 packed = quint64(first.size() + next.size() * (kLargeEntryMegabytes - 1) + end.size());
    const quint64 size = quint64(kLargeEntryMegabytes) << 20;
    const QByteArray name("quorix.mdb");
    auto header = [&](bool central) {
        QByteArray bytes;
        putLittleEndian(bytes, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            putLittleEndian(bytes, 20, 2); // made by
        for (quint64 field : {20, 0, 8, 0, 0x21}) // needed, flags, deflated, time, date
            putLittleEndian(bytes, field, 2);
        putLittleEndian(bytes, crc, 4);
        putLittleEndian(bytes, packed, 4);
        putLittleEndian(bytes, size, 4);
        putLittleEndian(bytes, quint64(name.size()), 2);
        putLittleEndian(bytes, 0, 2); // extra field
        if (central) {
            for (int field : {0, 0, 0}) // comment, disk, internal attributes
                putLittleEndian(bytes, quint64(field), 2);
            putLittleEndian(bytes, 0, 4); // external attributes
            putLittleEndian(bytes, 0, 4); // where the local header is
        }
        return bytes + name;
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray local = header(false);
    file.write(local + first);
    for (qint64 i = 1; i < kLargeEntryMegabytes; ++i)
        file.write(next);
    file.write(end);
    const QByteArray central = header(true);
    QByteArray record;
    putLittleEndian(record, 0x06054b50, 4);
    for (int field : {0, 0, 1, 1})
        putLittleEndian(record, quint64(field), 2);
    putLittleEndian(record, quint64(central.size()), 4);
    putLittleEndian(record, quint64(local.size()) + packed, 4);
    putLittleEndian(record, 0, 2);
    file.write(central + record);
    QVERIFY(file.flush());
}

// The rows of a one-column read of the file, joined by ",".
QString stored(const testing_support::TestDatabase &db, const QString &sql)
{
    data::Connection connection;
    connection.open(db.connectionString());
    return testing_support::storedColumn(connection, sql).join(QLatin1Char(','));
}

} // namespace

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void requestEndsTheProgram_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("reported"); // what standard error must tell
        QTest::addColumn<QString>("read");         // what the file holds afterwards
        QTest::addColumn<QString>("expected");

        const QString contact = QStringLiteral("SELECT CUSHF_NAM || '|' || CUSHF_DEP || '|' || CUSHF_BIR FROM CUSHF");
        QTest::newRow("a refused date") << QStringLiteral("date") << QStringList{QStringLiteral("无效日期")} << contact
                                        << QStringLiteral("张三|销售部|1980-01-01");
        QTest::newRow("a refused time") << QStringLiteral("time") << QStringList{QStringLiteral("无效")}
                                        << QStringLiteral("SELECT CUSVST_ME || '|' || CUSVST_TME FROM CUSVST")
                                        << QStringLiteral("王经理|09:30:00");
        QTest::newRow("an emptied name") << QStringLiteral("name")
                                         << QStringList{contacts::ContactRecordDialog::kEmptyNameText} << contact
                                         << QStringLiteral("张三|销售部|1980-01-01");
        // The question closes with the answer that loses nothing: the contact stays.
        QTest::newRow("a question open") << QStringLiteral("question")
                                         << QStringList{QStringLiteral("确定要删除该客户所有资料吗？"),
                                                        QStringLiteral("无效日期")}
                                         << contact << QStringLiteral("张三|销售部|1980-01-01");
        // The start's automatic backup stops: no archive, nothing left; the next start
        // makes it.
        QTest::newRow("the start's backup packing") << QStringLiteral("backup") << QStringList()
                                                    << QStringLiteral("SELECT CUSHF_NAM || '|' || CUSHF_BIR FROM CUSHF "
                                                                      "WHERE CUSHF_NAM = '张三'")
                                                    << QStringLiteral("张三|1980-01-01");
        // The unpacking stops: nothing is replaced, nothing is left.
        QTest::newRow("a restore unpacking") << QStringLiteral("restore") << QStringList{QStringLiteral("还原已取消")}
                                             << QStringLiteral("SELECT CUSHF_NAM || '|' || CUSHF_BIR FROM CUSHF")
                                             << QStringLiteral("张三|1980-01-01");
    }

    void requestEndsTheProgram()
    {
        QFETCH(QString, scene);
        QFETCH(QStringList, reported);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        testing_support::TestDatabase db;
        seed(db);
        if (scene == QLatin1String("restore"))
            writeLargeArchive(QDir(db.folder()).filePath(kLargeArchive));
        if (scene == QLatin1String("backup")) // 100 MB that hardly deflate: seconds of packing
            addLargeContacts(db);
        const QStringList folderBefore = QDir(db.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QProcess program;
        QTemporaryDir config; // the user's settings of the program's run
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {kAsProgram, db.folder(), scene});
        QVERIFY(program.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!program.readAllStandardOutput().contains("scene set")) {
            QVERIFY2(program.state() == QProcess::Running && !waited.hasExpired(30000),
                     program.readAllStandardError().constData());
            program.waitForReadyRead(200);
        }

        QElapsedTimer ending;
        ending.start();
        program.terminate(); // SIGTERM
        QVERIFY2(program.waitForFinished(5000), "still running 5 s after the request");
        if (scene == QLatin1String("backup")) // stopped, not waited for to its end
            QVERIFY2(ending.elapsed() < 1500, qPrintable(QStringLiteral("ended %1 ms after the request").arg(ending.elapsed())));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        for (const QString &text : std::as_const(reported))
            QVERIFY2(errors.contains(text), qPrintable(errors));
        QCOMPARE(stored(db, read), expected);
        if (scene == QLatin1String("restore")) { // the dialog made the empty backup folder
            QStringList expectedFolder = QStringList(folderBefore) << QStringLiteral("BAK");
            expectedFolder.sort();
            QCOMPARE(QDir(db.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                     expectedFolder);
        }
        if (scene == QLatin1String("restore") || scene == QLatin1String("backup")) // nothing half-written stays
            QCOMPARE(QDir(QDir(db.folder()).filePath(QStringLiteral("BAK")))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        // The close wrote changes but makes no long backup now: the next start makes it.
        const QStringList backups = QDir(QDir(db.folder()).filePath(QStringLiteral("BAK")))
                                        .entryList({QStringLiteral("*自动备份.zip")}, QDir::Files);
        QVERIFY2(backups.size() <= 1, qPrintable(backups.join(QLatin1Char(' ')))); // the start's, if it had begun
        if (scene != QLatin1String("restore")) { // the restore wrote nothing
            QFile settings(QDir(config.path()).filePath(QStringLiteral("Orchidvale/orchidvale.ini")));
            QVERIFY(settings.open(QIODevice::ReadOnly));
            QVERIFY(settings.readAll().contains("ChangesNotBackedUp=true"));
        }
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == kAsProgram)
        return runAsProgram(arguments.at(2), arguments.at(3));
    TerminationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
