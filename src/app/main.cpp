// The organiser's entry: opens the database beside the executable and shows the
// main window until it closes. A database that cannot be opened is reported in the
// standard error box; the window still opens, and its caption says no database is open.
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "platform/ApplicationFolder.h"
#include "platform/Guard.h"
#include "platform/QtMessageBoxes.h"
#include "platform/Translation.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Quorix客户管理系统");
    QApplication::setApplicationDisplayName(title);
    platform::installChineseTranslation(app);

    platform::QtMessageBoxes boxes;
    platform::ApplicationFolder folder;
    data::Connection connection;
    QMainWindow window;
    window.setObjectName(QStringLiteral("Frm_Main"));
    window.setWindowTitle(title);
    const bool opened = platform::runGuarded(boxes, &window, [&] {
        connection.open(data::buildConnectionString(folder.executableFolder()));
    });
    if (!opened)
        window.setWindowTitle(title + QStringLiteral("（没有打开数据库）"));
    window.showMaximized();
    return app.exec();
}
