// The rules every message box shares, whoever shows it: the buttons a box offers, the
// answer of a box closed without a choice, no waiting while the program ends, and the
// caption of notices and error boxes.
#include "MessageBoxes.h"

#include "platform/Termination.h"

#include <QCoreApplication>
#include <QDebug>

namespace platform {

namespace {

QString buttonText(MessageBoxes::Button button)
{
    switch (button) {
    case MessageBoxes::Button::Ok:
        return QStringLiteral("确定");
    case MessageBoxes::Button::Cancel:
        return QStringLiteral("取消");
    case MessageBoxes::Button::Yes:
        return QStringLiteral("是");
    case MessageBoxes::Button::No:
        return QStringLiteral("否");
    }
    return {};
}

// A box nobody answered because the program is ending: what it said, and for a
// question the answer taken in the user's place.
void writeUnanswered(const QString &caption, const QString &text, MessageBoxes::Buttons buttons,
                     MessageBoxes::Button answer)
{
    QString line = QStringLiteral("程序结束，没有等待回答的提示：%1：%2").arg(caption, text);
    if (buttons != MessageBoxes::Buttons(answer))
        line += QStringLiteral("（按“%1”处理）").arg(buttonText(answer));
    qCritical().noquote() << line;
}

} // namespace

MessageBoxes::~MessageBoxes() = default;

MessageBoxes::Button MessageBoxes::ask(QWidget *owner, const QString &caption,
                                       const QString &text, Buttons buttons, Icon icon)
{
    return answer(Kind::Ask, owner, caption, text, buttons ? buttons : Ok, icon);
}

void MessageBoxes::notice(QWidget *owner, const QString &text)
{
    answer(Kind::Notice, owner, applicationTitle(), text, Ok, Icon::None);
}

void MessageBoxes::showError(QWidget *owner, const QString &message)
{
    answer(Kind::Error, owner, applicationTitle(), message, Ok, Icon::Stop);
}

MessageBoxes::Button MessageBoxes::answer(Kind kind, QWidget *owner, const QString &caption, const QString &text,
                                          Buttons buttons, Icon icon)
{
    // Asked before and after: the request may also come while the box is open, and
    // then closes it.
    if (!terminationRequested()) {
        const Button chosen = present(kind, owner, caption, text, buttons, icon);
        if (!terminationRequested())
            return chosen;
    }
    const Button unanswered = escapeAnswer(buttons);
    writeUnanswered(caption, text, buttons, unanswered);
    return unanswered;
}

MessageBoxes::Button MessageBoxes::escapeAnswer(Buttons buttons)
{
    if (buttons.testFlag(Button::Cancel))
        return Button::Cancel;
    if (buttons.testFlag(Button::No))
        return Button::No;
    if (buttons.testFlag(Button::Yes) && !buttons.testFlag(Button::Ok))
        return Button::Yes;
    return Button::Ok;
}

QString MessageBoxes::applicationTitle()
{
    return QCoreApplication::applicationName();
}

void MessageBoxes::setApplicationTitle(const QString &title)
{
    QCoreApplication::setApplicationName(title);
}

} // namespace platform
