/*
 * Asks the delete question titled 删除确认 and reports whether the user chose OK.
 */
#include "RowDeleteQuestion.h"

#include "desktop/MessageBoxes.h"

namespace common {

bool confirmRowDelete(platform::MessageBoxes &boxes, QWidget *owner, const QString &question)
{
    using Boxes = platform::MessageBoxes;
    return boxes.ask(owner, QStringLiteral("删除确认"), question, Boxes::OkCancel, Boxes::Icon::Question)
        == Boxes::Button::Ok;
}

} // namespace common
