// The main window on a database folder of its own, with scripted platform services in
// place of the real boxes, file dialog, shell, clock and executable folder. Header-only:
// the tests that use it link the application library.
#pragma once

#include "MainWindow.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/FixedExecutableFolder.h"
#include "platform_fakes/RecordingShell.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QtTest>

namespace testing_support {

struct MainWindowHarness {
    // The window opens the database in `folder`; its clock stands at `now`.
    explicit MainWindowHarness(const QString &folder, const QDateTime &now = {})
        : clock(now), folder(folder), window(Services{boxes, fileDialog, shell, clock, this->folder})
    {
    }
    platform::ScriptedMessageBoxes boxes;
    platform::ScriptedFileDialog fileDialog;
    platform::RecordingShell shell;
    platform::FixedClock clock;
    platform::FixedExecutableFolder folder;
    TFrm_Main window;

    // Shows the window at `size` and waits until it is the active window.
    void show(QSize size = QSize(1200, 700))
    {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace testing_support
