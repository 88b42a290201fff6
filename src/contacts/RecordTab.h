// The record tab "客户资料" of the contacts panel: the current contact's twenty fields
// in editors bound to the contact list, with the buttons "M" (a new mail message) and
// "W" (the contact's web site). Owns its editors and buttons; uses (never owns) the
// contact list it is bound to and the services.
#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace controls {
class BoundEditor;
class BoundMemo;
class BoundTextEdit;
}
namespace data {
class Dataset;
}
namespace platform {
class Clock;
class MessageBoxes;
class Shell;
}

namespace contacts {

class RecordTab : public QWidget {
    Q_OBJECT

public:
    // Every editor is bound to its field of `contacts`, which must outlive the tab.
    // Errors of the buttons go to the standard error box of `boxes`; the date editor's
    // "Today" reads `clock`. `boxes` must outlive the tab.
    RecordTab(data::Dataset &contacts, platform::Shell &shell, platform::MessageBoxes &boxes,
              const platform::Clock &clock, QWidget *parent = nullptr);
    // Where the editors report refused input and errors of the list.
    void setErrorHandler(const std::function<void(const QString &)> &handler);

    // The editors in tab order, and the one bound to `fieldName` (null when none is).
    QList<controls::BoundEditor *> editors() const { return editors_; }
    controls::BoundEditor *editor(const QString &fieldName) const;
    // Every control that takes the focus, in tab order (the editors and both buttons).
    QList<QWidget *> tabChain() const { return tabChain_; }
    QPushButton *mailButton() const { return mailButton_; }
    QPushButton *webButton() const { return webButton_; }

    // "W": hands the web field's text to the desktop shell unless it is empty.
    void openWebSite();
    // "M": asks the desktop shell for a new, unaddressed mail message.
    void writeMail();

private:
    platform::Shell &shell_;
    QList<controls::BoundEditor *> editors_; // in tab order
    QList<QWidget *> tabChain_;              // editors and buttons, in tab order
    controls::BoundTextEdit *webEditor_ = nullptr;
    QPushButton *mailButton_ = nullptr; // "M"
    QPushButton *webButton_ = nullptr;  // "W"
};

} // namespace contacts
