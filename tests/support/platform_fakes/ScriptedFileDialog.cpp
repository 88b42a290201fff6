// The scripted file dialogs.
#include "ScriptedFileDialog.h"

namespace platform {

void ScriptedFileDialog::enqueueChoice(const QString &path)
{
    answers_.enqueue(path);
}

void ScriptedFileDialog::enqueueCancel()
{
    answers_.enqueue(std::nullopt);
}

std::optional<QString> ScriptedFileDialog::openFile(QWidget *owner, const QString &startFolder)
{
    return answer({owner, startFolder});
}

std::optional<QString> ScriptedFileDialog::openDocument(QWidget *owner, const DocumentKind &kind)
{
    return answer({owner, QString(), Asked::OpenDocument, kind});
}

std::optional<QString> ScriptedFileDialog::saveDocument(QWidget *owner, const DocumentKind &kind)
{
    return answer({owner, QString(), Asked::SaveDocument, kind});
}

std::optional<QString> ScriptedFileDialog::answer(const Call &call)
{
    calls_.append(call);
    if (answers_.isEmpty())
        return std::nullopt;
    return answers_.dequeue();
}

} // namespace platform
