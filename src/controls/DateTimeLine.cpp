// DateTimeLine: the typed text as a value, and the drop-down calendar of dates.
#include "DateTimeLine.h"

#include "ResourceStrings.h"
#include "data/DateText.h"
#include "platform/SystemClock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace controls {

namespace {

// The drop-down arrow drawn at the end of the line, small and soft like a combo box's.
QIcon dropDownArrow(const QPalette &palette)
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

// A typed time of day: hours 0-23, then optionally ":" minutes 0-59 and ":" seconds
// 0-59; what is missing counts as zero ("9" is 09:00:00, "14:5" is 14:05:00). Invalid
// for anything else.
QTime parseTypedTime(const QString &text)
{
    static const QRegularExpression time(QStringLiteral(
        R"(^\s*([01]?\d|2[0-3])(?::([0-5]?\d)?(?::([0-5]?\d)?)?)?\s*$)"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

DateTimeLine::DateTimeLine(Kind kind, QWidget *parent)
    : QLineEdit(parent), kind_(kind), now_([] { return platform::systemClock().now(); })
{
    if (kind_ != Kind::Time) {
        dropDown_ = addAction(dropDownArrow(palette()), QLineEdit::TrailingPosition);
        connect(dropDown_, &QAction::triggered, this, &DateTimeLine::showPopup);
    }
}

QString DateTimeLine::format(const QDateTime &moment) const
{
    switch (kind_) {
    case Kind::Date: return data::programDate(moment.date());
    case Kind::DateTime: return data::programDateTime(moment);
    case Kind::Time: return data::programTime(moment.time());
    }
    return {};
}

void DateTimeLine::showValue(const QVariant &value)
{
    QDateTime moment;
    switch (value.typeId()) {
    case QMetaType::QDate: moment = QDateTime(value.toDate(), QTime(0, 0)); break;
    case QMetaType::QDateTime: moment = value.toDateTime(); break;
    case QMetaType::QTime:
        if (kind_ == Kind::Time)
            moment = QDateTime(QDate(2000, 1, 1), value.toTime());
        break;
    default: break;
    }
    // Null shows empty; a stored text of no such value shows as it is.
    setText(moment.isValid() ? format(moment) : value.toString());
    home(false);
}

int DateTimeLine::wholeValueWidth() const
{
    // The room a line keeps beside its text is what its size hint adds to the seventeen
    // 'x' it is made for; the cursor stands after the last character.
    const QFontMetrics metrics = fontMetrics();
    const int room = sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    const QString pattern = format(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)));
    return room + qMax(metrics.horizontalAdvance(pattern), metrics.horizontalAdvance(text()))
        + style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
}

std::optional<QVariant> DateTimeLine::typedValue(const std::function<void(const QString &message)> &refuse) const
{
    const QString typed = text().trimmed();
    if (typed.isEmpty())
        return QVariant();
    QVariant value;
    if (kind_ == Kind::Time) {
        if (const QTime time = parseTypedTime(typed); time.isValid())
            value = time;
    } else if (const QDateTime moment = data::parseProgramDateTime(typed); moment.isValid()) {
        value = kind_ == Kind::Date ? QVariant(moment.date()) : QVariant(moment);
    }
    if (value.isValid())
        return value;
    if (refuse)
        refuse(resourceString(kind_ == Kind::Time ? Res::TimeInvalid : Res::DateInvalid));
    return std::nullopt;
}

void DateTimeLine::setDropDownEnabled(bool enabled)
{
    if (dropDown_)
        dropDown_->setEnabled(enabled);
}

void DateTimeLine::buildPopup()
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
    const auto dayChosen = [this](QDate day) { choose(QDateTime(day, time_ ? time_->time() : QTime(0, 0))); };
    connect(calendar_, &QCalendarWidget::clicked, this, dayChosen);
    connect(calendar_, &QCalendarWidget::activated, this, dayChosen);
    connect(today_, &QPushButton::clicked, this, [this] {
        const QDateTime now = now_();
        choose(kind_ == Kind::Date ? QDateTime(now.date(), QTime(0, 0)) : now);
    });
    connect(clear_, &QPushButton::clicked, this, [this] { choose({}); });
    popup_->installEventFilter(this);
}

void DateTimeLine::showPopup()
{
    if (!dropDown_ || !isEnabled() || isReadOnly())
        return;
    if (beforePopup_)
        beforePopup_();
    if (!popup_)
        buildPopup();
    const QDateTime shown = data::parseProgramDateTime(text());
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

void DateTimeLine::placePopup()
{
    popup_->adjustSize();
    const QSize size = popup_->size();
    const QPoint top = mapToGlobal(QPoint(0, 0));
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        // Below the line, or above it when the screen ends first; never off the side.
        const QRect room = screen->availableGeometry();
        if (at.y() + size.height() > room.bottom() && top.y() - size.height() >= room.top())
            at.setY(top.y() - size.height());
        at.setX(qBound(room.left(), at.x(), room.right() - size.width()));
    }
    popup_->move(at);
}

void DateTimeLine::hidePopup()
{
    if (popup_)
        popup_->hide();
}

void DateTimeLine::choose(const QDateTime &moment)
{
    hidePopup();
    setText(moment.isValid() ? format(moment) : QString());
    home(false);
    emit chosen();
}

void DateTimeLine::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (dropDown_ && (event->key() == Qt::Key_F4 || (alt && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)))) {
        showPopup();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->ignore(); // the parent's: a grid moves to another row
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool DateTimeLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == popup_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    } else if (watched == popup_ && event->type() == QEvent::MouseButtonPress) {
        // A press on the line only closes the popup, as a combo box does, so a press
        // on the arrow does not open it again at once.
        const QPointF at = static_cast<QMouseEvent *>(event)->globalPosition();
        if (rect().contains(mapFromGlobal(at.toPoint())))
            popup_->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace controls
