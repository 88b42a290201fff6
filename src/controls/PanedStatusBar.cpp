// The status bar: panes in a row layout that ends in a stretch, so each keeps its
// width and the space right of the last pane stays empty.
#include "PanedStatusBar.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace controls {

StatusLinkPane::StatusLinkPane(QWidget *parent)
    : QLabel(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
}

void StatusLinkPane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

PanedStatusBar::PanedStatusBar(QWidget *parent)
    : QFrame(parent), layout_(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch(1);
}

QLabel *PanedStatusBar::addPane(const QString &name, int width, const QString &text)
{
    auto *pane = new QLabel(this);
    place(pane, name, width, text);
    return pane;
}

StatusLinkPane *PanedStatusBar::addLinkPane(const QString &name, int width, const QString &text)
{
    auto *pane = new StatusLinkPane(this);
    place(pane, name, width, text);
    return pane;
}

void PanedStatusBar::place(QLabel *pane, const QString &name, int width, const QString &text)
{
    pane->setObjectName(name);
    pane->setTextFormat(Qt::PlainText);
    pane->setText(text);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setIndent(3);
    pane->setFixedWidth(width);
    layout_->insertWidget(layout_->count() - 1, pane);
}

} // namespace controls
