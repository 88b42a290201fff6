// The program's message boxes: a question with a choice of buttons, the plain notice
// and the standard error box. Every box of the program goes through this interface;
// QtMessageBoxes shows real ones, the tests script the answers. While the program is
// ending (platform::terminationRequested()) nobody may be there to answer: a box is
// not shown, or one open when the request came is closed; its text goes to standard
// error and the call returns escapeAnswer(buttons), the answer that changes nothing
// further. A caller that must act otherwise while ending asks terminationRequested().
#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace platform {

class MessageBoxes {
public:
    enum class Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons Ok = Buttons(Button::Ok);
    static constexpr Buttons OkCancel = Buttons(Button::Ok) | Button::Cancel;
    static constexpr Buttons YesNo = Buttons(Button::Yes) | Button::No;
    static constexpr Buttons YesNoCancel = Buttons(Button::Yes) | Button::No | Button::Cancel;

    enum class Icon { None, Information, Question, Exclamation, Stop };

    // Which of the three public calls a box comes from.
    enum class Kind { Ask, Notice, Error };

    virtual ~MessageBoxes();
    Q_DISABLE_COPY_MOVE(MessageBoxes)

    // Shows a box owned by `owner` (none: a box of the application) and returns the
    // button chosen; never waits while the program is ending. Closing it without a choice (Escape, the close button) answers
    // escapeAnswer(buttons). No buttons at all means OK alone.
    Button ask(QWidget *owner, const QString &caption, const QString &text, Buttons buttons,
               Icon icon);

    // The plain notice: the application's title as caption, the text, OK, no icon.
    void notice(QWidget *owner, const QString &text);

    // The standard error box: the application's title as caption, the error's message,
    // the stop icon and OK.
    void showError(QWidget *owner, const QString &message);

    // What a box answers when it is closed without a choice: Cancel when offered,
    // otherwise No, otherwise OK, and Yes only when it is the one button.
    static Button escapeAnswer(Buttons buttons);

    // The caption of the notice and of the error box: the application's name.
    static QString applicationTitle();
    // Names the application. Only the name is set, never a display name: the window
    // system would append that to every caption ("删除确认 — ...").
    static void setApplicationTitle(const QString &title);

protected:
    MessageBoxes() = default;

    // Shows one box and returns the button chosen; `buttons` is never empty.
    virtual Button present(Kind kind, QWidget *owner, const QString &caption, const QString &text,
                           Buttons buttons, Icon icon) = 0;

private:
    // Shows the box, or writes it to standard error while the program is ending.
    Button answer(Kind kind, QWidget *owner, const QString &caption, const QString &text, Buttons buttons,
                  Icon icon);
};

} // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::MessageBoxes::Buttons)
