// The status bar: panes placed one after another without a layout, so each keeps its
// width, the space right of the last pane stays empty and the bar has no minimum width.
#include "PanedStatusBar.h"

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
    : QFrame(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    pane->setGeometry(nextLeft_, 0, width, kHeight);
    nextLeft_ += width;
}

} // namespace controls
