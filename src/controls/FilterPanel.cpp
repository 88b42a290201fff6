/*
 * Lays out the filter strip in one row: the clear button, the active check box, the filter text
 * and the customize button. The header's three signals come straight from the child widgets'
 * clicks and toggles. showFilter is how the grid sends the filter's state in. Each call reads the
 * built-in texts again and sets the check box without sending activeToggled, so only the user's
 * clicks reach the grid.
 */
#include "FilterPanel.h"

#include "ResourceStrings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace controls {

FilterPanel::FilterPanel(QWidget *parent)
    : QFrame(parent), clear_(new QToolButton(this)), active_(new QCheckBox(this)), text_(new QLabel(this)),
      customize_(new QPushButton(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    clear_->setObjectName(QStringLiteral("filterClear"));
    clear_->setText(QStringLiteral("\u2715")); // ✕
    clear_->setAutoRaise(true);
    active_->setObjectName(QStringLiteral("filterActive"));
    text_->setObjectName(QStringLiteral("filterText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(0);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long filter is cut, never widens the grid
    customize_->setObjectName(QStringLiteral("filterCustomize"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(4);
    layout->addWidget(clear_);
    layout->addWidget(active_);
    // Stretch 1: the text takes all the width the buttons leave.
    layout->addWidget(text_, 1);
    layout->addWidget(customize_);

    connect(clear_, &QToolButton::clicked, this, &FilterPanel::clearClicked);
    connect(active_, &QCheckBox::toggled, this, &FilterPanel::activeToggled);
    connect(customize_, &QPushButton::clicked, this, &FilterPanel::customizeClicked);
}

void FilterPanel::showFilter(const QString &text, bool active)
{
    const QString clearText = resourceString(Res::GridClearFilter);
    clear_->setToolTip(clearText);
    clear_->setAccessibleName(clearText);
    {
        const QSignalBlocker quiet(active_); // showing the state is not a change of it
        active_->setChecked(active);
    }
    // The check box has no text of its own, so the filter text becomes its accessible name.
    active_->setAccessibleName(text);
    text_->setText(text);
    text_->setToolTip(text);
    customize_->setText(withoutAccelerator(resourceString(Res::GridCustomize)));
}

} // namespace controls
