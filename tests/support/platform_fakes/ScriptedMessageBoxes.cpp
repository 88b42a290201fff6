// Scripted, recording message boxes.
#include "ScriptedMessageBoxes.h"

namespace platform {

void ScriptedMessageBoxes::enqueueAnswer(Button answer)
{
    answers_.enqueue(answer);
}

void ScriptedMessageBoxes::setDefaultAnswer(std::optional<Button> answer)
{
    defaultAnswer_ = answer;
}

MessageBoxes::Button ScriptedMessageBoxes::present(Kind kind, QWidget *owner,
                                                   const QString &caption, const QString &text,
                                                   Buttons buttons, Icon icon)
{
    Button answer = Button::Ok;
    bool byDefault = false;
    if (kind == Kind::Ask) {
        byDefault = answers_.isEmpty();
        answer = byDefault ? defaultAnswer_.value_or(escapeAnswer(buttons)) : answers_.dequeue();
    }
    calls_.append({kind, owner, caption, text, buttons, icon, answer, byDefault});
    return answer;
}

} // namespace platform
