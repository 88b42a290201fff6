// Shell open on QDesktopServices.
#include "DesktopShell.h"

#include <QDesktopServices>
#include <QDir>

namespace platform {

void DesktopShell::open(QWidget *, const QString &target)
{
    const QUrl url = urlForTarget(target);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

QUrl DesktopShell::urlForTarget(const QString &target)
{
    if (target.trimmed().isEmpty())
        return {};
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);

    // A one-letter scheme is a drive letter ("C:\..."), not a scheme.
    const QUrl asGiven(target);
    if (asGiven.isValid() && asGiven.scheme().size() > 1)
        return asGiven;

    return QUrl::fromUserInput(target, QDir::currentPath());
}

} // namespace platform
