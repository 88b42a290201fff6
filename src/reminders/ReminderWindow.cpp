#include "ReminderWindow.h"

#include "ReminderTargets.h"

#include "controls/ControlPictures.h"
#include "controls/UnboundGrid.h"
#include "data/Connection.h"
#include "data/DateText.h"
#include "platform/Clock.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "desktop/TopmostWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <algorithm>

namespace reminders {

namespace {

const QString kViewLine = QStringLiteral("SELECT * FROM NOTE_VIEW");
const QString kConditionLine = QStringLiteral("WHERE NTE_NOT_DTE=:DTE");
// A gap of more than one second (a busy thread, a failed check, a paused timer): the
// seconds after the last checked one up to the current one, in one query.
const QString kGapConditionLine = QStringLiteral("WHERE NTE_NOT_DTE>:AFTER AND NTE_NOT_DTE<=:DTE");

QDateTime wholeSecond(const QDateTime &moment)
{
    QDateTime second = moment;
    second.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return second;
}

controls::GridColumn listColumn(const QString &caption, int width, controls::ColumnKind kind, int number)
{
    controls::GridColumn column;
    column.caption = caption;
    column.width = width;
    column.kind = kind;
    column.editable = false;
    column.filterable = false;
    column.sortable = false;
    column.objectName = QStringLiteral("gt_NoteColumn%1").arg(number);
    return column;
}

} // namespace

TFRM_NTE::TFRM_NTE(ReminderServices services)
    : QWidget(nullptr, Qt::Window), services_(std::move(services)),
      nteQuy_(services_.connection, data::WriteMode::Immediate, QStringLiteral("Nte_Quy")),
      topmost_(new platform::TopmostWindow(*this))
{
    setObjectName(QStringLiteral("FRM_NTE"));
    setWindowTitle(QStringLiteral("提醒信息"));
    // Closing the main window ends the program even while this window is visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont songFont = font();
    songFont.setFamilies(controls::songFamilies());
    songFont.setPointSize(9);
    setFont(songFont);
    setGeometry(366, 166, 612, 404);

    gt_Note_ = new controls::UnboundGrid(this);
    gt_Note_->setObjectName(QStringLiteral("gt_Note"));
    gt_Note_->addColumn(listColumn(QStringLiteral("类型"), 59, controls::ColumnKind::Text, 1));
    gt_Note_->addColumn(listColumn(QStringLiteral("主题"), 352, controls::ColumnKind::Text, 2));
    gt_Note_->addColumn(listColumn(QStringLiteral("提醒日期"), 70, controls::ColumnKind::Date, 3));
    gt_Note_->addColumn(listColumn(QStringLiteral("提醒时间"), 70, controls::ColumnKind::Time, 4));
    const int idColumn = gt_Note_->addColumn(listColumn(QString(), 80, controls::ColumnKind::Text, 5));
    gt_Note_->setColumnVisible(idColumn, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gt_Note_);
    connect(gt_Note_, &controls::UnboundGrid::cellClicked, this, [this](int row, int) { gt_NoteCellClick(row); });

    lastChecked_ = wholeSecond(services_.clock.now()).addSecs(-1); // the starting second is checked
    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(kInterval);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    timer1_.start();
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        timer1_.stop();
        hide();
    });
}

TFRM_NTE::~TFRM_NTE() = default;

void TFRM_NTE::databaseReplaced()
{
    firstJumpableRow_ = gt_Note_->rowCount();
}

void TFRM_NTE::Timer1Timer()
{
    if (!services_.connection.isOpen() || (services_.databaseOpen && !services_.databaseOpen()))
        return;
    const QDateTime now = wholeSecond(services_.clock.now());
    if (now < lastChecked_) // the clock was set back: go on from the new second
        lastChecked_ = now.addSecs(-1);
    if (now == lastChecked_)
        return;
    std::vector<Reminder> due;
    QString failure;
    if (!platform::runCaught([&] { due = dueAfter(lastChecked_, now); }, &failure)) {
        reportFailure(failure); // the seconds stay unchecked: the next tick tries them again
        return;
    }
    lastChecked_ = now;
    reportedFailure_.clear();
    if (due.empty())
        return;
    topmost_->bringToFront();
    for (const Reminder &reminder : due) {
        const int row = gt_Note_->appendRow({reminder.type, reminder.title, data::programDate(reminder.moment.date()),
                                             data::programTime(reminder.moment.time()), QString::number(reminder.id)});
        gt_Note_->setCurrentRow(row);
    }
}

std::vector<TFRM_NTE::Reminder> TFRM_NTE::dueAfter(const QDateTime &after, const QDateTime &upTo)
{
    nteQuy_.close();
    nteQuy_.clearSql();
    nteQuy_.addSql(kViewLine);
    const bool oneSecond = after.secsTo(upTo) == 1;
    nteQuy_.addSql(oneSecond ? kConditionLine : kGapConditionLine);
    nteQuy_.setParam(QStringLiteral("DTE"), data::programDateTime(upTo));
    if (!oneSecond)
        nteQuy_.setParam(QStringLiteral("AFTER"), data::programDateTime(after));
    nteQuy_.open();
    const int type = nteQuy_.requireField(QStringLiteral("TYP"));
    const int title = nteQuy_.requireField(QStringLiteral("NTE_TITLE"));
    const int moment = nteQuy_.requireField(QStringLiteral("NTE_NOT_DTE"));
    const int id = nteQuy_.requireField(QStringLiteral("NTE_ID"));
    std::vector<Reminder> due;
    for (nteQuy_.first(); !nteQuy_.eof(); nteQuy_.next()) {
        const QVariant value = nteQuy_.value(moment);
        const QDateTime when = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                                                       : data::parseStoredDateTime(value.toString());
        due.push_back({nteQuy_.asString(type), nteQuy_.asString(title), when, nteQuy_.asInteger(id)});
    }
    // Several seconds at once: in the order of their moments, the view's order within one.
    std::stable_sort(due.begin(), due.end(), [](const Reminder &a, const Reminder &b) { return a.moment < b.moment; });
    return due;
}

void TFRM_NTE::reportFailure(const QString &message)
{
    if (reporting_ || message == reportedFailure_)
        return;
    reportedFailure_ = message;
    reporting_ = true;
    services_.boxes.showError(nullptr, message);
    reporting_ = false;
}

void TFRM_NTE::gt_NoteCellClick(int row)
{
    // Never under a box or dialog: a confirmation or a restore must not find its list
    // replaced under it.
    if (QApplication::activeModalWidget() || row < firstJumpableRow_ || row >= gt_Note_->rowCount())
        return;
    const QString type = gt_Note_->cellText(row, 0);
    const qint64 id = gt_Note_->cellText(row, 4).toLongLong();
    platform::runGuarded(services_.boxes, this, [&] {
        if (type == kTaskType)
            services_.targets.showTask(id);
        else if (type == kMemoType)
            services_.targets.showMemo(id);
    });
}

} // namespace reminders
