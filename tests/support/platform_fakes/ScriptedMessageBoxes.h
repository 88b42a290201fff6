// Message boxes for tests: questions take their answers from a script, and every box
// the code under test shows is recorded with everything it would have shown.
#pragma once

#include "desktop/MessageBoxes.h"

#include <QList>
#include <QQueue>
#include <optional>

namespace platform {

class ScriptedMessageBoxes final : public MessageBoxes {
public:
    struct Call {
        Kind kind;
        QWidget *owner;         // compared, never dereferenced
        QString caption;
        QString text;
        Buttons buttons;
        Icon icon;
        Button answer;          // what the call returned
        bool answeredByDefault; // true when no scripted answer was left
    };

    ScriptedMessageBoxes() = default;

    // Queues the answer of the next question (ask). Notices and error boxes offer
    // OK alone and never take a scripted answer.
    void enqueueAnswer(Button answer);

    // The answer of a question asked with no scripted answer left. Unset (the
    // default), such a question answers as if the user closed the box.
    void setDefaultAnswer(std::optional<Button> answer);

    const QList<Call> &calls() const { return calls_; }
    qsizetype pendingAnswers() const { return answers_.size(); }
    void clearCalls() { calls_.clear(); }

protected:
    Button present(Kind kind, QWidget *owner, const QString &caption, const QString &text,
                   Buttons buttons, Icon icon) override;

private:
    QQueue<Button> answers_;             // scripted answers, first asked first
    std::optional<Button> defaultAnswer_; // answer once the script is used up
    QList<Call> calls_;                  // every box shown, in order
};

} // namespace platform
