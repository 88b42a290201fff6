// The editor of the current memo under the memo grid: "主题" on the first line,
// "开启提醒" and "提醒日期" (date and time) on the second, and the memo text filling
// the rest. Built from the memo field table, each editor bound to its field of the
// memo list and tabbing in the table's order. Owns its editors; uses (never owns) the
// memo list and the clock, which must outlive it.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace controls {
class BoundEditor;
}
namespace data {
class Dataset;
}
namespace platform {
class Clock;
}

namespace memos {

class MemoEditor : public QWidget {
    Q_OBJECT

public:
    MemoEditor(data::Dataset &memos, const platform::Clock &clock, QWidget *parent = nullptr);

    // The editor of field `fieldName` of NTE, or null when it has none.
    controls::BoundEditor *editor(const QString &fieldName) const;
    // Every editor, in tab order.
    const QList<controls::BoundEditor *> &editors() const { return editors_; }

    // Where the editors report their errors and refused input.
    void setErrorHandler(const std::function<void(const QString &)> &handler);

private:
    QList<controls::BoundEditor *> editors_; // in tab order; children of this widget
};

} // namespace memos
