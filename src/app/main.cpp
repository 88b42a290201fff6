// The organiser's entry: opens the database beside the executable and shows the
// main window until it closes.
#include "data/Connection.h"
#include "data/ConnectionString.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorix客户管理系统"));
    data::Connection connection;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorix客户管理系统"));
    connection.open(data::buildConnectionString(QCoreApplication::applicationDirPath()));
    window.showMaximized();
    return app.exec();
}
