// The program's one Enter rule: in a window that follows it, Return and keypad Enter,
// with or without Shift, move the focus to the next control in tab order as Tab does.
// Three places keep their own Enter: a grid (its grid meaning), the editor of a grid or
// tree cell (it ends the edit) and a multi-line memo (it starts a new line); so does a
// control that asks for it (a search box: Enter opens what it found).
//
// One object, installed on the application as an event filter, serves every window;
// a window takes part by calling follow() on itself. Whoever owns the object (the main
// window, for the whole run) keeps it alive while the windows that follow it are open.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace controls {

class EnterKeyRule final : public QObject {
    Q_OBJECT

public:
    // Installs the rule on the application; the destructor takes it off again.
    explicit EnterKeyRule(QObject *parent = nullptr);
    ~EnterKeyRule() override;

    // `window` follows the rule from now on, for as long as it lives.
    static void follow(QWidget *window);
    static bool follows(const QWidget *window);

    // Whether `key` is an Enter the rule takes: Return or keypad Enter, no modifier
    // other than Shift.
    static bool isEnter(const QKeyEvent &key);
    // Whether Enter in `focus` stays with it instead of moving the focus on.
    static bool keepsEnter(const QWidget &focus);
    // Enter in `control` stays with it from now on.
    static void keepEnterIn(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace controls
