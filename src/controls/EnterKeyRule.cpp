// The Enter rule as an application event filter: it looks at each key press where it
// is delivered to the focused control, before that control sees it.
#include "EnterKeyRule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace controls {

namespace {

const char kFollowsProperty[] = "orchidvaleFollowsEnterKeyRule";

// Opens the protected focus chain step of QWidget to the rule: a window moves its
// focus on exactly as Tab would, over tab stops only.
class FocusChain : public QWidget {
public:
    using QWidget::focusNextPrevChild;
};

void focusNext(QWidget *window)
{
    bool (QWidget::*const step)(bool) = &FocusChain::focusNextPrevChild;
    (window->*step)(true);
}

} // namespace

EnterKeyRule::EnterKeyRule(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

EnterKeyRule::~EnterKeyRule()
{
    qApp->removeEventFilter(this);
}

void EnterKeyRule::follow(QWidget *window)
{
    window->setProperty(kFollowsProperty, true);
}

bool EnterKeyRule::follows(const QWidget *window)
{
    return window && window->property(kFollowsProperty).toBool();
}

bool EnterKeyRule::isEnter(const QKeyEvent &key)
{
    // Shift+Enter types the same Enter; keypad Enter carries the keypad modifier.
    const Qt::KeyboardModifiers others = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

namespace {
const char *const kKeepsEnter = "orchidvaleKeepsEnter";
}

void EnterKeyRule::keepEnterIn(QWidget *control)
{
    control->setProperty(kKeepsEnter, true);
}

bool EnterKeyRule::keepsEnter(const QWidget &focus)
{
    if (focus.property(kKeepsEnter).toBool())
        return true; // asked for it
    if (qobject_cast<const QTableView *>(&focus))
        return true; // a grid
    if (qobject_cast<const QPlainTextEdit *>(&focus) || qobject_cast<const QTextEdit *>(&focus))
        return true; // a memo
    for (const QWidget *w = focus.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true; // the editor of a grid or tree cell
    return false;
}

bool EnterKeyRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Only where the key reaches the focused control itself, not where it bubbles up.
    if (!focus || watched != focus || !follows(focus->window()))
        return false;
    if (!isEnter(*static_cast<QKeyEvent *>(event)) || keepsEnter(*focus))
        return false;
    focusNext(focus->window());
    return true;
}

} // namespace controls
