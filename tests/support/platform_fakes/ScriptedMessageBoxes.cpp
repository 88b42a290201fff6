// Scripted, recording message boxes.
#include "ScriptedMessageBoxes.h"

namespace platform {

void ScriptedMessageBoxes::enqueueAnswer(Button answer)
{
    m_answers.enqueue(answer);
}

void ScriptedMessageBoxes::setDefaultAnswer(std::optional<Button> answer)
{
    m_defaultAnswer = answer;
}

MessageBoxes::Button ScriptedMessageBoxes::present(Kind kind, QWidget *owner,
                                                   const QString &caption, const QString &text,
                                                   Buttons buttons, Icon icon)
{
    Button answer = Button::Ok;
    bool byDefault = false;
    if (kind == Kind::Ask) {
        byDefault = m_answers.isEmpty();
        answer = byDefault ? m_defaultAnswer.value_or(escapeAnswer(buttons)) : m_answers.dequeue();
    }
    m_calls.append({kind, owner, caption, text, buttons, icon, answer, byDefault});
    return answer;
}

} // namespace platform
