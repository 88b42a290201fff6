#include "TerminationRequest.h"

#include "platform/Termination.h"

#include <QApplication>

namespace platform {

void closeWindowsOnTermination(QObject *parent)
{
    onTerminationRequest(parent, requestTermination);
}

void requestTermination()
{
    noteTerminationRequested();
    QApplication::closeAllWindows();
    // A window that still refused, or a modal loop that is running, does not keep the
    // program alive: every event loop ends, and the program's entry returns.
    QCoreApplication::exit(0);
}

} // namespace platform
