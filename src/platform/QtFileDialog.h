// The open-file dialog on Qt's own (non-native) QFileDialog, so it looks and behaves
// the same on every desktop: one file, every file shown, a typed name accepted even
// when no such file exists, the process's current folder left as it is.
#pragma once

#include "FileDialog.h"

namespace platform {

class QtFileDialog final : public FileDialog {
public:
    QtFileDialog() = default;

    // Runs the dialog in a nested event loop. If the owner is destroyed while the
    // dialog is open, the dialog goes with it and the answer is nothing.
    std::optional<QString> openFile(QWidget *owner, const QString &startFolder) override;
};

} // namespace platform
