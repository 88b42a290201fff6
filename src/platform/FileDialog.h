// The open-file dialog: the user picks or types the name of one file.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace platform {

class FileDialog {
public:
    virtual ~FileDialog() = default;
    Q_DISABLE_COPY_MOVE(FileDialog)

    // Shows the dialog, owned by `owner`, in `startFolder` and returns the full path of
    // the file chosen, or nothing when the user cancels. The name may be one the user
    // typed for a file that does not exist: the caller checks.
    virtual std::optional<QString> openFile(QWidget *owner, const QString &startFolder) = 0;

protected:
    FileDialog() = default;
};

} // namespace platform
