// Message boxes on QMessageBox.
#include "QtMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

namespace platform {

namespace {

QMessageBox::Icon toQtIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    case MessageBoxes::Icon::Exclamation:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

struct ButtonPair {
    MessageBoxes::Button ours;
    QMessageBox::StandardButton qt;
};

constexpr ButtonPair buttonPairs[] = {
    {MessageBoxes::Button::Ok, QMessageBox::Ok},
    {MessageBoxes::Button::Cancel, QMessageBox::Cancel},
    {MessageBoxes::Button::Yes, QMessageBox::Yes},
    {MessageBoxes::Button::No, QMessageBox::No},
};

QMessageBox::StandardButton toQtButton(MessageBoxes::Button button)
{
    for (const ButtonPair &pair : buttonPairs) {
        if (pair.ours == button)
            return pair.qt;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons toQtButtons(MessageBoxes::Buttons buttons)
{
    QMessageBox::StandardButtons result;
    for (const ButtonPair &pair : buttonPairs) {
        if (buttons.testFlag(pair.ours))
            result |= pair.qt;
    }
    return result;
}

} // namespace

MessageBoxes::Button QtMessageBoxes::present(Kind, QWidget *owner, const QString &caption,
                                             const QString &text, Buttons buttons, Icon icon)
{
    const Button escape = escapeAnswer(buttons);

    // A box of the application still stands over the window the user acts in: the
    // window manager keeps it above that window instead of leaving it anywhere.
    QWidget *parent = owner ? owner : QApplication::activeWindow();
    // Held through a guarded pointer: a tick inside the box's event loop may destroy
    // the parent, and the box with it.
    QPointer<QMessageBox> box =
        new QMessageBox(toQtIcon(icon), caption, text, toQtButtons(buttons), parent);
    const auto cleanup = qScopeGuard([&box] { delete box.data(); });
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box->setEscapeButton(toQtButton(escape));

    box->exec();
    if (!box)
        return escape;

    const QMessageBox::StandardButton chosen = box->standardButton(box->clickedButton());
    for (const ButtonPair &pair : buttonPairs) {
        if (pair.qt == chosen)
            return pair.ours;
    }
    return escape;
}

} // namespace platform
