// The call, visit and file logs of a contact over a real database: reloading for a
// contact and for none, the add and delete commands with their questions and what
// reaches the file, a typed change stored when another contact is chosen, adding an
// existing and a missing file, opening a file by double click, the visit grid's
// keyboard insert and delete, the grids' columns, and an engine error in the error box.
#include "TestDatabase.h"
#include "contacts/ContactLogs.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundEditor.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/DataGrid.h"
#include "controls/ResourceStrings.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/RecordingShell.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using contacts::ContactLogs;
using controls::DataGrid;
using platform::MessageBoxes;
using Button = platform::MessageBoxes::Button;
using Icon = platform::MessageBoxes::Icon;
using testing_support::TestDatabase;

namespace {

// Contact 7 has two calls, one visit and one file; contact 8 has one call; 9 has none.
constexpr qint64 kContact = 7;
// Contact switched to in many tests to close the current logs, which makes ContactLogs store what
// was typed; it starts with one call and no visit or file.
constexpr qint64 kOtherContact = 8;
// Present in CUSHF but with no log rows after init; filteredOutLogShowsAndDeletesNothing gives it
// one call and one visit of its own.
constexpr qint64 kContactWithoutLogs = 9;
// contactOf turns it into an empty optional; in deleteRow it also builds the condition "…_CDE=-1",
// which matches no stored row, so the expected count there is 0.
constexpr qint64 kNoContact = -1; // in the data tables: the contact list has no row

// Builds reload's argument from a data-row code: 7 gives an optional holding 7, while kNoContact
// (-1) gives std::nullopt, the "no contact" case.
std::optional<qint64> contactOf(qint64 code)
{
    return code == kNoContact ? std::nullopt : std::optional<qint64>(code);
}

// The time clock_ reports; rows added by the insert buttons are expected to carry only its date
// and no time (see the conditions in addDatedRow_data).
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 20, 30));

} // namespace

// Lets QFETCH carry a button; the optional form lets deleteRow's rows say "no question expected"
// as well as the answer to give.
Q_DECLARE_METATYPE(Button)
Q_DECLARE_METATYPE(std::optional<Button>)

class ContactLogsTest : public QObject {
    Q_OBJECT

private:
    // Built in init and destroyed in cleanup, so every test starts from the same seeded rows.
    std::unique_ptr<TestDatabase> db_;
    // Shared by ContactLogs and by the test's own reads and writes, so stored() sees exactly what
    // ContactLogs has written and execute() changes what it will read.
    std::unique_ptr<data::Connection> connection_;
    // Answers are queued with enqueueAnswer before a click; every box shown is recorded in calls()
    // with its caption, text, buttons, icon, kind and owner.
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes_;
    // addFile queues either a path or a cancel before pressing the add-file button; calls()
    // records each time the dialog was shown.
    std::unique_ptr<platform::ScriptedFileDialog> fileDialog_;
    // Records each request to open a file, with its target and owner, so nothing is launched.
    std::unique_ptr<platform::RecordingShell> shell_;
    // A plain member built once for the test object, unlike the fakes above, which init rebuilds
    // for every test.
    platform::FixedClock clock_{kNow};
    // Tests compare the owner of each box, dialog and shell request with this pointer.
    std::unique_ptr<QWidget> window_; // the main window's stand-in: owns boxes and the pages
    // Owned by window_ as its Qt parent; show() makes a log's page the current tab through it.
    QTabWidget *tabs_ = nullptr;
    // Rebuilt in every init on top of the fresh database and fakes.
    std::unique_ptr<ContactLogs> logs_;
    // Full paths under the database folder; entry i matches the i-th CUSFLE row inserted, so row i
    // of the file grid is expected to show files_.at(i).
    QStringList files_; // the two files of contact 7 on disk

    // Runs SQL straight on the shared connection, bypassing ContactLogs: seeding rows, adding a
    // trigger, dropping a table, switching query_only.
    void execute(const QString &sql) { connection_->execute(sql); }

    // Reads the first column of the first row through its own batch Dataset, independent of the
    // logs' datasets.
    QVariant stored(const QString &sql)
    {
        data::Dataset read(*connection_, data::WriteMode::Batch);
        read.addSql(sql);
        read.open();
        // With no row a marker string comes back instead of an empty QVariant, so a comparison
        // against a real value fails and shows the marker.
        return read.rowCount() > 0 ? read.value(0) : QVariant(QStringLiteral("<no row>"));
    }

    // The condition is spliced in verbatim and must be valid SQL, e.g. count("CUSCAL", "1=1")
    // counts every call of every contact.
    int count(const QString &table, const QString &condition)
    {
        return stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition)).toInt();
    }

    // Any name other than "call" or "visit" gives the file page, so a misspelt log name silently
    // selects the file log.
    QWidget *page(const QString &name) const
    {
        if (name == QLatin1String("call"))
            return logs_->callPage();
        if (name == QLatin1String("visit"))
            return logs_->visitPage();
        return logs_->filePage();
    }

    // Same mapping and fallback as page(), here for the dataset behind each log.
    data::Dataset &dataset(const QString &name) const
    {
        if (name == QLatin1String("call"))
            return logs_->callLog();
        if (name == QLatin1String("visit"))
            return logs_->visitLog();
        return logs_->fileLog();
    }

    // Takes the first DataGrid found below the page; Q_ASSERT only checks in debug builds.
    DataGrid &gridOf(const QString &name)
    {
        auto *grid = page(name)->findChild<DataGrid *>();
        Q_ASSERT(grid);
        return *grid;
    }

    // Processing events after switching lets the page become visible and laid out before clicks,
    // focus or key presses are sent to it.
    void show(const QString &name)
    {
        tabs_->setCurrentWidget(page(name));
        QCoreApplication::processEvents();
    }

    // The page is shown first so the button is visible and can take a real mouse click.
    void click(const QString &name, const QString &button)
    {
        auto *b = page(name)->findChild<QToolButton *>(button);
        QVERIFY2(b, qPrintable(button));
        show(name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The part of the log's editor `name` that takes typed keys, or null.
    QWidget *typingPart(const QString &log, const QString &name) const
    {
        // Looked up by object name such as "me_CUSCAL_NOTE"; the bound editor wraps the Qt widget
        // that actually takes keys.
        auto *bound = page(log)->findChild<controls::BoundEditor *>(name);
        if (!bound)
            return nullptr;
        // Memo editors hold a QPlainTextEdit and are checked first; otherwise the line edit of a
        // text, date or time editor is used.
        if (auto *text = bound->findChild<QPlainTextEdit *>())
            return text;
        return bound->findChild<QLineEdit *>();
    }

    // Viewport coordinates of a cell's centre, as QTest::mouseClick on the viewport expects; only
    // meaningful for a row scrolled into view.
    static QPoint cellCenter(const DataGrid &grid, int row, int column)
    {
        return grid.view()->visualRect(grid.view()->model()->index(row, column)).center();
    }

private slots:
    // The files are written before CUSFLE is seeded because their paths go into that SQL; the
    // window is shown and waited on so focus, clicks and keys reach real widgets.
    void init()
    {
        db_ = std::make_unique<TestDatabase>();
        connection_ = std::make_unique<data::Connection>();
        connection_->open(db_->connectionString());
        // One name holds a space; both are stored as full paths and later compared exactly.
        for (const QString &name : {QStringLiteral("合同.txt"), QStringLiteral("报价 单.txt")}) {
            QFile file(db_->folder() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte, so each file really exists on disk for the existence checks.
            file.write("x");
            files_ << file.fileName();
        }
        // Three contacts in group 1 for the logs to belong to; addFile's "contact gone" case
        // deletes contact 8 from here.
        execute(QStringLiteral("INSERT INTO CUSHF (CUSHF_CDE, CUSHF_GUP_ID, CUSHF_NAM) VALUES "
                               "(7, 1, '张三'), (8, 1, '李四'), (9, 1, '王五')"));
        // Tests treat the call ids as 1 to 3 in this order: CUSCAL_ID 1 is contact 7's first call
        // with a NULL note, and new calls are expected from id 4.
        execute(QStringLiteral("INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES "
                               "(7, '2026-01-02', '呼出', NULL), (7, '2026-02-03', '呼入', '谈合同'), "
                               "(8, '2026-02-04', '呼入', '报价')"));
        // The only visit, taken as CUSVST_ID 1 with the customer-side people set; new visits are
        // expected from id 2.
        execute(QStringLiteral("INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_TME, CUSVST_ME, CUSVST_HE, CUSVST_NOTE) "
                               "VALUES (7, '2026-01-05', '09:30:00', '张三', '王五', NULL)"));
        // Paths are spliced inside quotes; the chosen file names contain no quote character.
        execute(QStringLiteral("INSERT INTO CUSFLE (CUSFLE_CDE, CUSFLE_FILE_NAM) VALUES (7, '%1'), (7, '%2')")
                    .arg(files_.at(0), files_.at(1)));

        // The fakes exist before ContactLogs, which takes them by reference, and cleanup destroys
        // them only after logs_.
        boxes_ = std::make_unique<platform::ScriptedMessageBoxes>();
        fileDialog_ = std::make_unique<platform::ScriptedFileDialog>();
        shell_ = std::make_unique<platform::RecordingShell>();
        window_ = std::make_unique<QWidget>();
        // window_ is passed as the owner that boxes, the file dialog and shell requests are
        // expected to name.
        logs_ = std::make_unique<ContactLogs>(*connection_, *boxes_, *fileDialog_, *shell_, clock_, window_.get());
        // The three pages sit in tabs so only the current log's page is visible and show() can
        // switch between them.
        tabs_ = new QTabWidget(window_.get());
        tabs_->addTab(logs_->callPage(), QStringLiteral("通话记录"));
        tabs_->addTab(logs_->visitPage(), QStringLiteral("拜访记录"));
        tabs_->addTab(logs_->filePage(), QStringLiteral("文件资料"));
        auto *layout = new QVBoxLayout(window_.get());
        layout->addWidget(tabs_);
        // Shown and waited on until exposed, because mouse and key events need mapped widgets.
        window_->resize(900, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // logs_ goes first since it refers to the connection, fakes and window; the connection closes
    // before the database goes; files_ must be emptied or the next init would append after stale
    // paths and files_.at(0) would point at a removed file.
    void cleanup()
    {
        logs_.reset();
        window_.reset();
        connection_.reset();
        db_.reset();
        files_.clear();
        shell_.reset();
        fileDialog_.reset();
        boxes_.reset();
    }

    // --- reloading ---

    void reload_data()
    {
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<QStringList>("statements"); // call, visit, file
        QTest::addColumn<QList<int>>("rows");        // call, visit, file

        // The expected SQL is compared exactly, case included: the file log's statement starts in
        // lower case while the other two do not.
        QTest::newRow("contact with logs")
            << kContact
            << QStringList{"SELECT * FROM CUSCAL WHERE CUSCAL_CDE=7", "SELECT * FROM CUSVST WHERE CUSVST_CDE=7",
                           "select * from CUSFLE WHERE CUSFLE_CDE=7"}
            << QList<int>{2, 1, 2};
        QTest::newRow("another contact")
            << kOtherContact
            << QStringList{"SELECT * FROM CUSCAL WHERE CUSCAL_CDE=8", "SELECT * FROM CUSVST WHERE CUSVST_CDE=8",
                           "select * from CUSFLE WHERE CUSFLE_CDE=8"}
            << QList<int>{1, 0, 0};
        // Without a contact each log is still opened, with a condition no row meets, rather than
        // left closed.
        QTest::newRow("no contact")
            << kNoContact
            << QStringList{"select * from CUSCAL WHERE 1=0", "select * from CUSVST WHERE 1=0",
                           "select * from CUSFLE WHERE 1=0"}
            << QList<int>{0, 0, 0};
    }

    // Reloading another contact first proves the requested reload replaces the shown data rather
    // than opening the logs for the first time.
    void reload()
    {
        QFETCH(qint64, contact);
        QFETCH(QStringList, statements);
        QFETCH(QList<int>, rows);
        logs_->reload(kOtherContact); // whatever was shown before is replaced

        logs_->reload(contactOf(contact));

        const QStringList logs{QStringLiteral("call"), QStringLiteral("visit"), QStringLiteral("file")};
        // For each log: open, exactly one statement, and the same row count in the dataset and in
        // its grid.
        for (int i = 0; i < logs.size(); ++i) {
            data::Dataset &d = dataset(logs.at(i));
            QVERIFY(d.isOpen());
            QCOMPARE(d.sql(), QStringList{statements.at(i)});
            QCOMPARE(d.rowCount(), rows.at(i));
            QCOMPARE(gridOf(logs.at(i)).rowCount(), rows.at(i));
        }
        // Without a contact nothing can be typed into a log: such a row would belong to
        // nobody. The editors edit a row the log shows, and nothing on an empty log.
        const bool editable = contact != kNoContact;
        // Editors follow the row count, grids follow the contact: for contact 8 the call editors
        // are enabled (one call) but the visit editor is not (no visit), and contact 9's empty
        // grids stay editable.
        QWidget *call = logs_->callPage();
        QCOMPARE(call->findChild<controls::BoundMemo *>(QStringLiteral("me_CUSCAL_NOTE"))->textEdit()->isEnabled(),
                 rows.at(0) > 0);
        QCOMPARE(call->findChild<controls::BoundComboBox *>(QStringLiteral("cb_CUSCAL_TYP"))->comboBox()->isEnabled(),
                 rows.at(0) > 0);
        QCOMPARE(logs_->visitPage()
                     ->findChild<controls::BoundTextEdit *>(QStringLiteral("te_CUSVST_HE"))
                     ->lineEdit()
                     ->isEnabled(),
                 rows.at(1) > 0);
        QCOMPARE(gridOf(QStringLiteral("call")).isEditable(), editable);
        QCOMPARE(gridOf(QStringLiteral("visit")).isEditable(), editable);
    }

    // Moving the dataset, not the grid, to row 1 (contact 7's second call) must update both the
    // bound memo and the grid's current row; it relies on rows coming back in insertion order.
    void editorsShowTheCurrentRow()
    {
        logs_->reload(kContact);
        data::Dataset &calls = logs_->callLog();
        calls.moveTo(1);

        auto *memo = logs_->callPage()->findChild<controls::BoundMemo *>(QStringLiteral("me_CUSCAL_NOTE"));
        QCOMPARE(memo->text(), QStringLiteral("谈合同"));
        QCOMPARE(gridOf(QStringLiteral("call")).currentRow(), 1);
    }

    // --- adding calls and visits ---

    void addDatedRow_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("newRow"); // the condition only the added row meets
        QTest::addColumn<int>("added");

        // %1 takes the contact code; the date is the clock's day, every other column NULL, so only
        // a freshly added row matches.
        const QString call = QStringLiteral("CUSCAL_CDE=%1 AND CUSCAL_DTE='2026-03-15' AND CUSCAL_TYP IS NULL "
                                            "AND CUSCAL_NOTE IS NULL");
        const QString visit = QStringLiteral("CUSVST_CDE=%1 AND CUSVST_DTE='2026-03-15' AND CUSVST_TME IS NULL "
                                             "AND CUSVST_ME IS NULL AND CUSVST_HE IS NULL AND CUSVST_NOTE IS NULL");
        QTest::newRow("call") << "call" << "BtnInsertRecord" << kContact << "CUSCAL" << call.arg(7) << 1;
        QTest::newRow("call, contact without logs")
            << "call" << "BtnInsertRecord" << kContactWithoutLogs << "CUSCAL" << call.arg(9) << 1;
        // Without a contact the condition counts rows of that day for any contact, and none may
        // exist.
        QTest::newRow("call, no contact") << "call" << "BtnInsertRecord" << kNoContact << "CUSCAL"
                                          << QStringLiteral("CUSCAL_DTE='2026-03-15'") << 0;
        // The visit log's add button goes by this object name.
        QTest::newRow("visit") << "visit" << "RzToolButton1" << kContact << "CUSVST" << visit.arg(7) << 1;
        QTest::newRow("visit, no contact") << "visit" << "RzToolButton1" << kNoContact << "CUSVST"
                                           << QStringLiteral("CUSVST_DTE='2026-03-15'") << 0;
    }

    // Each click must store its row at once: the stored count and the dataset both grow by added
    // (0 without a contact), the log is left browsing with nothing pending, and no box is shown.
    void addDatedRow()
    {
        QFETCH(QString, log);
        QFETCH(QString, button);
        QFETCH(qint64, contact);
        QFETCH(QString, table);
        QFETCH(QString, newRow);
        QFETCH(int, added);
        logs_->reload(contactOf(contact));
        const int before = dataset(log).rowCount();
        const int storedBefore = count(table, QStringLiteral("1=1"));

        click(log, button);

        // stored at once, dated today without a time, the other fields empty
        QCOMPARE(count(table, newRow), added);
        QCOMPARE(count(table, QStringLiteral("1=1")), storedBefore + added);
        QCOMPARE(dataset(log).rowCount(), before + added);
        QVERIFY(!dataset(log).isEditing());
        QVERIFY(!dataset(log).hasPendingRows());
        QVERIFY(boxes_->calls().isEmpty());
    }

    // --- a typed change is stored when another contact is chosen ---

    void typedChangeStoredOnReload_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("check"); // reads the field of the edited row
        QTest::addColumn<qint64>("next");

        // CUSCAL_ID 1 is the first call of contact 7, the row current after reload(kContact).
        const QString note = QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_ID=1");
        const QString people = QStringLiteral("SELECT CUSVST_HE FROM CUSVST WHERE CUSVST_ID=1");
        QTest::newRow("call summary, other contact") << "call" << "me_CUSCAL_NOTE" << note << kOtherContact;
        QTest::newRow("call summary, no contact") << "call" << "me_CUSCAL_NOTE" << note << kNoContact;
        QTest::newRow("visit people, other contact") << "visit" << "te_CUSVST_HE" << people << kOtherContact;
    }

    // Typing through the real widget must put the log into editing without writing; only closing
    // the log, by choosing another contact or none, stores the text.
    void typedChangeStoredOnReload()
    {
        QFETCH(QString, log);
        QFETCH(QString, editor);
        QFETCH(QString, check);
        QFETCH(qint64, next);
        logs_->reload(kContact);
        show(log);
        QWidget *typing = typingPart(log, editor);
        QVERIFY(typing);

        const QVariant before = stored(check);
        // The memo needs no selection: the first call's note is NULL, so it starts empty.
        if (auto *line = qobject_cast<QLineEdit *>(typing))
            line->selectAll(); // the typing replaces what the field held

        QTest::keyClicks(typing, QStringLiteral("call back"));
        QVERIFY(dataset(log).isEditing());
        QCOMPARE(stored(check), before); // nothing written while typing

        logs_->reload(contactOf(next));

        QCOMPARE(stored(check).toString(), QStringLiteral("call back"));
        QVERIFY(boxes_->calls().isEmpty());
    }

    // Goes through the dataset alone, without an editor: posting on leaving the row writes it
    // straight away instead of keeping it for a later reload.
    void postedEditIsStoredAtOnce()
    {
        logs_->reload(kContact);
        data::Dataset &calls = logs_->callLog();
        calls.setValue(QStringLiteral("CUSCAL_TYP"), QStringLiteral("呼入"));

        calls.moveTo(1); // leaving the row posts it

        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_TYP FROM CUSCAL WHERE CUSCAL_ID=1")).toString(),
                 QStringLiteral("呼入"));
        QVERIFY(!calls.hasPendingRows());
    }

    // A row whose write failed stays pending; it is written before the log closes, and
    // while it cannot be written the log keeps its rows and its contact.
    void failedWriteIsRetriedOnReload_data()
    {
        QTest::addColumn<bool>("stillRefused");
        QTest::newRow("written on reload") << false;
        QTest::newRow("still refused") << true;
    }

    // A trigger makes every insert into CUSCAL fail, so the add button's immediate write is
    // refused: one error box, and the new row stays pending in the log.
    void failedWriteIsRetriedOnReload()
    {
        QFETCH(bool, stillRefused);
        logs_->reload(kContact);
        execute(QStringLiteral("CREATE TRIGGER refuse_calls BEFORE INSERT ON CUSCAL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        click(QStringLiteral("call"), QStringLiteral("BtnInsertRecord"));
        QCOMPARE(boxes_->calls().size(), 1); // the refused write in the error box
        QVERIFY(logs_->callLog().hasPendingRows());
        if (!stillRefused)
            execute(QStringLiteral("DROP TRIGGER refuse_calls"));

        // reload is expected to throw while the pending row still cannot be written; catching it
        // lets both cases be checked afterwards.
        bool failed = false;
        try {
            logs_->reload(kOtherContact);
        } catch (const std::exception &) {
            failed = true;
        }

        QCOMPARE(failed, stillRefused);
        // Contact 7 keeps its two calls when the write is still refused and gets the retried third
        // once the trigger is gone.
        QCOMPARE(count(QStringLiteral("CUSCAL"), QStringLiteral("CUSCAL_CDE=7")), stillRefused ? 2 : 3);
        QCOMPARE(logs_->callLog().sql().first(),
                 stillRefused ? QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE=7")
                              : QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE=8"));
        if (stillRefused) { // the kept row still belongs to the contact shown
            // A row appended to the kept log is expected to take contact 7's code, showing the log
            // still belongs to the contact it shows.
            logs_->callLog().append();
            QCOMPARE(logs_->callLog().asInteger(QStringLiteral("CUSCAL_CDE")), kContact);
        }
    }

    // --- deleting ---

    void deleteRow_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<std::optional<Button>>("answer"); // none: no question is expected
        QTest::addColumn<int>("left");                     // rows of the contact stored afterwards

        const std::optional<Button> none;
        // rows is contact 7's stored count in each log (2 calls, 1 visit, 2 files); four cases
        // follow for each log, e.g. visit with Ok leaves 1 - 1 = 0.
        for (const auto &[log, button, table, rows] :
             {std::tuple{"call", "BtnDeleteRecord", "CUSCAL", 2}, std::tuple{"visit", "RzToolButton2", "CUSVST", 1},
              std::tuple{"file", "RzToolButton5", "CUSFLE", 2}}) {
            QTest::addRow("%s, empty log", log) << log << button << table << kContactWithoutLogs << none << 0;
            QTest::addRow("%s, no contact", log) << log << button << table << kNoContact << none << 0;
            QTest::addRow("%s, cancel", log) << log << button << table << kContact
                                             << std::optional<Button>(Button::Cancel) << rows;
            QTest::addRow("%s, ok", log) << log << button << table << kContact << std::optional<Button>(Button::Ok)
                                         << rows - 1;
        }
    }

    // An empty log or no contact must ask nothing and delete nothing; with contact 7 the question
    // is asked once and only Ok removes the current row.
    void deleteRow()
    {
        QFETCH(QString, log);
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(qint64, contact);
        QFETCH(std::optional<Button>, answer);
        QFETCH(int, left);
        logs_->reload(contactOf(contact));
        if (answer)
            boxes_->enqueueAnswer(*answer);
        // E.g. "CUSCAL_CDE=7"; without a contact it becomes "…=-1", which matches nothing.
        const QString ofContact = table + QStringLiteral("_CDE=") + QString::number(contact);

        click(log, button);

        QCOMPARE(boxes_->calls().size(), answer ? 1 : 0);
        if (answer) {
            const auto &box = boxes_->calls().first();
            QCOMPARE(box.caption, QStringLiteral("删除确认"));
            QCOMPARE(box.text, QStringLiteral("确定要删除该条记录吗？"));
            QCOMPARE(box.buttons, MessageBoxes::OkCancel);
            QCOMPARE(box.icon, Icon::Question);
            QCOMPARE(box.owner, window_.get());
        }
        // The stored rows and the log's rows must agree after the click, whatever was answered.
        QCOMPARE(count(table, ofContact), left);
        QCOMPARE(dataset(log).rowCount(), left);
    }

    // Removing a file row with Ok deletes only the CUSFLE row for the first path; the file itself
    // must still be on disk.
    void deletingAFileRowKeepsTheFile()
    {
        logs_->reload(kContact);
        boxes_->enqueueAnswer(Button::Ok);

        click(QStringLiteral("file"), QStringLiteral("RzToolButton5"));

        QCOMPARE(count(QStringLiteral("CUSFLE"), QStringLiteral("CUSFLE_FILE_NAM='%1'").arg(files_.at(0))), 0);
        QVERIFY(QFile::exists(files_.at(0)));
    }

    // --- adding files ---

    void addFile_data()
    {
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<QString>("choice"); // "<cancel>", "<file>" (an existing one) or a missing path
        QTest::addColumn<bool>("asked");     // the dialog was shown
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("meanwhile"); // "contact gone": another program deleted it;
                                                // "refused": the file takes no writes

        QTest::newRow("existing file") << kOtherContact << "<file>" << true << 1 << QString();
        QTest::newRow("missing file") << kOtherContact << "/no/such/folder/计划.doc" << true << 0 << QString();
        // Replaced by the database folder, a path that exists but is not a file; it is expected to
        // get the same box as a missing file.
        QTest::newRow("a folder") << kOtherContact << "<folder>" << true << 0 << QString();
        QTest::newRow("cancelled") << kOtherContact << "<cancel>" << true << 0 << QString();
        // Without a contact the dialog is never shown, so the queued choice is left unused.
        QTest::newRow("no contact") << kNoContact << "<file>" << false << 0 << QString();
        // The contact row is deleted after reload, while the log still shows it; the add must
        // store nothing and leave one notice on the connection instead of a box.
        QTest::newRow("contact deleted by another program") << kOtherContact << "<file>" << true << 0 << "contact gone";
        // With SQLite's query_only set every write fails; one error box is expected and cleared
        // before the later box checks.
        QTest::newRow("the file refuses the write") << kOtherContact << "<file>" << true << 0 << "refused";
    }

    // One press of the add-file button under each case; the later checks cover the dialog, the
    // stored row, the grid, notices and the box for a path that is not an existing file.
    void addFile()
    {
        QFETCH(qint64, contact);
        QFETCH(QString, choice);
        QFETCH(bool, asked);
        QFETCH(int, added);
        QFETCH(QString, meanwhile);
        // An empty handler for waiting notices, so the test collects them itself with takeNotices
        // at the end.
        connection_->setNoticesWaitingHandler([] {});
        logs_->reload(contactOf(contact));
        const bool contactGone = meanwhile == QLatin1String("contact gone");
        const bool refused = meanwhile == QLatin1String("refused");
        if (contactGone)
            execute(QStringLiteral("DELETE FROM CUSHF WHERE CUSHF_CDE=%1").arg(contact));
        if (refused)
            execute(QStringLiteral("PRAGMA query_only=1"));
        QString path = choice;
        if (choice == QLatin1String("<file>"))
            path = files_.at(1);
        else if (choice == QLatin1String("<folder>"))
            path = db_->folder();
        if (choice == QLatin1String("<cancel>"))
            fileDialog_->enqueueCancel();
        else
            fileDialog_->enqueueChoice(path);

        click(QStringLiteral("file"), QStringLiteral("RzToolButton4"));

        QCOMPARE(fileDialog_->calls().size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(fileDialog_->calls().first().owner, window_.get());
        if (refused) {
            execute(QStringLiteral("PRAGMA query_only=0"));
            QCOMPARE(boxes_->calls().size(), 1);
            QCOMPARE(boxes_->calls().first().kind, MessageBoxes::Kind::Error);
            boxes_->clearCalls();
        }
        // Contact 8 starts without files, so the stored count equals added.
        QCOMPARE(count(QStringLiteral("CUSFLE"), QStringLiteral("CUSFLE_CDE=8")), added);
        if (added) {
            // The full chosen path is stored and shown in the first cell unchanged.
            QCOMPARE(stored(QStringLiteral("SELECT CUSFLE_FILE_NAM FROM CUSFLE WHERE CUSFLE_CDE=8")).toString(), path);
            QCOMPARE(gridOf(QStringLiteral("file")).cellText(0, 0), path);
            QVERIFY(boxes_->calls().isEmpty());
        }
        QCOMPARE(gridOf(QStringLiteral("file")).rowCount(), added);
        const QStringList notices = connection_->takeNotices();
        QCOMPARE(notices.size(), contactGone ? 1 : 0);
        if (contactGone)
            QVERIFY(notices.first().startsWith(QStringLiteral("要保存的记录在数据库中已不存在")));
        // A box about the path is expected only for "missing file" and "a folder": cancelling asks
        // nothing further, and the two interfering cases end without it.
        const bool missing = asked && !added && choice != QLatin1String("<cancel>") && meanwhile.isEmpty();
        QCOMPARE(boxes_->calls().size(), missing ? 1 : 0);
        if (missing) {
            const auto &box = boxes_->calls().first();
            QCOMPARE(box.caption, QStringLiteral("文件不存在"));
            // The box text is the chosen path followed by a fixed suffix.
            QCOMPARE(box.text, path + QStringLiteral(" 不存在！"));
            QCOMPARE(box.buttons, MessageBoxes::Ok);
            QCOMPARE(box.icon, Icon::Information);
        }
    }

    // --- opening a file ---

    void doubleClickOpensFile_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first row") << 0;
        QTest::newRow("second row") << 1;
    }

    // A click selects the row, then a double click must send exactly one open request, for that
    // row's file and owned by the window, while the log keeps its two rows.
    void doubleClickOpensFile()
    {
        QFETCH(int, row);
        logs_->reload(kContact);
        show(QStringLiteral("file"));
        DataGrid &grid = gridOf(QStringLiteral("file"));
        // Relies on the file rows showing in insertion order, so row i holds files_.at(i).
        const QPoint at = cellCenter(grid, row, 0);

        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(shell_->calls().size(), 1);
        QCOMPARE(shell_->calls().first().target, files_.at(row));
        QCOMPARE(shell_->calls().first().owner, window_.get());
        QCOMPARE(logs_->fileLog().rowCount(), 2); // the grid edits nothing
    }

    // --- a grid that shows no row ---

    void filteredOutLogShowsAndDeletesNothing_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("column");     // the grid column filtered
        QTest::addColumn<QString>("value");  // to this value, which no row of the contact has
        QTest::addColumn<QString>("deleteButton");
        // Column 1 of the call grid is the type and column 2 of the visit grid is our side's
        // people; each value differs from the one held by the row inserted for contact 9 below.
        QTest::newRow("calls") << "call" << 1 << "呼入" << "BtnDeleteRecord";
        QTest::newRow("visits") << "visit" << 2 << "李四" << "RzToolButton2";
    }

    // The filter set while contact 7 is shown is kept across the reload to contact 9, so the grid
    // hides that contact's only row.
    void filteredOutLogShowsAndDeletesNothing()
    {
        QFETCH(QString, log);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, deleteButton);
        execute(QStringLiteral("INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP) VALUES (9, '2026-03-01', '呼出')"));
        execute(QStringLiteral("INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_ME) VALUES (9, '2026-03-02', '张三')"));
        logs_->reload(kContact);
        show(log);
        DataGrid &grid = gridOf(log);
        grid.applyFilterChoice(column, controls::FilterDropDown::Choice::Value, value);

        logs_->reload(kContactWithoutLogs); // only rows the filter hides
        QCoreApplication::processEvents();

        QCOMPARE(grid.rowCount(), 0);
        // With no row shown, no editor may take input, and date editors must show nothing of the
        // hidden row.
        QVERIFY(!grid.showsCurrentRow());
        for (controls::BoundEditor *editor : page(log)->findChildren<controls::BoundEditor *>()) {
            QVERIFY2(!editor->focusProxy()->isEnabled(), qPrintable(editor->label())); // takes nothing
            if (auto *date = qobject_cast<controls::BoundDateEdit *>(editor))
                QCOMPARE(date->text(), QString()); // and shows nothing of the hidden row
        }
        // Ok is queued so that, if a question were asked, the row would go; the test then expects
        // the answer unused and contact 9's row still stored.
        boxes_->enqueueAnswer(Button::Ok);
        click(log, deleteButton);
        QVERIFY(boxes_->calls().isEmpty());
        const QString table = log == QLatin1String("call") ? QStringLiteral("CUSCAL") : QStringLiteral("CUSVST");
        QCOMPARE(count(table, table + QStringLiteral("_CDE=9")), 1);

        // Once the filter is cleared the hidden row is current again and every editor is enabled.
        grid.clearFilter(); // shown again: the editors show the row once more
        QCoreApplication::processEvents();
        QVERIFY(grid.showsCurrentRow());
        for (controls::BoundEditor *editor : page(log)->findChildren<controls::BoundEditor *>())
            QVERIFY2(editor->focusProxy()->isEnabled(), qPrintable(editor->label()));
    }

    // --- refused dates and times ---

    // A date or time the log's editor refuses stops "新增" (the user is told once) and
    // stays in the editor to be mended; Escape takes the stored value back, and then
    // the new row is made. A time is refused as a time.
    void aRefusedEntryStopsTheNewRow_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("stored"); // shown again after Escape
        QTest::addColumn<QString>("button");
        // The typed date names a day no calendar has, so the date editor refuses it; "25:00" is
        // out of range for a time.
        QTest::newRow("call date") << "call" << "de_CUSCAL_DTE" << "2026/02/30" << false << "2026/01/02"
                                   << "BtnInsertRecord";
        QTest::newRow("visit time") << "visit" << "te_CUSVST_TME" << "25:00" << true << "09:30:00"
                                    << "RzToolButton1";
    }
    // Pressing add with a refused entry shows its refusal once, adds no row, stays on row 0 and
    // leaves the typed text; Escape restores the stored value and the next add makes a row without
    // any new box.
    void aRefusedEntryStopsTheNewRow()
    {
        QFETCH(QString, log);
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(bool, time);
        QFETCH(QString, stored);
        QFETCH(QString, button);
        // The expected refusal text depends on whether the editor holds a time or a date.
        const QString refusal = controls::resourceString(time ? controls::Res::TimeInvalid : controls::Res::DateInvalid);
        logs_->reload(kContact);
        show(log);
        auto *line = page(log)->findChild<controls::BoundEditor *>(editor)->findChild<QLineEdit *>();
        QVERIFY(line);
        const int rows = dataset(log).rowCount();
        // Focus and select-all so the typing replaces the shown value instead of adding to it.
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, typed);

        click(log, button);

        QCOMPARE(boxes_->calls().size(), 1);
        QCOMPARE(boxes_->calls().at(0).text, refusal);
        QCOMPARE(dataset(log).rowCount(), rows);
        QCOMPARE(dataset(log).currentRow(), 0);
        QCOMPARE(line->text(), typed);

        QTest::keyClick(line, Qt::Key_Escape);
        QCOMPARE(line->text(), stored);
        click(log, button);
        QCOMPARE(dataset(log).rowCount(), rows + 1);
        // Still one box in all: the second add raises nothing.
        QCOMPARE(boxes_->calls().size(), 1);
    }

    // Under a column filter each new row is the one shown and typed into, however
    // often "新增" is pressed; the rows the filter shows keep what they held.
    void newRowUnderAFilterTakesTheTyping_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("rows"); // the log's rows afterwards: field typed into, by id
        // Filtering the type to this value shows only contact 7's second call; rows gives
        // "id:note" per call of contact 7, with "-" for NULL.
        QTest::newRow("calls") << "call" << 1 << "呼入" << "BtnInsertRecord" << "me_CUSCAL_NOTE"
                               << "SELECT group_concat(CUSCAL_ID || ':' || COALESCE(CUSCAL_NOTE,'-'),'|') FROM CUSCAL "
                                  "WHERE CUSCAL_CDE=7";
        QTest::newRow("visits") << "visit" << 2 << "张三" << "RzToolButton1" << "te_CUSVST_HE"
                                << "SELECT group_concat(CUSVST_ID || ':' || COALESCE(CUSVST_HE,'-'),'|') FROM CUSVST "
                                   "WHERE CUSVST_CDE=7";
    }

    // Two adds under a filter must each store a row and leave the newer one current and visible,
    // though its empty fields do not match the filter; the typing must reach that row and leave
    // the shown rows as they were.
    void newRowUnderAFilterTakesTheTyping()
    {
        QFETCH(QString, log);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, button);
        QFETCH(QString, editor);
        QFETCH(QString, rows);
        logs_->reload(kContact);
        show(log);
        DataGrid &grid = gridOf(log);
        grid.applyFilterChoice(column, controls::FilterDropDown::Choice::Value, value);
        const QString before = stored(rows).toString();

        click(log, button);
        click(log, button);
        QWidget *typing = typingPart(log, editor);
        QVERIFY(typing);
        QVERIFY(grid.showsCurrentRow());
        QTest::keyClicks(typing, QStringLiteral("typed"));
        logs_->reload(kOtherContact);

        // Calls hold ids 1 to 3 before, so the new ones are 4 and 5, giving "|4:-|5:typed"; visits
        // hold id 1, so 2 and 3.
        const int firstNew = log == QLatin1String("call") ? 4 : 2;
        QCOMPARE(stored(rows).toString(),
                 before + QStringLiteral("|%1:-|%2:typed").arg(firstNew).arg(firstNew + 1));
        QVERIFY(boxes_->calls().isEmpty());
    }

    // --- the visit grid's keyboard ---

    void visitGridKeyboardInsert_data()
    {
        QTest::addColumn<qint64>("contact");
        QTest::addColumn<int>("rows"); // the visit log's rows afterwards
        QTest::addColumn<int>("added");
        // Contact 7 has one visit, so Insert plus post gives two; without a contact nothing is
        // added.
        QTest::newRow("contact") << kContact << 2 << 1;
        QTest::newRow("no contact") << kNoContact << 0 << 0;
    }

    // Insert on the focused visit grid, then an explicit post, must store one row for the contact,
    // and never a visit row with no contact.
    void visitGridKeyboardInsert()
    {
        QFETCH(qint64, contact);
        QFETCH(int, rows);
        QFETCH(int, added);
        const int before = count(QStringLiteral("CUSVST"), QStringLiteral("1=1"));
        logs_->reload(contactOf(contact));
        show(QStringLiteral("visit"));
        DataGrid &grid = gridOf(QStringLiteral("visit"));
        data::Dataset &visits = logs_->visitLog();
        grid.view()->setFocus();

        QTest::keyClick(grid.view(), Qt::Key_Insert);
        visits.post();

        QCOMPARE(visits.rowCount(), rows);
        QCOMPARE(count(QStringLiteral("CUSVST"), QStringLiteral("1=1")), before + added);
        QCOMPARE(count(QStringLiteral("CUSVST"), QStringLiteral("CUSVST_CDE IS NULL")), 0); // no row for nobody
        QVERIFY(boxes_->calls().isEmpty());
    }

    // Escape on a row inserted from the keyboard stores nothing and goes back to the row
    // the insert came from.
    void escapeCancelsAKeyboardInsert()
    {
        // Two more visits make three for contact 7, so row 1 can be chosen as the row the insert
        // comes from.
        execute(QStringLiteral("INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE) VALUES (7, '2026-02-01'), (7, '2026-03-01')"));
        logs_->reload(kContact);
        show(QStringLiteral("visit"));
        DataGrid &grid = gridOf(QStringLiteral("visit"));
        grid.view()->setFocus();
        grid.setCurrentRow(1);
        const int before = count(QStringLiteral("CUSVST"), QStringLiteral("1=1"));

        QTest::keyClick(grid.view(), Qt::Key_Insert);
        // The inserted row is unsaved but already counted by the grid: 3 + 1 = 4.
        QCOMPARE(grid.rowCount(), 4);
        QTest::keyClick(grid.view(), Qt::Key_Escape);

        QCoreApplication::processEvents();

        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(logs_->visitLog().state(), data::DatasetState::Browsing);
        // Both the grid's current row and the view's current index must be back on row 1.
        QCOMPARE(grid.currentRow(), 1);
        QCOMPARE(grid.view()->currentIndex().row(), 1);
        // Leaving and choosing the contact again rereads the database, proving nothing was stored
        // and three visits remain.
        logs_->reload(kOtherContact);
        logs_->reload(kContact);
        QCOMPARE(count(QStringLiteral("CUSVST"), QStringLiteral("1=1")), before);
        QCOMPARE(logs_->visitLog().rowCount(), 3);
    }

    void visitGridKeyboardDelete_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::addColumn<int>("left");
        // Contact 7's single visit is gone after Ok and kept after Cancel.
        QTest::newRow("ok") << Button::Ok << 0;
        QTest::newRow("cancel") << Button::Cancel << 1;
    }

    // Ctrl+Delete on the grid asks with the grid's own resource question rather than the delete
    // button's fixed text, and the answer takes effect in the database at once.
    void visitGridKeyboardDelete()
    {
        QFETCH(Button, answer);
        QFETCH(int, left);
        logs_->reload(kContact);
        show(QStringLiteral("visit"));
        DataGrid &grid = gridOf(QStringLiteral("visit"));
        grid.view()->setFocus();
        boxes_->enqueueAnswer(answer);

        QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);

        QCOMPARE(boxes_->calls().size(), 1);
        QCOMPARE(boxes_->calls().first().caption, QStringLiteral("删除确认"));
        QCOMPARE(boxes_->calls().first().text, controls::resourceString(controls::Res::GridDeleteRecordQuestion));
        QCOMPARE(boxes_->calls().first().buttons, MessageBoxes::OkCancel);
        // written at once: choosing the contact again does not bring the row back
        logs_->reload(kContact);
        QCOMPARE(logs_->visitLog().rowCount(), left);
        QCOMPARE(count(QStringLiteral("CUSVST"), QStringLiteral("CUSVST_CDE=7")), left);
    }

    // --- the grids ---

    void gridColumns_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<int>>("widths");

        // Captions, bound fields and pixel widths are listed per column in grid order, and the
        // view's object name is checked too.
        QTest::newRow("call") << "call" << "GV_CUSCAL" << QStringList{"通话日期", "通话类型", "通话摘要"}
                              << QStringList{"CUSCAL_DTE", "CUSCAL_TYP", "CUSCAL_NOTE"} << QList<int>{71, 70, 547};
        QTest::newRow("visit") << "visit" << "GV_CUSVST"
                               << QStringList{"拜访日期", "时间", "我方人员", "客户方人员", "拜访摘要"}
                               << QStringList{"CUSVST_DTE", "CUSVST_TME", "CUSVST_ME", "CUSVST_HE", "CUSVST_NOTE"}
                               << QList<int>{71, 90, 90, 110, 294};
        QTest::newRow("file") << "file" << "cxGridDBTableView5" << QStringList{"文件路径"}
                              << QStringList{"CUSFLE_FILE_NAM"} << QList<int>{681};
    }

    // No reload is needed: the columns exist as soon as ContactLogs is built.
    void gridColumns()
    {
        QFETCH(QString, log);
        QFETCH(QString, view);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, fields);
        QFETCH(QList<int>, widths);
        DataGrid &grid = gridOf(log);

        QCOMPARE(grid.view()->objectName(), view);
        QCOMPARE(grid.columnCount(), captions.size());
        for (int c = 0; c < grid.columnCount(); ++c) {
            QCOMPARE(grid.column(c).caption, captions.at(c));
            QCOMPARE(grid.column(c).fieldName, fields.at(c));
            QCOMPARE(grid.view()->columnWidth(c), widths.at(c));
        }
    }

    // The grid column and the editor carry different captions but bind the same field, so both
    // show the visit's stored people.
    void visitPeopleColumnIsTheEditorsField()
    {
        logs_->reload(kContact);
        DataGrid &grid = gridOf(QStringLiteral("visit"));
        auto *editor = logs_->visitPage()->findChild<controls::BoundTextEdit *>(QStringLiteral("te_CUSVST_HE"));
        // Found by column name, not by index, so a reordering of columns still finds it.
        const int column = grid.columnByName(QStringLiteral("GV_CUSVSTColumn4"));

        QCOMPARE(grid.column(column).caption, QStringLiteral("客户方人员"));
        QCOMPARE(editor->label(), QStringLiteral("对方人员"));
        QCOMPARE(grid.column(column).fieldName, editor->fieldName());
        QCOMPARE(grid.cellText(0, column), QStringLiteral("王五"));
        QCOMPARE(editor->text(), QStringLiteral("王五"));
    }

    // --- errors ---

    void engineErrorReachesTheErrorBox()
    {
        // Dropping CUSCAL after reload makes the add fail in the engine; the error must end in one
        // error box owned by the window, and the click must not throw out of the test.
        logs_->reload(kContact);
        execute(QStringLiteral("DROP TABLE CUSCAL"));

        click(QStringLiteral("call"), QStringLiteral("BtnInsertRecord"));

        QCOMPARE(boxes_->calls().size(), 1);
        QCOMPARE(boxes_->calls().first().kind, MessageBoxes::Kind::Error);
        QCOMPARE(boxes_->calls().first().owner, window_.get());
    }
};

// The widgets need a full application object, so this test uses QTEST_MAIN rather than the
// GUI-less main.
QTEST_MAIN(ContactLogsTest)
#include "tst_contact_logs.moc"
