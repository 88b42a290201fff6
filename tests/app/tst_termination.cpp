// The system asks the program to end (SIGTERM) while the user is in the middle of
// something: a value the editors refuse, or a question open. The program writes what
// can be written, says on standard error what it did not write and why, and ends
// within a few seconds; nobody is there to answer a box. The request stays for the
// rest of a run, so each case runs the organiser in a process of its own: this test
// starts itself as the program over a database of its own, acts there as the user
// would, and sends the signal once the scene is set.
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "Organiser.h"
#include "TestDatabase.h"

#include "contacts/CusInfo.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "contacts/RecordTab.h"
#include "controls/BoundEditor.h"
#include "data/Connection.h"
#include "data/ScratchQuery.h"
#include "platform_fakes/FixedExecutableFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

namespace {

const QString kAsProgram = QStringLiteral("--as-program");
constexpr qint64 kGroup = 2;

// --- the program's side: the scenes, acted out in the real window ---

TFrm_Main *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TFrm_Main *>(widget))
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

void actOut(const QString &scene)
{
    TFrm_Main *window = mainWindow();
    if (!window || !QTest::qWaitForWindowActive(window))
        return;
    contacts::ContactsPanel &panel = *window->contactsPanel();
    panel.tree()->selectNode(testing_support::nodeOf(*panel.tree(), kGroup));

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
    QTimer::singleShot(0, qApp, [scene] { actOut(scene); });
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

// The rows of a one-column read of the file, joined by ",".
QString stored(const testing_support::TestDatabase &db, const QString &sql)
{
    data::Connection connection;
    connection.open(db.connectionString());
    data::ScratchQuery scratch(connection);
    data::Dataset &rows = scratch.read(sql);
    QStringList texts;
    for (rows.first(); !rows.eof(); rows.next())
        texts << rows.asString(0);
    return texts.join(QLatin1Char(','));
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
                                         << QStringList{contacts::TFRM_CusInfo::kEmptyNameText} << contact
                                         << QStringLiteral("张三|销售部|1980-01-01");
        // The question closes with the answer that loses nothing: the contact stays.
        QTest::newRow("a question open") << QStringLiteral("question")
                                         << QStringList{QStringLiteral("确定要删除该客户所有资料吗？"),
                                                        QStringLiteral("无效日期")}
                                         << contact << QStringLiteral("张三|销售部|1980-01-01");
    }

    void requestEndsTheProgram()
    {
        QFETCH(QString, scene);
        QFETCH(QStringList, reported);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        testing_support::TestDatabase db;
        seed(db);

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

        program.terminate(); // SIGTERM
        QVERIFY2(program.waitForFinished(5000), "still running 5 s after the request");
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        for (const QString &text : std::as_const(reported))
            QVERIFY2(errors.contains(text), qPrintable(errors));
        QCOMPARE(stored(db, read), expected);
        // The close wrote changes but makes no long backup now: the next start makes it.
        const QStringList backups = QDir(QDir(db.folder()).filePath(QStringLiteral("BAK")))
                                        .entryList({QStringLiteral("*自动备份.zip")}, QDir::Files);
        QVERIFY2(backups.size() <= 1, qPrintable(backups.join(QLatin1Char(' ')))); // the start's, if it had begun
        QFile settings(QDir(config.path()).filePath(QStringLiteral("Orchidvale/orchidvale.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("ChangesNotBackedUp=true"));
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
