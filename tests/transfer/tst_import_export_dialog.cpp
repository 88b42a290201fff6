// The dialog 导入/导出 as a user meets it: a file chosen and previewed, imported into a
// group with its duplicates skipped, the panels showing the file again; the contacts of
// a group, of the search result and of the whole file exported.
#include "MainWindowHarness.h"

#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "exchange/Csv.h"
#include "exchange/VCard.h"
#include "transfer/ImportExportDialog.h"
#include "work/WorkPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using Harness = testing_support::MainWindowHarness;
using exchange::Contact;
using exchange::ContactField;

namespace {

void seed(const testing_support::TestDatabase &db)
{
    data::Connection connection;
    connection.open(db.connectionString());
    for (const char *sql : {"INSERT INTO CUSGUP VALUES(2,1,'客户')", "INSERT INTO CUSGUP VALUES(3,2,'上海')",
                            "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_MOB) VALUES(1,2,'张三','13800000001')",
                            "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,3,'李四')",
                            "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,1,'王五')"})
        connection.execute(QString::fromUtf8(sql));
}

Contact card(const char *name, const char *mobile, QStringList group = {})
{
    Contact contact;
    contact[ContactField::Name] = QString::fromUtf8(name);
    contact[ContactField::Mobile] = QString::fromUtf8(mobile);
    contact.group = std::move(group);
    return contact;
}

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

transfer::ImportExportDialog *openDialog()
{
    return qobject_cast<transfer::ImportExportDialog *>(QApplication::activeModalWidget());
}

} // namespace

class ImportExportDialogTest : public QObject {
    Q_OBJECT

private slots:
    void aFileIsPreviewedThenImportedAndTheWindowShowsIt();
    void whatIsExportedIsWhatWasChosen();
    void aFileThatCannotBeImportedSaysWhy();
    void tasksAndMemosGoOutAndComeBackThroughACalendar();
};

void ImportExportDialogTest::aFileIsPreviewedThenImportedAndTheWindowShowsIt()
{
    testing_support::TestDatabase db;
    seed(db);
    QTemporaryDir dir;
    const QString cards = writeFile(dir, "in.vcf",
                                    exchange::writeVCard(card("张三", "13800000001"), exchange::VCardVersion::V3)
                                        + exchange::writeVCard(card("赵六", "13900000006", {QStringLiteral("新客户")}),
                                                               exchange::VCardVersion::V4)
                                        + "BEGIN:VCARD\r\nFN:\r\nEND:VCARD\r\n");
    Harness h(db.folder());
    h.show();
    h.fileDialog.enqueueChoice(cards);
    bool ran = false;
    QTimer::singleShot(0, &h.window, [&] {
        transfer::ImportExportDialog *dialog = openDialog();
        QVERIFY(dialog);
        const auto close = qScopeGuard([dialog] { dialog->reject(); }); // also when a check fails
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导入/导出"));
        QCOMPARE(dialog->importGroup()->currentText(), QStringLiteral("分组")); // the root is selected at the start
        dialog->importGroup()->setCurrentIndex(dialog->importGroup()->findText(QStringLiteral("分组/客户")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ChooseImportFile")), Qt::LeftButton);
        QCOMPARE(dialog->preview()->rowCount(), 2);
        QCOMPARE(dialog->preview()->item(1, 1)->text(), QStringLiteral("赵六"));
        QCOMPARE(dialog->preview()->item(1, 5)->text(), QStringLiteral("新客户"));
        QCOMPARE(dialog->summary()->text(), QStringLiteral("共 2 个联系人，其中 1 个与已有的联系人重复；1 处无法读取。"));
        QCOMPARE(dialog->problems()->count(), 1);
        QVERIFY(dialog->importButton()->isEnabled());
        QCOMPARE(dialog->duplicates()->currentText(), QStringLiteral("跳过"));
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QCOMPARE(h.boxes.calls().last().text,
                 QStringLiteral("导入完成：新增 1 个联系人，合并 0 个，跳过重复的 1 个；1 处无法读取。"));
        QVERIFY(dialog->importGroup()->findText(QStringLiteral("分组/客户/新客户")) >= 0); // listed again
        ran = true;
    });
    h.window.openImportExportDialog();
    QVERIFY(ran);
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSHF")), 4LL);
    QCOMPARE(h.stored(QStringLiteral("SELECT p.CUSGUP_NAM FROM CUSHF c JOIN CUSGUP g ON g.CUSGUP_ID = c.CUSHF_GUP_ID "
                                     "JOIN CUSGUP p ON p.CUSGUP_ID = g.CUSGUP_PAR_ID WHERE c.CUSHF_NAM = '赵六'"))
                 .toString(),
             QStringLiteral("客户"));
    // The window shows the file again: the new group is in the tree.
    bool found = false;
    const controls::GroupTree *tree = h.window.contactsPanel()->tree();
    for (QModelIndex node = tree->nodes().index(0, 0); node.isValid() && !found; node = tree->indexBelow(node))
        found = node.data().toString() == QStringLiteral("新客户");
    QVERIFY(found);
}

void ImportExportDialogTest::whatIsExportedIsWhatWasChosen()
{
    testing_support::TestDatabase db;
    seed(db);
    QTemporaryDir dir;
    Harness h(db.folder());
    h.show();
    // The contacts panel on group 客户, its list searched down to nothing but 张三.
    h.window.contactsPanel()->tree()->selectNode(h.window.contactsPanel()->tree()->nodeOfGroup(2));
    struct Case {
        int which;
        int format;
        const char *file;
        QStringList names;
    };
    const Case cases[] = {
        {0, 0, "group.vcf", {QStringLiteral("张三")}},
        {1, 1, "below.vcf", {QStringLiteral("张三"), QStringLiteral("李四")}},
        {2, 2, "listed.csv", {QStringLiteral("张三")}},
        {3, 2, "all.csv", {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        h.fileDialog.enqueueChoice(path);
        QTimer::singleShot(0, &h.window, [&] {
            transfer::ImportExportDialog *dialog = openDialog();
            QVERIFY(dialog);
            const auto close = qScopeGuard([dialog] { dialog->reject(); });
            dialog->exportWhich()->setCurrentIndex(c.which);
            dialog->exportFormat()->setCurrentIndex(c.format);
            QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
        });
        h.window.openImportExportDialog();
        QCOMPARE(h.boxes.calls().last().text,
                 QStringLiteral("已导出 %1 个联系人到 %2。").arg(c.names.size()).arg(QDir::toNativeSeparators(path)));
        QBuffer buffer;
        buffer.setData(contentsOf(path));
        buffer.open(QIODevice::ReadOnly);
        QStringList names;
        std::vector<exchange::Problem> problems;
        exchange::readContacts(buffer, *exchange::contactFormatOf(path),
                               [&](Contact &&contact, qint64) { names << contact[ContactField::Name]; }, problems);
        QCOMPARE(names, c.names);
        QVERIFY(problems.empty());
    }
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSHF")), 3LL);
}

void ImportExportDialogTest::aFileThatCannotBeImportedSaysWhy()
{
    testing_support::TestDatabase db;
    QTemporaryDir dir;
    Harness h(db.folder());
    h.show();
    const QString text = writeFile(dir, "notes.txt", "hello");
    const QString table = writeFile(dir, "t.csv", "a,b\r\n1,2\r\n");
    platform::ScriptedMessageBoxes &boxes = h.boxes;
    transfer::ImportExportDialog dialog({boxes, h.fileDialog, h.clock, h.window.connection(), std::nullopt, {}}, &h.window);
    dialog.previewFile(text);
    QCOMPARE(dialog.summary()->text(), QStringLiteral("只能导入名片（.vcf）或逗号分隔的表格（.csv）。"));
    QVERIFY(!dialog.importButton()->isEnabled());
    dialog.previewFile(table);
    QCOMPARE(dialog.summary()->text(), QStringLiteral("共 0 个联系人，其中 0 个与已有的联系人重复；1 处无法读取。"));
    QVERIFY(dialog.problems()->item(0)->text().contains(QStringLiteral("标题行")));
    QVERIFY(!dialog.importButton()->isEnabled());
    h.fileDialog.enqueueChoice(dir.filePath(QStringLiteral("gone.vcf")));
    dialog.findChild<QPushButton *>(QStringLiteral("ChooseImportFile"))->click();
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().last().kind, platform::MessageBoxes::Kind::Error);
    QVERIFY(boxes.calls().last().text.contains(QStringLiteral("gone.vcf")));
    QCOMPARE(dialog.summary()->text(), QStringLiteral("没有读入这个文件。"));
    QVERIFY(!dialog.importButton()->isEnabled());
    QVERIFY(!dialog.imported());
}

void ImportExportDialogTest::tasksAndMemosGoOutAndComeBackThroughACalendar()
{
    testing_support::TestDatabase db;
    {
        data::Connection connection;
        connection.open(db.connectionString());
        for (const char *sql : {"INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES('回访',0,1,'2026-12-20 10:00:00')",
                                "INSERT INTO NTEGUP VALUES(2,1,'家庭')",
                                "INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE,NTE_NOT) VALUES(2,'生日',0)"})
            connection.execute(QString::fromUtf8(sql));
    }
    QTemporaryDir dir;
    const QString calendar = dir.filePath(QStringLiteral("all.ics"));
    Harness h(db.folder(), QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    h.show();
    h.fileDialog.enqueueChoice(calendar);
    h.fileDialog.enqueueChoice(calendar);
    h.window.showWork(); // its list shows the one task before the import
    QCOMPARE(h.window.workPanel()->taskList().recordCount(), 1);
    QTimer::singleShot(0, &h.window, [&] {
        transfer::ImportExportDialog *dialog = openDialog();
        QVERIFY(dialog);
        const auto close = qScopeGuard([dialog] { dialog->reject(); }); // also when a check fails
        dialog->findChild<QPushButton *>(QStringLiteral("ExportCalendarButton"))->click();
        QCOMPARE(h.boxes.calls().last().text,
                 QStringLiteral("已导出 1 项工作安排、1 条备忘录到 %1。").arg(QDir::toNativeSeparators(calendar)));
        dialog->findChild<QPushButton *>(QStringLiteral("ImportCalendarButton"))->click();
        QCOMPARE(h.boxes.calls().last().text, QStringLiteral("导入完成：1 项工作安排，1 条备忘录；0 处无法读取。"));
    });
    h.window.openImportExportDialog();
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_NOTE = 1 AND WRKHF_NOTE_DTE = '2026-12-20 10:00:00'")), 2LL);
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE WHERE NTE_GUP_ID = 2")), 2LL);
    QCOMPARE(h.fileDialog.calls().at(0).kind.suffix, QStringLiteral("ics"));
    // The lists show what was imported, as after a restore: the work panel when it comes
    // to the front again.
    h.window.showWork();
    QCOMPARE(h.window.workPanel()->taskList().recordCount(), 2);
}

QTEST_MAIN(ImportExportDialogTest)
#include "tst_import_export_dialog.moc"
