// The call, visit and file logs of the current contact: the three tab pages that show
// and edit the log store's datasets, built from the logs' field tables, and the pages'
// add and delete commands.
//
// Owned by the contacts panel. It owns the log store and the pages; a page the panel
// has put into its tab widget may be destroyed with that widget first. It uses (never
// owns) the connection, the platform services and the owner window (the main window,
// which owns every box and shell request), all of which must outlive it.
#pragma once

#include "ContactLogFields.h"
#include "store/ContactLogStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <span>

class QGridLayout;
class QToolBar;
class QToolButton;

namespace controls {
class BoundEditor;
class DataGrid;
}
namespace platform {
class Clock;
class FileDialog;
class MessageBoxes;
class Shell;
}

namespace contacts {

class ContactLogs : public QObject {
    Q_OBJECT

public:
    ContactLogs(data::Connection &connection, platform::MessageBoxes &boxes, platform::FileDialog &fileDialog,
                platform::Shell &shell, platform::Clock &clock, QWidget *owner);
    ~ContactLogs() override;

    // The tab pages "通话记录", "拜访记录" and "文件资料", without a parent until the
    // panel places them.
    QWidget *callPage() const { return callPage_; }
    QWidget *visitPage() const { return visitPage_; }
    QWidget *filePage() const { return filePage_; }

    // The datasets, for the main window's lists of data-control and closing datasets.
    data::Dataset &callLog() { return store_.log(store::ContactLog::Calls); }
    data::Dataset &visitLog() { return store_.log(store::ContactLog::Visits); }
    data::Dataset &fileLog() { return store_.log(store::ContactLog::Files); }
    store::ContactLogStore &store() { return store_; }

    // Shows the logs of `contactCode`, or empty logs when the contact list has no row
    // (nullopt). Closes and reopens the call, visit and file datasets in this order;
    // closing writes a call or visit row still being edited. Throws data::DbError at
    // the first step that fails (a log that could not be closed keeps its rows and its
    // contact); the caller shows it.
    void reload(std::optional<qint64> contactCode);

    // The toolbar commands, callable as the buttons call them. Each throws
    // data::DbError when the database refuses; the buttons show it in the error box.
    void addCall();     // "新增" call: a row dated today, stored at once
    void deleteCall();  // "删除" call, after the question
    void addVisit();    // "新增" visit
    void deleteVisit(); // "删除" visit
    void addFile();     // "新增" file: a file chosen in the open-file dialog
    void deleteFile();  // "删除" file reference (the file stays on disk)
    // A double click on the file grid: the shell opens the current row's file.
    void openCurrentFile();

    // The page of a log, and the log's row `id` made current on it; false when the log
    // does not hold it.
    QWidget *pageOf(store::ContactLog log) const;
    bool goToRow(store::ContactLog log, qint64 id);

private:
    void addDatedRow(store::ContactLog log);
    void deleteCurrentRow(store::ContactLog log);
    bool confirmDelete(const QString &question);
    void reportError(const QString &message) const;
    void updateEditability();
    void buildCallPage();
    void buildVisitPage();
    void buildFilePage();
    // A toolbar with the log's "新增" and "删除" buttons, named `addName` and `deleteName`.
    QToolBar *makeCommandBar(QWidget *parent, const QString &addName, void (ContactLogs::*add)(),
                             const QString &deleteName, void (ContactLogs::*remove)());
    // The editors of `fields` in `area`, laid out in `form` and bound to `log`.
    void addEditors(store::ContactLog log, std::span<const LogField> fields, QWidget *area, QGridLayout &form);
    controls::BoundEditor *makeEditor(const LogField &field, QWidget *parent);
    // A grid named `name` with a column for each of `fields`; it reports its errors.
    controls::DataGrid *makeGrid(std::span<const LogField> fields, const QString &name, QWidget *parent);
    // Whether the log's current row is one its grid shows; what the commands act on.
    bool showsRow(store::ContactLog log);
    controls::DataGrid *gridOf(store::ContactLog log) const;
    void connectCommand(QToolButton *button, void (ContactLogs::*command)());

    platform::MessageBoxes &boxes_;
    platform::FileDialog &fileDialog_;
    platform::Shell &shell_;
    platform::Clock &clock_;
    QPointer<QWidget> owner_; // the main window; owns the boxes and shell requests

    store::ContactLogStore store_;
    // The grids; their current rows are the rows the commands act on.
    QPointer<controls::DataGrid> callGrid_;
    QPointer<controls::DataGrid> visitGrid_;
    QPointer<controls::DataGrid> fileGrid_;

    // The pages: owned here until a tab widget takes them; destroyed before the datasets.
    QPointer<QWidget> callPage_;
    QPointer<QWidget> visitPage_;
    QPointer<QWidget> filePage_;
};

} // namespace contacts
