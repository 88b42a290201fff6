// The organiser's entry: the application object and the executable's folder, where
// the database file lives.
#include "Organiser.h"

#include "platform/ApplicationFolder.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::ApplicationFolder folder;
    return runOrganiser(folder);
}
