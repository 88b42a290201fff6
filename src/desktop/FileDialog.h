// The file dialogs: the user picks or types the name of one file, to open or to save.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace platform {

class FileDialog {
public:
    // A kind of document the program opens and saves: the dialog's caption, the
    // description of its files and their suffix (description "Filter files" and suffix
    // "flt" list *.flt and add ".flt" to a name typed without a suffix).
    struct DocumentKind {
        QString caption;
        QString description;
        QString suffix;
    };

    virtual ~FileDialog() = default;
    Q_DISABLE_COPY_MOVE(FileDialog)

    // Shows the dialog, owned by `owner`, in `startFolder` (empty: the folder last used,
    // else the home folder) and returns the full path of the file chosen, or nothing
    // when the user cancels. The name may be one the user typed for a file that does
    // not exist: the caller checks.
    virtual std::optional<QString> openFile(QWidget *owner, const QString &startFolder) = 0;

    // Asks for an existing document of `kind` to open; nothing when the user cancels.
    virtual std::optional<QString> openDocument(QWidget *owner, const DocumentKind &kind) = 0;
    // Asks for the name to save a document of `kind` under; the dialog confirms
    // replacing an existing file. Nothing when the user cancels.
    virtual std::optional<QString> saveDocument(QWidget *owner, const DocumentKind &kind) = 0;

protected:
    FileDialog() = default;
};

} // namespace platform
