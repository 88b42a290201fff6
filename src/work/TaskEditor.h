// The editor of the current task: one bound editor per task field, built from the
// field table with its caption beside it, laid out in rows with the notes widening with
// the panel. Owns its editors; uses (never owns) the task list they are bound to, which
// must outlive it.
#pragma once

#include <QWidget>

#include <functional>

class QDateTime;
class QGridLayout;

namespace controls {
class BoundEditor;
}
namespace data {
class Dataset;
}

namespace work {

class TaskEditor : public QWidget {
    Q_OBJECT

public:
    // `now` is what the date editors' "Today" reads.
    TaskEditor(data::Dataset &tasks, std::function<QDateTime()> now, QWidget *parent = nullptr);

    // Where the editors report refused input and errors of the task list.
    void setErrorHandler(const std::function<void(const QString &)> &handler);

    // The editors in tab order, and the one bound to `fieldName` (null when none is).
    QList<controls::BoundEditor *> editors() const { return editors_; }
    controls::BoundEditor *editor(const QString &fieldName) const;

    // The grid for the last row, under the editors: the attachments take what is left.
    QGridLayout *form() const { return form_; }
    int nextRow() const { return nextRow_; }

private:
    QList<controls::BoundEditor *> editors_; // in tab order
    QGridLayout *form_ = nullptr;            // captions in column 0, editors beside them
    int nextRow_ = 0;                        // the first free row of the form
};

} // namespace work
