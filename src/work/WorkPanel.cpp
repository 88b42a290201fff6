#include "WorkPanel.h"

namespace work {

WorkPanel::WorkPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gb_Work"));
}

} // namespace work
