// The file dialogs for tests: answers come from one script, whichever dialog asks;
// every showing is recorded with its owner and what it asked for.
#pragma once

#include "desktop/FileDialog.h"

#include <QList>
#include <QQueue>

namespace platform {

class ScriptedFileDialog final : public FileDialog {
public:
    enum class Asked { OpenFile, OpenDocument, SaveDocument };

    struct Call {
        QWidget *owner; // compared, never dereferenced
        QString startFolder;
        Asked asked = Asked::OpenFile;
        DocumentKind kind = {}; // the document dialogs' kind
    };

    ScriptedFileDialog() = default;

    // Queues the path the next showing returns.
    void enqueueChoice(const QString &path);
    // Queues a cancelled showing.
    void enqueueCancel();

    // Each takes the next scripted answer; with none left the user cancels.
    std::optional<QString> openFile(QWidget *owner, const QString &startFolder) override;
    std::optional<QString> openDocument(QWidget *owner, const DocumentKind &kind) override;
    std::optional<QString> saveDocument(QWidget *owner, const DocumentKind &kind) override;

    const QList<Call> &calls() const { return calls_; }
    qsizetype pendingAnswers() const { return answers_.size(); }

private:
    std::optional<QString> answer(const Call &call);

    QQueue<std::optional<QString>> answers_; // scripted answers, first shown first
    QList<Call> calls_;                      // every showing, in order
};

} // namespace platform
