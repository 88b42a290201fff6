// Opens targets with QDesktopServices.
#pragma once

#include "Shell.h"

#include <QUrl>

namespace platform {

class DesktopShell final : public Shell {
public:
    DesktopShell() = default;

    // Does nothing for an empty or blank target.
    void open(QWidget *owner, const QString &target) override;

    // The address handed to the desktop: an absolute path as a local file; a text
    // with a scheme of two or more letters ("http:", "mailto:") as it stands; anything
    // else as a user would type it into a browser or file manager: a relative path of
    // an existing file (from the current folder) as that file, "www.example.com" as a
    // web address. An empty or blank target gives an empty address.
    static QUrl urlForTarget(const QString &target);
};

} // namespace platform
