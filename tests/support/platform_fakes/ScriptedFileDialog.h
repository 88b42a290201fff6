// The open-file dialog for tests: answers come from a script; every showing is
// recorded with its owner and start folder.
#pragma once

#include "platform/FileDialog.h"

#include <QList>
#include <QQueue>

namespace platform {

class ScriptedFileDialog final : public FileDialog {
public:
    struct Call {
        QWidget *owner; // compared, never dereferenced
        QString startFolder;
    };

    ScriptedFileDialog() = default;

    // Queues the path the next showing returns.
    void enqueueChoice(const QString &path);
    // Queues a cancelled showing.
    void enqueueCancel();

    // Takes the next scripted answer; with none left the user cancels.
    std::optional<QString> openFile(QWidget *owner, const QString &startFolder) override;

    const QList<Call> &calls() const { return m_calls; }
    qsizetype pendingAnswers() const { return m_answers.size(); }

private:
    QQueue<std::optional<QString>> m_answers; // scripted answers, first shown first
    QList<Call> m_calls;                      // every showing, in order
};

} // namespace platform
