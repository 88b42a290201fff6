// The file dialogs on QFileDialog.
#include "QtFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace platform {

namespace {

// QFileDialog reads a typed name holding a double quote as a list of quoted names and
// keeps one of them. Here a name typed in is one path, quotes and all; only a path
// wrapped in quotes as a whole (as copied from a file manager) loses them when no file
// has the name with them.
class OnePathFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The file chosen: the typed path, or the one the dialog itself took.
    QString chosenFile() const
    {
        if (!typedPath_.isEmpty())
            return typedPath_;
        const QStringList chosen = selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }

    void accept() override
    {
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = name ? name->text() : QString();
        if (fileMode() != AnyFile || !typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        QString path = directory().absoluteFilePath(typed);
        const bool wrapped = typed.size() > 2 && typed.startsWith(u'"') && typed.endsWith(u'"');
        if (wrapped && !QFileInfo::exists(path))
            path = directory().absoluteFilePath(typed.mid(1, typed.size() - 2));
        if (QFileInfo(path).isDir()) { // a folder typed in is opened, as without quotes
            setDirectory(path);
            name->clear();
            return;
        }
        typedPath_ = QDir::cleanPath(path);
        QDialog::accept();
    }

private:
    QString typedPath_; // the path typed in, when the dialog's own reading would split it
};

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
    QPointer<OnePathFileDialog> dialog = new OnePathFileDialog(owner);
    const auto cleanup = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    setUp(dialog.data());

    const int result = dialog->exec();
    if (!dialog || result != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog->chosenFile();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace

std::optional<QString> QtFileDialog::openFile(QWidget *owner, const QString &startFolder)
{
    const std::optional<QString> chosen = run(owner, [&](QFileDialog *dialog) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile, not ExistingFile: a typed name of a missing file is returned too.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(!startFolder.isEmpty() ? startFolder
                             : !lastFolder_.isEmpty() ? lastFolder_
                                                      : QDir::homePath());
    });
    if (chosen)
        lastFolder_ = QFileInfo(*chosen).absolutePath();
    return chosen;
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
