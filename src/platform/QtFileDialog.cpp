// The open-file dialog on QFileDialog.
#include "QtFileDialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>

namespace platform {

std::optional<QString> QtFileDialog::openFile(QWidget *owner, const QString &startFolder)
{
    // Held through a guarded pointer: a tick inside the dialog's event loop may destroy
    // the owner, and the dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(owner);
    const auto cleanup = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile, not ExistingFile: a typed name of a missing file is returned too.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(startFolder);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);

    const int result = dialog->exec();
    if (!dialog || result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace platform
