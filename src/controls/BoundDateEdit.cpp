// BoundDateEdit: the line, its drop-down calendar and the checks on typed dates.
#include "BoundDateEdit.h"

#include "ResourceStrings.h"
#include "data/DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace controls {

// The drop-down arrow drawn at the end of the line, small and soft like a combo box's.
static QIcon dropDownArrow(const QPalette &palette)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(4.5, 6.5);
    arrow.lineTo(11.5, 6.5);
    arrow.lineTo(8, 10.5);
    arrow.closeSubpath();
    QColor colour = palette.color(QPalette::Text);
    colour.setAlpha(170);
    painter.fillPath(arrow, colour);
    return QIcon(picture);
}

BoundDateEdit::BoundDateEdit(Kind kind, QWidget *parent)
    : BoundEditor(parent),
      kind_(kind),
      now_([] { return QDateTime::currentDateTime(); }),
      edit_(new QLineEdit(this)),
      dropDown_(edit_->addAction(dropDownArrow(edit_->palette()), QLineEdit::TrailingPosition))
{
    addPart(edit_, true);
    connect(edit_, &QLineEdit::textEdited, this, &BoundDateEdit::userEdited);
    connect(dropDown_, &QAction::triggered, this, &BoundDateEdit::showPopup);
}

QString BoundDateEdit::text() const
{
    return edit_->text();
}

QString BoundDateEdit::format(const QDateTime &moment) const
{
    return kind_ == Kind::Date ? data::programDate(moment.date()) : data::programDateTime(moment);
}

void BoundDateEdit::showValue()
{
    if (!link().isActive())
        hidePopup();
    const QVariant value = link().value();
    QDateTime moment;
    if (value.typeId() == QMetaType::QDate)
        moment = QDateTime(value.toDate(), QTime(0, 0));
    else if (value.typeId() == QMetaType::QDateTime)
        moment = value.toDateTime();
    // Null shows empty; a stored text that is no date shows as it is.
    edit_->setText(moment.isValid() ? format(moment) : value.toString());
    edit_->home(false);
}

std::optional<QVariant> BoundDateEdit::pendingValue()
{
    const QString text = edit_->text().trimmed();
    if (text.isEmpty())
        return QVariant();
    const QDateTime moment = data::parseProgramDateTime(text);
    if (!moment.isValid()) {
        link().reportError(resourceString(Res::DateInvalid));
        return std::nullopt;
    }
    return kind_ == Kind::Date ? QVariant(moment.date()) : QVariant(moment);
}

void BoundDateEdit::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
    dropDown_->setEnabled(!readOnly);
}

void BoundDateEdit::buildPopup()
{
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("datePopup"));
    popup_->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(2, 2, 2, 6);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar_);
    if (kind_ == Kind::DateTime) {
        time_ = new QTimeEdit(popup_);
        time_->setObjectName(QStringLiteral("timeOfDay"));
        time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        layout->addWidget(time_, 0, Qt::AlignHCenter);
    }
    auto *buttons = new QHBoxLayout;
    today_ = new QPushButton(popup_);
    today_->setObjectName(QStringLiteral("todayButton"));
    clear_ = new QPushButton(popup_);
    clear_->setObjectName(QStringLiteral("clearButton"));
    buttons->addStretch();
    buttons->addWidget(today_);
    buttons->addWidget(clear_);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(calendar_, &QCalendarWidget::clicked, this, &BoundDateEdit::dayChosen);
    connect(calendar_, &QCalendarWidget::activated, this, &BoundDateEdit::dayChosen);
    connect(today_, &QPushButton::clicked, this, &BoundDateEdit::todayChosen);
    connect(clear_, &QPushButton::clicked, this, &BoundDateEdit::clearChosen);
    popup_->installEventFilter(this);
}

void BoundDateEdit::showPopup()
{
    if (!edit_->isEnabled() || edit_->isReadOnly())
        return;
    commit(); // a typed date first, so that the calendar opens on it
    if (!popup_)
        buildPopup();
    const QDateTime shown = data::parseProgramDateTime(edit_->text());
    const QDateTime start = shown.isValid() ? shown : now_();
    calendar_->setSelectedDate(start.date());
    if (time_)
        time_->setTime(start.time());
    // Read when shown: the built-in texts may have been replaced since.
    today_->setText(resourceString(Res::DateToday));
    clear_->setText(resourceString(Res::DateClear));
    placePopup();
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void BoundDateEdit::placePopup()
{
    popup_->adjustSize();
    const QSize size = popup_->size();
    const QPoint top = mapToGlobal(QPoint(0, 0));
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        // Below the editor, or above it when the screen ends first; never off the side.
        const QRect room = screen->availableGeometry();
        if (at.y() + size.height() > room.bottom() && top.y() - size.height() >= room.top())
            at.setY(top.y() - size.height());
        at.setX(qBound(room.left(), at.x(), room.right() - size.width()));
    }
    popup_->move(at);
}

void BoundDateEdit::hidePopup()
{
    if (popup_)
        popup_->hide();
}

void BoundDateEdit::choose(const QDateTime &moment)
{
    hidePopup();
    if (!userEdited())
        return;
    edit_->setText(moment.isValid() ? format(moment) : QString());
    commit();
}

void BoundDateEdit::dayChosen(QDate day)
{
    choose(QDateTime(day, time_ ? time_->time() : QTime(0, 0)));
}

void BoundDateEdit::todayChosen()
{
    const QDateTime now = now_();
    choose(kind_ == Kind::Date ? QDateTime(now.date(), QTime(0, 0)) : now);
}

void BoundDateEdit::clearChosen()
{
    choose({});
}

bool BoundDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            showPopup();
            return true;
        }
    } else if (watched == popup_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    } else if (watched == popup_ && event->type() == QEvent::MouseButtonPress) {
        // A press on the editor only closes the popup, as a combo box does, so a press
        // on the arrow does not open it again at once.
        const QPointF at = static_cast<QMouseEvent *>(event)->globalPosition();
        if (rect().contains(mapFromGlobal(at.toPoint())))
            popup_->setAttribute(Qt::WA_NoMouseReplay);
    }
    return BoundEditor::eventFilter(watched, event);
}

} // namespace controls
