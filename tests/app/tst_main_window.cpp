// The main window as a user meets it: its start-up state, the banner, the toolbar, the
// Enter rule, the close writing rows still being edited, and a start without database.
#include "MainWindow.h"
#include "EnterKeys.h"
#include "TestDatabase.h"

#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "controls/LedBanner.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "memos/MemoPanel.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/RecordingShell.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"
#include "work/WorkPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

using platform::MessageBoxes;

namespace {

// A main window on a database of its own, with scripted platform services.
struct Harness {
    explicit Harness(const QString &folder) : folder(folder), window(Services{boxes, fileDialog, shell, clock, this->folder}) {}
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedFileDialog fileDialog;
    platform::RecordingShell shell;
    platform::FixedClock clock;
    platform::FixedExecutableFolder folder;
    TFrm_Main window;

    void show()
    {
        window.resize(1200, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// Drags a splitter handle `dx` pixels sideways with the left mouse button.
void dragHandle(QWidget *handle, int dx)
{
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheContactsPanelInFrontAndBothRootsSelected()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        QVERIFY(h.window.databaseOpen());
        QCOMPARE(h.window.windowTitle(), QStringLiteral("Quorix客户管理系统"));
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(h.window.contactsPanel()->tree()));
        for (controls::GroupTree *tree : {h.window.contactsPanel()->tree(), h.window.memoPanel()->tree()}) {
            QVERIFY(tree->selectedNode().isValid());
            QCOMPARE(tree->selectedNode().data().toString(), QStringLiteral("分组"));
            QCOMPARE(controls::GroupTree::groupId(tree->selectedNode()), 1);
        }
        QVERIFY(h.boxes.calls().isEmpty());
        // The layout's fixed parts.
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzPanel11"))->height(), 31);
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusBar1"))->height(), 19);
        const int tops[] = {24, 114, 204, 294};
        for (int i = 0; i < 4; ++i) {
            auto *button = h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(i + 1));
            QVERIFY(button);
            QCOMPARE(button->geometry(), QRect(4, tops[i], 78, 65));
        }
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane2"))->width(), 80);
    }

    void toolbarBringsOnePanelToTheFront()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        h.window.RzToolbarButton1Click();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
        h.window.RzToolbarButton2Click();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.workPanel()));
        h.window.RzToolbarButton3Click();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.memoPanel()));
        QTest::mouseClick(h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton1")), Qt::LeftButton);
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
    }

    void bannerMovesLeftAndEntersAgainFromTheRight()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.window.bannerTimer()->stop(); // the test gives the ticks itself
        h.show();
        QLabel *label = h.window.bannerLabel();
        const int panelWidth = h.window.bannerPanel()->width();
        QCOMPARE(label->x(), panelWidth - label->width()); // starts right-aligned
        QCOMPARE(label->y(), 6);
        const int ticks = panelWidth - label->width() + 901;
        for (int i = 1; i < ticks; ++i)
            h.window.Timer2Timer();
        QCOMPARE(label->x(), -900);
        h.window.Timer2Timer(); // at -901 it jumps to the right edge on the same tick
        QCOMPARE(label->x(), panelWidth);

        h.window.bannerTimer()->start();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        QVERIFY(!h.window.bannerTimer()->isActive());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(h.window.bannerTimer()->isActive());
        QCOMPARE(label->x(), panelWidth); // it goes on from where it stood
    }

    void webAddressOpensThroughTheShell()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        QTest::mouseClick(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane3")), Qt::LeftButton);
        QTest::mouseClick(h.window.bannerLabel(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(h.shell.calls().size(), 2);
        QCOMPARE(h.shell.calls().at(0).target, TFrm_Main::kWebAddress);
    }

    void enterMovesTheFocusExceptInGridsAndMemos_data()
    {
        testing_support::addEnterKeyRows();
    }

    void enterMovesTheFocusExceptInGridsAndMemos()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        testing_support::TestDatabase db;
        Harness h(db.folder());
        // Editors of every kind in a panel of the window, in tab order.
        auto *panel = h.window.workPanel();
        auto *layout = new QVBoxLayout(panel);
        auto *first = new QLineEdit(panel);
        auto *memo = new QPlainTextEdit(panel);
        auto *grid = new QTableView(panel);
        auto *last = new QLineEdit(panel);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(memo), static_cast<QWidget *>(grid), static_cast<QWidget *>(last)})
            layout->addWidget(w);
        h.show();
        h.window.RzToolbarButton2Click();

        first->setFocus();
        QTest::keyClick(first, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memo)); // like Tab

        QTest::keyClicks(memo, QStringLiteral("a"));
        QTest::keyClick(memo, key, modifiers);
        QTest::keyClicks(memo, QStringLiteral("b"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memo));
        // A new line (Shift makes it a line break within the paragraph).
        const QString text = memo->toPlainText();
        QCOMPARE(text.size(), 3);
        QVERIFY(text.at(1) == u'\n' || text.at(1) == QChar::LineSeparator);

        grid->setFocus();
        QTest::keyClick(grid, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid)); // the grid keeps it

        h.window.RzToolbarButton1Click();
        h.window.contactsPanel()->tree()->setFocus();
        QTest::keyClick(h.window.contactsPanel()->tree(), key, modifiers);
        QVERIFY(QApplication::focusWidget() != h.window.contactsPanel()->tree()); // trees move on too
    }

    void enterWithControlOrAltIsLeftToTheControl_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl+Return") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+Return") << Qt::KeyboardModifiers(Qt::AltModifier);
    }

    void enterWithControlOrAltIsLeftToTheControl()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        testing_support::TestDatabase db;
        Harness h(db.folder());
        auto *layout = new QVBoxLayout(h.window.workPanel());
        auto *first = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(new QLineEdit);
        h.show();
        h.window.RzToolbarButton2Click();
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    }

    void toolbarSplitterChangesTheToolbarWidthBothWays()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        auto *splitter = h.window.findChild<QSplitter *>(QStringLiteral("RzSplitter1"));
        auto *toolbar = h.window.findChild<QWidget *>(QStringLiteral("RzPanel1"));
        QCOMPARE(toolbar->width(), 94);
        QCOMPARE(splitter->handleWidth(), 8);

        dragHandle(splitter->handle(1), -40);
        QCOMPARE(toolbar->width(), 54);
        dragHandle(splitter->handle(1), 100);
        QCOMPARE(toolbar->width(), 154);
    }

    void fitsA1024By768Screen()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        const QSize screen(1024, 768);
        h.window.resize(screen);
        // Every panel laid out once, the contacts panel in front again.
        for (int i = 1; i <= 3; ++i)
            h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg((i % 3) + 1))->click();
        QApplication::processEvents();

        QVERIFY2(h.window.minimumSizeHint().width() <= screen.width(), qPrintable(QString::number(h.window.minimumSizeHint().width())));
        QVERIFY(h.window.minimumSizeHint().height() <= screen.height());
        QCOMPARE(h.window.size(), screen);
        // The right-hand parts end inside the window; the status panes keep their widths.
        for (const char *name : {"te_CUSHF_MEMO", "RzStatusBar1", "ModulePanels"}) {
            auto *part = h.window.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(part && part->isVisible(), name);
            QVERIFY2(part->mapTo(&h.window, QPoint(part->width(), 0)).x() <= screen.width(), name);
        }
        const int paneWidths[] = {201, 80, 240, 248, 448};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane%1").arg(i + 1))->width(), paneWidths[i]);
    }

    void closingWritesRowsStillBeingEdited()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        data::Dataset calls(h.window.connection(), data::WriteMode::Batch);
        calls.addSql(QStringLiteral("select * from CUSCAL WHERE 1=0"));
        calls.open();
        h.window.addClosingDataset(&calls);
        calls.append();
        calls.setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("still typing"));

        // A write that fails keeps the window open, with the error shown.
        sqlite3_exec(h.window.connection().handle(), "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        QVERIFY(!h.window.close());
        QVERIFY(h.window.isVisible());
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).kind, MessageBoxes::Kind::Error);

        sqlite3_exec(h.window.connection().handle(), "PRAGMA query_only=0", nullptr, nullptr, nullptr);
        QVERIFY(h.window.close());
        data::Dataset check(h.window.connection(), data::WriteMode::Batch);
        check.addSql(QStringLiteral("SELECT * FROM CUSCAL"));
        check.open();
        QCOMPARE(check.rowCount(), 1);
        QCOMPARE(check.asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("still typing"));
    }

    void withoutADatabaseTheWindowSaysSoAndOffersNothingThatFails()
    {
        QTemporaryDir empty;
        Harness h(empty.path());
        QCOMPARE(h.boxes.calls().size(), 1);
        const auto error = h.boxes.calls().at(0);
        QCOMPARE(error.kind, MessageBoxes::Kind::Error);
        QVERIFY(error.text.contains(QStringLiteral("quorix.mdb")));
        h.show();
        QVERIFY(!h.window.databaseOpen());
        QCOMPARE(h.boxes.calls().size(), 1); // showing does not fail again
        auto *notice = h.window.findChild<QLabel *>(QStringLiteral("NoDatabaseNotice"));
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("没有打开数据库")));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(!h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(i))->isEnabled());
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("quorix.mdb"))));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
