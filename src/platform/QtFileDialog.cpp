// The file dialogs on QFileDialog.
#include "QtFileDialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>

namespace platform {

namespace {

void listDocuments(QFileDialog *dialog, const FileDialog::DocumentKind &kind)
{
    dialog->setWindowTitle(kind.caption);
    dialog->setNameFilter(kind.description + QStringLiteral(" (*.") + kind.suffix + QLatin1Char(')'));
}

// Shows a dialog set up by `setUp` and returns the first file chosen.
template <typename SetUp>
std::optional<QString> run(QWidget *owner, SetUp setUp)
{
    // Held through a guarded pointer: a tick inside the dialog's event loop may destroy
    // the owner, and the dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(owner);
    const auto cleanup = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    setUp(dialog.data());

    const int result = dialog->exec();
    if (!dialog || result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace

std::optional<QString> QtFileDialog::openFile(QWidget *owner, const QString &startFolder)
{
    return run(owner, [&startFolder](QFileDialog *dialog) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile, not ExistingFile: a typed name of a missing file is returned too.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(startFolder);
    });
}

std::optional<QString> QtFileDialog::openDocument(QWidget *owner, const DocumentKind &kind)
{
    return run(owner, [&kind](QFileDialog *dialog) {
        listDocuments(dialog, kind);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    });
}

std::optional<QString> QtFileDialog::saveDocument(QWidget *owner, const DocumentKind &kind)
{
    return run(owner, [&kind](QFileDialog *dialog) {
        listDocuments(dialog, kind);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(kind.suffix);
    });
}

} // namespace platform
