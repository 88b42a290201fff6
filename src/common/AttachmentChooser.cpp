/*
 * Runs the open-file dialog and returns the chosen path only when it names an existing regular
 * file; a cancelled dialog or empty path returns nothing without a notice.
 */
#include "AttachmentChooser.h"

#include "desktop/FileDialog.h"
#include "desktop/MessageBoxes.h"

#include <QFileInfo>

namespace common {

std::optional<QString> chooseAttachment(platform::FileDialog &fileDialog, platform::MessageBoxes &boxes,
                                        QWidget *owner)
{
    using Boxes = platform::MessageBoxes;
    const std::optional<QString> chosen = fileDialog.openFile(owner, QString());
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // A folder, or a path that no longer exists, fails this test and is reported by name before
    // nothing is returned.
    if (!QFileInfo(*chosen).isFile()) {
        boxes.ask(owner, QStringLiteral("文件不存在"), *chosen + QStringLiteral(" 不存在！"), Boxes::Ok,
                  Boxes::Icon::Information);
        return std::nullopt;
    }
    return chosen;
}

} // namespace common
