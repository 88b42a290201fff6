/*
 * Builds the three-page import/export dialog and runs its commands. Each button calls its command
 * through guarded, which turns a cancelled run into a notice and hands every other error to
 * runGuarded. File and database work goes through runOnOwnConnection, which opens a fresh
 * connection from the window's connection string inside runInBackground; readOnOwnConnection adds
 * the opened file and a byte-based progress and cancel check. A contact import needs a preview
 * first: previewFile reads the whole file, fills the table and sets previewedFormat_, and
 * importFile then imports the path shown, in that remembered format.
 */
#include "ImportExportDialog.h"

#include "data/Connection.h"
#include "desktop/BackgroundWork.h"
#include "desktop/FileDialog.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "platform/Clock.h"
#include "errors/Error.h"
#include "exchange/ReadingRules.h"
#include "exchange/CalendarFiles.h"
#include "store/ContactTransfer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

namespace transfer {

namespace {

// What the export takes, by the item of its box.
enum ExportWhich { kSelectedGroup, kSelectedGroupAndBelow, kSearchResult, kAllContacts };
// The order must match the items added to exportFormat_, since its current index is compared
// against these values.
enum ExportFormat { kVCard3, kVCard4, kCsv };

// The preview's columns: the fields most cards have.
constexpr exchange::ContactField kPreviewFields[] = {exchange::ContactField::Name, exchange::ContactField::Mobile,
                                                     exchange::ContactField::Company, exchange::ContactField::Email};

// Progress of a file read: the bytes read so far, and the user's request to stop.
std::function<bool()> watching(QIODevice &file, platform::ProgressMeter &meter)
{
    // The total is the file's size in bytes, so progress runs from zero to the whole file.
    meter.setTotal(file.size());
    // Each call advances the meter by the bytes read since the previous call: with pos at 4096 and
    // then 10000, it advances 4096 and then 5904. It returns whether the user asked to stop, so
    // readers can use it as their cancel check.
    return [&file, &meter, last = qint64(0)]() mutable {
        const qint64 at = file.pos();
        meter.advance(at - last);
        last = at;
        return meter.cancelRequested();
    };
}

QString problemText(const exchange::Problem &problem)
{
    // A problem with no line number (zero or less) shows its message alone; otherwise the line is
    // named first.
    return problem.line > 0 ? QStringLiteral("第 %1 行：%2").arg(problem.line).arg(problem.what) : problem.what;
}

// Opens `path` for reading, or throws the error saying why not.
void openForReading(QFile &file)
{
    // A file that cannot be opened becomes an error of kind Missing for ReadFile, carrying the
    // file's name and Qt's reason.
    if (!file.open(QIODevice::ReadOnly))
        throw errors::Error(errors::ErrorContext{errors::ErrorKind::Missing, errors::Operation::ReadFile, file.fileName(),
                                                 {}, 0, {}, file.errorString(), {}});
}

} // namespace

ImportExportDialog::ImportExportDialog(TransferServices services, QWidget *owner)
    : QDialog(owner), services_(std::move(services))
{
    setObjectName(QStringLiteral("ImportExportDialog"));
    setWindowTitle(QStringLiteral("导入/导出"));
    buildLayout();
    // Guarded, so a database error while listing groups is shown in a box and the dialog still
    // opens.
    guarded([this] { listGroups(); });
}

void ImportExportDialog::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const errors::Error &e) {
        // A stop requested by the user is told as a plain notice, not as an error.
        if (e.kind() == errors::ErrorKind::Cancelled) {
            services_.boxes.notice(this, e.message());
            return;
        }
        // The lambda runs while the caught exception is still being handled, so its bare throw
        // rethrows that same exception for runGuarded to report in its usual way.
        platform::runGuarded(services_.boxes, this, [&] { throw; });
    } catch (...) {
        platform::runGuarded(services_.boxes, this, [&] { throw; });
    }
}

void ImportExportDialog::buildLayout()
{
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("ImportExportPages"));
    pages->addTab(buildImportPage(), QStringLiteral("导入联系人"));
    pages->addTab(buildExportPage(), QStringLiteral("导出联系人"));
    pages->addTab(buildCalendarPage(), QStringLiteral("工作安排和备忘录"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    resize(720, 520);
}

QWidget *ImportExportDialog::buildImportPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    importPath_ = new QLineEdit(page);
    importPath_->setObjectName(QStringLiteral("ImportFile"));
    importPath_->setAccessibleName(QStringLiteral("文件"));
    importPath_->setReadOnly(true);
    auto *choose = new QPushButton(QStringLiteral("选择文件…"), page);
    choose->setObjectName(QStringLiteral("ChooseImportFile"));
    connect(choose, &QPushButton::clicked, this, [this] { guarded([this] { chooseImportFile(); }); });
    fileRow->addWidget(importPath_, 1);
    fileRow->addWidget(choose);
    form->addRow(QStringLiteral("文件"), fileRow);
    importFormat_ = new QLabel(QStringLiteral("名片（.vcf）或逗号分隔的表格（.csv）"), page);
    importFormat_->setObjectName(QStringLiteral("ImportFormat"));
    importFormat_->setWordWrap(true);
    form->addRow(QStringLiteral("格式"), importFormat_);
    importGroup_ = new QComboBox(page);
    importGroup_->setObjectName(QStringLiteral("ImportGroup"));
    importGroup_->setAccessibleName(QStringLiteral("导入到组别"));
    form->addRow(QStringLiteral("导入到组别"), importGroup_);
    duplicates_ = new QComboBox(page);
    duplicates_->setObjectName(QStringLiteral("ImportDuplicates"));
    duplicates_->setAccessibleName(QStringLiteral("重复的联系人"));
    duplicates_->addItems({QStringLiteral("跳过"), QStringLiteral("仍然添加"), QStringLiteral("合并到已有的联系人")});
    duplicates_->setToolTip(QStringLiteral("姓名相同、手机号码或电子邮件也相同的联系人算作重复。"));
    form->addRow(QStringLiteral("重复的联系人"), duplicates_);

    // Row number, then the four preview fields, then the group path: 1 + 4 + 1 = 6 columns,
    // matching the six header labels.
    preview_ = new QTableWidget(0, int(std::size(kPreviewFields)) + 2, page);
    preview_->setObjectName(QStringLiteral("ImportPreview"));
    preview_->setAccessibleName(QStringLiteral("预览"));
    preview_->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("姓名"), QStringLiteral("手机号码"),
                                         QStringLiteral("工作单位"), QStringLiteral("电子邮件"), QStringLiteral("组别")});
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    preview_->horizontalHeader()->setStretchLastSection(true);
    summary_ = new QLabel(QStringLiteral("请选择要导入的文件。"), page);
    summary_->setObjectName(QStringLiteral("ImportSummary"));
    summary_->setWordWrap(true);
    problems_ = new QListWidget(page);
    problems_->setObjectName(QStringLiteral("ImportProblems"));
    problems_->setAccessibleName(QStringLiteral("无法读取的内容"));
    problems_->setMaximumHeight(90);
    importButton_ = new QPushButton(QStringLiteral("导入"), page);
    importButton_->setObjectName(QStringLiteral("ImportButton"));
    // Stays disabled until a preview has read at least one contact.
    importButton_->setEnabled(false);
    connect(importButton_, &QPushButton::clicked, this, [this] { guarded([this] { importFile(); }); });

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(preview_, 1);
    layout->addWidget(summary_);
    layout->addWidget(problems_);
    layout->addWidget(importButton_, 0, Qt::AlignRight);
    return page;
}

QWidget *ImportExportDialog::buildExportPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout;
    exportWhich_ = new QComboBox(page);
    exportWhich_->setObjectName(QStringLiteral("ExportWhich"));
    exportWhich_->setAccessibleName(QStringLiteral("导出哪些联系人"));
    exportWhich_->addItems({QStringLiteral("选中的组别"), QStringLiteral("选中的组别及其下级组别"),
                            QStringLiteral("联系人列表中的（查找结果）"), QStringLiteral("全部联系人")});
    // With a group selected, the default export is that group with its subgroups; without one, all
    // contacts.
    exportWhich_->setCurrentIndex(services_.selectedGroup ? kSelectedGroupAndBelow : kAllContacts);
    form->addRow(QStringLiteral("导出哪些联系人"), exportWhich_);
    exportFormat_ = new QComboBox(page);
    exportFormat_->setObjectName(QStringLiteral("ExportFormat"));
    exportFormat_->setAccessibleName(QStringLiteral("格式"));
    exportFormat_->addItems({QStringLiteral("名片 vCard 3.0（.vcf）"), QStringLiteral("名片 vCard 4.0（.vcf）"),
                             QStringLiteral("表格 CSV（.csv，UTF-8）")});
    form->addRow(QStringLiteral("格式"), exportFormat_);
    exportButton_ = new QPushButton(QStringLiteral("导出…"), page);
    exportButton_->setObjectName(QStringLiteral("ExportButton"));
    connect(exportButton_, &QPushButton::clicked, this, [this] { guarded([this] { exportContacts(); }); });
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(exportButton_, 0, Qt::AlignRight);
    return page;
}

QWidget *ImportExportDialog::buildCalendarPage()
{
    auto *page = new QWidget(this);
    auto *about = new QLabel(QStringLiteral("工作安排和备忘录以 iCalendar 日历文件（.ics）导入或导出，"
                                            "日历和待办程序都能读写：工作安排是待办事项，备忘录是日志，提醒照样提醒。"
                                            "导出时包括全部工作安排和备忘录；导入的备忘录放回它原来的组别。"),
                             page);
    about->setWordWrap(true);
    auto *importButton = new QPushButton(QStringLiteral("从日历文件导入…"), page);
    importButton->setObjectName(QStringLiteral("ImportCalendarButton"));
    connect(importButton, &QPushButton::clicked, this, [this] { guarded([this] { importCalendar(); }); });
    auto *exportButton = new QPushButton(QStringLiteral("导出到日历文件…"), page);
    exportButton->setObjectName(QStringLiteral("ExportCalendarButton"));
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded([this] { exportCalendar(); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(about);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

void ImportExportDialog::runOnOwnConnection(const QString &label,
                                            const std::function<void(data::Connection &, platform::ProgressMeter &)> &work)
{
    // The connection string is read on the user-interface thread. The background work opens its
    // own Connection from it and never touches the window's connection.
    const QString connectionString = services_.connection.connectionString();
    // Everything is captured by reference, and callers use results right after this returns. The
    // code therefore relies on runInBackground returning only once the work has finished.
    platform::runInBackground(this, label, [&](platform::ProgressMeter &meter) {
        data::Connection own;
        own.open(connectionString);
        work(own, meter);
    });
}

void ImportExportDialog::readOnOwnConnection(
    const QString &path, const QString &label,
    const std::function<void(data::Connection &, QFile &, const std::function<bool()> &cancelled)> &work)
{
    // Only the file's name, not its folder, replaces %1 in the label.
    runOnOwnConnection(label.arg(QFileInfo(path).fileName()), [&](data::Connection &own, platform::ProgressMeter &meter) {
        QFile file(path);
        openForReading(file);
        work(own, file, watching(file, meter));
    });
}

void ImportExportDialog::listGroups()
{
    // The box is refilled from scratch. The entry whose id equals selectedGroup becomes current;
    // with no match, the box keeps its default choice.
    importGroup_->clear();
    for (const auto &[id, path] : store::contactGroupPaths(services_.connection)) {
        // An empty path is the root, shown alone; otherwise the path is joined with '/', so
        // {"A","B"} reads as the root name followed by "/A/B". The id is stored as item data for
        // importFile.
        importGroup_->addItem(path.isEmpty() ? QStringLiteral("分组") : QStringLiteral("分组/") + path.join(u'/'), id);
        if (services_.selectedGroup == id)
            importGroup_->setCurrentIndex(importGroup_->count() - 1);
    }
}

void ImportExportDialog::chooseImportFile()
{
    if (const std::optional<QString> path = services_.fileDialog.openFile(this, QString()))
        previewFile(*path);
}

void ImportExportDialog::previewFile(const QString &path)
{
    importPath_->setText(QDir::toNativeSeparators(path));
    // State is cleared before reading, so a failed or unrecognised file never leaves an older
    // preview or an enabled import button behind.
    previewedFormat_.reset();
    importButton_->setEnabled(false);
    preview_->setRowCount(0);
    problems_->clear();
    const std::optional<exchange::ContactFormat> format = exchange::contactFormatOf(path);
    // An extension that is neither vCard nor CSV is refused without opening the file.
    if (!format) {
        summary_->setText(QStringLiteral("只能导入名片（.vcf）或逗号分隔的表格（.csv）。"));
        importFormat_->setText(QStringLiteral("名片（.vcf）或逗号分隔的表格（.csv）"));
        return;
    }
    summary_->setText(QStringLiteral("正在读取……"));
    // A read that fails or is stopped leaves no preview behind, and says so.
    auto unread = qScopeGuard([this] { summary_->setText(QStringLiteral("没有读入这个文件。")); });
    std::vector<exchange::Contact> first;
    std::vector<exchange::Problem> problems;
    int read = 0;
    int duplicates = 0;
    QString layout;
    readOnOwnConnection(path, QStringLiteral("正在读取 %1……"),
                              [&](data::Connection &own, QFile &file, const std::function<bool()> &cancelled) {
                                  exchange::readContacts(
                                      file, *format,
                                      [&](exchange::Contact &&contact, qint64) {
                                          // Every contact is counted and checked against the
                                          // stored contacts on the background connection, but only
                                          // the first kPreviewRows are kept. With 120 contacts,
                                          // read is 120 and 50 are shown.
                                          ++read;
                                          if (store::duplicateContactOf(own, contact[exchange::ContactField::Name],
                                                                        contact[exchange::ContactField::Mobile],
                                                                        contact[exchange::ContactField::Email]))
                                              ++duplicates;
                                          if (first.size() < size_t(kPreviewRows))
                                              first.push_back(std::move(contact));
                                      },
                                      problems, cancelled, &layout);
                                  // A stop during the read is turned into a Cancelled error, so
                                  // guarded shows a notice and no partial preview is filled.
                                  if (cancelled())
                                      exchange::throwCancelled();
                              });
    unread.dismiss();
    importFormat_->setText(layout);
    for (const exchange::Contact &contact : first) {
        const int row = preview_->rowCount();
        preview_->insertRow(row);
        preview_->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        for (int column = 0; column < int(std::size(kPreviewFields)); ++column)
            preview_->setItem(row, column + 1, new QTableWidgetItem(contact[kPreviewFields[column]]));
        preview_->setItem(row, int(std::size(kPreviewFields)) + 1, new QTableWidgetItem(contact.group.join(u'/')));
    }
    for (const exchange::Problem &problem : problems)
        problems_->addItem(problemText(problem));
    summary_->setText(QStringLiteral("共 %1 个联系人，其中 %2 个与已有的联系人重复；%3 处无法读取。%4")
                          .arg(read)
                          .arg(duplicates)
                          .arg(problems.size())
                          .arg(read > kPreviewRows ? QStringLiteral("上面列出了前 %1 个。").arg(kPreviewRows) : QString()));
    // A file with no readable contacts keeps the import button disabled.
    if (read > 0) {
        previewedFormat_ = format;
        importButton_->setEnabled(true);
    }
}

void ImportExportDialog::importFile()
{
    // Nothing has been previewed successfully, so there is nothing to import.
    if (!previewedFormat_)
        return;
    // The path is taken back from the line edit that previewFile filled, undoing the native
    // separators.
    const QString path = QDir::fromNativeSeparators(importPath_->text());
    const qint64 group = importGroup_->currentData().toLongLong();
    // The box's index is cast straight to DuplicateContacts, so the order of its three items must
    // match that enumeration.
    const auto duplicates = store::DuplicateContacts(duplicates_->currentIndex());
    exchange::ContactImportReport report;
    readOnOwnConnection(path, QStringLiteral("正在导入 %1……"),
                        [&](data::Connection &own, QFile &file, const std::function<bool()> &cancelled) {
                            report = exchange::importContacts(own, file, *previewedFormat_, group, {}, duplicates, cancelled);
                        });
    // Set only after the import returns without throwing. The groups are then relisted so the box
    // follows the database.
    imported_ = true;
    listGroups();
    services_.boxes.notice(this, QStringLiteral("导入完成：新增 %1 个联系人，合并 %2 个，跳过重复的 %3 个；%4 处无法读取。")
                                     .arg(report.counts.added)
                                     .arg(report.counts.merged)
                                     .arg(report.counts.skipped)
                                     .arg(report.problems.size()));
}

void ImportExportDialog::exportContacts()
{
    const int which = exportWhich_->currentIndex();
    // Both group-based choices need a group selected in the contacts panel; without one, the user
    // is told and nothing is asked.
    if ((which == kSelectedGroup || which == kSelectedGroupAndBelow) && !services_.selectedGroup) {
        services_.boxes.notice(this, QStringLiteral("请先在人脉资料里选中一个组别。"));
        return;
    }
    const int format = exportFormat_->currentIndex();
    // CSV gets a .csv document kind; both vCard versions share .vcf.
    const platform::FileDialog::DocumentKind kind =
        format == kCsv ? platform::FileDialog::DocumentKind{QStringLiteral("导出联系人"), QStringLiteral("CSV 表格"), QStringLiteral("csv")}
                       : platform::FileDialog::DocumentKind{QStringLiteral("导出联系人"), QStringLiteral("vCard 名片"), QStringLiteral("vcf")};
    const std::optional<QString> path = services_.fileDialog.saveDocument(this, kind);
    if (!path)
        return;
    // For all contacts the selection is left empty; the search-result choice passes the codes the
    // contact list shows.
    store::ContactSelection selection;
    if (which == kSelectedGroup || which == kSelectedGroupAndBelow) {
        selection.group = services_.selectedGroup;
        selection.withSubgroups = which == kSelectedGroupAndBelow;
    } else if (which == kSearchResult) {
        selection.codes = services_.searchResult;
    }
    int written = 0;
    runOnOwnConnection(QStringLiteral("正在导出……"), [&](data::Connection &own, platform::ProgressMeter &meter) {
        // Any vCard choice writes VCard, with version 4 only for the vCard 4.0 item. The meter's
        // stop request serves as the cancel check.
        written = exchange::exportContacts(own, *path, format == kCsv ? exchange::ContactFormat::Csv : exchange::ContactFormat::VCard,
                                           selection, format == kVCard4 ? exchange::VCardVersion::V4 : exchange::VCardVersion::V3,
                                           [&meter] { return meter.cancelRequested(); });
    });
    services_.boxes.notice(this, QStringLiteral("已导出 %1 个联系人到 %2。").arg(written).arg(QDir::toNativeSeparators(*path)));
}

void ImportExportDialog::importCalendar()
{
    const std::optional<QString> path = services_.fileDialog.openDocument(
        this, {QStringLiteral("从日历文件导入"), QStringLiteral("iCalendar 日历"), QStringLiteral("ics")});
    if (!path)
        return;
    exchange::CalendarImportReport report;
    readOnOwnConnection(*path, QStringLiteral("正在导入 %1……"),
                        [&](data::Connection &own, QFile &file, const std::function<bool()> &cancelled) {
                            report = exchange::importCalendar(own, file, cancelled);
                        });
    imported_ = true;
    // The counts cover every problem, while at most the first ten are named below them.
    QString text = QStringLiteral("导入完成：%1 项工作安排，%2 条备忘录；%3 处无法读取。")
                       .arg(report.counts.tasks)
                       .arg(report.counts.memos)
                       .arg(report.problems.size());
    // The first problems are named; the rest are counted above.
    for (size_t i = 0; i < report.problems.size() && i < 10; ++i)
        text += u'\n' + problemText(report.problems[i]);
    services_.boxes.notice(this, text);
}

void ImportExportDialog::exportCalendar()
{
    const std::optional<QString> path = services_.fileDialog.saveDocument(
        this, {QStringLiteral("导出到日历文件"), QStringLiteral("iCalendar 日历"), QStringLiteral("ics")});
    if (!path)
        return;
    exchange::CalendarExportCounts written;
    // The time is taken once on the user-interface thread from the injected clock and passed into
    // the background export.
    const QDateTime now = services_.clock.now();
    runOnOwnConnection(QStringLiteral("正在导出……"), [&](data::Connection &own, platform::ProgressMeter &) {
        // No cancel check is passed, so the meter is not used here.
        written = exchange::exportCalendar(own, *path, now);
    });
    services_.boxes.notice(this, QStringLiteral("已导出 %1 项工作安排、%2 条备忘录到 %3。")
                                     .arg(written.tasks)
                                     .arg(written.memos)
                                     .arg(QDir::toNativeSeparators(*path)));
}

} // namespace transfer
