// The work panel, the page the main window's stack shows for work (component gb_Work).
// So far it is an empty page: the task list and the task editor are not built yet.
#pragma once

#include <QWidget>

namespace work {

class WorkPanel : public QWidget {
    Q_OBJECT

public:
    explicit WorkPanel(QWidget *parent = nullptr);
};

} // namespace work
