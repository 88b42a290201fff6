/*
 * A window that polls store::DueReminders every kInterval milliseconds and appends each due
 * reminder as a row, brought to the front whenever any arrive. Each row holds type, title, date,
 * time and a hidden id. A click reads the type and id back from the row and passes them to
 * ReminderTargets. A failed check is shown once through reportFailure, until a check succeeds.
 * databaseReplaced marks the rows listed so far as no longer jumpable.
 */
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

namespace reminders {

namespace {

controls::GridColumn listColumn(const QString &caption, int width, controls::ColumnKind kind, int number)
{
    controls::GridColumn column;
    column.caption = caption;
    column.width = width;
    column.kind = kind;
    column.editable = false;
    column.filterable = false;
    // Unsortable and unfilterable, so rows stay in the order appended and a clicked row index
    // matches firstJumpableRow_.
    column.sortable = false;
    column.objectName = QStringLiteral("gt_NoteColumn%1").arg(number);
    return column;
}

} // namespace

ReminderWindow::ReminderWindow(ReminderServices services)
    : QWidget(nullptr, Qt::Window), services_(std::move(services)),
      dueReminders_(services_.connection, services_.clock.now()), topmost_(new platform::TopmostWindow(*this))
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

    reminderList_ = new controls::UnboundGrid(this);
    reminderList_->setObjectName(QStringLiteral("gt_Note"));
    reminderList_->addColumn(listColumn(QStringLiteral("类型"), 59, controls::ColumnKind::Text, 1));
    reminderList_->addColumn(listColumn(QStringLiteral("主题"), 352, controls::ColumnKind::Text, 2));
    reminderList_->addColumn(listColumn(QStringLiteral("提醒日期"), 70, controls::ColumnKind::Date, 3));
    reminderList_->addColumn(listColumn(QStringLiteral("提醒时间"), 70, controls::ColumnKind::Time, 4));
    // The id is hidden, and jumpToReminder reads it back as column 4.
    const int idColumn = reminderList_->addColumn(listColumn(QString(), 80, controls::ColumnKind::Text, 5));
    reminderList_->setColumnVisible(idColumn, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(reminderList_);
    connect(reminderList_, &controls::UnboundGrid::cellClicked, this, [this](int row, int) { jumpToReminder(row); });

    checkTimer_.setObjectName(QStringLiteral("Timer1"));
    checkTimer_.setInterval(kInterval);
    connect(&checkTimer_, &QTimer::timeout, this, [this] { listDueReminders(); });
    checkTimer_.start();
    // This window does not keep the program running, so the signal comes when the main window
    // closes even while this one shows. Polling stops then.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        checkTimer_.stop();
        hide();
    });
}

ReminderWindow::~ReminderWindow() = default;

void ReminderWindow::databaseReplaced()
{
    // For example, with 3 rows listed, rows 0 to 2 ignore clicks from now on, and row 3 onward
    // jumps.
    firstJumpableRow_ = reminderList_->rowCount();
}

void ReminderWindow::listDueReminders()
{
    // An empty databaseOpen function is not called; only the connection is checked then.
    if (!services_.connection.isOpen() || (services_.databaseOpen && !services_.databaseOpen()))
        return;
    std::vector<store::DueReminder> due;
    QString failure;
    if (!platform::runCaught([&] { due = dueReminders_.dueUpTo(services_.clock.now()); }, &failure)) {
        reportFailure(failure); // the seconds stay unchecked: the next tick tries them again
        return;
    }
    // Clearing on success lets the same failure be shown again if it comes back later.
    reportedFailure_.clear();
    if (due.empty())
        return;
    topmost_->bringToFront();
    for (const store::DueReminder &reminder : due) {
        const int row = reminderList_->appendRow({reminder.type, reminder.title, data::programDate(reminder.moment.date()),
                                                  data::programTime(reminder.moment.time()), QString::number(reminder.id)});
        // Each new row becomes current, so the last reminder of the batch is the one left current.
        reminderList_->setCurrentRow(row);
    }
}

void ReminderWindow::reportFailure(const QString &message)
{
    // A tick that arrives while the error box is still open shows nothing, and neither does a
    // repeat of the message last shown.
    if (reporting_ || message == reportedFailure_)
        return;
    reportedFailure_ = message;
    reporting_ = true;
    services_.boxes.showError(nullptr, message);
    reporting_ = false;
}

void ReminderWindow::jumpToReminder(int row)
{
    // Never under a box or dialog: a confirmation or a restore must not find its list
    // replaced under it.
    if (QApplication::activeModalWidget() || row < firstJumpableRow_ || row >= reminderList_->rowCount())
        return;
    const QString type = reminderList_->cellText(row, 0);
    const qint64 id = reminderList_->cellText(row, 4).toLongLong();
    platform::runGuarded(services_.boxes, this, [&] {
        // A type other than the two constants does nothing.
        if (type == kTaskType)
            services_.targets.showTask(id);
        else if (type == kMemoType)
            services_.targets.showMemo(id);
    });
}

} // namespace reminders
