// The rules every message box shares, whoever shows it: the buttons a box offers, the
// answer of a box closed without a choice, and the caption of notices and error boxes.
#include "MessageBoxes.h"

#include <QCoreApplication>

namespace platform {

MessageBoxes::~MessageBoxes() = default;

MessageBoxes::Button MessageBoxes::ask(QWidget *owner, const QString &caption,
                                       const QString &text, Buttons buttons, Icon icon)
{
    const Buttons offered = buttons ? buttons : Ok;
    return present(Kind::Ask, owner, caption, text, offered, icon);
}

void MessageBoxes::notice(QWidget *owner, const QString &text)
{
    present(Kind::Notice, owner, applicationTitle(), text, Ok, Icon::None);
}

void MessageBoxes::showError(QWidget *owner, const QString &message)
{
    present(Kind::Error, owner, applicationTitle(), message, Ok, Icon::Stop);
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
