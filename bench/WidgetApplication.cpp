/*
 * Makes the one QApplication on first call, offscreen unless QT_QPA_PLATFORM is set; argc and argv
 * are static because QApplication must keep them valid.
 */
#include "WidgetApplication.h"

#include <QApplication>

namespace bench {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orchidvale-bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

} // namespace bench
