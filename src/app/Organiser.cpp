#include "Organiser.h"

#include "MainWindow.h"
#include "ReminderJumps.h"

#include "backup/BackupSettings.h"
#include "controls/ControlPictures.h"
#include "desktop/DesktopShell.h"
#include "desktop/MessageBoxes.h"
#include "desktop/QtFileDialog.h"
#include "desktop/QtMessageBoxes.h"
#include "platform/SystemClock.h"
#include "platform/Termination.h"
#include "desktop/TerminationRequest.h"
#include "desktop/Translation.h"
#include "platform/UserSettingsFile.h"
#include "reminders/ReminderWindow.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

int runOrganiser(platform::ExecutableFolder &folder)
{
    platform::MessageBoxes::setApplicationTitle(MainWindow::kTitle);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    platform::installChineseTranslation(*qApp);
    QFont font = QApplication::font();
    font.setFamilies(controls::songFamilies());
    font.setPointSize(9);
    QApplication::setFont(font);

    platform::QtMessageBoxes boxes;
    platform::QtFileDialog fileDialog;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    platform::closeWindowsOnTermination(qApp);
    backup::BackupSettings backupSettings(platform::userSettingsFile());
    MainWindow mainWindow(Services{boxes, fileDialog, shell, clock, folder, backupSettings});
    if (platform::terminationRequested())
        return 0; // asked to end while the window was being created (e.g. during its error box)
    // The reminder window, hidden until the first reminder falls due; it ends with the
    // main window.
    ReminderJumps jumps(mainWindow);
    reminders::ReminderWindow reminderWindow(
        {mainWindow.connection(), jumps, clock, boxes, [&mainWindow] { return mainWindow.databaseOpen(); }});
    mainWindow.setReminderWindow(&reminderWindow);
    // Maximised; the geometry also covers desktops whose window manager ignores that.
    mainWindow.setGeometry(mainWindow.screen()->availableGeometry());
    mainWindow.showMaximized();
    if (platform::terminationRequested())
        return 0; // asked to end during the first show (e.g. during its error box)
    return QApplication::exec();
}
