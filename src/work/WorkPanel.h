// The work panel: the task list with its search bar on the left, the task editor and
// its attachments on the right.
#pragma once

#include <QWidget>

namespace work {

class WorkPanel : public QWidget {
    Q_OBJECT

public:
    explicit WorkPanel(QWidget *parent = nullptr);
};

} // namespace work
