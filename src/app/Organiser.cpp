#include "Organiser.h"

#include "MainWindow.h"
#include "ReminderJumps.h"

#include "backup/BackupSettings.h"
#include "controls/ControlPictures.h"
#include "platform/DesktopShell.h"
#include "platform/MessageBoxes.h"
#include "platform/QtFileDialog.h"
#include "platform/QtMessageBoxes.h"
#include "platform/SystemClock.h"
#include "platform/Termination.h"
#include "platform/Translation.h"
#include "platform/UserSettingsFile.h"
#include "reminders/ReminderWindow.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

int runOrganiser(platform::ExecutableFolder &folder)
{
    platform::MessageBoxes::setApplicationTitle(TFrm_Main::kTitle);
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
    TFrm_Main Frm_Main(Services{boxes, fileDialog, shell, clock, folder, backupSettings});
    if (platform::terminationRequested())
        return 0; // asked to end while the window was being created (e.g. during its error box)
    // The reminder window, hidden until the first reminder falls due; it ends with the
    // main window.
    ReminderJumps jumps(Frm_Main);
    reminders::ReminderWindow FRM_NTE({Frm_Main.connection(), jumps, clock, boxes, [&Frm_Main] { return Frm_Main.databaseOpen(); }});
    Frm_Main.setReminderWindow(&FRM_NTE);
    // Maximised; the geometry also covers desktops whose window manager ignores that.
    Frm_Main.setGeometry(Frm_Main.screen()->availableGeometry());
    Frm_Main.showMaximized();
    if (platform::terminationRequested())
        return 0; // asked to end during the first show (e.g. during its error box)
    return QApplication::exec();
}
