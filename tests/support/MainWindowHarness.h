// The main window on a database folder of its own, with scripted platform services in
// place of the real boxes, file dialog, shell, clock and executable folder, and the
// probes the window's tests share. Header-only: the tests that use it link the
// application library.
#pragma once

#include "ColumnTexts.h"
#include "MainWindow.h"
#include "TestDatabase.h"
#include "backup/BackupSettings.h"
#include "controls/DataGrid.h"
#include "data/Dataset.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/RecordingShell.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace testing_support {

// Types `text` as key presses into `widget`, also characters without a key of their own.
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A database of its own for a harness: as its first base, it is made before the window
// that opens it and removed after the window.
struct OwnDatabase {
    TestDatabase db;
};

// The window with message boxes of type `Boxes` and a file dialog of type `FileDialog`
// (a test may bring fakes of its own).
template <class Boxes, class FileDialog>
struct MainWindowHarnessWith {
    // The window opens the database in `folder`; its clock stands at `now`. The user's
    // settings are a file of the harness's own, automatic backups off: a test of them
    // turns them on before it shows the window.
    explicit MainWindowHarnessWith(const QString &folder, const QDateTime &now = {})
        : clock(now), folder(folder), backupSettings(settingsFolder.filePath(QStringLiteral("orchidvale.ini"))),
          window(Services{boxes, fileDialog, shell, clock, this->folder, backupSettings})
    {
        backupSettings.setAutomatic(false);
    }
    Boxes boxes;
    FileDialog fileDialog;
    platform::RecordingShell shell;
    platform::FixedClock clock;
    platform::FixedExecutableFolder folder;
    QTemporaryDir settingsFolder;
    backup::BackupSettings backupSettings;
    MainWindow window;

    // Shows the window at `size` and waits until it is the active window.
    void show(QSize size = QSize(1200, 700))
    {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // The first value of a one-off read of the window's database (null when no row).
    QVariant stored(const QString &sql)
    {
        data::Dataset read(window.connection(), data::WriteMode::Batch);
        read.addSql(sql);
        read.open();
        return read.isEmpty() ? QVariant() : read.value(0);
    }
    qlonglong count(const QString &sql) { return stored(sql).toLongLong(); }

    // Chooses item `item` of `panel`'s search field box, enters `text` and clicks its
    // search button.
    template <class Panel>
    static void search(Panel &panel, int item, const QString &text)
    {
        panel.searchField()->setCurrentIndex(item);
        panel.searchText()->setText(text);
        QTest::mouseClick(panel.searchButton(), Qt::LeftButton);
    }
};

struct MainWindowHarness : MainWindowHarnessWith<platform::ScriptedMessageBoxes, platform::ScriptedFileDialog> {
    using MainWindowHarnessWith::MainWindowHarnessWith;
};

} // namespace testing_support
