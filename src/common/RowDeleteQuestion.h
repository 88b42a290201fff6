// The question asked before one row of a list (a call, a visit, a file, a task) is
// deleted: "删除确认" with the question icon, OK and Cancel.
#pragma once

#include <QString>

class QWidget;

namespace platform {
class MessageBoxes;
}

namespace common {

inline const QString kRowDeleteQuestion = QStringLiteral("确定要删除该条记录吗？");

// True when the user answered OK; Cancel, Escape or closing the box keep the row.
bool confirmRowDelete(platform::MessageBoxes &boxes, QWidget *owner, const QString &question = kRowDeleteQuestion);

} // namespace common
