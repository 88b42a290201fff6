// The file dialogs on Qt's own (non-native) QFileDialog, so they look and behave the
// same on every desktop. The open-file dialog lists every file and accepts a typed
// name even when no such file exists, a name with double quotes in it as one path;
// when its caller names no folder it starts in the folder of the file chosen last in
// this run, or else in the home folder. The document dialogs list the files of their
// kind. None changes the process's current folder.
#pragma once

#include "FileDialog.h"

namespace platform {

class QtFileDialog final : public FileDialog {
public:
    QtFileDialog() = default;

    // Each runs the dialog in a nested event loop. If the owner is destroyed while the
    // dialog is open, the dialog goes with it and the answer is nothing.
    std::optional<QString> openFile(QWidget *owner, const QString &startFolder) override;
    std::optional<QString> openDocument(QWidget *owner, const DocumentKind &kind) override;
    std::optional<QString> saveDocument(QWidget *owner, const DocumentKind &kind) override;

private:
    QString lastFolder_; // where the open-file dialog's last chosen file is; empty before one
};

} // namespace platform
