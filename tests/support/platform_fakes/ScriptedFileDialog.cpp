// The scripted open-file dialog.
#include "ScriptedFileDialog.h"

namespace platform {

void ScriptedFileDialog::enqueueChoice(const QString &path)
{
    m_answers.enqueue(path);
}

void ScriptedFileDialog::enqueueCancel()
{
    m_answers.enqueue(std::nullopt);
}

std::optional<QString> ScriptedFileDialog::openFile(QWidget *owner, const QString &startFolder)
{
    m_calls.append({owner, startFolder});
    if (m_answers.isEmpty())
        return std::nullopt;
    return m_answers.dequeue();
}

} // namespace platform
