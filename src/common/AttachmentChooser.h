// Picking a file to attach to a record (a contact's file log, a task's attachments):
// the open-file dialog, then a check that the chosen path is a file that exists. Only
// the path is ever kept; the file is neither copied nor read.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace platform {
class FileDialog;
class MessageBoxes;
}

namespace common {

// The path the user chose, or nothing when the dialog was cancelled or the path is no
// existing file; a missing file is reported in the notice "文件不存在" first.
std::optional<QString> chooseAttachment(platform::FileDialog &fileDialog, platform::MessageBoxes &boxes,
                                        QWidget *owner);

} // namespace common
